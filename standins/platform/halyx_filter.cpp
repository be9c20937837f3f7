// libhalyx stand-in: the WLAN receive filter.
#include "platform/stream_status.h"
#include "standins/platform/trace.h"

// Records the request in the trace and filters nothing; a non-null mac must point to at least six
// readable bytes.
extern "C" int WLAN_SetRxMulticastAddress(unsigned char *mac)
{
	if (!mac) {
		standin_trace("WLAN_SetRxMulticastAddress(null)");
		return -1;
	}
	standin_trace("WLAN_SetRxMulticastAddress(%02x:%02x:%02x:%02x:%02x:%02x)", mac[0], mac[1],
	              mac[2], mac[3], mac[4], mac[5]);
	return 0;
}
