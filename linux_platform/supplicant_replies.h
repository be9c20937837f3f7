// What wpa_supplicant's control interface answers, read, and what roamkick's Linux driver decides
// and says on standard error from it. Pure functions over the texts; the socket is in roam_driver.
#ifndef LINUX_PLATFORM_SUPPLICANT_REPLIES_H
#define LINUX_PLATFORM_SUPPLICANT_REPLIES_H

#include <cstdint>
#include <string>
#include <vector>

// STATUS: the lines that the driver reads. readable is false where no wpa_state line came.
struct SupplicantStatus {
	bool readable;
	std::string wpaState; // COMPLETED, 4WAY_HANDSHAKE, SCANNING, DISCONNECTED, ...
	std::string bssid;
	std::string ssid;    // as wpa_supplicant prints it, escaped
	std::string keyMgmt; // WPA2-PSK, FT-PSK, ...
	int freq;
};

SupplicantStatus readStatus(const std::string &reply);
// The adapter's state word: 4 (associated) for COMPLETED, else 0.
uint32_t associationWord(const SupplicantStatus &status);
bool fastTransition(const std::string &keyMgmt);

// One line of SCAN_RESULTS: bssid, frequency, signal level, flags, ssid, tab-separated.
struct ScanResult {
	std::string bssid;
	int freq;
	int signal;
	std::string flags;
	std::string ssid;
};

std::vector<ScanResult> readScanResults(const std::string &reply);
// The strongest result of the associated network's SSID other than the associated BSS; null
// where there is none.
const ScanResult *strongestOther(const std::vector<ScanResult> &results,
                                 const SupplicantStatus &status);
// The frequencies of the results of the associated network's SSID, the associated one's too, as
// SCAN's freq= takes them: "2412,2437".
std::string networkFrequencies(const std::vector<ScanResult> &results,
                               const SupplicantStatus &status);
// The value of a "name=value" line of a reply (BSS's age=, SIGNAL_POLL's RSSI=), or fallback.
int replyNumber(const std::string &reply, const char *name, int fallback);

// How the trigger roams: wpa_supplicant's own selection with the current BSS ignored, ROAM to the
// strongest other BSS, or FT_DS to it (ROAM where the network has no fast transition).
enum class RoamMethod { SELECT, ROAM, FT_DS };
constexpr char ROAM_METHOD_VARIABLE[] = "PLATFORM_ROAM_METHOD";
// Null or empty: ROAM. ok false for a word that names no method.
RoamMethod roamMethod(const char *word, bool *ok);

// The events of the control interface's monitor while a roam is awaited.
class RoamWatch
{
public:
	enum Outcome { PENDING, CONNECTED, REJECTED };
	// One event as the monitor receives it ("<3>CTRL-EVENT-CONNECTED - Connection to ...").
	Outcome feed(const std::string &event);
	const std::string &connectedTo() const { return connectedTo_; }
	// What went wrong last: the rejection, or for a time-out the last trouble seen; empty if
	// none.
	const std::string &trouble() const { return trouble_; }
	bool scanned() const { return scanned_; }

private:
	std::string connectedTo_;
	std::string trouble_;
	bool scanned_ = false;
};

// The report of one trigger, as the line on standard error says it.
struct RoamReport {
	enum Kind { ROAMED, STAYED, REJECTED, TIMED_OUT, NO_CANDIDATE, REFUSED } kind;
	std::string fromBssid;
	int fromFreq;
	std::string target; // the BSSID asked for; empty where wpa_supplicant chose
	std::string toBssid;
	int toFreq;
	int signal; // dBm after the roam
	std::string keyMgmt;
	long long ms; // from the trigger to connected, or to the end of the wait
	bool scanned;
	std::string reason; // REJECTED, TIMED_OUT, NO_CANDIDATE, REFUSED
	std::string ssid;
};

std::string roamLine(const RoamReport &report);
// The line for a pass's state where it is not associated, or for coming back to the association;
// empty for an associated state that needs none.
std::string stateLine(const std::string &ifname, const SupplicantStatus &status);

#endif
