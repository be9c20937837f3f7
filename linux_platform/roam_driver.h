// roamkick's WLAN driver on a Linux host: it stands at the adapter layer's command hook
// (ipcIoctl) and answers the association state and the roaming trigger from wpa_supplicant's
// control interface (libwpa_client), on the station interface that the platform library chooses.
// Linked only into the Linux roamkick, whose static initialisation installs it.
#ifndef LINUX_PLATFORM_ROAM_DRIVER_H
#define LINUX_PLATFORM_ROAM_DRIVER_H

#include <cstddef>
#include <string>

struct wpa_ctrl;

constexpr char CONTROL_DIR_VARIABLE[] = "PLATFORM_WPA_CTRL_DIR";
constexpr char DEFAULT_CONTROL_DIR[] = "/var/run/wpa_supplicant";
// The trigger's bounds: a scan for fresh results, then the new association.
constexpr int SCAN_WAIT_MS = 20000;
constexpr int ROAM_WAIT_MS = 10000;
// Results older than this are scanned again before the strongest other access point is chosen:
// the kernel forgets a BSS it has not heard for 30 s, and then cannot authenticate with it.
constexpr int SCAN_AGE_LIMIT_S = 20;

// The kernel boundary: libwpa_client's calls, the clock and the interface choice. Tests put a
// supplicant of their own here.
struct SupplicantCalls {
	wpa_ctrl *(*open)(const char *path);
	void (*close)(wpa_ctrl *ctrl);
	// As wpa_ctrl_request: 0, -1 failure, -2 no reply in time; *length in, reply's length out.
	int (*request)(wpa_ctrl *ctrl, const char *command, char *reply, size_t *length);
	int (*attach)(wpa_ctrl *ctrl);
	int (*detach)(wpa_ctrl *ctrl);
	// 1 an event waits, 0 none came within timeoutMs, -1 failure.
	int (*wait)(wpa_ctrl *ctrl, int timeoutMs);
	int (*receive)(wpa_ctrl *ctrl, char *event, size_t *length);
	long long (*nowMs)();
	// The station interface's name, or empty with *problem, a line for standard error, set.
	std::string (*station)(std::string *problem);
};
extern SupplicantCalls supplicantCalls;

// The command hook: COMMAND_GET_ASSOCIATION_STATE and COMMAND_SET_ROAMING_TRIGGER; -1 with errno
// EOPNOTSUPP for any other command, ENOTCONN where wpa_supplicant could not be asked or the roam
// did not happen.
int roamDriverIoctl(int fd, unsigned long request, void *argument);

// Standard error says a state once, until it changes; this forgets the last one said.
void roamDriverForget();

#endif
