// Tests of the reading of wpa_supplicant's replies and events where the driver's tests do not
// reach: cut and odd lines, and the prefixes of a global control socket.
#include "linux_platform/supplicant_replies.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Of the six lines after the heading, three are dropped: one ends before the tab of the network
// name, one has a letter in its frequency, and one has a BSSID of five bytes. The good lines after
// a bad one are still read.
TEST(SupplicantReplies, ScanResultsKeepOnlyWholeLines)
{
	const std::string reply = "bssid / frequency / signal level / flags / ssid\n"
	                          "02:00:00:00:00:00\t2412\t-30\t[ESS]\tLab Roam\n"
	                          "02:00:00:00:01:00\t2437\t-35\t[ESS]\n"
	                          "02:00:00:00:02:00\t24x2\t-40\t[ESS]\tLab Roam\n"
	                          "02:00:00:00:03\t2462\t-40\t[ESS]\tLab Roam\n"
	                          "02:00:00:00:04:00\t5180\t-60\t[WPA2-FT/PSK-CCMP][ESS]\t\n"
	                          "02:00:00:00:05:00\t5200\t-61\t[ESS]\tcut";
	const std::vector<ScanResult> r = readScanResults(reply);
	ASSERT_EQ(r.size(), 3u);
	EXPECT_EQ(r[0].ssid, "Lab Roam");
	EXPECT_EQ(r[0].signal, -30);
	EXPECT_EQ(r[1].bssid, "02:00:00:00:04:00");
	// A tab with nothing after it is an empty name and keeps the line; the dropped second line
	// lacks the tab itself.
	EXPECT_EQ(r[1].ssid, "");
	EXPECT_EQ(r[1].flags, "[WPA2-FT/PSK-CCMP][ESS]");
	EXPECT_EQ(r[2].freq, 5200);
	// The reply ends without a newline, yet its last line counts because all five fields are
	// there.
	EXPECT_EQ(r[2].ssid, "cut");
}

// Lab2 is strongest at -10 dBm but is another network, and the entry at -20 is the current access
// point itself. That leaves -50 and -45, of which -45 is the stronger.
TEST(SupplicantReplies, TheStrongestOtherOfTheNetwork)
{
	SupplicantStatus s{};
	s.bssid = "02:00:00:00:00:00";
	s.ssid = "Lab";
	const std::vector<ScanResult> r = {{"02:00:00:00:00:00", 2412, -20, "", "Lab"},
	                                   {"02:00:00:00:01:00", 2437, -50, "", "Lab"},
	                                   {"02:00:00:00:02:00", 2462, -10, "", "Lab2"},
	                                   {"02:00:00:00:03:00", 5180, -45, "", "Lab"}};
	ASSERT_NE(strongestOther(r, s), nullptr);
	EXPECT_EQ(strongestOther(r, s)->bssid, "02:00:00:00:03:00");
	EXPECT_EQ(strongestOther({r[0], r[2]}, s), nullptr);
}

TEST(SupplicantReplies, EventsFromAGlobalSocketAndWithoutPriority)
{
	struct Case {
		const char *event;
		RoamWatch::Outcome outcome;
		const char *connectedTo;
		const char *trouble;
	};
	// A connection line cut before its address leaves the roam pending. So does a failed scan,
	// which still leaves a trouble text.
	const Case cases[] = {
	        {"IFNAME=wlan1 <3>CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:01:00 completed",
	         RoamWatch::CONNECTED, "02:00:00:00:01:00", ""},
	        {"CTRL-EVENT-CONNECTED - Connection to 02:00:00:00:02:00 completed [id=0]",
	         RoamWatch::CONNECTED, "02:00:00:00:02:00", ""},
	        {"<3>CTRL-EVENT-AUTH-REJECT 02:00:00:00:01:00 auth_type=0 auth_transaction=2 "
	         "status_code=1",
	         RoamWatch::REJECTED, "",
	         "authentication rejected by 02:00:00:00:01:00, status code 1"},
	        {"<3>CTRL-EVENT-SSID-TEMP-DISABLED id=0 ssid=\"Lab\" auth_failures=1 duration=10 "
	         "reason=WRONG_KEY",
	         RoamWatch::REJECTED, "",
	         "network disabled for 10 s by wpa_supplicant, reason WRONG_KEY"},
	        {"<3>CTRL-EVENT-CONNECTED - Connection", RoamWatch::PENDING, "", ""},
	        {"<3>CTRL-EVENT-SCAN-FAILED ret=-16 retry=1", RoamWatch::PENDING, "",
	         "scan failed, -16"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.event);
		// A new watch for each event, so that no outcome or trouble text carries over from the
		// case before.
		RoamWatch w;
		EXPECT_EQ(w.feed(c.event), c.outcome);
		EXPECT_EQ(w.connectedTo(), c.connectedTo);
		EXPECT_EQ(w.trouble(), c.trouble);
	}
}

} // namespace
