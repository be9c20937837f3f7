// Tests of the choice of the surveyed interface and of what standard error says when none fits.
#include "linux_platform/interface_choice.h"

#include <gtest/gtest.h>
#include <linux/nl80211.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{

// Runs chooseInterface over a table of wanted names and interface lists, and compares the result,
// the exact problem text and, on success, the index of the interface chosen. The two predicates
// below answer for the host, so no real interface is touched. They disagree with the lists on
// purpose: eth0 exists but is in no wireless list, wlp9s0 neither exists nor is listed, and mesh0
// is listed though exists() denies it, yet its row expects the complaint about its mode.
bool exists(const char *name)
{
	return strcmp(name, "eth0") == 0 || strncmp(name, "wlan", 4) == 0 ||
	       strcmp(name, "mon0") == 0;
}

// wlan0 and mon0 are down.
bool up(const char *name)
{
	return strcmp(name, "wlan0") != 0 && strcmp(name, "mon0") != 0;
}

WirelessInterface wireless(unsigned ifindex, const char *name, uint32_t iftype,
                           bool associated = false)
{
	WirelessInterface w{};
	w.ifindex = ifindex;
	// One byte less than the array is copied into a zeroed struct, so the name stays terminated
	// even if it is cut.
	strncpy(w.name, name, sizeof(w.name) - 1);
	w.iftype = iftype;
	w.associated = associated;
	return w;
}

TEST(InterfaceChoice, TheNamedStationOrAnAssociatedOneFirst)
{
	// In the kernel's order: wlan5 is up but not associated, before wlan2 that is.
	const WirelessInterface mon0 = wireless(3, "mon0", NL80211_IFTYPE_MONITOR);
	const WirelessInterface wlan0 = wireless(4, "wlan0", NL80211_IFTYPE_STATION);
	const WirelessInterface wlan1 = wireless(5, "wlan1", NL80211_IFTYPE_AP);
	const WirelessInterface wlan5 = wireless(9, "wlan5", NL80211_IFTYPE_STATION);
	const WirelessInterface wlan2 = wireless(6, "wlan2", NL80211_IFTYPE_STATION, true);
	const WirelessInterface wlan3 = wireless(7, "wlan3", NL80211_IFTYPE_STATION);
	const WirelessInterface mesh0 = wireless(8, "mesh0", NL80211_IFTYPE_MESH_POINT);
	// NUM_NL80211_IFTYPES is one past the last type the kernel header defines, so no mode name
	// fits it and the message must fall back to "unknown".
	const WirelessInterface wlan9 = wireless(10, "wlan9", NUM_NL80211_IFTYPES);
	const std::vector<WirelessInterface> all = {mon0,  wlan0, wlan1, wlan5,
	                                            wlan2, wlan3, mesh0, wlan9};
	struct Case {
		// Null is an unset variable and "" an empty one; the first two rows expect the same choice
		// from both.
		const char *wanted;
		std::vector<WirelessInterface> wireless;
		// 0, or a negative errno: -ENETDOWN where the only obstacle is a station interface that is
		// down, -ENODEV for the other failures.
		int result;
		unsigned ifindex;
		const char *problem;
	};
	const char *none = "libhalyx: no wireless interface in station mode: this host needs a "
	                   "Wi-Fi interface (iw dev lists them), or name one in "
	                   "PLATFORM_WLAN_INTERFACE";
	// With the full list, association beats order: wlan2 (6) wins though wlan5 (9) stands before
	// it. In the third row nothing is associated and wlan0 is down, so the first station that is
	// up, wlan5, wins over wlan3 (7).
	const Case cases[] = {
	        {nullptr, all, 0, 6, ""},
	        {"", all, 0, 6, ""},
	        {nullptr, {mon0, wlan0, wlan5, wlan3}, 0, 9, ""},
	        {"wlan3", all, 0, 7, ""},
	        {"wlan5", all, 0, 9, ""},
	        {"wlan1", all, -ENODEV, 0,
	         "libhalyx: wlan1 is in AP mode, not station mode: name a station interface (iw "
	         "dev lists each with its type) in PLATFORM_WLAN_INTERFACE"},
	        {"mon0", all, -ENODEV, 0,
	         "libhalyx: mon0 is in monitor mode, not station mode: name a station interface "
	         "(iw dev lists each with its type) in PLATFORM_WLAN_INTERFACE"},
	        {"mesh0", all, -ENODEV, 0,
	         "libhalyx: mesh0 is in mesh point mode, not station mode: name a station "
	         "interface (iw dev lists each with its type) in PLATFORM_WLAN_INTERFACE"},
	        {"wlan9", all, -ENODEV, 0,
	         "libhalyx: wlan9 is in unknown mode, not station mode: name a station interface "
	         "(iw dev lists each with its type) in PLATFORM_WLAN_INTERFACE"},
	        {"wlan0", all, -ENETDOWN, 0,
	         "libhalyx: wlan0 is down: bring it up (ip link set wlan0 up) and start again"},
	        {"eth0", all, -ENODEV, 0,
	         "libhalyx: eth0 is not an nl80211 wireless interface: name one that iw dev lists "
	         "in PLATFORM_WLAN_INTERFACE"},
	        {"wlp9s0", all, -ENODEV, 0,
	         "libhalyx: PLATFORM_WLAN_INTERFACE names wlp9s0, which does not exist: name a "
	         "wireless interface that iw dev lists"},
	        {nullptr,
	         {mon0, wlan0, wlan1},
	         -ENETDOWN,
	         0,
	         "libhalyx: no wireless interface in station mode is up (wlan0 is down): bring one "
	         "up (ip link set wlan0 up) or name one in PLATFORM_WLAN_INTERFACE"},
	        {nullptr, {mon0, wlan1, mesh0}, -ENODEV, 0, none},
	        {nullptr, {}, -ENODEV, 0, none},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.wanted ? c.wanted : "(unset)");
		const InterfaceChoice choice = chooseInterface(c.wanted, c.wireless, exists, up);
		EXPECT_EQ(choice.result, c.result);
		EXPECT_EQ(choice.problem, c.problem);
		// The index counts only on success; the 0 in the failing rows is a filler that is not
		// compared.
		if (c.result == 0) {
			EXPECT_EQ(choice.chosen.ifindex, c.ifindex);
		}
	}
}

} // namespace
