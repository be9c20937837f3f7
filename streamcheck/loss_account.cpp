// Loss accounting of the received test stream: marks, counts, loss runs and the statistics block.
#include "streamcheck/loss_account.h"

#include "streamcheck/stream_datagram.h"

#include <cstring>

namespace
{
// Turns the sequence number of each datagram into marks and counts. accountDatagram measures the
// gap to the previous arrival, updates the account and returns the marks for printMarks;
// printLossStatistics derives its totals and shares from the same account. The account has to
// start zeroed, because a passCount of 0 identifies the first datagram.
constexpr char RECEIVED_MARK = 'r';
constexpr char LATE_MARK = 'L';
constexpr char DROPPED_MARK = 'D';
constexpr char RUN_LINE[] = "---------------------------------------------------------------\n";
} // namespace

void countLossRun(LossAccount &account, uint32_t runLength)
{
	if (runLength == 0)
		return;
	// A run of 8 lands in index 7; runs of 9 and longer share index 8.
	uint32_t index = runLength < LOSS_RUN_CLASSES ? runLength - 1 : LOSS_RUN_CLASSES - 1;
	account.runCounts[index]++;
}

DatagramMarks accountDatagram(LossAccount &account, const uint8_t *data, size_t length)
{
	DatagramMarks marks = {};
	int32_t sequence = sequenceOf(data, length);
	// The first datagram is measured against the number before its own, so joining a running
	// stream counts no loss.
	if (account.passCount == 0)
		account.lastSequence = sequenceDifference(sequence, 1);
	int32_t gap = sequenceDifference(sequence, account.lastSequence);
	account.lastSequence = sequence;

	size_t used = 0;
	// Number 7 after 4 is a gap of 3, so 5 and 6 count as one run of 2.
	if (gap > 1) {
		marks.lostCount = static_cast<uint32_t>(gap) - 1u;
		account.droppedCount += marks.lostCount;
		countLossRun(account, marks.lostCount);
	}
	// A repeat has gap 0 and a late datagram a negative one.
	if (gap >= 1) {
		marks.tail[used++] = RECEIVED_MARK;
		account.receivedCount++;
	} else {
		marks.tail[used++] = LATE_MARK;
		account.lateCount++;
	}
	// Late datagrams fill the line too. Mark, newline and terminator just fit the three characters
	// of tail.
	if (++account.passCount % MARKS_PER_LINE == 0)
		marks.tail[used++] = '\n';
	marks.tail[used] = '\0';
	return marks;
}

float percentOf(unsigned long long part, unsigned long long whole)
{
	// Nothing received or nothing dropped gives 0 instead of a division by zero.
	if (whole == 0)
		return 0.0f;
	float quotient = static_cast<float>(part) / static_cast<float>(whole);
	return quotient * 100.0f;
}

void printMarks(FILE *out, const DatagramMarks &marks)
{
	char dropped[DROPPED_MARKS_MAX];
	memset(dropped, DROPPED_MARK, sizeof(dropped));
	const uint32_t shown = marks.lostCount < DROPPED_MARKS_MAX
	                               ? marks.lostCount
	                               : static_cast<uint32_t>(DROPPED_MARKS_MAX);
	fwrite(dropped, 1, shown, out);
	// With 120 lost, 50 marks are followed by "(70 more dropped)".
	if (marks.lostCount > shown)
		fprintf(out, "\n(%lu more dropped)\n",
		        static_cast<unsigned long>(marks.lostCount - shown));
	fputs(marks.tail, out);
}

void printLossStatistics(FILE *out, const LossAccount &account)
{
	// Inferred from the numbering; late datagrams and repeats are left out.
	unsigned long long sent = account.receivedCount + account.droppedCount;
	unsigned long long lost[LOSS_RUN_CLASSES];
	// The last class counts each run as 9, so its total is a lower bound, printed with "+": runs
	// of 9 and 20 give 18+.
	for (unsigned k = 0; k < LOSS_RUN_CLASSES; k++)
		lost[k] = (k + 1) * account.runCounts[k];
	const unsigned long long *runs = account.runCounts;

	fprintf(out, "Total packets sent = %llu\n", sent);
	fprintf(out, "Total packets received = %llu\n", account.receivedCount);
	fprintf(out, "Total packets dropped = %llu\n", account.droppedCount);
	fprintf(out, "Total # of late or repeats = %llu\n", account.lateCount);
	fprintf(out, "Percentage received = %.2f %% \n", percentOf(account.receivedCount, sent));
	fprintf(out, "Percentage dropped= %.2f %% \n", percentOf(account.droppedCount, sent));
	fputs(RUN_LINE, out);
	fputs("runs: \t 1 \t 2 \t 3 \t 4 \t 5 \t 6 \t 7 \t 8 \t 9+ \n", out);
	fprintf(out,
	        "occur: \t %llu \t %llu \t %llu \t %llu \t %llu \t %llu \t %llu \t %llu \t %llu \n",
	        runs[0], runs[1], runs[2], runs[3], runs[4], runs[5], runs[6], runs[7], runs[8]);
	fprintf(out,
	        "total: \t %llu \t %llu \t %llu \t %llu \t %llu \t %llu \t %llu \t %llu \t %llu+ "
	        "\n",
	        lost[0], lost[1], lost[2], lost[3], lost[4], lost[5], lost[6], lost[7], lost[8]);
	fputs(RUN_LINE, out);
	float share[LOSS_RUN_CLASSES];
	for (unsigned k = 0; k < LOSS_RUN_CLASSES; k++)
		share[k] = percentOf(lost[k], account.droppedCount);
	fprintf(out,
	        "%% : \t %.2f \t %.2f \t %.2f \t %.2f \t %.2f \t %.2f \t %.2f \t %.2f \t %.2f \n",
	        share[0], share[1], share[2], share[3], share[4], share[5], share[6], share[7],
	        share[8]);
}
