// Which interface the platform library surveys.
// The one PLATFORM_WLAN_INTERFACE names, or the first nl80211 interface in station mode that is up.
#ifndef LINUX_PLATFORM_INTERFACE_CHOICE_H
#define LINUX_PLATFORM_INTERFACE_CHOICE_H

#include "linux_platform/nl80211.h"

#include <string>
#include <vector>

constexpr char INTERFACE_VARIABLE[] = "PLATFORM_WLAN_INTERFACE";

struct InterfaceChoice {
	int result; // 0, -ENODEV (none, or not wireless), -ENETDOWN (down)
	WirelessInterface chosen;
	std::string problem; // for standard error, where result is not 0: what and what to do
};

// wanted: the variable's value or null. wireless: the kernel's nl80211 interfaces, none where
// the kernel has no nl80211. isUp answers for an interface name; false where it does not exist.
InterfaceChoice chooseInterface(const char *wanted, const std::vector<WirelessInterface> &wireless,
                                bool (*exists)(const char *name), bool (*isUp)(const char *name));

#endif
