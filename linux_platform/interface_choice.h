// Which Wi-Fi interface the platform library surveys, a pure choice over the kernel's list.
// The one PLATFORM_WLAN_INTERFACE names, if it is in station mode; else the first station
// interface that is associated, else the first that is up.
#ifndef LINUX_PLATFORM_INTERFACE_CHOICE_H
#define LINUX_PLATFORM_INTERFACE_CHOICE_H

#include "linux_platform/nl80211.h"

#include <string>
#include <vector>

constexpr char INTERFACE_VARIABLE[] = "PLATFORM_WLAN_INTERFACE";

struct InterfaceChoice {
	int result; // 0, -ENODEV (none, not wireless, not in station mode), -ENETDOWN (down)
	WirelessInterface chosen;
	std::string problem; // for standard error, where result is not 0: what and what to do
};

// wanted: the variable's value or null. wireless: the kernel's nl80211 interfaces in its order,
// none where the kernel has no nl80211. isUp answers for an interface name; false where it does
// not exist.
InterfaceChoice chooseInterface(const char *wanted, const std::vector<WirelessInterface> &wireless,
                                bool (*exists)(const char *name), bool (*isUp)(const char *name));

#endif
