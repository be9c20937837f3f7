// Tests of roamkick's Linux driver through the adapter layer's own road (Adapter_Open, the
// association state, the roaming trigger), over a fake wpa_supplicant at its control interface:
// the state word for each STATUS, and the line on standard error for each script of events.
#include "linux_platform/roam_driver.h"

#include "wlan_adapter/adapter.h"
#include "wlan_adapter/adapter_registry.h"
#include "wlan_adapter/driver_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace
{

// Puts a scripted wpa_supplicant behind the driver's control calls and checks what comes out at
// the adapter layer. The fakes share one global, fake: a request is recorded, answered and may
// queue events; waiting moves a virtual clock up to the next event; receiving a CONNECTED event
// switches the STATUS reply from the one before the roam to the one after. A test fills in fake
// first, then asks for the association state or pulls the trigger, and compares the result, the
// text on standard error and sometimes the commands sent. No real time passes, so the milliseconds
// in the expected lines are exact.
constexpr char A[] = "02:00:00:00:00:00";
constexpr char B[] = "02:00:00:00:01:00";
constexpr char C[] = "02:00:00:00:02:00";

// The SSID and the default BSSID and frequency match the first row of the scan tables below, so
// the current access point is found there; a test that changes one of them describes the state
// after a roam.
std::string status(const char *state, const char *bssid = A, int freq = 2412,
                   const char *keyMgmt = "WPA2-PSK")
{
	return std::string("bssid=") + bssid + "\nfreq=" + std::to_string(freq) +
	       "\nssid=LabRoam\nid=0\nmode=station\npairwise_cipher=CCMP\ngroup_cipher=CCMP\n"
	       "key_mgmt=" +
	       keyMgmt + "\nwpa_state=" + state + "\naddress=02:00:00:00:03:00\n";
}

// A, B and C of LabRoam, B the strongest other; a neighbour of another network stronger still.
constexpr char THREE[] = "bssid / frequency / signal level / flags / ssid\n"
                         "02:00:00:00:00:00\t2412\t-30\t[WPA2-PSK-CCMP][ESS]\tLabRoam\n"
                         "02:00:00:00:09:00\t2412\t-20\t[WPA2-PSK-CCMP][ESS]\tNeighbour\n"
                         "02:00:00:00:01:00\t2437\t-35\t[WPA2-PSK-CCMP][ESS]\tLabRoam\n"
                         "02:00:00:00:02:00\t2462\t-40\t[WPA2-PSK-CCMP][ESS]\tLabRoam\n";
// Only the current access point, so there is nothing to roam to, before or after a scan.
constexpr char ALONE[] = "bssid / frequency / signal level / flags / ssid\n"
                         "02:00:00:00:00:00\t2412\t-30\t[WPA2-PSK-CCMP][ESS]\tLabRoam\n";

// An event that a command releases, delayMs after the previous one.
struct Event {
	// Compared with the first word of a command, so "ROAM" matches "ROAM 02:00:00:00:01:00" as
	// well.
	const char *releasedBy;
	long long delayMs;
	const char *text;
};

// The first group of fields is what a test sets, the second what the fakes record. Assigning a
// fresh Fake{} resets both, so settings must come after it.
struct Fake {
	bool socketThere = true;
	int openErrno = ENOENT;
	// Anything but 0 is returned as it is for STATUS, with no reply written; -2 is what
	// wpa_ctrl_request gives on a timeout.
	int statusResult = 0;
	// STATUS answers with this until a CONNECTED event has been received, then with statusAfter.
	std::string statusBefore;
	std::string statusAfter;
	std::string scanBefore = THREE;
	std::string scanAfter = THREE;
	// Seconds, given for whichever BSS is asked about; above SCAN_AGE_LIMIT_S the roam is expected
	// to scan first.
	int age = 3;
	bool attachFails = false;
	std::string roamReply = "OK\n";
	std::vector<Event> script;

	bool connected = false;
	bool scanned = false;
	// Milliseconds of the virtual clock, moved on by fakeWait alone. The start value has no effect
	// on the expected lines, which hold differences.
	long long now = 5000;
	// Opens less closes, so it must be back at 0 once a call into the driver has returned.
	int openCount = 0;
	int attached = 0;
	std::vector<std::string> commands;
	std::deque<Event> pending;
};
Fake fake;
char handles[2];

wpa_ctrl *fakeOpen(const char *path)
{
	// SetUp must have set the variable, as a std::string cannot be made from a null getenv result.
	// The file name has to agree with fakeStation.
	EXPECT_EQ(std::string(path), std::string(getenv(CONTROL_DIR_VARIABLE)) + "/wlan1");
	if (!fake.socketThere) {
		// The driver's line depends on this errno: ENOENT asks whether wpa_supplicant runs, EACCES
		// speaks of permissions.
		errno = fake.openErrno;
		return nullptr;
	}
	return reinterpret_cast<wpa_ctrl *>(&handles[fake.openCount++ % 2]);
}

void fakeClose(wpa_ctrl *)
{
	fake.openCount--;
}

// Records the command, chooses the answer, queues the events the command releases and copies the
// answer out. *length is the buffer's size on entry and the number of bytes written on return.
int fakeRequest(wpa_ctrl *, const char *command, char *reply, size_t *length)
{
	const std::string c = command;
	fake.commands.push_back(c);
	// Without a space find gives npos, and substr then takes the whole command, so "STATUS" is its
	// own word.
	const std::string word = c.substr(0, c.find(' '));
	std::string answer = "UNKNOWN COMMAND\n";
	if (c == "STATUS") {
		// Returns before the script is looked at, so a STATUS that fails releases no events.
		if (fake.statusResult != 0)
			return fake.statusResult;
		answer = fake.connected ? fake.statusAfter : fake.statusBefore;
	} else if (c == "SCAN_RESULTS") {
		answer = fake.scanned ? fake.scanAfter : fake.scanBefore;
	} else if (c.compare(0, 4, "BSS ") == 0) {
		answer = "id=1\nbssid=" + c.substr(4) + "\nage=" + std::to_string(fake.age) + "\n";
	} else if (c == "SIGNAL_POLL") {
		// The one signal there is, which is why each line of a completed connection ends up with
		// -31 dBm.
		answer = "RSSI=-31\nLINKSPEED=54\nNOISE=9999\nFREQUENCY=2437\n";
	} else if (word == "SCAN" || word == "BSSID_IGNORE") {
		answer = "OK\n";
		// Once set it stays set, and it is the SCAN command, not the event of its results, that
		// switches to scanAfter. REASSOCIATE leaves it alone.
		fake.scanned = fake.scanned || word == "SCAN";
	} else if (c.compare(0, 5, "ROAM ") == 0 || c.compare(0, 6, "FT_DS ") == 0 ||
	           c == "REASSOCIATE") {
		answer = fake.roamReply;
	}
	// Copies are queued, in script order, whatever the answer was. The script itself stays whole,
	// so sending the same command again releases its events again.
	for (const Event &e : fake.script)
		if (word == e.releasedBy)
			fake.pending.push_back(e);
	// Cut to the caller's buffer and not terminated: the caller must go by *length.
	const size_t n = std::min(answer.size(), *length);
	memcpy(reply, answer.data(), n);
	*length = n;
	return 0;
}

int fakeAttach(wpa_ctrl *)
{
	// A failed attach is not counted, so the driver must not detach after it, or the count in
	// TearDown would fall to -1.
	if (fake.attachFails)
		return -1;
	fake.attached++;
	return 0;
}

int fakeDetach(wpa_ctrl *)
{
	fake.attached--;
	return 0;
}

// The next event comes after its delay, if that falls within the wait; silence uses up the wait.
int fakeWait(wpa_ctrl *, int timeoutMs)
{
	// The time used up here is not taken off the event's delay, so a scripted delay has to fit
	// within a single wait of the driver.
	if (fake.pending.empty() || fake.pending.front().delayMs > timeoutMs) {
		fake.now += timeoutMs;
		return 0;
	}
	fake.now += fake.pending.front().delayMs;
	// The delay is spent. Waiting again before receiving returns at once and does not count it
	// twice: delays of 20 and 54 add up to 74 ms.
	fake.pending.front().delayMs = 0;
	return 1;
}

// Only valid after fakeWait has returned 1, as front() of an empty queue is undefined.
int fakeReceive(wpa_ctrl *, char *event, size_t *length)
{
	const std::string text = fake.pending.front().text;
	fake.pending.pop_front();
	// From here on STATUS answers with statusAfter, so the driver learns the new access point only
	// if it asks again after this event.
	if (text.find("CTRL-EVENT-CONNECTED") != std::string::npos)
		fake.connected = true;
	const size_t n = std::min(text.size(), *length);
	memcpy(event, text.data(), n);
	*length = n;
	return 0;
}

long long fakeNow()
{
	return fake.now;
}

std::string fakeStation(std::string *)
{
	return "wlan1";
}

// Each test starts from default fakes and no method set, and ends with a check that the driver
// closed and detached all it opened.
class RoamDriver : public testing::Test
{
protected:
	void SetUp() override
	{
		fake = Fake{};
		// Must be in place before Adapter_Open and the first call into the driver, so that nothing
		// reaches a real supplicant.
		supplicantCalls = {fakeOpen, fakeClose,   fakeRequest, fakeAttach, fakeDetach,
		                   fakeWait, fakeReceive, fakeNow,     fakeStation};
		setenv(CONTROL_DIR_VARIABLE, "/run/test-supplicant", 1);
		// The environment outlives a test, and several tests set this variable.
		unsetenv("PLATFORM_ROAM_METHOD");
		roamDriverForget();
		// Opened by the first test and shared by the rest through the static member; it is never
		// closed here.
		if (!adapter)
			adapter = Adapter_Open("tiwlan0");
	}
	void TearDown() override
	{
		EXPECT_EQ(fake.openCount, 0) << "a connection left open";
		EXPECT_EQ(fake.attached, 0) << "a monitor left attached";
	}

	static uint32_t state()
	{
		// The call's own result is ignored, so a failure that leaves the word alone reads as not
		// associated.
		uint32_t word = 0;
		Adapter_GetAssociationState(adapter, &word);
		return word;
	}
	// The trigger's result and what it wrote on standard error.
	static std::string trigger(int *result = nullptr)
	{
		const uint8_t record[168] = {5};
		// googletest allows one capture of standard error at a time, so a test must not hold its
		// own while it calls this.
		testing::internal::CaptureStderr();
		const int r = Adapter_SetRoamingTrigger(adapter, record, sizeof record);
		if (result)
			*result = r;
		return testing::internal::GetCapturedStderr();
	}
	static void *adapter;
};
void *RoamDriver::adapter = nullptr;

TEST_F(RoamDriver, LinkingItInstallsItAtTheCommandHook)
{
	// Nothing in this program's test code assigns the hook, so the equality shows that linking the
	// driver is enough.
	EXPECT_EQ(ipcIoctl, roamDriverIoctl);
	DriverRequest other{};
	other.command = 0x223000;
	// Cleared first, so that the value checked below can only come from this call.
	errno = 0;
	EXPECT_EQ(roamDriverIoctl(3, DRIVER_REQUEST_GET, &other), -1);
	EXPECT_EQ(errno, EOPNOTSUPP);
}

TEST_F(RoamDriver, TheStateWordFromStatus)
{
	struct Case {
		const char *name;
		bool socketThere;
		int openErrno;
		int statusResult;
		std::string reply;
		uint32_t word;
		std::string stderrLine;
	};
	const std::string noSocket =
	        "roamkick: no control socket /run/test-supplicant/wlan1 (No such "
	        "file or directory): is wpa_supplicant running on wlan1 with "
	        "ctrl_interface=/run/test-supplicant? (PLATFORM_WPA_CTRL_DIR "
	        "names another folder); not connected\n";
	// Only COMPLETED counts as associated; a handshake under way does not. The garbled reply
	// breaks the key off at "wpa_st" with COMPLETED on a line of its own, so a mere search for
	// that word would wrongly pass. A first COMPLETED is silent, as there was no earlier state to
	// change from.
	const Case cases[] = {
	        {"completed", true, 0, 0, status("COMPLETED"), STATE_ASSOCIATED, ""},
	        {"handshake", true, 0, 0, status("4WAY_HANDSHAKE"), 0,
	         "roamkick: wlan1 not associated: wpa_state=4WAY_HANDSHAKE\n"},
	        {"scanning", true, 0, 0, status("SCANNING"), 0,
	         "roamkick: wlan1 not associated: wpa_state=SCANNING\n"},
	        {"disconnected", true, 0, 0, "wpa_state=DISCONNECTED\naddress=02:00:00:00:03:00\n",
	         0, "roamkick: wlan1 not associated: wpa_state=DISCONNECTED\n"},
	        {"no socket", false, ENOENT, 0, "", 0, noSocket},
	        {"no permission", false, EACCES, 0, "", 0,
	         "roamkick: no control socket /run/test-supplicant/wlan1 (Permission denied): run "
	         "roamkick as root or in wpa_supplicant's ctrl_interface_group; not connected\n"},
	        {"garbled", true, 0, 0, "bssid=02:00:00\x01wpa_st\nCOMPLETED\n", 0,
	         "roamkick: wlan1: wpa_supplicant's STATUS reply has no wpa_state: not "
	         "associated\n"},
	        {"empty state", true, 0, 0, "wpa_state=\n", 0,
	         "roamkick: wlan1: wpa_supplicant's STATUS reply has no wpa_state: not "
	         "associated\n"},
	        {"no reply", true, 0, -2, "", 0,
	         "roamkick: wlan1: wpa_supplicant did not answer STATUS (no reply in time): not "
	         "associated\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		fake = Fake{};
		// "garbled" and "empty state" follow each other and expect the same line; without
		// forgetting, the second would count as a repeat and stay silent.
		roamDriverForget();
		fake.socketThere = c.socketThere;
		fake.openErrno = c.openErrno;
		fake.statusResult = c.statusResult;
		fake.statusBefore = c.reply;
		testing::internal::CaptureStderr();
		EXPECT_EQ(state(), c.word);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrLine);
		EXPECT_EQ(fake.openCount, 0);
	}
}

TEST_F(RoamDriver, EachStateIsSaidOnceUntilItChanges)
{
	testing::internal::CaptureStderr();
	// Seven polls make four lines: each repeat is silent, and both COMPLETED runs are announced
	// because a state without association came before them. The two polls without a socket below
	// add one line more.
	for (const char *s : {"SCANNING", "SCANNING", "COMPLETED", "COMPLETED", "DISCONNECTED",
	                      "DISCONNECTED", "COMPLETED"}) {
		fake.statusBefore = status(s);
		state();
	}
	fake.socketThere = false;
	state();
	state();
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "roamkick: wlan1 not associated: wpa_state=SCANNING\n"
	          "roamkick: wlan1 associated with 02:00:00:00:00:00 (2412 MHz)\n"
	          "roamkick: wlan1 not associated: wpa_state=DISCONNECTED\n"
	          "roamkick: wlan1 associated with 02:00:00:00:00:00 (2412 MHz)\n"
	          "roamkick: no control socket /run/test-supplicant/wlan1 (No such file or "
	          "directory): is wpa_supplicant running on wlan1 with "
	          "ctrl_interface=/run/test-supplicant? (PLATFORM_WPA_CTRL_DIR names another "
	          "folder); not connected\n");
}

TEST_F(RoamDriver, TheLineOfEachRoam)
{
	const char *connectedB = "<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 "
	                         "completed [id=0 id_str=]";
	struct Case {
		const char *name;
		const char *method;
		// The STATUS reply once connected. The line is built from this, so it may name another
		// access point than the one asked for.
		std::string after;
		int age;
		std::string scanBefore;
		std::string roamReply;
		std::vector<Event> script;
		// 0 only if the access point changed: connecting again to the same one gives -1, like a
		// rejection or a timeout.
		int result;
		std::string line;
		std::vector<std::string> commands; // the commands that change something, in order
	};
	// Times are sums of the script's delays: 20 + 54 = 74 ms, or with a scan 10 + 400 + 60 = 470
	// ms. The target is 02:00:00:00:01:00 at -35, as the stronger neighbour at -20 has another
	// SSID. Old results lead to a scan of the listed frequencies only, while a list without a
	// candidate leads to a plain SCAN. The select method must clear its BSSID_IGNORE afterwards,
	// even when it ends on the same access point.
	const Case cases[] = {
	        {"to the strongest other",
	         nullptr,
	         status("COMPLETED", B, 2437),
	         3,
	         THREE,
	         "OK\n",
	         {{"ROAM", 20, "<3>SME: Trying to authenticate with 02:00:00:00:01:00"},
	          {"ROAM", 54, connectedB}},
	         0,
	         "roamkick: roamed from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:01:00 (2437 "
	         "MHz) in 74 ms, no scan first, signal -31 dBm, WPA2-PSK (no fast transition)\n",
	         {"ROAM 02:00:00:00:01:00"}},
	        {"fast transition over the DS",
	         "ft_ds",
	         status("COMPLETED", B, 2437, "FT-PSK"),
	         3,
	         THREE,
	         "OK\n",
	         {{"FT_DS", 48, connectedB}},
	         0,
	         "roamkick: roamed from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:01:00 (2437 "
	         "MHz) in 48 ms, no scan first, signal -31 dBm, FT-PSK (fast transition)\n",
	         {"FT_DS 02:00:00:00:01:00"}},
	        {"results too old: a scan first",
	         nullptr,
	         status("COMPLETED", B, 2437),
	         SCAN_AGE_LIMIT_S + 1,
	         THREE,
	         "OK\n",
	         {{"SCAN", 10, "<3>CTRL-EVENT-SCAN-STARTED "},
	          {"SCAN", 400, "<3>CTRL-EVENT-SCAN-RESULTS "},
	          {"ROAM", 60, connectedB}},
	         0,
	         "roamkick: roamed from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:01:00 (2437 "
	         "MHz) in 470 ms, after a scan, signal -31 dBm, WPA2-PSK (no fast transition)\n",
	         {"SCAN freq=2412,2437,2462", "ROAM 02:00:00:00:01:00"}},
	        {"connected elsewhere",
	         nullptr,
	         status("COMPLETED", C, 2462),
	         3,
	         THREE,
	         "OK\n",
	         {{"ROAM", 90,
	           "<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:02:00 completed [id=0]"}},
	         0,
	         "roamkick: roamed from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:02:00 (2462 "
	         "MHz) in 90 ms, no scan first, signal -31 dBm, WPA2-PSK (no fast transition); "
	         "asked for 02:00:00:00:01:00\n",
	         {"ROAM 02:00:00:00:01:00"}},
	        {"wpa_supplicant's selection",
	         "select",
	         status("COMPLETED", C, 2462),
	         3,
	         THREE,
	         "OK\n",
	         {{"REASSOCIATE", 5, "<3>CTRL-EVENT-SCAN-STARTED "},
	          {"REASSOCIATE", 480,
	           "<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:02:00 completed [id=0]"}},
	         0,
	         "roamkick: roamed from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:02:00 (2462 "
	         "MHz) in 485 ms, after a scan, signal -31 dBm, WPA2-PSK (no fast transition)\n",
	         {"BSSID_IGNORE 02:00:00:00:00:00", "REASSOCIATE", "BSSID_IGNORE clear"}},
	        {"back to the same",
	         "select",
	         status("COMPLETED", A, 2412),
	         3,
	         THREE,
	         "OK\n",
	         {{"REASSOCIATE", 300,
	           "<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:00:00 completed [id=0]"}},
	         -1,
	         "roamkick: stayed on 02:00:00:00:00:00 (2412 MHz): connected to it again in 300 "
	         "ms, no scan first, signal -31 dBm, WPA2-PSK (no fast transition)\n",
	         {"BSSID_IGNORE 02:00:00:00:00:00", "REASSOCIATE", "BSSID_IGNORE clear"}},
	        {"rejected",
	         nullptr,
	         status("COMPLETED", A),
	         3,
	         THREE,
	         "OK\n",
	         {{"ROAM", 35,
	           "<3>CTRL-EVENT-ASSOC-REJECT bssid=02:00:00:00:01:00 status_code=17"}},
	         -1,
	         "roamkick: roam from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:01:00 rejected "
	         "after 35 ms, no scan first: association rejected by 02:00:00:00:01:00, status "
	         "code 17\n",
	         {"ROAM 02:00:00:00:01:00"}},
	        {"silence",
	         nullptr,
	         status("COMPLETED", A),
	         3,
	         THREE,
	         "OK\n",
	         {},
	         -1,
	         "roamkick: roam from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:01:00 timed out "
	         "after 10000 ms, no scan first: not connected; no event came\n",
	         {"ROAM 02:00:00:00:01:00"}},
	        {"disconnected, then silence",
	         nullptr,
	         status("COMPLETED", A),
	         3,
	         THREE,
	         "OK\n",
	         {{"ROAM", 40,
	           "<3>CTRL-EVENT-DISCONNECTED bssid=02:00:00:00:00:00 reason=3 "
	           "locally_generated=1"}},
	         -1,
	         "roamkick: roam from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:01:00 timed out "
	         "after 10000 ms, no scan first: not connected; last: disconnected from "
	         "02:00:00:00:00:00, reason 3\n",
	         {"ROAM 02:00:00:00:01:00"}},
	        {"no other access point, even after a scan",
	         nullptr,
	         status("COMPLETED", A),
	         3,
	         ALONE,
	         "OK\n",
	         {{"SCAN", 400, "<3>CTRL-EVENT-SCAN-RESULTS "}},
	         -1,
	         "roamkick: no roam from 02:00:00:00:00:00 (2412 MHz), after a scan: "
	         "wpa_supplicant's scan results hold no other access point of \"LabRoam\"\n",
	         {"SCAN"}},
	        {"refused",
	         nullptr,
	         status("COMPLETED", A),
	         3,
	         THREE,
	         "FAIL\n",
	         {},
	         -1,
	         "roamkick: roam from 02:00:00:00:00:00 (2412 MHz) to 02:00:00:00:01:00 refused: "
	         "ROAM answered FAIL\n",
	         {"ROAM 02:00:00:00:01:00"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		fake = Fake{};
		if (c.method)
			setenv("PLATFORM_ROAM_METHOD", c.method, 1);
		else
			unsetenv("PLATFORM_ROAM_METHOD");
		// The network is the same before and after, so a row that ends on FT-PSK must start on it
		// too; otherwise the driver would not see fast transition when it picks the command.
		const bool ft = c.after.find("key_mgmt=FT-PSK") != std::string::npos;
		fake.statusBefore = status("COMPLETED", A, 2412, ft ? "FT-PSK" : "WPA2-PSK");
		fake.statusAfter = c.after;
		fake.age = c.age;
		fake.scanBefore = c.scanBefore;
		// In the row with no other access point the scan must find nothing new either, or the
		// driver would go on to roam.
		fake.scanAfter = c.scanBefore == ALONE ? ALONE : THREE;
		fake.roamReply = c.roamReply;
		fake.script = c.script;
		int result = 0;
		EXPECT_EQ(trigger(&result), c.line);
		EXPECT_EQ(result, c.result);
		// Queries are left out, so the driver may ask as often as it likes; the commands that act
		// must match in number and order.
		std::vector<std::string> acting;
		for (const std::string &command : fake.commands)
			if (command != "STATUS" && command != "SCAN_RESULTS" &&
			    command != "SIGNAL_POLL" && command.compare(0, 4, "BSS ") != 0)
				acting.push_back(command);
		EXPECT_EQ(acting, c.commands);
		// Checked in each round, because the next round's Fake{} would wipe the counts before
		// TearDown sees them.
		EXPECT_EQ(fake.openCount, 0);
		EXPECT_EQ(fake.attached, 0);
	}
}

TEST_F(RoamDriver, NoTriggerWhereItIsNoLongerAssociated)
{
	fake.statusBefore = status("SCANNING");
	EXPECT_EQ(trigger(), "roamkick: wlan1 not associated: wpa_state=SCANNING\n");
	// STATUS is the only command: the trigger stops there, without a scan, a roam or an attempt to
	// reconnect.
	EXPECT_EQ(fake.commands, std::vector<std::string>{"STATUS"});
	fake.socketThere = false;
	int result = 0;
	EXPECT_NE(trigger(&result).find("roamkick: no control socket"), std::string::npos);
	EXPECT_EQ(result, RESULT_FAILED);
}

TEST_F(RoamDriver, FastTransitionOverTheDsOnlyWhereTheNetworkHasIt)
{
	// The method asks for FT_DS but key_mgmt is WPA2-PSK, so plain ROAM is expected. The script
	// answers ROAM alone; an FT_DS would meet silence.
	setenv("PLATFORM_ROAM_METHOD", "ft_ds", 1);
	fake.statusBefore = status("COMPLETED", A);
	fake.statusAfter = status("COMPLETED", B, 2437);
	fake.script = {{"ROAM", 50,
	                "<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed"}};
	trigger();
	EXPECT_NE(std::find(fake.commands.begin(), fake.commands.end(), "ROAM 02:00:00:00:01:00"),
	          fake.commands.end());
}

TEST_F(RoamDriver, AMonitorThatCannotAttachIsNoControlSocket)
{
	// The socket opens but the monitor does not attach, which is reported like a refused
	// connection. No command may have been sent by then, and TearDown still expects the opened
	// connections to be closed.
	fake.attachFails = true;
	fake.statusBefore = status("COMPLETED", A);
	int result = 0;
	EXPECT_EQ(trigger(&result),
	          "roamkick: no control socket /run/test-supplicant/wlan1 (Connection refused): is "
	          "wpa_supplicant running on wlan1 with ctrl_interface=/run/test-supplicant? "
	          "(PLATFORM_WPA_CTRL_DIR names another folder); not connected\n");
	EXPECT_EQ(result, RESULT_FAILED);
	EXPECT_TRUE(fake.commands.empty());
}

TEST_F(RoamDriver, AnUnknownMethodWordSaysSoAndRoams)
{
	// Not one of the three method words, so two lines are expected: the complaint, then that of an
	// ordinary roam.
	setenv("PLATFORM_ROAM_METHOD", "fast", 1);
	fake.statusBefore = status("COMPLETED", A);
	fake.statusAfter = status("COMPLETED", B, 2437);
	fake.script = {{"ROAM", 50,
	                "<3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed"}};
	const std::string err = trigger();
	// Takes the first line with its newline. If there were none, npos + 1 wraps to 0 and the
	// comparison fails on an empty string.
	EXPECT_EQ(err.substr(0, err.find('\n') + 1),
	          "roamkick: PLATFORM_ROAM_METHOD names no method (select, roam or ft_ds): roam\n");
	EXPECT_NE(err.find("roamkick: roamed from"), std::string::npos);
}

} // namespace
