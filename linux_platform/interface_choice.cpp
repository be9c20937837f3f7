// Which interface the platform library surveys.
#include "linux_platform/interface_choice.h"

#include <cerrno>
#include <cstring>

namespace
{

// Picks the interface to survey from the list it is given, or explains why none will do. A name
// that is given binds the choice: the outcome concerns that interface alone, with no fallback to
// another. Without a name the list is searched in its own order. Both paths end in one of two
// helpers, so a result of 0 comes with a filled interface and a negative one with a message that
// says what to do.
InterfaceChoice refuse(int result, std::string problem)
{
	InterfaceChoice c{};
	c.result = result;
	c.problem = "libhalyx: " + problem;
	return c;
}

InterfaceChoice take(const WirelessInterface &w)
{
	InterfaceChoice c{};
	c.chosen = w;
	return c;
}

} // namespace

InterfaceChoice chooseInterface(const char *wanted, const std::vector<WirelessInterface> &wireless,
                                bool (*exists)(const char *name), bool (*isUp)(const char *name))
{
	// An empty value counts as unset and leads to the automatic choice below.
	if (wanted && *wanted) {
		const std::string name = wanted;
		for (const WirelessInterface &w : wireless) {
			// A named interface is not tested for station mode, unlike in the search below.
			if (name != w.name)
				continue;
			if (!isUp(w.name))
				return refuse(-ENETDOWN,
				              name + " is down: bring it up (ip link set " + name +
				                      " up) and start again");
			return take(w);
		}
		// Asked only after the list had no match; it merely selects the message, since both cases
		// give -ENODEV.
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
	const WirelessInterface *down = nullptr;
	for (const WirelessInterface &w : wireless) {
		if (!w.station)
			continue;
		if (isUp(w.name))
			return take(w);
		// The first station that is down is kept for the message only. With wlan0 down and wlan1
		// up, the loop still goes on to take wlan1.
		if (!down)
			down = &w;
	}
	if (down)
		return refuse(-ENETDOWN,
		              std::string("no wireless interface in station mode is up (") +
		                      down->name + " is down): bring one up (ip link set " +
		                      down->name + " up) or name one in " + INTERFACE_VARIABLE);
	return refuse(-ENODEV, std::string("no wireless interface in station mode: this host "
	                                   "needs a Wi-Fi interface to survey (iw dev lists "
	                                   "them), or name one in ") +
	                               INTERFACE_VARIABLE);
}
