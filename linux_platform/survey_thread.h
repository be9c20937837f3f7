// The survey thread, the tables it publishes, and the caller's walks over them.
// Each sweep's table is published whole and never changed; a walk and the final table see one
// sweep each however the thread goes on.
#ifndef LINUX_PLATFORM_SURVEY_THREAD_H
#define LINUX_PLATFORM_SURVEY_THREAD_H

#include "linux_platform/scan_facts.h"
#include "linux_platform/survey_book.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Where the sweeps' scan results come from: nl80211 in the library, a fake in the tests.
class ScanSource
{
public:
	virtual ~ScanSource() = default;
	// Starts a scan for every network and, where ssidLen is not 0, for that one by name, so
	// that its access points that hide their name answer too: 0, or -errno (-EPERM, -EBUSY).
	virtual int trigger(const uint8_t *ssid, size_t ssidLen) = 0;
	// Waits for the scan's end: 1 results are in, 0 aborted, -ETIMEDOUT, -ECANCELED when
	// stopFd became readable.
	virtual int wait(int stopFd, int timeoutMs) = 0;
	// Ends the scan that a stop left running, so that the radio is free for the next survey.
	virtual void abort() = 0;
	// The kernel's scan results, lastSeenNs on now()'s clock.
	virtual int dump(std::vector<ScanEntry> *out) = 0;
	virtual uint64_t now() = 0;
};

// The first sweep says that it is under way when its scan takes longer than this.
constexpr int FIRST_SWEEP_NOTICE_MS = 2000;
// While the interface is not associated, the waiting line is said again after this.
constexpr uint64_t WAITING_REPEAT_NS = 10000000000u;

struct SurveySettings {
	std::string ifname;        // for the messages
	bool everyNetwork = false; // every access point seen, not only the network's
	int sweepMinMs = 1000;     // from one sweep's start to the next
	int scanWaitMs = 30000;
	FILE *messages = stderr;
};

class SurveyThread
{
public:
	SurveyThread(ScanSource *source, SurveySettings settings);
	~SurveyThread(); // stops the thread

	// Starts the thread: 0, or -errno.
	int start();
	void stop();

	// Empty until the first sweep that sees the associated access point; written once, its
	// first byte last, so that a caller polling it without a lock never reads half a name.
	char *name() { return name_; }

	// The walk: the latest published table, kept until endUpdate.
	void beginUpdate();
	SS_BssRecord *record(int index);
	void endUpdate();
	// The latest table, kept until the thread object ends.
	SS_SurveyTable *siteSurvey();

private:
	using Snapshot = std::shared_ptr<const SurveyTableBuffer>;
	void run();
	void sweep(bool *stopped);
	bool scan(bool *stopped);
	void say(bool *said, const char *format, ...) __attribute__((format(printf, 3, 4)));

	ScanSource *source_;
	SurveySettings settings_;
	int stopFd_ = -1;
	std::thread thread_;

	// The thread's own.
	SurveyBook book_;
	bool cachedOnly_ = false;
	bool saidCached_ = false, saidBusy_ = false, saidScanError_ = false,
	     saidNotAssociated_ = false, saidFirstSweep_ = false;
	uint64_t notAssociatedSaidNs_ = 0;
	uint64_t lastDumpNs_ = 0;

	std::mutex lock_;
	Snapshot published_; // under lock_

	// The caller's.
	Snapshot walk_;
	std::vector<Snapshot> handedOut_;

	char name_[SSID_MAX_LEN + 1] = {};
};

#endif
