// libhalyx for Linux hosts: the WLAN receive filter, through the interface's multicast list.
#include "linux_platform/interface_choice.h"
#include "linux_platform/linux_ioctl.h"
#include "linux_platform/nl80211.h"
#include "linux_platform/trace.h"
#include "platform/stream_status.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Lets a group address through a WLAN interface's receive filter. A name in the environment
// variable is taken without a check; otherwise nl80211 is opened just long enough to list the
// wireless interfaces, and chooseInterface picks one with exists and up as its probes. Where no
// interface is found or the join fails, the caller gets -1 and standard error the reason.
bool exists(const char *name)
{
	return if_nametoindex(name) != 0;
}

bool up(const char *name)
{
	bool isUp = false;
	return linuxIfaceUp(name, &isUp) == 0 && isUp;
}

// The variable's interface as it is named (any interface can take a filter entry), else the
// survey's default.
std::string filterInterface(std::string *problem)
{
	const char *wanted = getenv(INTERFACE_VARIABLE);
	if (wanted && *wanted)
		return wanted;
	std::vector<WirelessInterface> wireless;
	Nl80211 *nl = nullptr;
	if (nl80211Open(&nl) == 0) {
		// A listing that fails part way may already have added interfaces; a partial list must not
		// steer the choice.
		if (nl80211Interfaces(nl, &wireless) < 0)
			wireless.clear();
		nl80211Close(nl);
	}
	const InterfaceChoice choice = chooseInterface(nullptr, wireless, exists, up);
	if (choice.result != 0) {
		*problem = choice.problem;
		return "";
	}
	return choice.chosen.name;
}

} // namespace

extern "C" int WLAN_SetRxMulticastAddress(unsigned char *mac)
{
	if (!mac) {
		linux_platform_trace("WLAN_SetRxMulticastAddress(null)");
		return -1;
	}
	// Six two-digit bytes and five colons make 17 characters, plus the closing zero byte.
	char text[18];
	snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
	         mac[3], mac[4], mac[5]);
	linux_platform_trace("WLAN_SetRxMulticastAddress(%s)", text);
	std::string problem;
	const std::string ifname = filterInterface(&problem);
	if (ifname.empty()) {
		fprintf(stderr, "%s; the receive filter does not pass %s\n", problem.c_str(), text);
		return -1;
	}
	if (linuxIfaceJoinMulticast(ifname.c_str(), mac) < 0) {
		// Kept at once, since the calls that build and print the message may change errno.
		const int error = errno;
		fprintf(stderr, "libhalyx: %s cannot take %s into its receive filter: %s%s\n",
		        ifname.c_str(), text, strerror(error),
		        error == EPERM || error == EACCES ? " (run it as root)" : "");
		return -1;
	}
	return 0;
}
