// Tests of the survey thread over a fake scan source.
// Consistent walks and a final table that stays as it is while the thread sweeps on; the
// cached-results fallback and its messages.
#include "linux_platform/survey_thread.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

uint64_t monotonicNs()
{
	return std::chrono::duration_cast<std::chrono::nanoseconds>(
	               std::chrono::steady_clock::now().time_since_epoch())
	        .count();
}

ScanEntry entry(uint8_t id, int8_t dbm, bool associated, uint64_t lastSeen)
{
	ScanEntry e;
	e.bssid[0] = 0x02;
	e.bssid[4] = id;
	e.frequency = 2437;
	e.hasSignal = true;
	e.signalMbm = dbm * 100;
	e.associated = associated;
	e.lastSeenNs = lastSeen;
	e.ies = {0, 6, 'L', 'a', 'b', 'N', 'e', 't'};
	return e;
}

// Sweep n sees every access point with signal -(n % 90) dBm; triggers answer as scripted.
class FakeSource : public ScanSource
{
public:
	std::vector<int> triggerAnswers; // one per trigger, the last repeated; empty: 0
	bool associated = true;
	std::atomic<int> triggers{0}, waits{0}, dumps{0}, aborts{0};
	bool scanRunsUntilStopped = false; // the wait ends by the stop alone

	std::string askedFor; // the network name of the latest trigger

	int trigger(const uint8_t *ssid, size_t ssidLen) override
	{
		askedFor.assign(reinterpret_cast<const char *>(ssid), ssidLen);
		const int n = triggers++;
		if (triggerAnswers.empty())
			return 0;
		return triggerAnswers[std::min<size_t>(n, triggerAnswers.size() - 1)];
	}
	std::atomic<int> waitTimeouts{0}; // so many waits end with -ETIMEDOUT first
	std::vector<int> waitedMs;        // each wait's time limit
	std::atomic<uint64_t> clockAheadNs{0};

	int wait(int stopFd, int timeoutMs) override
	{
		waits++;
		waitedMs.push_back(timeoutMs);
		if (waitTimeouts > 0) {
			waitTimeouts--;
			return -ETIMEDOUT;
		}
		pollfd stop = {stopFd, POLLIN, 0};
		return poll(&stop, 1, scanRunsUntilStopped ? -1 : 0) > 0 ? -ECANCELED : 1;
	}
	int dump(std::vector<ScanEntry> *out) override
	{
		const int n = ++dumps;
		const int8_t dbm = static_cast<int8_t>(-(n % 90));
		const uint64_t t = now();
		for (uint8_t id = 1; id <= 20; id++)
			out->push_back(entry(id, dbm, associated && id == 1, t));
		// A cached entry from before the survey: seen only by a first sweep without a scan.
		out->push_back(entry(99, -70, false, 1));
		return 0;
	}
	void abort() override { aborts++; }
	uint64_t now() override { return monotonicNs() + clockAheadNs; }
};

struct Messages {
	FILE *file = tmpfile();
	~Messages() { fclose(file); }
	std::string text() const
	{
		fflush(file);
		rewind(file);
		std::string all;
		char chunk[256];
		size_t got;
		while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
			all.append(chunk, got);
		return all;
	}
};

SurveySettings fast(FILE *messages)
{
	SurveySettings s;
	s.ifname = "wlan0";
	s.sweepMinMs = 0;
	s.messages = messages;
	return s;
}

// Bounded by time, with room for a loaded two-core machine.
bool waitFor(const std::function<bool()> &condition)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
	while (!condition() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	return condition();
}

// A hidden network: the associated entry, the answer to a probe for the name, is heard only
// once the sweeps probe for the name, which the first sweep's results give; its beacons name
// nothing.
class HiddenNetworkSource : public FakeSource
{
public:
	// The second sweep starts late, so that a name published after the first is seen with the
	// first sweep's table.
	int trigger(const uint8_t *ssid, size_t ssidLen) override
	{
		if (triggers == 1)
			std::this_thread::sleep_for(std::chrono::milliseconds(300));
		return FakeSource::trigger(ssid, ssidLen);
	}
	int dump(std::vector<ScanEntry> *out) override
	{
		const uint64_t t = now();
		ScanEntry beacon = entry(1, -40, false, t);
		beacon.ies = {0, 6, 0, 0, 0, 0, 0, 0};
		out->push_back(beacon);
		out->push_back(entry(1, -40, true, askedFor == "LabNet" ? t : 1));
		return 0;
	}
};

TEST(SurveyThread, AHiddenNetworkIsNamedOnceItsReferenceIsHeard)
{
	HiddenNetworkSource source;
	Messages messages;
	SurveyThread survey(&source, fast(messages.file));
	ASSERT_EQ(survey.start(), 0);
	char *name = survey.name();
	ASSERT_TRUE(waitFor([&] { return __atomic_load_n(&name[0], __ATOMIC_ACQUIRE) != 0; }));
	EXPECT_STREQ(name, "LabNet");
	survey.beginUpdate();
	const SS_BssRecord *reference = survey.record(0);
	ASSERT_NE(reference, nullptr);
	EXPECT_EQ(reference->notReference, 0);
	EXPECT_GE(reference->observationCount, 1u);
	survey.endUpdate();
	survey.stop();
}

TEST(SurveyThread, WalksAndTheFinalTableSeeOneSweepEachWhileTheThreadSweepsOn)
{
	FakeSource source;
	Messages messages;
	SurveyThread survey(&source, fast(messages.file));
	ASSERT_EQ(survey.start(), 0);
	char *name = survey.name();
	ASSERT_TRUE(waitFor([&] { return __atomic_load_n(&name[0], __ATOMIC_ACQUIRE) != 0; }));
	EXPECT_STREQ(name, "LabNet");

	int walks = 0;
	while (walks < 300) {
		survey.beginUpdate();
		const SS_BssRecord *first = survey.record(0);
		ASSERT_NE(first, nullptr);
		int index = 0;
		for (const SS_BssRecord *r; (r = survey.record(index)) != nullptr; index++) {
			EXPECT_NE(r->bssid[4], 99);
			EXPECT_EQ(r->rssiCurrent, first->rssiCurrent);
			EXPECT_EQ(r->observationCount, first->observationCount);
		}
		EXPECT_EQ(index, 20);
		EXPECT_EQ(survey.record(20), nullptr);
		EXPECT_EQ(survey.record(-1), nullptr);
		survey.endUpdate();
		walks++;
	}
	EXPECT_EQ(survey.record(0), nullptr); // outside an update

	const SS_SurveyTable *table = survey.siteSurvey();
	std::vector<uint8_t> copy(reinterpret_cast<const uint8_t *>(table),
	                          reinterpret_cast<const uint8_t *>(table) + sizeof(*table));
	const int dumpsThen = source.dumps;
	ASSERT_TRUE(waitFor([&] { return source.dumps > dumpsThen + 5; }));
	EXPECT_EQ(memcmp(copy.data(), table, copy.size()), 0);
	EXPECT_EQ(table->records[0].observationCount, table->sweepTotal);

	survey.stop();
	// Once the network is known, the scans ask for it by name as well.
	EXPECT_EQ(source.askedFor, "LabNet");
	const int dumpsAtStop = source.dumps;
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(source.dumps, dumpsAtStop);
	EXPECT_EQ(messages.text(), "");
}

TEST(SurveyThread, ScansThatTheKernelRefusesFallBackToItsCachedResults)
{
	struct Case {
		const char *what;
		std::vector<int> answers;
		bool triggersAgain;
		const char *message;
	};
	const Case cases[] = {
	        {"no permission: never asks again",
	         {-EPERM},
	         false,
	         "libhalyx: no permission to scan on wlan0 (needs CAP_NET_ADMIN: run as root); the "
	         "survey reads the kernel's cached scan results only\n"},
	        {"busy for a while",
	         {-EBUSY, -EBUSY, -EBUSY, 0},
	         true,
	         "libhalyx: wlan0 is busy: sweeps read the kernel's cached scan results while the "
	         "kernel refuses a scan\n"},
	        {"another failure",
	         {-ENETDOWN},
	         true,
	         "libhalyx: scan on wlan0 failed: Network is down; sweeps read the kernel's cached "
	         "scan results meanwhile\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FakeSource source;
		source.triggerAnswers = c.answers;
		Messages messages;
		SurveyThread survey(&source, fast(messages.file));
		ASSERT_EQ(survey.start(), 0);
		ASSERT_TRUE(waitFor([&] { return source.dumps >= 10; }));
		survey.stop();
		EXPECT_EQ(source.triggers > 1, c.triggersAgain);
		EXPECT_EQ(source.waits > 0, c.answers.back() == 0);
		EXPECT_EQ(messages.text(), c.message);
		// Cached results still make the records. Before any scan ran, every cached entry
		// counts as seen in the first sweep; after it, only those the kernel heard since.
		const SS_SurveyTable *table = survey.siteSurvey();
		ASSERT_EQ(table->recordCount, 21u);
		EXPECT_EQ(table->records[0].notReference, 0);
		EXPECT_EQ(table->records[0].observationCount, table->sweepTotal);
		for (uint32_t i = 0; i < table->recordCount; i++) {
			const SS_BssRecord &r = table->records[i];
			EXPECT_EQ(r.observationCount, r.bssid[4] == 99 ? 1u : table->sweepTotal);
			EXPECT_EQ(r.bssLostCount, r.bssid[4] == 99 ? table->sweepTotal - 1 : 0u);
		}
	}
}

TEST(SurveyThread, AStopDuringAScanAbortsIt)
{
	FakeSource source;
	source.scanRunsUntilStopped = true;
	Messages messages;
	SurveyThread survey(&source, fast(messages.file));
	ASSERT_EQ(survey.start(), 0);
	ASSERT_TRUE(waitFor([&] { return source.waits == 1; }));
	survey.stop();
	EXPECT_EQ(source.aborts, 1);
	EXPECT_EQ(source.dumps, 0);
	EXPECT_EQ(messages.text(), "");
}

TEST(SurveyThread, NotAssociatedTheNameStaysEmptySaidAgainEveryTenSeconds)
{
	FakeSource source;
	source.associated = false;
	Messages messages;
	SurveyThread survey(&source, fast(messages.file));
	ASSERT_EQ(survey.start(), 0);
	ASSERT_TRUE(waitFor([&] { return source.dumps >= 5; }));
	EXPECT_EQ(__atomic_load_n(&survey.name()[0], __ATOMIC_ACQUIRE), 0);
	// Ten seconds on, the next sweep says it again, and the ones after it do not.
	source.clockAheadNs = WAITING_REPEAT_NS;
	const int dumpsThen = source.dumps;
	ASSERT_TRUE(waitFor([&] { return source.dumps >= dumpsThen + 5; }));
	survey.stop();
	const std::string line =
	        "libhalyx: wlan0 is not associated with a network: the survey waits until it is\n";
	EXPECT_EQ(messages.text(), line + line);
	EXPECT_EQ(survey.siteSurvey()->recordCount, 0u);
}

TEST(SurveyThread, AFirstSweepThatTakesLongIsSaidOnce)
{
	struct Case {
		const char *what;
		int timeouts;
		std::vector<int> firstWaits;
		const char *message;
	};
	const Case cases[] = {
	        {"quick", 0, {FIRST_SWEEP_NOTICE_MS}, ""},
	        {"slow",
	         1,
	         {FIRST_SWEEP_NOTICE_MS, 30000 - FIRST_SWEEP_NOTICE_MS},
	         "libhalyx: the first sweep of wlan0 is under way: its scan takes a few seconds\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FakeSource source;
		source.waitTimeouts = c.timeouts;
		Messages messages;
		SurveyThread survey(&source, fast(messages.file));
		ASSERT_EQ(survey.start(), 0);
		ASSERT_TRUE(waitFor([&] { return source.dumps >= 3; }));
		survey.stop();
		EXPECT_EQ(messages.text(), c.message);
		// The first sweep's wait in two parts where the first runs out; the later sweeps'
		// in one.
		const size_t first = c.firstWaits.size();
		ASSERT_GT(source.waitedMs.size(), first + 1);
		EXPECT_EQ(
		        std::vector<int>(source.waitedMs.begin(), source.waitedMs.begin() + first),
		        c.firstWaits);
		EXPECT_EQ(source.waitedMs[first], 30000);
		EXPECT_STREQ(survey.name(), "LabNet");
	}
}

} // namespace
