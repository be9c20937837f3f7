// Tests of the choice of the surveyed interface and of what standard error says when none fits.
#include "linux_platform/interface_choice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace
{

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

WirelessInterface wireless(unsigned ifindex, const char *name, bool station)
{
	WirelessInterface w{};
	w.ifindex = ifindex;
	strncpy(w.name, name, sizeof(w.name) - 1);
	w.station = station;
	return w;
}

TEST(InterfaceChoice, TheNamedOneOrTheFirstStationThatIsUp)
{
	const std::vector<WirelessInterface> all = {
	        wireless(3, "mon0", false), wireless(4, "wlan0", true), wireless(5, "wlan1", false),
	        wireless(6, "wlan2", true), wireless(7, "wlan3", true)};
	struct Case {
		const char *wanted;
		std::vector<WirelessInterface> wireless;
		int result;
		unsigned ifindex;
		const char *problem;
	};
	const Case cases[] = {
	        {nullptr, all, 0, 6, ""},
	        {"", all, 0, 6, ""},
	        {"wlan1", all, 0, 5, ""},
	        {"wlan3", all, 0, 7, ""},
	        {"wlan0", all, -ENETDOWN, 0,
	         "libhalyx: wlan0 is down: bring it up (ip link set wlan0 up) and start again"},
	        {"eth0", all, -ENODEV, 0,
	         "libhalyx: eth0 is not an nl80211 wireless interface: name one that iw dev lists "
	         "in PLATFORM_WLAN_INTERFACE"},
	        {"wlp9s0", all, -ENODEV, 0,
	         "libhalyx: PLATFORM_WLAN_INTERFACE names wlp9s0, which does not exist: name a "
	         "wireless interface that iw dev lists"},
	        {nullptr,
	         {all[0], all[1], all[2]},
	         -ENETDOWN,
	         0,
	         "libhalyx: no wireless interface in station mode is up (wlan0 is down): bring one "
	         "up (ip link set wlan0 up) or name one in PLATFORM_WLAN_INTERFACE"},
	        {nullptr,
	         {all[0], all[2]},
	         -ENODEV,
	         0,
	         "libhalyx: no wireless interface in station mode: this host needs a Wi-Fi "
	         "interface "
	         "to survey (iw dev lists them), or name one in PLATFORM_WLAN_INTERFACE"},
	        {nullptr,
	         {},
	         -ENODEV,
	         0,
	         "libhalyx: no wireless interface in station mode: this host needs a Wi-Fi "
	         "interface "
	         "to survey (iw dev lists them), or name one in PLATFORM_WLAN_INTERFACE"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.wanted ? c.wanted : "(unset)");
		const InterfaceChoice choice = chooseInterface(c.wanted, c.wireless, exists, up);
		EXPECT_EQ(choice.result, c.result);
		EXPECT_EQ(choice.problem, c.problem);
		if (c.result == 0) {
			EXPECT_EQ(choice.chosen.ifindex, c.ifindex);
		}
	}
}

} // namespace
