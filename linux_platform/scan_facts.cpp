// What one scan result says about its access point, in the records' encodings.
#include "linux_platform/scan_facts.h"

#include <cstdio>
#include <cstring>

namespace
{

constexpr uint16_t MHZ_2GHZ_FIRST = 2412;
constexpr uint16_t MHZ_2GHZ_LAST = 2472;
constexpr uint16_t MHZ_CHANNEL_14 = 2484;
// This bound is itself excluded by the tests below, as it would give channel 0; the last one,
// 5900, is included.
constexpr uint16_t MHZ_5GHZ_FIRST = 5000;
constexpr uint16_t MHZ_5GHZ_LAST = 5900;

// Whole dBm, cut toward zero: -6750 gives -67. Values beyond int8_t are clamped rather than
// wrapped, and an entry without a signal gives 0.
int8_t dbm(const ScanEntry &entry)
{
	if (!entry.hasSignal)
		return 0;
	const int32_t value = entry.signalMbm / 100;
	return static_cast<int8_t>(value < -128 ? -128 : value > 127 ? 127 : value);
}

// A name cut to room bytes, never inside a UTF-8 sequence; its length.
unsigned copyName(const uint8_t *text, unsigned len, unsigned room, char *name)
{
	// When the name is too long, the cut moves back while the first byte left out is a
	// continuation byte. With room 3, "ab" and a two-byte character (4 bytes) are cut to "ab". No
	// terminator is written.
	unsigned cut = len < room ? len : room;
	if (cut < len)
		while (cut > 0 && (text[cut] & 0xc0) == 0x80)
			cut--;
	for (unsigned i = 0; i < cut; i++)
		name[i] = static_cast<char>(text[i]);
	return cut;
}

// An empty name and one made only of zero bytes both count as hidden.
bool hidden(const uint8_t *ssid, unsigned len)
{
	for (unsigned i = 0; i < len; i++)
		if (ssid[i] != 0)
			return false;
	return true;
}

// The access point's own name where an element gives it; else the network name cut short and
// the last two bytes of the BSSID, which tell the access points of one network apart in the
// 17 bytes of the record: "LabNet 01:00", "hidden 09:00".
void nameRecord(const ElementFacts &e, const uint8_t *bssid, char *name)
{
	// One byte is kept for the terminator. Where the element gives the name, nothing here writes
	// that byte, so the record must have been zeroed before, as scanFacts does.
	constexpr unsigned ROOM = SS_AP_NAME_LEN - 1;
	if (e.have & HAVE_AP_NAME) {
		copyName(e.apName, e.apNameLen, ROOM, name);
		return;
	}
	constexpr char HIDDEN[] = "hidden";
	constexpr unsigned SUFFIX_LEN = sizeof(" hh:hh") - 1;
	const unsigned len = hidden(e.ssid, e.ssidLen)
	                             ? copyName(reinterpret_cast<const uint8_t *>(HIDDEN),
	                                        sizeof(HIDDEN) - 1, ROOM - SUFFIX_LEN, name)
	                             : copyName(e.ssid, e.ssidLen, ROOM - SUFFIX_LEN, name);
	// The name was held to ROOM less the 6 suffix characters, so the suffix is never cut; the
	// extra byte in the size is for snprintf's terminator.
	snprintf(name + len, SUFFIX_LEN + 1, " %02x:%02x", bssid[4], bssid[5]);
}

} // namespace

unsigned channelOf(uint32_t frequency)
{
	// Channel 14 lies off the 5 MHz steps of the others, so it has a case of its own. Elsewhere
	// 2412 gives (2412 - 2407) / 5 = 1, 2472 gives 13, and 5180 gives 180 / 5 = 36.
	if (frequency == MHZ_CHANNEL_14)
		return 14;
	if (frequency >= MHZ_2GHZ_FIRST && frequency <= MHZ_2GHZ_LAST)
		return (frequency - 2407) / 5;
	if (frequency > MHZ_5GHZ_FIRST && frequency <= MHZ_5GHZ_LAST)
		return (frequency - MHZ_5GHZ_FIRST) / 5;
	return 0;
}

Band bandOf(uint32_t frequency)
{
	// The range runs on to channel 14, so a frequency such as 2477 has a band although channelOf
	// gives it 0.
	if (frequency >= MHZ_2GHZ_FIRST && frequency <= MHZ_CHANNEL_14)
		return BAND_2GHZ;
	if (frequency > MHZ_5GHZ_FIRST && frequency <= MHZ_5GHZ_LAST)
		return BAND_5GHZ;
	return BAND_OTHER;
}

void scanFacts(const ScanEntry &entry, BssFacts *facts)
{
	// Must come first: the flags are added with |=, and fields whose element is absent are left at
	// zero.
	memset(facts, 0, sizeof(*facts));
	ElementFacts e;
	memset(&e, 0, sizeof(e));
	// Both element lists are read into the same facts, the latest frame's first and then the
	// beacon's, so the code below need not ask which frame an element came from.
	readElements(entry.ies.data(), entry.ies.size(), &e);
	readElements(entry.beaconIes.data(), entry.beaconIes.size(), &e);

	SS_BssRecord &r = facts->record;
	memcpy(r.bssid, entry.bssid, sizeof(r.bssid));
	r.frequency = entry.frequency;
	// Fits the byte: the highest channel is (5900 - 5000) / 5 = 180.
	r.channel = static_cast<uint8_t>(channelOf(entry.frequency));
	r.beaconInterval = entry.beaconInterval;
	r.dtimPeriod = e.dtimPeriod;
	r.basicRateMap = e.basicRateMap;
	r.optionalRateMap = e.optionalRateMap;
	if (entry.capability & CAP_IBSS)
		r.flags |= SS_FLAG_IBSS;
	if (e.have & HAVE_CF)
		r.flags |= SS_FLAG_CF_PARAMS;
	if (e.have & HAVE_FH)
		r.flags |= SS_FLAG_FREQ_HOPPING;
	if (e.have & HAVE_POWER_CONSTRAINT) {
		r.flags |= SS_FLAG_POWER_CONSTRAINT;
		r.powerConstraint = e.powerConstraint;
	}
	if (e.have & HAVE_BSS_LOAD) {
		r.flags |= SS_FLAG_QBSS_LOAD;
		r.stationCount = e.stationCount;
		r.channelUtilization = e.channelUtilization;
		r.admissionCapacity = e.admissionCapacity;
	}
	if (e.have & HAVE_COUNTRY) {
		r.flags |= SS_FLAG_COUNTRY;
		memcpy(r.countryString, e.country, sizeof(r.countryString));
		memcpy(r.channelPower, e.channelPower, sizeof(r.channelPower));
	}
	if (e.have & HAVE_WMM) {
		r.wmmSupported = 1;
		r.uapsdSupported = e.uapsd;
		memcpy(r.acParams, e.acParams, sizeof(r.acParams));
		facts->wmmParams = e.have & HAVE_WMM_PARAMS;
	}
	if (e.proxyArp) {
		r.proxyArp = 1;
		r.proxyArpFlags = SS_PROXY_ARP_FLAG;
	}
	// The RSN element's group cipher stands before the WPA element's.
	r.security = e.rsnSecurity | (e.wpaSecurity & ~static_cast<uint32_t>(SS_SEC_MCAST_MASK));
	// The WPA element's group cipher is used only where the RSN element gave none, so the mask
	// never holds a mix of the two.
	if (!(e.rsnSecurity & SS_SEC_MCAST_MASK))
		r.security |= e.wpaSecurity & SS_SEC_MCAST_MASK;
	nameRecord(e, entry.bssid, r.apName);

	facts->signal = dbm(entry);
	facts->capability = entry.capability;
	facts->band = bandOf(entry.frequency);
	facts->associated = entry.associated;
	facts->fresh = entry.fresh;
	facts->lastSeenNs = entry.lastSeenNs;
	facts->ssidLen = e.ssidLen;
	// Copied by its length and not as a string, since an SSID may contain zero bytes; readers need
	// ssidLen.
	memcpy(facts->ssid, e.ssid, e.ssidLen);
}
