// Loss accounting of the received test stream: marks, counts, loss runs and the statistics block.
#ifndef STREAMCHECK_LOSS_ACCOUNT_H
#define STREAMCHECK_LOSS_ACCOUNT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr unsigned LOSS_RUN_CLASSES = 9; // runs of 1 to 8 numbers, then 9 or more
constexpr unsigned MARKS_PER_LINE = 50;
constexpr unsigned DROPPED_MARKS_MAX = MARKS_PER_LINE; // "D" marks printed for one gap at most

// Counts are unsigned 64-bit: a few datagrams whose numbers jump can lose more than INT_MAX
// numbers, and these counts neither overflow nor turn negative (they would wrap only after 2^64,
// which needs more than four thousand million datagrams that each skip 2^31 numbers). Within the
// range of int they print exactly as int counts would.
struct LossAccount {
	unsigned long long receivedCount;
	unsigned long long droppedCount;
	unsigned long long lateCount;
	unsigned long long runCounts[LOSS_RUN_CLASSES];
	int32_t lastSequence;
	unsigned long long passCount;
};

// What one datagram prints: lostCount "D" marks, then tail ("r" or "L", and "\n" after every
// MARKS_PER_LINE datagrams). A jump in the numbers can call for two thousand million "D" marks,
// more than any buffer should hold, so they are kept as a count.
struct DatagramMarks {
	uint32_t lostCount;
	char tail[3];
};

DatagramMarks accountDatagram(LossAccount &account, const uint8_t *data, size_t length);
void countLossRun(LossAccount &account, uint32_t runLength);
float percentOf(unsigned long long part, unsigned long long whole);

// A gap of more than DROPPED_MARKS_MAX numbers prints that many "D" marks and then a line of its
// own, "(N more dropped)", with the rest: one datagram from anywhere can claim a gap of two
// thousand million numbers, which would hold the console for hours.
void printMarks(FILE *out, const DatagramMarks &marks);
void printLossStatistics(FILE *out, const LossAccount &account);

#endif
