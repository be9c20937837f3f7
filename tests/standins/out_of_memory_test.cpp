// The libhalyx stand-in when memory runs out: every allocation from the nth on fails, for each n
// until the survey starts. Each failed start says so and returns -1; none ends the process.
#include "platform/site_survey.h"
#include "tests/support/failing_allocator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>

namespace
{

// How many more allocations succeed; negative: all of them.
std::atomic<long> allocationsLeft{-1};

// Every kind of nesting that the format has, and a parse error's text to build.
constexpr char SURVEY[] = R"({"ssid": "Ward", "sweepTotal": 4, "accessPoints": [
  {"name": "Lobby", "bssid": "00:1a:2b:3c:4d:5e", "channelPower": [[1, 20], [6, 17]],
   "security": {"multicast": "CCMP", "unicast": ["CCMP"], "akm": ["WPA2_PSK"]},
   "acParams": [{"ac": "Voice", "aifsn": 2}], "acWarningFlags": {"3": ["aifsn"]},
   "warningFlags": ["dtimPeriod"], "basicRateMap": [1, 2, 5.5, 11],
   "neighbors": [{"apIndex": 0, "seenCount": 4}, {"apIndex": 1, "seenCount": 2}]},
  {"name": [72, 1, 255], "countryString": "DE"}
]})";

} // namespace

// Every allocation from the one allocationsLeft reaches 0 at fails, of either form.
bool allocationFails(bool)
{
	long left = allocationsLeft.load();
	while (left > 0 && !allocationsLeft.compare_exchange_weak(left, left - 1)) {
	}
	return left == 0;
}

namespace
{

TEST(StandinSurveyMemory, EveryFailedAllocationFailsTheStartWithAMessage)
{
	char path[] = "/tmp/standin-memory-XXXXXX";
	const int fd = mkstemp(path);
	ASSERT_GE(fd, 0);
	close(fd);
	std::ofstream(path, std::ios::binary) << SURVEY;
	setenv("PLATFORM_STANDIN_SURVEY", path, 1);
	long failures = 0;
	for (long n = 0;; n++) {
		ASSERT_LT(n, 100000) << "the survey never started";
		testing::internal::CaptureStderr();
		allocationsLeft = n;
		const int result = SS_Start();
		allocationsLeft = -1;
		const std::string err = testing::internal::GetCapturedStderr();
		if (result == 0) {
			EXPECT_EQ("", err);
			EXPECT_EQ(0, SS_Stop());
			break;
		}
		SCOPED_TRACE("allocations allowed: " + std::to_string(n));
		failures++;
		EXPECT_EQ(-1, result);
		EXPECT_EQ(0u, err.rfind("libhalyx stand-in: ", 0)) << err;
		EXPECT_EQ(err.size() - 1, err.find('\n')) << "one line: " << err;
	}
	// Far more than the file read and the thread: the parse and the records were reached.
	EXPECT_GT(failures, 50);
	unsetenv("PLATFORM_STANDIN_SURVEY");
	unlink(path);
}

} // namespace
