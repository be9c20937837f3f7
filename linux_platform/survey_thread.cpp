// The survey thread and the tables it publishes.
#include "linux_platform/survey_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

// Runs a background loop that scans, folds the results into the book and publishes a fresh table,
// while a caller reads earlier tables without holding the thread up. Each pass goes from run
// through sweep to scan, and a stop is signalled through one eventfd that both the scan wait and
// the pause between sweeps watch. The published pointer is the only table state shared under the
// lock; the book and the message flags belong to the thread. The caller brackets its record calls
// with beginUpdate and endUpdate.
SurveyThread::SurveyThread(ScanSource *source, SurveySettings settings)
    : source_(source), settings_(std::move(settings))
{
}

SurveyThread::~SurveyThread()
{
	// The thread waits on stopFd_, so it must be joined before the descriptor is closed.
	stop();
	if (stopFd_ >= 0)
		close(stopFd_);
}

int SurveyThread::start()
{
	stopFd_ = eventfd(0, EFD_CLOEXEC);
	if (stopFd_ < 0)
		return -errno;
	thread_ = std::thread(&SurveyThread::run, this);
	return 0;
}

void SurveyThread::stop()
{
	// Not joinable means never started or already joined, so a second stop does nothing.
	if (!thread_.joinable())
		return;
	// An eventfd takes exactly eight bytes. Nothing reads them back, so the descriptor stays
	// readable and the stop is noticed whichever wait comes next.
	const uint64_t one = 1;
	if (write(stopFd_, &one, sizeof(one)) != sizeof(one))
		fprintf(settings_.messages, "libhalyx: stopping the survey: %s\n", strerror(errno));
	thread_.join();
}

void SurveyThread::say(bool *said, const char *format, ...)
{
	if (*said)
		return;
	*said = true;
	va_list args;
	va_start(args, format);
	vfprintf(settings_.messages, format, args);
	va_end(args);
}

// True only when a scan ran to its end; on false without a stop, sweep falls back on cached
// results.
bool SurveyThread::scan(bool *stopped)
{
	if (cachedOnly_)
		return false;
	const char *ifname = settings_.ifname.c_str();
	uint8_t network[SSID_MAX_LEN];
	const int known = book_.networkName(network);
	const int started = source_->trigger(network, known > 0 ? known : 0);
	if (started == -EPERM || started == -EACCES) {
		cachedOnly_ = true;
		say(&saidCached_,
		    "libhalyx: no permission to scan on %s (needs CAP_NET_ADMIN: run as root); the "
		    "survey reads the kernel's cached scan results only\n",
		    ifname);
		return false;
	}
	if (started == -EBUSY) {
		say(&saidBusy_,
		    "libhalyx: %s is busy: sweeps read the kernel's cached scan results while the "
		    "kernel refuses a scan\n",
		    ifname);
		return false;
	}
	if (started < 0) {
		say(&saidScanError_,
		    "libhalyx: scan on %s failed: %s; sweeps read the kernel's cached scan results "
		    "meanwhile\n",
		    ifname, strerror(-started));
		return false;
	}
	int waited;
	// A first scan of every channel takes seconds: say once that the survey is at work.
	if (book_.sweepTotal() == 0 && settings_.scanWaitMs > FIRST_SWEEP_NOTICE_MS) {
		waited = source_->wait(stopFd_, FIRST_SWEEP_NOTICE_MS);
		if (waited == -ETIMEDOUT) {
			say(&saidFirstSweep_,
			    "libhalyx: the first sweep of %s is under way: its scan takes a few "
			    "seconds\n",
			    ifname);
			// The notice's wait counts towards the limit: of 30000 ms, 28000 are left.
			waited = source_->wait(stopFd_,
			                       settings_.scanWaitMs - FIRST_SWEEP_NOTICE_MS);
		}
	} else {
		waited = source_->wait(stopFd_, settings_.scanWaitMs);
	}
	*stopped = waited == -ECANCELED;
	if (*stopped)
		source_->abort();
	return waited == 1;
}

void SurveyThread::sweep(bool *stopped)
{
	const uint64_t start = source_->now();
	const bool fresh = scan(stopped);
	if (*stopped)
		return;
	// After a scan, what was heard since its start is fresh. Without one, only what was heard
	// since the previous dump is, so an old cached entry isn't counted again in every sweep.
	const uint64_t since = fresh ? start : lastDumpNs_;
	// Taken before the dump, so that an entry updated while it runs isn't missed by the next
	// cached sweep.
	lastDumpNs_ = source_->now();
	std::vector<ScanEntry> entries;
	// A failed dump still makes a sweep, one that heard nothing.
	if (source_->dump(&entries) < 0)
		entries.clear();
	std::vector<BssFacts> results(entries.size());
	bool associated = false;
	for (size_t i = 0; i < entries.size(); i++) {
		entries[i].fresh = entries[i].lastSeenNs >= since;
		scanFacts(entries[i], &results[i]);
		associated |= entries[i].associated;
	}
	book_.addSweep(results);
	auto table = std::make_shared<SurveyTableBuffer>();
	book_.fillTable(table.get(), settings_.everyNetwork);
	{
		std::lock_guard<std::mutex> hold(lock_);
		published_ = std::move(table);
	}
	uint8_t name[SSID_MAX_LEN];
	const int len = book_.networkName(name);
	// Published with the reference in the table, since the tool lists once the name is there.
	if (len > 0 && book_.referenceSeen() &&
	    __atomic_load_n(&name_[0], __ATOMIC_RELAXED) == '\0') {
		memcpy(name_ + 1, name + 1, len - 1);
		__atomic_store_n(&name_[0], static_cast<char>(name[0]), __ATOMIC_RELEASE);
	}
	// The wait has no end of its own: said again every ten seconds or so, so that the user
	// sees it go on.
	const uint64_t now = source_->now();
	if (!associated && len <= 0 &&
	    (!saidNotAssociated_ || now - notAssociatedSaidNs_ >= WAITING_REPEAT_NS)) {
		// Clearing the flag lets say print the line again.
		saidNotAssociated_ = false;
		say(&saidNotAssociated_,
		    "libhalyx: %s is not associated with a network: the survey waits until it is\n",
		    settings_.ifname.c_str());
		notAssociatedSaidNs_ = now;
	}
}

void SurveyThread::run()
{
	for (bool stopped = false; !stopped;) {
		const uint64_t start = source_->now();
		sweep(&stopped);
		if (stopped)
			break;
		// A sweep of 400 ms with a minimum of 1000 leaves 600 to wait; a longer one leaves 0, and
		// poll then just checks for a stop.
		const uint64_t spentMs = (source_->now() - start) / 1000000u;
		const int left = spentMs < static_cast<uint64_t>(settings_.sweepMinMs)
		                         ? settings_.sweepMinMs - static_cast<int>(spentMs)
		                         : 0;
		pollfd stopping = {stopFd_, POLLIN, 0};
		stopped = poll(&stopping, 1, left) > 0;
	}
}

void SurveyThread::beginUpdate()
{
	std::lock_guard<std::mutex> hold(lock_);
	// Sharing ownership keeps this table alive when the thread publishes the next one.
	walk_ = published_;
}

SS_BssRecord *SurveyThread::record(int index)
{
	if (!walk_ || index < 0 || static_cast<uint32_t>(index) >= walk_->table.recordCount)
		return nullptr;
	return const_cast<SS_BssRecord *>(&walk_->table.records[index]);
}

void SurveyThread::endUpdate()
{
	walk_.reset();
}

SS_SurveyTable *SurveyThread::siteSurvey()
{
	Snapshot table;
	{
		std::lock_guard<std::mutex> hold(lock_);
		table = published_;
	}
	if (!table)
		table = std::make_shared<SurveyTableBuffer>();
	// The returned raw pointer owns nothing; this entry keeps its table alive.
	handedOut_.push_back(table);
	return const_cast<SS_SurveyTable *>(&table->table);
}
