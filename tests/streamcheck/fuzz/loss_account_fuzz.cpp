// libFuzzer target: the receiver's accounting of any datagrams, against a plain model of its
// counts, runs and marks. Any sender on the group controls these bytes.
//
// Input: datagrams one after another, each a length byte (its length is the byte modulo 177, as
// a receive of at most 176 bytes gives) and the first bytes of the datagram, at most eight (the
// accounting reads the number at offsets 4 to 7; the rest of the datagram is filler). Each
// datagram lies in a buffer of exactly its length, so that ASan sees any read past it.
#include "streamcheck/loss_account.h"
#include "streamcheck/stream_datagram.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr size_t HEAD_BYTES = 8; // the datagram's bytes up to and with its number
constexpr uint8_t FILLER = 0xa5;

// The accounting written out plainly: 64-bit arithmetic on the 32-bit numbers.
struct Model {
	uint64_t received = 0, dropped = 0, late = 0, runs[LOSS_RUN_CLASSES] = {}, passes = 0;
	uint32_t last = 0;

	// Returns the numbers lost before this datagram; *tail gets what follows the "D" marks.
	uint64_t account(const std::vector<uint8_t> &d, std::string *tail)
	{
		uint32_t number = 0;
		for (size_t i = 0; i < 4; i++)
			if (4 + i < d.size())
				number |= static_cast<uint32_t>(d[4 + i]) << (8 * i);
		if (passes == 0)
			last = number - 1;
		const uint32_t difference = number - last;
		const int64_t gap = difference < 0x80000000u
		                            ? static_cast<int64_t>(difference)
		                            : static_cast<int64_t>(difference) - 0x100000000;
		last = number;
		const uint64_t lost = gap > 1 ? static_cast<uint64_t>(gap - 1) : 0;
		dropped += lost;
		if (lost > 0)
			runs[lost < LOSS_RUN_CLASSES ? lost - 1 : LOSS_RUN_CLASSES - 1]++;
		*tail = gap >= 1 ? "r" : "L";
		(gap >= 1 ? received : late)++;
		if (++passes % 50 == 0)
			*tail += "\n";
		return lost;
	}
};

[[noreturn]] void fail(const char *what, uint64_t passes, const std::string &got,
                       const std::string &expected)
{
	fprintf(stderr,
	        "loss_account_fuzz: %s at datagram %" PRIu64 "\n  got:      \"%s\"\n"
	        "  expected: \"%s\"\n",
	        what, passes, got.c_str(), expected.c_str());
	abort();
}

// What print writes, through one memory stream that every call reuses.
template <typename Print> std::string printed(Print print)
{
	static char *text;
	static size_t length;
	static FILE *stream = open_memstream(&text, &length);
	rewind(stream);
	print(stream);
	fflush(stream);
	return std::string(text, length);
}

std::string number(uint64_t n)
{
	return std::to_string(static_cast<unsigned long long>(n));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	LossAccount account = {};
	Model model;
	for (size_t at = 0; at < size;) {
		const size_t length = data[at++] % (TEST_DATAGRAM_SIZE + 1);
		const size_t given = std::min({length, HEAD_BYTES, size - at});
		std::vector<uint8_t> datagram(data + at, data + at + given);
		at += given;
		datagram.resize(length, FILLER);

		std::string tail;
		const uint64_t lost = model.account(datagram, &tail);
		const DatagramMarks marks =
		        accountDatagram(account, datagram.data(), datagram.size());
		if (marks.lostCount != lost || tail != marks.tail)
			fail("marks", model.passes, number(marks.lostCount) + "D " + marks.tail,
			     number(lost) + "D " + tail);
		if (account.receivedCount != model.received ||
		    account.droppedCount != model.dropped || account.lateCount != model.late ||
		    account.passCount != model.passes ||
		    memcmp(account.runCounts, model.runs, sizeof model.runs) != 0)
			fail("counts", model.passes, "", "");

		const uint64_t shown = lost < DROPPED_MARKS_MAX ? lost : DROPPED_MARKS_MAX;
		std::string expected(shown, 'D');
		if (lost > shown)
			expected += "\n(" + number(lost - shown) + " more dropped)\n";
		expected += tail;
		const std::string got = printed([&marks](FILE *out) { printMarks(out, marks); });
		if (got != expected)
			fail("printed marks", model.passes, got, expected);
	}

	const std::string statistics =
	        printed([&account](FILE *out) { printLossStatistics(out, account); });
	std::string counts = "Total packets sent = " + number(model.received + model.dropped) +
	                     "\nTotal packets received = " + number(model.received) +
	                     "\nTotal packets dropped = " + number(model.dropped) +
	                     "\nTotal # of late or repeats = " + number(model.late) + "\n";
	std::string occur = "occur: \t";
	for (uint64_t runs : model.runs)
		occur += " " + number(runs) + " \t";
	occur.back() = '\n';
	if (statistics.compare(0, counts.size(), counts) != 0 ||
	    statistics.find("\n" + occur) == std::string::npos)
		fail("statistics", model.passes, statistics, counts + "...\n" + occur);
	return 0;
}
