// The surveyrep command line: how "-c" is read, and the usage exit.
#include "surveyrep/survey_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace
{

// Passes command lines to parseOptions within the test process and compares the count it leaves,
// which starts at the default so that a line without "-c" shows it unchanged. Usage errors end the
// process, so those run in the child process of a death test.
int parse(std::vector<std::string> words)
{
	words.insert(words.begin(), "surveyrep");
	std::vector<char *> argv;
	// The pointers lead into words, which must not grow or move from here on.
	for (std::string &w : words)
		argv.push_back(&w[0]);
	argv.push_back(nullptr);
	optind = 0; // a fresh scan for every command line of the test
	int count = SURVEY_DEFAULT_LISTINGS;
	parseOptions(static_cast<int>(words.size()), argv.data(), &count);
	return count;
}

TEST(SurveyOptions, Count)
{
	// The limits lie one step outside int: -2147483649 and 2147483648 must stop at INT_MIN and
	// INT_MAX.
	const struct {
		const char *name;
		std::vector<std::string> words;
		int count;
	} cases[] = {
	        {"no option keeps the default", {}, 3},
	        {"separate value", {"-c", "5"}, 5},
	        {"attached value", {"-c7"}, 7},
	        {"the last -c wins", {"-c", "1", "-c", "9"}, 9},
	        {"negative accepted", {"-c", "-2"}, -2},
	        {"no leading digits gives 0", {"-c", "abc"}, 0},
	        {"leading digits are taken", {"-c", "12abc"}, 12},
	        {"below int's range: INT_MIN, no listing", {"-c", "-2147483649"}, INT_MIN},
	        {"far below", {"-c", "-99999999999999999999"}, INT_MIN},
	        {"above int's range: INT_MAX", {"-c", "2147483648"}, INT_MAX},
	        {"2^32 does not wrap to 0", {"-c", "4294967296"}, INT_MAX},
	        {"words that are not options are ignored", {"now", "-c", "4", "later"}, 4},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.count, parse(c.words));
	}
}

TEST(SurveyOptions, UsageEndsTheProcessWithZero)
{
	EXPECT_EXIT(parse({"-x"}), testing::ExitedWithCode(0), "invalid option -- 'x'");
	EXPECT_EXIT(parse({"-c"}), testing::ExitedWithCode(0),
	            "option requires an argument -- 'c'");
	// A valid option read earlier does not prevent the usage exit.
	EXPECT_EXIT(parse({"-c", "2", "-h"}), testing::ExitedWithCode(0), "invalid option -- 'h'");
}

} // namespace
