// Which Wi-Fi interface the platform library surveys.
#include "linux_platform/interface_choice.h"

#include <linux/nl80211.h>

#include <cerrno>
#include <cstring>

namespace
{

// Indexed by NL80211_IFTYPE_.
constexpr const char *MODE_NAMES[] = {
        "unspecified", "IBSS (ad-hoc)", "station", "AP",         "AP VLAN", "WDS", "monitor",
        "mesh point",  "P2P client",    "P2P GO",  "P2P device", "OCB",     "NAN"};
// modeName uses the kernel's type number as the index, so a name dropped or added by mistake stops
// the build here.
static_assert(sizeof(MODE_NAMES) / sizeof(MODE_NAMES[0]) == NL80211_IFTYPE_NAN + 1,
              "one name per interface type");

// chosen stays zeroed here, so callers must test result before they use it.
InterfaceChoice refuse(int result, std::string problem)
{
	InterfaceChoice c{};
	c.result = result;
	c.problem = "libhalyx: " + problem;
	return c;
}

// The zeroed result already means success, and chosen is a copy that does not depend on the
// caller's list.
InterfaceChoice take(const WirelessInterface &w)
{
	InterfaceChoice c{};
	c.chosen = w;
	return c;
}

bool isStation(const WirelessInterface &w)
{
	return w.iftype == NL80211_IFTYPE_STATION;
}

const char *modeName(uint32_t iftype)
{
	// The 13 names cover types 0 to 12; a type from 13 on, as a newer kernel may report, would be
	// read past the table.
	return iftype < sizeof(MODE_NAMES) / sizeof(MODE_NAMES[0]) ? MODE_NAMES[iftype] : "unknown";
}

} // namespace

// A non-empty wanted decides alone: it is taken or refused, never replaced by another interface.
// Otherwise one pass returns the first associated station that is up and remembers the first other
// candidates. With wlan0 down, wlan1 up and wlan2 up and associated, wlan2 is taken; without
// wlan2, wlan1; with wlan0 alone, the answer is -ENETDOWN.
InterfaceChoice chooseInterface(const char *wanted, const std::vector<WirelessInterface> &wireless,
                                bool (*exists)(const char *name), bool (*isUp)(const char *name))
{
	if (wanted && *wanted) {
		const std::string name = wanted;
		for (const WirelessInterface &w : wireless) {
			if (name != w.name)
				continue;
			// Tested before the up state, so that an interface in the wrong mode is not first
			// reported as down.
			if (!isStation(w))
				return refuse(
				        -ENODEV,
				        name + " is in " + modeName(w.iftype) +
				                " mode, not station mode: name a station "
				                "interface (iw dev lists each with its type) in " +
				                INTERFACE_VARIABLE);
			if (!isUp(w.name))
				return refuse(-ENETDOWN,
				              name + " is down: bring it up (ip link set " + name +
				                      " up) and start again");
			return take(w);
		}
		// Both refusals return -ENODEV; exists only tells a mistyped name from, say, a wired
		// interface, so that the message fits.
		if (!exists(wanted))
			return refuse(-ENODEV, std::string(INTERFACE_VARIABLE) + " names " + name +
			                               ", which does not exist: name a wireless "
			                               "interface that iw dev lists");
		return refuse(-ENODEV,
		              name +
		                      " is not an nl80211 wireless interface: name one that "
		                      "iw dev lists in " +
		                      INTERFACE_VARIABLE);
	}
	// An associated station first: one that is up and not associated would leave the survey
	// waiting for a network while another interface is on one.
	const WirelessInterface *upOne = nullptr, *down = nullptr;
	for (const WirelessInterface &w : wireless) {
		if (!isStation(w))
			continue;
		if (!isUp(w.name)) {
			if (!down)
				down = &w;
			continue;
		}
		if (w.associated)
			return take(w);
		if (!upOne)
			upOne = &w;
	}
	if (upOne)
		return take(*upOne);
	if (down)
		return refuse(-ENETDOWN,
		              std::string("no wireless interface in station mode is up (") +
		                      down->name + " is down): bring one up (ip link set " +
		                      down->name + " up) or name one in " + INTERFACE_VARIABLE);
	return refuse(-ENODEV, std::string("no wireless interface in station mode: this host "
	                                   "needs a Wi-Fi interface (iw dev lists them), or name "
	                                   "one in ") +
	                               INTERFACE_VARIABLE);
}
