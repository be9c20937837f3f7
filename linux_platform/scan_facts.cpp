// What one scan result says about its access point, in the records' encodings.
#include "linux_platform/scan_facts.h"

#include <cstring>

namespace
{

constexpr uint16_t MHZ_2GHZ_FIRST = 2412;
constexpr uint16_t MHZ_2GHZ_LAST = 2472;
constexpr uint16_t MHZ_CHANNEL_14 = 2484;
constexpr uint16_t MHZ_5GHZ_FIRST = 5000;
constexpr uint16_t MHZ_5GHZ_LAST = 5900;

int8_t dbm(const ScanEntry &entry)
{
	if (!entry.hasSignal)
		return 0;
	const int32_t value = entry.signalMbm / 100;
	return static_cast<int8_t>(value < -128 ? -128 : value > 127 ? 127 : value);
}

// The network name as the record's access point name: cut to the field, never inside a UTF-8
// sequence.
void copyName(const uint8_t *ssid, unsigned len, char *name)
{
	unsigned cut = len < SS_AP_NAME_LEN - 1 ? len : SS_AP_NAME_LEN - 1;
	if (cut < len)
		while (cut > 0 && (ssid[cut] & 0xc0) == 0x80)
			cut--;
	for (unsigned i = 0; i < cut; i++)
		name[i] = static_cast<char>(ssid[i]);
}

} // namespace

unsigned channelOf(uint32_t frequency)
{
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
	if (frequency >= MHZ_2GHZ_FIRST && frequency <= MHZ_CHANNEL_14)
		return BAND_2GHZ;
	if (frequency > MHZ_5GHZ_FIRST && frequency <= MHZ_5GHZ_LAST)
		return BAND_5GHZ;
	return BAND_OTHER;
}

void scanFacts(const ScanEntry &entry, BssFacts *facts)
{
	memset(facts, 0, sizeof(*facts));
	ElementFacts e;
	memset(&e, 0, sizeof(e));
	readElements(entry.ies.data(), entry.ies.size(), &e);
	readElements(entry.beaconIes.data(), entry.beaconIes.size(), &e);

	SS_BssRecord &r = facts->record;
	memcpy(r.bssid, entry.bssid, sizeof(r.bssid));
	r.frequency = entry.frequency;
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
	if (!(e.rsnSecurity & SS_SEC_MCAST_MASK))
		r.security |= e.wpaSecurity & SS_SEC_MCAST_MASK;
	copyName(e.ssid, e.ssidLen, r.apName);

	facts->signal = dbm(entry);
	facts->capability = entry.capability;
	facts->band = bandOf(entry.frequency);
	facts->associated = entry.associated;
	facts->fresh = entry.fresh;
	facts->lastSeenNs = entry.lastSeenNs;
	facts->ssidLen = e.ssidLen;
	memcpy(facts->ssid, e.ssid, e.ssidLen);
}
