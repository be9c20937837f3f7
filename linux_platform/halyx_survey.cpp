// libhalyx for Linux hosts: the site survey calls over nl80211, one survey thread sweeping.
#include "linux_platform/interface_choice.h"
#include "linux_platform/linux_ioctl.h"
#include "linux_platform/nl80211.h"
#include "linux_platform/survey_book.h"
#include "platform/site_survey.h"
#include "standins/platform/trace.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

const char EVERY_NETWORK_VARIABLE[] = "PLATFORM_WLAN_ALL_NETWORKS";
enum : int {
	SWEEP_MIN_MS = 1000,
	SCAN_WAIT_MS = 15000,
	START_ALREADY_RUNNING = -EBUSY,
	NOT_RUNNING = -1,
};

using Snapshot = std::shared_ptr<const SurveyTableBuffer>;

struct Survey {
	Nl80211 *nl = nullptr;
	WirelessInterface iface{};
	bool everyNetwork = false;
	int stopFd = -1;
	std::thread thread;

	// The survey thread's own.
	SurveyBook book;
	bool cachedOnly = false;
	bool saidCached = false, saidBusy = false, saidScanError = false, saidNotAssociated = false;
	uint64_t lastDumpNs = 0;

	// What the thread publishes: one table per sweep, never changed once published.
	std::mutex lock;
	Snapshot published;

	// The caller's: the walk of the open update, and every table SS_GetSiteSurvey handed out.
	Snapshot walk;
	std::vector<Snapshot> handedOut;

	// Written once by the thread, first byte last, read by the caller's polling.
	char name[SSID_MAX_LEN + 1] = {};
};

Survey *running;

uint64_t bootNs()
{
	timespec now;
	clock_gettime(CLOCK_BOOTTIME, &now);
	return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

bool interfaceExists(const char *name)
{
	return if_nametoindex(name) != 0;
}

bool interfaceUp(const char *name)
{
	bool up = false;
	return linuxIfaceUp(name, &up) == 0 && up;
}

__attribute__((format(printf, 2, 3))) void sayOnce(bool *said, const char *format, ...)
{
	if (*said)
		return;
	*said = true;
	va_list args;
	va_start(args, format);
	vfprintf(stderr, format, args);
	va_end(args);
}

// Triggers a scan and waits for it: true when fresh results are in; false for the kernel's
// cached ones. *stopped: SS_Stop came meanwhile.
bool scan(Survey *s, bool *stopped)
{
	if (s->cachedOnly)
		return false;
	const int started = nl80211TriggerScan(s->nl, s->iface.ifindex);
	if (started == -EPERM || started == -EACCES) {
		s->cachedOnly = true;
		sayOnce(&s->saidCached,
		        "libhalyx: no permission to scan on %s (needs CAP_NET_ADMIN: run as root); "
		        "the survey reads the kernel's cached scan results only\n",
		        s->iface.name);
		return false;
	}
	if (started == -EBUSY) {
		sayOnce(&s->saidBusy,
		        "libhalyx: %s is busy: sweeps read the kernel's cached scan results while "
		        "the kernel refuses a scan\n",
		        s->iface.name);
		return false;
	}
	if (started < 0) {
		sayOnce(&s->saidScanError,
		        "libhalyx: scan on %s failed: %s; sweeps read the kernel's cached scan "
		        "results meanwhile\n",
		        s->iface.name, strerror(-started));
		return false;
	}
	const int waited = nl80211WaitScan(s->nl, s->iface.ifindex, s->stopFd, SCAN_WAIT_MS);
	*stopped = waited == -ECANCELED;
	return waited == 1;
}

void publishName(Survey *s)
{
	uint8_t name[SSID_MAX_LEN];
	const int len = s->book.networkName(name);
	if (len <= 0 || s->name[0] != '\0')
		return;
	memcpy(s->name + 1, name + 1, len - 1);
	__atomic_store_n(&s->name[0], static_cast<char>(name[0]), __ATOMIC_RELEASE);
}

void sweep(Survey *s, bool *stopped)
{
	const uint64_t start = bootNs();
	const bool fresh = scan(s, stopped);
	if (*stopped)
		return;
	const uint64_t since = fresh ? start : s->lastDumpNs;
	s->lastDumpNs = bootNs();
	std::vector<ScanEntry> entries;
	if (nl80211GetScan(s->nl, s->iface.ifindex, &entries) < 0)
		entries.clear();
	std::vector<BssFacts> results(entries.size());
	bool associated = false;
	for (size_t i = 0; i < entries.size(); i++) {
		entries[i].fresh = entries[i].lastSeenNs >= since;
		scanFacts(entries[i], &results[i]);
		associated |= entries[i].associated;
	}
	s->book.addSweep(results);
	auto table = std::make_shared<SurveyTableBuffer>();
	s->book.fillTable(table.get(), s->everyNetwork);
	{
		std::lock_guard<std::mutex> hold(s->lock);
		s->published = std::move(table);
	}
	publishName(s);
	if (!associated && s->name[0] == '\0')
		sayOnce(&s->saidNotAssociated,
		        "libhalyx: %s is not associated with a network: the survey waits until it "
		        "is\n",
		        s->iface.name);
}

void surveyThread(Survey *s)
{
	for (bool stopped = false; !stopped;) {
		const uint64_t start = bootNs();
		sweep(s, &stopped);
		if (stopped)
			break;
		const uint64_t spent = (bootNs() - start) / 1000000u;
		pollfd stop = {s->stopFd, POLLIN, 0};
		if (spent < SWEEP_MIN_MS &&
		    poll(&stop, 1, static_cast<int>(SWEEP_MIN_MS - spent)) > 0)
			stopped = true;
		if (stop.revents)
			stopped = true;
	}
}

void endSurvey(Survey *s)
{
	if (s->stopFd >= 0)
		close(s->stopFd);
	nl80211Close(s->nl);
	delete s;
}

} // namespace

extern "C" int SS_Start(void)
{
	standin_trace("SS_Start()");
	if (running)
		return START_ALREADY_RUNNING;
	Survey *s = new Survey;
	std::vector<WirelessInterface> wireless;
	if (nl80211Open(&s->nl) == 0 && nl80211Interfaces(s->nl, &wireless) < 0)
		wireless.clear();
	const InterfaceChoice choice =
	        chooseInterface(getenv(INTERFACE_VARIABLE), wireless, interfaceExists, interfaceUp);
	if (choice.result != 0) {
		fprintf(stderr, "%s\n", choice.problem.c_str());
		endSurvey(s);
		return choice.result;
	}
	s->iface = choice.chosen;
	const char *every = getenv(EVERY_NETWORK_VARIABLE);
	s->everyNetwork = every && *every && strcmp(every, "0") != 0;
	s->stopFd = eventfd(0, EFD_CLOEXEC);
	if (s->stopFd < 0) {
		perror("libhalyx: eventfd");
		endSurvey(s);
		return -errno;
	}
	s->thread = std::thread(surveyThread, s);
	running = s;
	return 0;
}

extern "C" char *SS_GetSSID(void)
{
	standin_trace("SS_GetSSID()");
	return running ? running->name : nullptr;
}

extern "C" int SS_BeginUpdate(void)
{
	standin_trace("SS_BeginUpdate()");
	if (!running)
		return NOT_RUNNING;
	std::lock_guard<std::mutex> hold(running->lock);
	running->walk = running->published;
	return 0;
}

extern "C" SS_BssRecord *SS_GetBSSID(int index)
{
	standin_trace("SS_GetBSSID(%d)", index);
	if (!running || !running->walk || index < 0 ||
	    static_cast<uint32_t>(index) >= running->walk->table.recordCount)
		return nullptr;
	return const_cast<SS_BssRecord *>(&running->walk->table.records[index]);
}

extern "C" int SS_EndUpdate(void)
{
	standin_trace("SS_EndUpdate()");
	if (!running)
		return NOT_RUNNING;
	running->walk.reset();
	return 0;
}

extern "C" SS_SurveyTable *SS_GetSiteSurvey(void)
{
	standin_trace("SS_GetSiteSurvey()");
	if (!running)
		return nullptr;
	Snapshot table;
	{
		std::lock_guard<std::mutex> hold(running->lock);
		table = running->published;
	}
	if (!table) {
		auto empty = std::make_shared<SurveyTableBuffer>();
		table = empty;
	}
	running->handedOut.push_back(table);
	return const_cast<SS_SurveyTable *>(&table->table);
}

extern "C" int SS_Stop(void)
{
	standin_trace("SS_Stop()");
	if (!running)
		return NOT_RUNNING;
	Survey *s = running;
	running = nullptr;
	const uint64_t one = 1;
	if (write(s->stopFd, &one, sizeof(one)) != sizeof(one))
		perror("libhalyx: stopping the survey");
	s->thread.join();
	endSurvey(s);
	return 0;
}
