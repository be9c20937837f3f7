// What wpa_supplicant's control interface answers, read; the trigger's decisions and lines.
#include "linux_platform/supplicant_replies.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

constexpr char COMPLETED[] = "COMPLETED";
constexpr uint32_t WORD_ASSOCIATED = 4;
constexpr uint32_t WORD_NOT_ASSOCIATED = 0;

// Calls take(name, value) for every "name=value" line of a reply.
template <typename Take> void eachPair(const std::string &reply, Take take)
{
	// Each line is split at its first '=', so "ssid=a=b" gives the value "a=b". Lines without '='
	// or with nothing before it are skipped, and a last line without a newline still counts.
	size_t at = 0;
	while (at < reply.size()) {
		size_t end = reply.find('\n', at);
		if (end == std::string::npos)
			end = reply.size();
		const std::string line = reply.substr(at, end - at);
		const size_t eq = line.find('=');
		if (eq != std::string::npos && eq > 0)
			take(line.substr(0, eq), line.substr(eq + 1));
		at = end + 1;
	}
}

// Takes the text only if all of it is a number: "-67" passes, "5180x" and "" do not. On failure
// *out is left alone, so the caller's earlier value stands.
bool number(const std::string &text, int *out)
{
	if (text.empty())
		return false;
	char *end = nullptr;
	const long v = strtol(text.c_str(), &end, 10);
	// The range test also catches overflow, where strtol returns the limits of long, and makes the
	// cast to int lossless.
	if (*end != '\0' || v < -1000000 || v > 1000000)
		return false;
	*out = static_cast<int>(v);
	return true;
}

// The value of the word "name=value" within an event line, up to the next blank.
std::string eventField(const std::string &event, const char *name)
{
	// The blank in front keeps a name from matching the tail of a longer one, as "code" would in
	// "status_code=".
	const std::string key = std::string(" ") + name + "=";
	const size_t at = event.find(key);
	if (at == std::string::npos)
		return "";
	const size_t from = at + key.size();
	// Where no blank follows, the count is still larger than what remains, and substr stops at the
	// end of the event.
	return event.substr(from, event.find(' ', from) - from);
}

// The event without its priority ("<3>") and, from a global socket, its "IFNAME=... " prefix.
std::string eventBody(const std::string &event)
{
	// "IFNAME=wlan0 <3>CTRL-EVENT-SCAN-RESULTS " becomes "CTRL-EVENT-SCAN-RESULTS". The prefix
	// goes first, because the priority stands behind it; a prefix with no blank after it leaves an
	// empty body.
	size_t at = 0;
	if (event.compare(0, 7, "IFNAME=") == 0) {
		const size_t blank = event.find(' ');
		at = blank == std::string::npos ? event.size() : blank + 1;
	}
	if (at < event.size() && event[at] == '<') {
		const size_t close = event.find('>', at);
		if (close != std::string::npos)
			at = close + 1;
	}
	std::string body = event.substr(at);
	while (!body.empty() && (body.back() == '\n' || body.back() == ' '))
		body.pop_back();
	return body;
}

bool startsWith(const std::string &text, const char *prefix)
{
	return text.compare(0, strlen(prefix), prefix) == 0;
}

std::string place(const std::string &bssid, int freq)
{
	return bssid + " (" + std::to_string(freq) + " MHz)";
}

std::string keyWords(const std::string &keyMgmt)
{
	return keyMgmt + (fastTransition(keyMgmt) ? " (fast transition)" : " (no fast transition)");
}

} // namespace

SupplicantStatus readStatus(const std::string &reply)
{
	SupplicantStatus s{};
	eachPair(reply, [&s](const std::string &name, const std::string &value) {
		if (name == "wpa_state") {
			// Only a wpa_state with a value makes the status readable, whatever other fields the
			// reply has.
			s.readable = !value.empty();
			s.wpaState = value;
		} else if (name == "bssid") {
			s.bssid = value;
		} else if (name == "ssid") {
			s.ssid = value;
		} else if (name == "key_mgmt") {
			s.keyMgmt = value;
		} else if (name == "freq") {
			// A frequency that does not parse stays 0.
			number(value, &s.freq);
		}
	});
	return s;
}

uint32_t associationWord(const SupplicantStatus &status)
{
	// Only COMPLETED counts as associated; states on the way there, and an unreadable status, do
	// not.
	return status.readable && status.wpaState == COMPLETED ? WORD_ASSOCIATED
	                                                       : WORD_NOT_ASSOCIATED;
}

bool fastTransition(const std::string &keyMgmt)
{
	// "FT-PSK" passes, "WPA2-PSK" does not.
	return startsWith(keyMgmt, "FT-");
}

std::vector<ScanResult> readScanResults(const std::string &reply)
{
	std::vector<ScanResult> out;
	size_t at = 0;
	while (at < reply.size()) {
		size_t end = reply.find('\n', at);
		if (end == std::string::npos)
			end = reply.size();
		const std::string line = reply.substr(at, end - at);
		at = end + 1;
		std::vector<std::string> f;
		size_t from = 0;
		// Only the first four fields are split off at tabs; the rest of the line is the SSID,
		// which may itself contain a tab.
		for (int i = 0; i < 4; i++) {
			const size_t tab = line.find('\t', from);
			if (tab == std::string::npos)
				break;
			f.push_back(line.substr(from, tab - from));
			from = tab + 1;
		}
		if (f.size() != 4)
			continue; // the heading, or a line cut short
		ScanResult r{};
		// An address in text is 17 characters long; a line with another length, or a frequency or
		// signal that is no number, is dropped.
		if (f[0].size() != 17 || !number(f[1], &r.freq) || !number(f[2], &r.signal))
			continue;
		r.bssid = f[0];
		r.flags = f[3];
		r.ssid = line.substr(from);
		out.push_back(r);
	}
	return out;
}

const ScanResult *strongestOther(const std::vector<ScanResult> &results,
                                 const SupplicantStatus &status)
{
	// Candidates have exactly the same SSID and another address. Signals are negative dBm, so -50
	// beats -60, and of equal ones the first listed stays. The pointer leads into results, and is
	// null where no candidate is found.
	const ScanResult *best = nullptr;
	for (const ScanResult &r : results) {
		if (r.ssid != status.ssid || r.bssid == status.bssid)
			continue;
		if (!best || r.signal > best->signal)
			best = &r;
	}
	return best;
}

std::string networkFrequencies(const std::vector<ScanResult> &results,
                               const SupplicantStatus &status)
{
	// Frequencies stand in the order first met, each once: 2412, 5180, 2412 give "2412,5180". The
	// current access point's own frequency is included.
	std::string list;
	std::vector<int> seen;
	for (const ScanResult &r : results) {
		if (r.ssid != status.ssid ||
		    std::find(seen.begin(), seen.end(), r.freq) != seen.end())
			continue;
		seen.push_back(r.freq);
		list += (list.empty() ? "" : ",") + std::to_string(r.freq);
	}
	return list;
}

// The fallback is returned where the name is absent or its value is no number; if the name occurs
// twice, the last readable value wins.
int replyNumber(const std::string &reply, const char *name, int fallback)
{
	int value = fallback;
	eachPair(reply, [&](const std::string &n, const std::string &v) {
		int parsed;
		if (n == name && number(v, &parsed))
			value = parsed;
	});
	return value;
}

RoamMethod roamMethod(const char *word, bool *ok)
{
	*ok = true;
	// No word at all means roam and is valid; only an unknown word clears *ok, and it gets ROAM as
	// well.
	if (!word || !*word || strcmp(word, "roam") == 0)
		return RoamMethod::ROAM;
	if (strcmp(word, "select") == 0)
		return RoamMethod::SELECT;
	if (strcmp(word, "ft_ds") == 0)
		return RoamMethod::FT_DS;
	*ok = false;
	return RoamMethod::ROAM;
}

// Only a connection or a rejection ends the caller's wait. Other events return PENDING but may
// leave a trouble text, each overwriting the one before, which becomes the reason if the wait
// times out.
RoamWatch::Outcome RoamWatch::feed(const std::string &event)
{
	const std::string body = eventBody(event);
	if (startsWith(body, "CTRL-EVENT-CONNECTED")) {
		const char *mark = "Connection to ";
		const size_t at = body.find(mark);
		// A CONNECTED event that does not say where is not taken as decisive.
		if (at == std::string::npos)
			return PENDING;
		connectedTo_ = body.substr(at + strlen(mark), 17);
		return CONNECTED;
	}
	if (startsWith(body, "CTRL-EVENT-ASSOC-REJECT")) {
		trouble_ = "association rejected by " + eventField(body, "bssid") +
		           ", status code " + eventField(body, "status_code");
		return REJECTED;
	}
	if (startsWith(body, "CTRL-EVENT-AUTH-REJECT")) {
		const size_t blank = body.find(' ');
		// The address here is the bare second word and not a name=value pair, so it is cut out by
		// position, 17 characters after the first blank.
		const std::string by = blank == std::string::npos ? "" : body.substr(blank + 1, 17);
		trouble_ = "authentication rejected by " + by + ", status code " +
		           eventField(body, "status_code");
		return REJECTED;
	}
	// Counts as a rejection because wpa_supplicant leaves the network alone for that duration, so
	// waiting on is of little use.
	if (startsWith(body, "CTRL-EVENT-SSID-TEMP-DISABLED")) {
		trouble_ = "network disabled for " + eventField(body, "duration") +
		           " s by wpa_supplicant, reason " + eventField(body, "reason");
		return REJECTED;
	}
	// Not decisive: a disconnection can come on the way to the new access point, so it is only
	// remembered.
	if (startsWith(body, "CTRL-EVENT-DISCONNECTED")) {
		trouble_ = "disconnected from " + eventField(body, "bssid") + ", reason " +
		           eventField(body, "reason");
	} else if (startsWith(body, "CTRL-EVENT-SCAN-STARTED") ||
	           startsWith(body, "CTRL-EVENT-SCAN-RESULTS")) {
		scanned_ = true;
	} else if (startsWith(body, "CTRL-EVENT-SCAN-FAILED")) {
		trouble_ = "scan failed, " + eventField(body, "ret");
	} else if (startsWith(body, "CTRL-EVENT-NETWORK-NOT-FOUND")) {
		scanned_ = true;
		trouble_ = "the scan found no access point of the network";
	}
	return PENDING;
}

std::string roamLine(const RoamReport &r)
{
	const std::string from = place(r.fromBssid, r.fromFreq);
	// The target is empty where the choice was left to wpa_supplicant.
	const std::string to = r.target.empty() ? "another access point" : r.target;
	const std::string ms = std::to_string(r.ms) + " ms";
	const char *scan = r.scanned ? "after a scan" : "no scan first";
	switch (r.kind) {
	case RoamReport::ROAMED: {
		std::string line = "roamkick: roamed from " + from + " to " +
		                   place(r.toBssid, r.toFreq) + " in " + ms + ", " + scan +
		                   ", signal " + std::to_string(r.signal) + " dBm, " +
		                   keyWords(r.keyMgmt);
		// The connection may end on an access point other than the one asked for; the line then
		// names both.
		if (!r.target.empty() && r.target != r.toBssid)
			line += "; asked for " + r.target;
		return line;
	}
	case RoamReport::STAYED:
		return "roamkick: stayed on " + from + ": connected to it again in " + ms + ", " +
		       scan + ", signal " + std::to_string(r.signal) + " dBm, " +
		       keyWords(r.keyMgmt);
	case RoamReport::REJECTED:
		return "roamkick: roam from " + from + " to " + to + " rejected after " + ms +
		       ", " + scan + ": " + r.reason;
	case RoamReport::TIMED_OUT:
		// The reason is the last trouble the watch noted, which may be empty if nothing noteworthy
		// came.
		return "roamkick: roam from " + from + " to " + to + " timed out after " + ms +
		       ", " + scan + ": not connected; " +
		       (r.reason.empty() ? std::string("no event came") : "last: " + r.reason);
	case RoamReport::NO_CANDIDATE:
		return "roamkick: no roam from " + from + ", " + scan +
		       ": wpa_supplicant's scan results hold no other access point of \"" + r.ssid +
		       "\"";
	case RoamReport::REFUSED:
		return "roamkick: roam from " + from + " to " + to + " refused: " + r.reason;
	}
	return "";
}

std::string stateLine(const std::string &ifname, const SupplicantStatus &status)
{
	// Tested first, as an unreadable status has no state to print. The text depends only on the
	// name and the status, so the same state gives the same line, which the driver uses as its key
	// for saying it once.
	if (!status.readable)
		return "roamkick: " + ifname +
		       ": wpa_supplicant's STATUS reply has no wpa_state: not associated";
	if (status.wpaState == COMPLETED)
		return "roamkick: " + ifname + " associated with " +
		       place(status.bssid, status.freq);
	return "roamkick: " + ifname + " not associated: wpa_state=" + status.wpaState;
}
