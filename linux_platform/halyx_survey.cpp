// libhalyx for Linux hosts: the site survey calls, one survey thread sweeping over nl80211.
#include "linux_platform/interface_choice.h"
#include "linux_platform/linux_ioctl.h"
#include "linux_platform/nl80211.h"
#include "linux_platform/survey_thread.h"
#include "linux_platform/trace.h"
#include "platform/site_survey.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Keeps at most one survey per process and passes the C calls on to it. SS_Start picks an
// interface, builds a Survey around the nl80211 handle and starts its thread, which is handed the
// radio as a ScanSource; running is set only once the thread has started. Before that, and again
// after SS_Stop, the calls that return pointers give null, while the update calls and SS_Stop give
// NOT_RUNNING.
constexpr char EVERY_NETWORK_VARIABLE[] = "PLATFORM_WLAN_ALL_NETWORKS";
constexpr int START_ALREADY_RUNNING = -EBUSY;
constexpr int NOT_RUNNING = -1;

// A signal that ends the process while a sweep's scan runs would leave the kernel scanning, and
// the next survey finding the interface busy: the signals that end a process by default (Ctrl-C
// among them) abort that scan first, then end it as they would have. A signal that the program
// handles or ignores is left as it is.
Nl80211Abort endingAbort;
std::atomic<bool> scanRuns{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

void abortAndEnd(int signal)
{
	if (scanRuns.load())
		nl80211SendAbort(endingAbort);
	// SA_RESETHAND: the default action, once the handler returns.
	raise(signal);
}

void abortScanOnEndingSignals(Nl80211 *nl, unsigned ifindex)
{
	if (endingAbort.fd >= 0 || nl80211PrepareAbort(nl, ifindex, &endingAbort) != 0)
		return;
	for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
		struct sigaction now = {};
		if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
			continue;
		struct sigaction ending = {};
		ending.sa_handler = abortAndEnd;
		ending.sa_flags = SA_RESETHAND;
		sigemptyset(&ending.sa_mask);
		sigaction(signal, &ending, nullptr);
	}
}

class Nl80211Source : public ScanSource
{
public:
	// The records know channels of 2.4 and 5 GHz only: a scan of other bands (6 GHz) would
	// only take longer. Where the radio's channels cannot be read, every channel is scanned.
	Nl80211Source(Nl80211 *nl, const WirelessInterface &w) : nl_(nl), ifindex_(w.ifindex)
	{
		if (nl80211Channels(nl_, w.wiphy, &channels_) < 0)
			channels_.clear();
	}
	~Nl80211Source() override { nl80211Close(nl_); }
	int trigger(const uint8_t *ssid, size_t ssidLen) override
	{
		int started = nl80211TriggerScan(nl_, ifindex_, channels_, ssid, ssidLen);
		// A channel that the regulatory domain has disabled since: every channel, from now
		// on.
		if (started == -EINVAL && !channels_.empty()) {
			channels_.clear();
			started = nl80211TriggerScan(nl_, ifindex_, channels_, ssid, ssidLen);
		}
		scanRuns = started == 0;
		return started;
	}
	int wait(int stopFd, int timeoutMs) override
	{
		const int waited = nl80211WaitScan(nl_, ifindex_, stopFd, timeoutMs);
		// A scan that outlasts the wait runs on.
		scanRuns = waited == -ETIMEDOUT;
		return waited;
	}
	void abort() override
	{
		nl80211AbortScan(nl_, ifindex_);
		scanRuns = false;
	}
	int dump(std::vector<ScanEntry> *out) override
	{
		return nl80211GetScan(nl_, ifindex_, out);
	}
	uint64_t now() override { return nl80211BootNs(); }

private:
	Nl80211 *nl_;
	unsigned ifindex_;
	std::vector<uint32_t> channels_;
};

// The member order matters: thread holds a pointer to source, so source is built first and
// destroyed last.
struct Survey {
	Survey(Nl80211 *nl, const WirelessInterface &w, SurveySettings settings)
	    : source(nl, w), thread(&source, std::move(settings))
	{
	}
	Nl80211Source source;
	SurveyThread thread;
};

Survey *running;

bool interfaceExists(const char *name)
{
	return if_nametoindex(name) != 0;
}

bool interfaceUp(const char *name)
{
	bool up = false;
	return linuxIfaceUp(name, &up) == 0 && up;
}

} // namespace

extern "C" int SS_Start(void)
{
	linux_platform_trace("SS_Start()");
	if (running)
		return START_ALREADY_RUNNING;
	Nl80211 *nl = nullptr;
	std::vector<WirelessInterface> wireless;
	if (nl80211Open(&nl) == 0 && nl80211Interfaces(nl, &wireless) < 0)
		wireless.clear();
	const InterfaceChoice choice =
	        chooseInterface(getenv(INTERFACE_VARIABLE), wireless, interfaceExists, interfaceUp);
	if (choice.result != 0) {
		fprintf(stderr, "%s\n", choice.problem.c_str());
		nl80211Close(nl);
		return choice.result;
	}
	SurveySettings settings;
	settings.ifname = choice.chosen.name;
	const char *every = getenv(EVERY_NETWORK_VARIABLE);
	settings.everyNetwork = every && *every && strcmp(every, "0") != 0;
	abortScanOnEndingSignals(nl, choice.chosen.ifindex);
	Survey *s = new Survey(nl, choice.chosen, settings);
	const int started = s->thread.start();
	if (started < 0) {
		fprintf(stderr, "libhalyx: the survey thread did not start: %s\n",
		        strerror(-started));
		delete s;
		return started;
	}
	running = s;
	return 0;
}

extern "C" char *SS_GetSSID(void)
{
	linux_platform_trace("SS_GetSSID()");
	return running ? running->thread.name() : nullptr;
}

extern "C" int SS_BeginUpdate(void)
{
	linux_platform_trace("SS_BeginUpdate()");
	if (!running)
		return NOT_RUNNING;
	running->thread.beginUpdate();
	return 0;
}

extern "C" SS_BssRecord *SS_GetBSSID(int index)
{
	linux_platform_trace("SS_GetBSSID(%d)", index);
	return running ? running->thread.record(index) : nullptr;
}

extern "C" int SS_EndUpdate(void)
{
	linux_platform_trace("SS_EndUpdate()");
	if (!running)
		return NOT_RUNNING;
	running->thread.endUpdate();
	return 0;
}

extern "C" SS_SurveyTable *SS_GetSiteSurvey(void)
{
	linux_platform_trace("SS_GetSiteSurvey()");
	return running ? running->thread.siteSurvey() : nullptr;
}

extern "C" int SS_Stop(void)
{
	linux_platform_trace("SS_Stop()");
	if (!running)
		return NOT_RUNNING;
	Survey *s = running;
	running = nullptr;
	s->thread.stop();
	delete s;
	return 0;
}
