// Loss accounting of the received stream: marks, counts, loss runs and the statistics block.
#include "streamcheck/loss_account.h"
#include "tests/streamcheck/wire_datagrams.h"
#include "tests/support/capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

constexpr size_t FULL = TEST_DATAGRAM_SIZE;
constexpr uint8_t CANARY = 0xff;

// Writes a "D" for each lost number, without the limit that printMarks applies, so the expected
// strings below show a gap at its full length. A test with gaps near INT_MAX must not use it: the
// string would take about two gigabytes.
std::string render(const DatagramMarks &marks)
{
	return std::string(marks.lostCount, 'D') + marks.tail;
}

// The account carries the last number and the counts from one datagram to the next, so the order
// of the list is part of a case. Each datagram is passed with its own length, not FULL, which is
// how the short datagrams reach the accounting as short.
std::string accountAll(LossAccount &account, const std::vector<Datagram> &datagrams)
{
	std::string marks;
	for (const Datagram &d : datagrams)
		marks += render(accountDatagram(account, wireBytes(d, CANARY).data(), d.length));
	return marks;
}

// Datagrams of full length with the given numbers, in order of arrival; a loss is expressed by
// leaving its number out of the list.
std::vector<Datagram> numbered(std::initializer_list<int32_t> sequences)
{
	std::vector<Datagram> datagrams;
	for (int32_t s : sequences)
		datagrams.push_back({s, FULL});
	return datagrams;
}

using Runs = std::array<unsigned long long, LOSS_RUN_CLASSES>;

// Copied into a std::array because EXPECT_EQ compares those element by element, while plain arrays
// would not compare by their contents.
Runs runsOf(const LossAccount &account)
{
	Runs runs;
	std::copy(std::begin(account.runCounts), std::end(account.runCounts), runs.begin());
	return runs;
}

// What the datagrams must leave behind. Entry i of runs counts the gaps of i + 1 lost numbers,
// except that the last entry takes nine and more; entries left out of the braces are zero.
struct AccountCase {
	const char *name;
	std::vector<Datagram> datagrams;
	std::string marks;
	unsigned long long received, dropped, late;
	Runs runs;
};

std::string line(char mark, int count)
{
	return std::string(count, mark);
}

TEST(LossAccount, MarksCountsAndRuns)
{
	// Each number is compared with the one that came just before, not with the highest seen. In 1,
	// 2, 4, 3, 5 the 4 loses one number; the 3 lies behind the 4, so it is late and becomes the
	// last number; the 5 is then two ahead of 3, and 4 counts as lost although it had arrived.
	// That gives four received, two dropped and one late. A late datagram counts neither as
	// received nor as taking back a loss.
	const AccountCase cases[] = {
	        {"one lost", numbered({1, 2, 3, 5, 6}), "rrrDrr", 5, 1, 0, {1}},
	        {"stream starting at 10", numbered({10, 11, 14}), "rrDDr", 3, 2, 0, {0, 1}},
	        {"late one resets the last number",
	         numbered({1, 2, 4, 3, 5}),
	         "rrDrLDr",
	         4,
	         2,
	         1,
	         {2}},
	        {"repeat", numbered({1, 2, 2, 3}), "rrLr", 3, 0, 1, {}},
	        {"run of eleven counts as 9+",
	         numbered({1, 13}),
	         "r" + line('D', 11) + "r",
	         2,
	         11,
	         0,
	         {0, 0, 0, 0, 0, 0, 0, 0, 1}},
	        {"runs of eight and nine",
	         numbered({1, 10, 20}),
	         "r" + line('D', 8) + "r" + line('D', 9) + "r",
	         3,
	         17,
	         0,
	         {0, 0, 0, 0, 0, 0, 0, 1, 1}},
	        {"one of two lost", numbered({1, 3}), "rDr", 2, 1, 0, {1}},
	        {"120 in order",
	         inOrder(1, 120),
	         line('r', 50) + "\n" + line('r', 50) + "\n" + line('r', 20),
	         120,
	         0,
	         0,
	         {}},
	        {"line ends count datagrams, not marks",
	         [] {
		         // The 53 is the fiftieth datagram, and 50, 51 and 52 are lost before it. The line
		         // therefore ends after its "r", at 52 marks, and the 54 opens the next line.
		         auto d = inOrder(1, 49);
		         d.push_back({53, FULL});
		         d.push_back({54, FULL});
		         return d;
	         }(),
	         line('r', 49) + "DDDr\nr",
	         51,
	         3,
	         0,
	         {0, 0, 1}},
	        {"reordered pair", numbered({1, 3, 2, 4}), "rDrLDr", 3, 2, 1, {2}},
	        {"repeats of the first", numbered({5, 5, 5}), "rLL", 1, 0, 2, {}},
	        {"older numbers are late", numbered({100, 50, 51}), "rLr", 2, 0, 1, {}},
	        {"wrap across INT_MAX",
	         numbered({INT_MAX - 1, INT_MAX, INT_MIN, INT_MIN + 1}),
	         "rrrr",
	         4,
	         0,
	         0,
	         {}},
	        {"loss across the wrap", numbered({INT_MAX, INT_MIN + 1}), "rDr", 2, 1, 0, {1}},
	        {"first number INT_MIN", numbered({INT_MIN, INT_MIN + 1}), "rr", 2, 0, 0, {}},
	        {"half the number circle back is late",
	         numbered({5, 5 + INT_MIN}),
	         "rL",
	         1,
	         0,
	         1,
	         {}},
	        {"six bytes: number from two bytes",
	         {{1, FULL}, {0x7fff0002, 6}, {3, FULL}},
	         "rrr",
	         3,
	         0,
	         0,
	         {}},
	        {"five bytes: number from one byte", {{0x0102, 5}, {3, FULL}}, "rr", 2, 0, 0, {}},
	        {"four bytes or fewer read as 0",
	         {{-1, 4}, {1, FULL}, {0x55, 1}},
	         "rrL",
	         2,
	         0,
	         1,
	         {}},
	};
	for (const AccountCase &c : cases) {
		SCOPED_TRACE(c.name);
		// A zeroed account has passed no datagram yet, so whatever number comes first counts as
		// received with nothing lost, even 10 or INT_MIN.
		LossAccount account = {};
		EXPECT_EQ(accountAll(account, c.datagrams), c.marks);
		EXPECT_EQ(account.receivedCount, c.received);
		EXPECT_EQ(account.droppedCount, c.dropped);
		EXPECT_EQ(account.lateCount, c.late);
		EXPECT_EQ(runsOf(account), c.runs);
		// Late and short datagrams count as passes too; the line ends depend on this count.
		EXPECT_EQ(account.passCount, c.datagrams.size());
	}
}

// Jumps in the numbers can lose more numbers than an int holds; the counts go on, positive.
TEST(LossAccount, HugeGapsOverflowNothing)
{
	LossAccount account = {};
	// Returns the marks unrendered, since accountAll would write out every lost number.
	auto account1 = [&](int32_t sequence) {
		return accountDatagram(account, wireBytes({sequence, FULL}).data(), FULL);
	};
	account1(1);
	DatagramMarks marks = account1(INT_MAX);
	// From 1 to INT_MAX is a step of INT_MAX - 1, and the numbers lost are one fewer than the
	// step: 2147483645.
	EXPECT_EQ(marks.lostCount, static_cast<uint32_t>(INT_MAX) - 2);
	EXPECT_STREQ(marks.tail, "r");
	marks = account1(INT_MIN + 2); // three numbers past INT_MAX
	EXPECT_EQ(marks.lostCount, 2u);
	// The total is now exactly INT_MAX, the last value an int could hold.
	EXPECT_EQ(account.droppedCount, static_cast<uint64_t>(INT_MAX) - 2 + 2);
	account1(INT_MIN + 4);
	// INT_MIN + 3 is lost as well, which takes the total to 2147483648, the first value beyond an
	// int.
	EXPECT_EQ(account.droppedCount, static_cast<uint64_t>(INT_MAX) + 1);
	EXPECT_EQ(account.receivedCount, 4u);
	// The three gaps lost 2147483645, 2 and 1 numbers, one each for the last, second and first
	// class.
	EXPECT_EQ(account.runCounts[0], 1u);
	EXPECT_EQ(account.runCounts[1], 1u);
	EXPECT_EQ(account.runCounts[8], 1u);
}

TEST(LossAccount, CountLossRunClasses)
{
	const struct {
		uint32_t length;
		// The index is the length less one, held at 8 for nine and more. UINT32_MAX is tried here
		// directly because a gap between two datagrams cannot lose that many: half the number
		// circle or more counts as a step back.
		unsigned index;
	} cases[] = {{1, 0}, {2, 1}, {8, 7}, {9, 8}, {10, 8}, {UINT32_MAX, 8}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.length);
		LossAccount account = {};
		countLossRun(account, c.length);
		Runs expected{};
		expected[c.index] = 1;
		EXPECT_EQ(runsOf(account), expected);
	}
}

std::string printed(void (*print)(FILE *, const LossAccount &), const LossAccount &account)
{
	return capture([&](FILE *out) { print(out, account); });
}

// The value becomes a double on its way into snprintf, but that keeps whatever rounding the single
// precision arithmetic has already done, so the text still shows it.
std::string formatted(float value)
{
	char text[32];
	snprintf(text, sizeof(text), "%.2f", value);
	return text;
}

TEST(LossAccount, PercentOfInSinglePrecision)
{
	const struct {
		unsigned long long part, whole;
		// 23/160 and 47/160 are exactly 14.375 and 29.375 percent, halfway between two printable
		// values. The tiny error of the arithmetic then decides the last digit, so these two cases
		// tell the precisions apart. A whole of zero must give 0 rather than a division by zero.
		const char *shown;
	} cases[] = {
	        {0, 0, "0.00"},       {5, 0, "0.00"},     {2, 3, "66.67"},
	        {1, 3, "33.33"},      {23, 160, "14.38"}, // 14.37 in double precision
	        {47, 160, "29.37"},                       // 29.38 in double precision
	        {120, 120, "100.00"}, {0, 7, "0.00"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.part) + "/" + std::to_string(c.whole));
		EXPECT_EQ(formatted(percentOf(c.part, c.whole)), c.shown);
	}
}

// The rule stands twice in each block, above the runs heading and above the percentages. As plain
// character arrays these constants cannot be added to a literal, hence the std::string around the
// first part of each expected block.
constexpr char RULE[] = "---------------------------------------------------------------\n";
constexpr char RUNS_HEADING[] = "runs: \t 1 \t 2 \t 3 \t 4 \t 5 \t 6 \t 7 \t 8 \t 9+ \n";

struct StatisticsCase {
	const char *name;
	std::vector<Datagram> datagrams;
	std::string block;
};

TEST(LossAccount, StatisticsBlock)
{
	// In 1, 2, 4, 3, 5, 8, 20 the losses are 1, 1, 2 and 11, together 15; with six received that
	// makes 21 sent, the late 3 left out. The "total" row multiplies occurrences by run length,
	// and its last column takes each long run as nine, hence "9+". The "%" row divides those
	// totals by the dropped count: 2/15 is 13.33 and 9/15 is 60.00, so the row falls short of 100
	// when a run is longer than nine.
	const StatisticsCase cases[] = {
	        {"nothing received",
	         {},
	         std::string("Total packets sent = 0\n"
	                     "Total packets received = 0\n"
	                     "Total packets dropped = 0\n"
	                     "Total # of late or repeats = 0\n"
	                     "Percentage received = 0.00 % \n"
	                     "Percentage dropped= 0.00 % \n") +
	                 RULE + RUNS_HEADING +
	                 "occur: \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \n"
	                 "total: \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0+ \n" +
	                 RULE +
	                 "% : \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t "
	                 "0.00 \n"},
	        {"one of three lost", numbered({1, 3}),
	         std::string("Total packets sent = 3\n"
	                     "Total packets received = 2\n"
	                     "Total packets dropped = 1\n"
	                     "Total # of late or repeats = 0\n"
	                     "Percentage received = 66.67 % \n"
	                     "Percentage dropped= 33.33 % \n") +
	                 RULE + RUNS_HEADING +
	                 "occur: \t 1 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \n"
	                 "total: \t 1 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0+ \n" +
	                 RULE +
	                 "% : \t 100.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t "
	                 "0.00 \n"},
	        {"late, runs of 1, 2 and 11", numbered({1, 2, 4, 3, 5, 8, 20}),
	         std::string("Total packets sent = 21\n"
	                     "Total packets received = 6\n"
	                     "Total packets dropped = 15\n"
	                     "Total # of late or repeats = 1\n"
	                     "Percentage received = 28.57 % \n"
	                     "Percentage dropped= 71.43 % \n") +
	                 RULE + RUNS_HEADING +
	                 "occur: \t 2 \t 1 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 1 \n"
	                 "total: \t 2 \t 2 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 9+ \n" +
	                 RULE +
	                 "% : \t 13.33 \t 13.33 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t "
	                 "60.00 \n"},
	        {"counts beyond INT_MAX", numbered({1, INT_MAX, INT_MIN + 2, INT_MIN + 4}),
	         std::string("Total packets sent = 2147483652\n"
	                     "Total packets received = 4\n"
	                     "Total packets dropped = 2147483648\n"
	                     "Total # of late or repeats = 0\n"
	                     "Percentage received = 0.00 % \n"
	                     "Percentage dropped= 100.00 % \n") +
	                 RULE + RUNS_HEADING +
	                 "occur: \t 1 \t 1 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 1 \n"
	                 "total: \t 1 \t 2 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 9+ \n" +
	                 RULE +
	                 "% : \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t "
	                 "0.00 \n"},
	};
	for (const StatisticsCase &c : cases) {
		SCOPED_TRACE(c.name);
		LossAccount account = {};
		// The marks are dropped here; only the account matters, so the huge gap costs no memory.
		for (const Datagram &d : c.datagrams)
			accountDatagram(account, wireBytes(d, CANARY).data(), d.length);
		EXPECT_EQ(printed(printLossStatistics, account), c.block);
	}
}

// Up to a line of "D" marks per gap; a longer gap says how many more on a line of its own.
TEST(LossAccount, PrintMarksBoundsTheMarksOfAGap)
{
	const std::string fullLine(DROPPED_MARKS_MAX, 'D');
	// The limit is inclusive: 50 lost numbers fill the line without a note, and 51 add "(1 more
	// dropped)". The tail follows the note on a new line and keeps its own line end. The marks are
	// built by hand, which allows counts such as UINT32_MAX that no gap produces.
	const struct {
		DatagramMarks marks;
		std::string text;
	} cases[] = {
	        {{0, "r"}, "r"},
	        {{1, "L"}, "DL"},
	        {{49, "r\n"}, std::string(49, 'D') + "r\n"},
	        {{50, "r"}, fullLine + "r"},
	        {{51, "r\n"}, fullLine + "\n(1 more dropped)\nr\n"},
	        {{static_cast<uint32_t>(INT_MAX) - 1, "r"},
	         fullLine + "\n(2147483596 more dropped)\nr"},
	        {{UINT32_MAX, "L"}, fullLine + "\n(4294967245 more dropped)\nL"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.marks.lostCount);
		EXPECT_EQ(capture([&](FILE *out) { printMarks(out, c.marks); }), c.text);
	}
}

} // namespace
