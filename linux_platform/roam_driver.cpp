// roamkick's WLAN driver on a Linux host, over wpa_supplicant's control interface.
#include "linux_platform/roam_driver.h"

#include "linux_platform/interface_choice.h"
#include "linux_platform/linux_ioctl.h"
#include "linux_platform/nl80211.h"
#include "linux_platform/supplicant_replies.h"
#include "wlan_adapter/adapter.h"
#include "wlan_adapter/driver_channel.h"

#include <net/if.h>
#include <poll.h>
#include <wpa_ctrl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{

// SCAN_RESULTS of a crowded place is the longest reply read; wpa_supplicant cuts its replies at
// 4 KB, its weakest results last.
constexpr size_t REPLY_SIZE = 8192;
// The one key for every associated state, whichever access point the line names. As said starts
// with it, a station found associated at the first pass prints nothing.
constexpr char ASSOCIATED_KEY[] = "associated";

// What standard error said last of the pass's state, so that it says each state once.
std::string said = ASSOCIATED_KEY;

// Compares the key, not the line, with the last one said: keys A, A, B, A print three lines. A
// return to the associated key after trouble is therefore printed, while a move from one access
// point to another is not.
void notice(const std::string &key, const std::string &line)
{
	if (key == said)
		return;
	said = key;
	fprintf(stderr, "%s\n", line.c_str());
}

// On failure the reply is emptied, so callers that ignore the result parse nothing rather than the
// answer to the command before.
int request(wpa_ctrl *ctrl, const char *command, std::string *reply)
{
	char buffer[REPLY_SIZE];
	size_t length = sizeof buffer - 1;
	const int result = supplicantCalls.request(ctrl, command, buffer, &length);
	reply->assign(buffer, result == 0 ? length : 0);
	return result;
}

// Compares only the first two characters, as the reply may carry a newline after the word; an
// empty reply is not OK.
bool ok(const std::string &reply)
{
	return reply.compare(0, 2, "OK") == 0;
}

// A variable that is set but empty counts as unset.
std::string controlDir()
{
	const char *dir = getenv(CONTROL_DIR_VARIABLE);
	return dir && *dir ? dir : DEFAULT_CONTROL_DIR;
}

// The two connections of one command: commands, and the monitor that receives the events.
struct Link {
	std::string ifname;
	wpa_ctrl *command = nullptr;
	wpa_ctrl *monitor = nullptr;
	// Runs on each return of the command, so the early exits need no cleanup of their own. The
	// monitor is detached while its socket is still open, which tells wpa_supplicant to stop
	// sending events to it. A Link is passed by reference: a copy would close the same connections
	// twice.
	~Link()
	{
		if (monitor) {
			supplicantCalls.detach(monitor);
			supplicantCalls.close(monitor);
		}
		if (command)
			supplicantCalls.close(command);
	}
};

// Turns the errno of the failed open into advice: ENOENT and ECONNREFUSED mean that no socket is
// there or nobody listens on it, EACCES and EPERM that the user may not use it.
std::string noSocketLine(const std::string &path, const std::string &ifname, int error)
{
	std::string why;
	if (error == ENOENT || error == ECONNREFUSED)
		why = "is wpa_supplicant running on " + ifname +
		      " with ctrl_interface=" + controlDir() + "? (" + CONTROL_DIR_VARIABLE +
		      " names another folder)";
	else if (error == EACCES || error == EPERM)
		why = "run roamkick as root or in wpa_supplicant's ctrl_interface_group";
	else
		why = "wpa_supplicant cannot be asked";
	return "roamkick: no control socket " + path + " (" + strerror(error) + "): " + why +
	       "; not connected";
}

// Opens the command connection, and the monitor too where events are wanted; false, with the
// line said, where wpa_supplicant cannot be reached.
bool connect(Link *link, bool events)
{
	std::string problem;
	link->ifname = supplicantCalls.station(&problem);
	if (link->ifname.empty()) {
		notice(problem, problem);
		return false;
	}
	const std::string path = controlDir() + "/" + link->ifname;
	// Cleared so that an errno from the interface choice is not reported as the reason the socket
	// failed. Where the open fails and sets none, the line below assumes ENOENT.
	errno = 0;
	link->command = supplicantCalls.open(path.c_str());
	if (link->command && events) {
		link->monitor = supplicantCalls.open(path.c_str());
		// A monitor that could not attach is closed and nulled here, so that the destructor does
		// not detach it. errno is set after the close, which may change it.
		if (link->monitor && supplicantCalls.attach(link->monitor) != 0) {
			supplicantCalls.close(link->monitor);
			link->monitor = nullptr;
			errno = ECONNREFUSED;
		}
	}
	// On failure a command connection may still be open; the caller's Link closes it.
	if (!link->command || (events && !link->monitor)) {
		const std::string line = noSocketLine(path, link->ifname, errno ? errno : ENOENT);
		notice(line, line);
		return false;
	}
	return true;
}

// STATUS, with its state said where it changed; readable false where wpa_supplicant did not
// answer (said too).
SupplicantStatus status(const Link &link)
{
	std::string reply;
	const int result = request(link.command, "STATUS", &reply);
	if (result != 0) {
		// The line is its own key, so a different failure is said again and a repeated one is not.
		const std::string line =
		        "roamkick: " + link.ifname + ": wpa_supplicant did not answer STATUS (" +
		        (result == -2 ? "no reply in time" : "failed") + "): not associated";
		notice(line, line);
		return SupplicantStatus{};
	}
	const SupplicantStatus s = readStatus(reply);
	const std::string line = stateLine(link.ifname, s);
	// Associated lines share one key; any other state is keyed by its text, so that a change from
	// SCANNING to DISCONNECTED is said too.
	notice(associationWord(s) == STATE_ASSOCIATED ? ASSOCIATED_KEY : line, line);
	return s;
}

// Feeds the monitor's events to the watch until it decides or deadlineMs passes; stopAtScan
// ends the wait at the end of a scan.
RoamWatch::Outcome watch(const Link &link, RoamWatch *w, long long deadlineMs, bool stopAtScan)
{
	for (;;) {
		// The time left is worked out anew on each pass, so a stream of undecided events cannot
		// push the deadline back.
		const long long left = deadlineMs - supplicantCalls.nowMs();
		if (left <= 0)
			return RoamWatch::PENDING;
		const int waiting = supplicantCalls.wait(link.monitor, static_cast<int>(left));
		// A failed wait or receive ends as PENDING, the same as the deadline, and trigger then
		// reports a timeout.
		if (waiting < 0)
			return RoamWatch::PENDING;
		// Nothing came, or a signal interrupted the poll; the clock at the top of the loop decides
		// whether to go on.
		if (waiting == 0)
			continue;
		char event[REPLY_SIZE];
		size_t length = sizeof event - 1;
		if (supplicantCalls.receive(link.monitor, event, &length) != 0)
			return RoamWatch::PENDING;
		const std::string text(event, length);
		// The watch is fed before the scan test below, so it has noted the scan by the time that
		// test ends the wait.
		const RoamWatch::Outcome o = w->feed(text);
		if (o != RoamWatch::PENDING)
			return o;
		// Searched anywhere in the text, since the raw event still has its priority and perhaps an
		// interface prefix in front.
		if (stopAtScan && (text.find("CTRL-EVENT-SCAN-RESULTS") != std::string::npos ||
		                   text.find("CTRL-EVENT-SCAN-FAILED") != std::string::npos))
			return RoamWatch::PENDING;
	}
}

// The strongest other access point of the network, after a scan where the results hold none
// or it was not heard lately.
const ScanResult *chooseTarget(const Link &link, const SupplicantStatus &from,
                               std::vector<ScanResult> *results, RoamWatch *w, bool *scanned)
{
	std::string reply;
	request(link.command, "SCAN_RESULTS", &reply);
	*results = readScanResults(reply);
	// The target points into *results, so it holds only until *results is filled again, and the
	// caller must keep the vector alive as long as it uses the returned pointer.
	const ScanResult *target = strongestOther(*results, from);
	if (target) {
		request(link.command, ("BSS " + target->bssid).c_str(), &reply);
		// A reply without an age falls back to 21, one over the limit of 20, and so counts as
		// stale: age=20 returns the target at once, age=21 leads to a scan.
		if (replyNumber(reply, "age", SCAN_AGE_LIMIT_S + 1) <= SCAN_AGE_LIMIT_S)
			return target;
	}
	// A stale target is looked for where the network was heard, which takes a fraction of the
	// time of every channel (seconds under emulation); where none is known, everywhere.
	std::string scan = "SCAN";
	if (target)
		scan += " freq=" + networkFrequencies(*results, from);
	*scanned = true;
	// FAIL-BUSY is waited on like OK: a scan is already running, and its end brings new results as
	// well. For any other answer there is no scan to wait for.
	request(link.command, scan.c_str(), &reply);
	if (ok(reply) || reply.compare(0, 8, "FAIL-BUSY") == 0)
		watch(link, w, supplicantCalls.nowMs() + SCAN_WAIT_MS, true);
	// Read again even when the scan failed or ran out of time, so a stale target can still be
	// returned if the results hold it.
	request(link.command, "SCAN_RESULTS", &reply);
	*results = readScanResults(reply);
	return strongestOther(*results, from);
}

int trigger()
{
	// Taken before the connection is opened, so the reported time covers the interface choice and
	// any scan as well as the roam.
	const long long started = supplicantCalls.nowMs();
	Link link;
	// The monitor is attached before any command is sent, so that the events a command causes are
	// not missed.
	if (!connect(&link, true))
		return -1;
	const SupplicantStatus from = status(link);
	// No line is printed here, as status has already reported the state.
	if (associationWord(from) != STATE_ASSOCIATED)
		return -1;

	bool known = true;
	// An unknown word is only reported; the trigger goes on with ROAM.
	RoamMethod method = roamMethod(getenv(ROAM_METHOD_VARIABLE), &known);
	if (!known) {
		const std::string line = std::string("roamkick: ") + ROAM_METHOD_VARIABLE +
		                         " names no method (select, roam or ft_ds): roam";
		notice(line, line);
	}

	RoamReport report{};
	// The starting point is kept now, because STATUS names the new access point once the roam is
	// done.
	report.fromBssid = from.bssid;
	report.fromFreq = from.freq;
	report.ssid = from.ssid;
	// One watch serves both the scan and the roam, so trouble noted during the scan can appear as
	// the reason of a later timeout.
	RoamWatch w;
	std::vector<ScanResult> results;
	std::string command;
	if (method == RoamMethod::SELECT) {
		std::string reply;
		// With the current access point on the ignore list, REASSOCIATE leaves wpa_supplicant to
		// pick another one by itself. No target is named, so report.target stays empty.
		request(link.command, ("BSSID_IGNORE " + from.bssid).c_str(), &reply);
		command = "REASSOCIATE";
	} else {
		const ScanResult *target = chooseTarget(link, from, &results, &w, &report.scanned);
		if (!target) {
			report.kind = RoamReport::NO_CANDIDATE;
			fprintf(stderr, "%s\n", roamLine(report).c_str());
			return -1;
		}
		report.target = target->bssid;
		// FT_DS is sent only where the present association already uses a fast transition key
		// management; otherwise the method falls back to ROAM.
		const bool ftDs = method == RoamMethod::FT_DS && fastTransition(from.keyMgmt);
		command = (ftDs ? "FT_DS " : "ROAM ") + target->bssid;
	}

	std::string reply;
	RoamWatch::Outcome outcome = RoamWatch::PENDING;
	const int sent = request(link.command, command.c_str(), &reply);
	if (sent != 0 || !ok(reply)) {
		report.kind = RoamReport::REFUSED;
		// Only the command's first word goes into the reason: "ROAM" and a reply "FAIL" give "ROAM
		// answered FAIL".
		const std::string word = command.substr(0, command.find(' '));
		report.reason = sent != 0 ? "wpa_supplicant did not answer " + word
		                          : word + " answered " + reply.substr(0, reply.find('\n'));
	} else {
		outcome = watch(link, &w, supplicantCalls.nowMs() + ROAM_WAIT_MS, false);
	}
	report.ms = supplicantCalls.nowMs() - started;
	report.scanned = report.scanned || w.scanned();
	// Placed after all the outcomes of the command, so that a refused or timed out attempt also
	// takes the old access point off the ignore list.
	if (method == RoamMethod::SELECT)
		request(link.command, "BSSID_IGNORE clear", &reply);

	if (outcome == RoamWatch::CONNECTED) {
		request(link.command, "STATUS", &reply);
		const SupplicantStatus to = readStatus(reply);
		request(link.command, "SIGNAL_POLL", &reply);
		// The address from the CONNECTED event stands in where STATUS gives none.
		report.toBssid = to.bssid.empty() ? w.connectedTo() : to.bssid;
		report.toFreq = to.freq;
		report.keyMgmt = to.keyMgmt;
		report.signal = replyNumber(reply, "RSSI", 0);
		// A new connection to the same access point is STAYED, which the return below counts as a
		// failure.
		report.kind =
		        report.toBssid == from.bssid ? RoamReport::STAYED : RoamReport::ROAMED;
	} else if (outcome == RoamWatch::REJECTED) {
		report.kind = RoamReport::REJECTED;
		report.reason = w.trouble();
	} else if (report.kind != RoamReport::REFUSED) {
		report.kind = RoamReport::TIMED_OUT;
		report.reason = w.trouble();
	}
	fprintf(stderr, "%s\n", roamLine(report).c_str());
	return report.kind == RoamReport::ROAMED ? 0 : -1;
}

// Needs no events, so no monitor is opened. A supplicant that cannot be reached gives 0, the same
// word as not associated.
uint32_t associationState()
{
	Link link;
	if (!connect(&link, false))
		return 0;
	return associationWord(status(link));
}

wpa_ctrl *systemOpen(const char *path)
{
	return wpa_ctrl_open(path);
}

int systemRequest(wpa_ctrl *ctrl, const char *command, char *reply, size_t *length)
{
	return wpa_ctrl_request(ctrl, command, strlen(command), reply, length, nullptr);
}

// An interrupted poll is reported as no event rather than a failure, so a signal does not end the
// watch early.
int systemWait(wpa_ctrl *ctrl, int timeoutMs)
{
	pollfd p{};
	p.fd = wpa_ctrl_get_fd(ctrl);
	p.events = POLLIN;
	const int r = poll(&p, 1, timeoutMs);
	if (r < 0 && errno == EINTR)
		return 0;
	return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The monotonic clock does not jump when the wall clock is set, which would stretch or cut the
// deadlines.
long long monotonicMs()
{
	timespec t{};
	clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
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

std::string systemStation(std::string *problem)
{
	Nl80211 *nl = nullptr;
	std::vector<WirelessInterface> wireless;
	// A missing nl80211 or a failed listing is no error yet: the choice is then made with an empty
	// list, from the variable and the two checks passed in.
	if (nl80211Open(&nl) == 0) {
		if (nl80211Interfaces(nl, &wireless) < 0)
			wireless.clear();
		nl80211Close(nl);
	}
	const InterfaceChoice choice =
	        chooseInterface(getenv(INTERFACE_VARIABLE), wireless, interfaceExists, interfaceUp);
	if (choice.result == 0)
		return choice.chosen.name;
	// The choice speaks as the platform library; here roamkick asks.
	const std::string library = "libhalyx: ";
	*problem = choice.problem.compare(0, library.size(), library) == 0
	                   ? "roamkick: " + choice.problem.substr(library.size())
	                   : choice.problem;
	return "";
}

// memcpy asks no alignment of the request's data; the word goes out in the host's byte order.
void writeWord(DriverRequest *req, uint32_t word)
{
	memcpy(req->data, &word, sizeof word);
	req->length = sizeof word;
}

// The initialiser runs for its side effect alone, setting the hook during static initialisation;
// the value itself is not read.
[[maybe_unused]] const bool installed = [] {
	ipcIoctl = roamDriverIoctl;
	return true;
}();

} // namespace

// Filled by position, so the order must follow the members of SupplicantCalls: several share a
// signature, and swapping those would still compile.
SupplicantCalls supplicantCalls = {systemOpen,      wpa_ctrl_close,  systemRequest,
                                   wpa_ctrl_attach, wpa_ctrl_detach, systemWait,
                                   wpa_ctrl_recv,   monotonicMs,     systemStation};

// The command and the request direction must both match, and a state buffer that is too short is
// turned down like an unknown command. Reading the state returns 0 even when wpa_supplicant is
// unreachable; only the word tells.
int roamDriverIoctl(int, unsigned long request, void *argument)
{
	auto *req = static_cast<DriverRequest *>(argument);
	if (req->command == COMMAND_GET_ASSOCIATION_STATE && request == DRIVER_REQUEST_GET &&
	    req->length >= ASSOCIATION_STATE_SIZE) {
		writeWord(req, associationState());
		return 0;
	}
	if (req->command == COMMAND_SET_ROAMING_TRIGGER && request == DRIVER_REQUEST_SET) {
		if (trigger() == 0)
			return 0;
		// Set after trigger has returned, because the calls within it leave errno values of their
		// own.
		errno = ENOTCONN;
		return -1;
	}
	errno = EOPNOTSUPP;
	return -1;
}

// Goes back to the starting key: the next trouble is printed even if it was the last one said, and
// an associated state stays silent.
void roamDriverForget()
{
	said = ASSOCIATED_KEY;
}
