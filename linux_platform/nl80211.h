// The seam to nl80211, the kernel's Wi-Fi configuration interface, over generic netlink.
// The wireless interfaces, scans and their results; each call is one request, -errno on failure.
#ifndef LINUX_PLATFORM_NL80211_H
#define LINUX_PLATFORM_NL80211_H

#include "linux_platform/scan_entry.h"

#include <net/if.h>

#include <cstdint>
#include <vector>

struct Nl80211;

struct WirelessInterface {
	unsigned ifindex;
	unsigned wiphy;
	char name[IF_NAMESIZE];
	uint32_t iftype; // NL80211_IFTYPE_
	bool associated; // a station on a network: the kernel gives its SSID
};

// 0 with *handle set, or -ENOENT where the kernel has no nl80211 (no Wi-Fi driver).
int nl80211Open(Nl80211 **handle);
void nl80211Close(Nl80211 *handle);

int nl80211Interfaces(Nl80211 *handle, std::vector<WirelessInterface> *out);

// The enabled channels of the radio wiphy on 2.4 and 5 GHz, in MHz, appended to out.
int nl80211Channels(Nl80211 *handle, unsigned wiphy, std::vector<uint32_t> *out);

// Starts an active scan (NL80211_CMD_TRIGGER_SCAN) of the channels given, every channel where
// none is, for every network and, where ssidLen is not 0, for the network of that name: 0, -EPERM
// without CAP_NET_ADMIN, -EBUSY while the kernel scans already.
int nl80211TriggerScan(Nl80211 *handle, unsigned ifindex, const std::vector<uint32_t> &channels,
                       const uint8_t *ssid, size_t ssidLen);

// Waits for the end of the scan on ifindex: 1 results are in, 0 aborted, -ETIMEDOUT, or
// -ECANCELED when stopFd became readable.
int nl80211WaitScan(Nl80211 *handle, unsigned ifindex, int stopFd, int timeoutMs);

// Aborts the scan running on ifindex (NL80211_CMD_ABORT_SCAN).
int nl80211AbortScan(Nl80211 *handle, unsigned ifindex);

// The same abort from a signal handler, where libnl may not run: a netlink socket of its own and
// the request's bytes made ready by nl80211PrepareAbort (0, or -errno), sent by nl80211SendAbort
// with one send(2), which is async-signal-safe.
struct Nl80211Abort {
	int fd = -1;
	uint32_t length = 0;
	uint8_t bytes[64];
};
int nl80211PrepareAbort(Nl80211 *handle, unsigned ifindex, Nl80211Abort *out);
void nl80211SendAbort(const Nl80211Abort &abort);

// The clock of the scan results' last-seen times (CLOCK_BOOTTIME), in ns.
uint64_t nl80211BootNs();

// The kernel's scan results for ifindex (NL80211_CMD_GET_SCAN), appended to out; a dump that the
// kernel's changes interrupted is asked again, -EINTR after the third.
int nl80211GetScan(Nl80211 *handle, unsigned ifindex, std::vector<ScanEntry> *out);

#endif
