// The warnings of the access point records; the rules are written in platform-linux(7).
#include "linux_platform/warnings.h"

#include <cstring>

namespace
{

// Turns the facts of access points into warning bits, with a second word for differences in the
// WMM access category parameters. The reference is judged alone, against recommended values and
// expected features; another access point is judged mainly by where it differs from the reference,
// so a shortcoming both share mostly goes unreported for it. A few conditions count in either
// case. Which differences count depends on the bands, because some rates and capabilities belong
// to 2.4 GHz. The functions keep no state and work from the records passed in.
uint32_t bit(unsigned warning)
{
	return 1u << warning;
}

// The 802.11b rates (1, 2, 5.5, 11 Mb/s), which only 2.4 GHz has.
uint16_t dsssRates()
{
	// rateValues holds 5 for 5.5 Mb/s, so the integer compare finds it. The matches are bits 0, 1,
	// 2 and 5, giving 0x027.
	uint16_t map = 0;
	for (unsigned b = 0; b < SS_RATE_COUNT; b++)
		if (rateValues[b] == 1 || rateValues[b] == 2 || rateValues[b] == 5 ||
		    rateValues[b] == 11)
			map |= 1u << b;
	return map;
}

uint16_t lowBasicRates(uint16_t basic)
{
	uint16_t map = 0;
	for (unsigned b = 0; b < SS_RATE_COUNT; b++)
		if (isLowRate(b) && bitSet(basic, b))
			map |= 1u << b;
	return map;
}

// Capability bits compared between access points, by where they matter (platform-linux(7)):
// on every band; between two 2.4 GHz access points; between two that both offer 802.11b rates,
// since short preamble and PBCC concern those rates alone.
constexpr uint16_t CAPABILITY_EVERY_BAND =
        CAP_QOS | CAP_APSD | CAP_RADIO_MEASUREMENT | CAP_DELAYED_BA | CAP_IMMEDIATE_BA;
constexpr uint16_t CAPABILITY_2GHZ = CAP_CHANNEL_AGILITY | CAP_SHORT_SLOT | CAP_DSSS_OFDM;
constexpr uint16_t CAPABILITY_DSSS = CAP_SHORT_PREAMBLE | CAP_PBCC;

constexpr uint16_t RATE_MAP_MASK = (1u << SS_RATE_COUNT) - 1;

// The country of a Country element's text, without its third letter (indoor, outdoor).
constexpr size_t COUNTRY_CODE_LEN = 2;

bool listed(const SS_BssRecord &r, unsigned channel)
{
	// Channel n sits at index n - 1, so 0 and anything above 180 must be turned away before the
	// read.
	return channel >= 1 && channel <= SS_CHANNEL_POWER_COUNT &&
	       r.channelPower[channel - 1] != 0;
}

bool listsAnyChannel(const SS_BssRecord &r)
{
	for (uint8_t b : r.channelPower)
		if (b)
			return true;
	return false;
}

// Warnings that hold for any access point of the network, reference or not.
uint32_t ownFlags(const SS_BssRecord &r)
{
	uint32_t w = 0;
	if (r.flags & SS_FLAG_FREQ_HOPPING)
		w |= bit(SS_WARN_FREQUENCY_HOPPING);
	if (r.flags & SS_FLAG_CF_PARAMS)
		w |= bit(SS_WARN_CFIE);
	if (r.flags & SS_FLAG_IBSS)
		w |= bit(SS_WARN_IBSS);
	return w;
}

const AcParamRecord *acOf(const SS_BssRecord &r, unsigned aci)
{
	// Matched by the category number in the entry, not by position, as two access points may list
	// theirs in different orders.
	for (const AcParamRecord &ac : r.acParams)
		if (accessCategory(ac) == aci)
			return &ac;
	return nullptr;
}

// Only WMM parameter elements carry AC records: an information element's are no values.
uint32_t acWarnings(const BssFacts &apFacts, const BssFacts &refFacts)
{
	const SS_BssRecord &ap = apFacts.record, &ref = refFacts.record;
	uint32_t flags = 0;
	if (!apFacts.wmmParams || !refFacts.wmmParams)
		return 0;
	constexpr uint8_t ACM = 1u << SS_AC_ACM_BIT;
	for (unsigned k = 0; k < SS_AC_COUNT; k++) {
		const AcParamRecord &mine = ap.acParams[k];
		const AcParamRecord *theirs = acOf(ref, accessCategory(mine));
		if (!theirs)
			continue;
		uint32_t group = 0;
		// Admission control has no flag of its own: it shares the AIFSN's byte and flag.
		if ((mine.aciAifsn & (SS_AC_AIFSN_MASK | ACM)) !=
		    (theirs->aciAifsn & (SS_AC_AIFSN_MASK | ACM)))
			group |= SS_AC_WARN_AIFSN;
		if ((mine.ecw & SS_AC_ECWMIN_MASK) != (theirs->ecw & SS_AC_ECWMIN_MASK))
			group |= SS_AC_WARN_ECWMIN;
		if ((mine.ecw >> SS_AC_ECWMAX_SHIFT) != (theirs->ecw >> SS_AC_ECWMAX_SHIFT))
			group |= SS_AC_WARN_ECWMAX;
		if (mine.txopLimit != theirs->txopLimit)
			group |= SS_AC_WARN_TXOP;
		flags |= group << (SS_AC_WARN_GROUP_BITS * k);
	}
	return flags;
}

} // namespace

uint32_t referenceWarnings(const BssFacts &ref)
{
	const SS_BssRecord &r = ref.record;
	uint32_t w = ownFlags(r);
	if (r.beaconInterval != RECOMMENDED_BEACON_INTERVAL)
		w |= bit(SS_WARN_BEACON_INTERVAL);
	// A period of 0 raises no warning, here or in the comparison.
	if (r.dtimPeriod != 0 && r.dtimPeriod != RECOMMENDED_DTIM_PERIOD)
		w |= bit(SS_WARN_DTIM_PERIOD);
	// A country element that lists no channel at all cannot rule out the access point's own
	// channel, so the channel warning needs at least one listed.
	if (!(r.flags & SS_FLAG_COUNTRY))
		w |= bit(SS_WARN_DOT11D_DISABLED);
	else if (listsAnyChannel(r) && !listed(r, r.channel))
		w |= bit(SS_WARN_CHANNEL_UNSUPPORTED);
	if (ref.band == BAND_5GHZ && !(ref.capability & CAP_SPECTRUM_MGMT))
		w |= bit(SS_WARN_NO_SPECTRUM_MGMT);
	if (!r.wmmSupported)
		w |= bit(SS_WARN_WMM);
	else if (!r.uapsdSupported)
		w |= bit(SS_WARN_UAPSD);
	if (!r.proxyArp)
		w |= bit(SS_WARN_PROXY_ARP);
	if (!(r.flags & SS_FLAG_QBSS_LOAD))
		w |= bit(SS_WARN_QBSS);
	if (!(ref.capability & CAP_PRIVACY))
		w |= bit(SS_WARN_PRIVACY);
	if (lowBasicRates(r.basicRateMap))
		w |= bit(SS_WARN_LOW_RATE);
	return w;
}

Warnings warningsAgainst(const BssFacts &ap, const BssFacts &ref)
{
	const SS_BssRecord &a = ap.record, &r = ref.record;
	const bool both2GHz = ap.band == BAND_2GHZ && ref.band == BAND_2GHZ;
	const bool sameBand = ap.band == ref.band;
	uint32_t w = ownFlags(a);
	if (a.beaconInterval != r.beaconInterval)
		w |= bit(SS_WARN_BEACON_INTERVAL);
	if (a.dtimPeriod != 0 && r.dtimPeriod != 0 && a.dtimPeriod != r.dtimPeriod)
		w |= bit(SS_WARN_DTIM_PERIOD);

	const auto offersDsss = [](const SS_BssRecord &x) {
		return ((x.basicRateMap | x.optionalRateMap) & dsssRates()) != 0;
	};
	uint16_t capMask = CAPABILITY_EVERY_BAND;
	if (both2GHz)
		capMask |= CAPABILITY_2GHZ;
	if (both2GHz && offersDsss(a) && offersDsss(r))
		capMask |= CAPABILITY_DSSS;
	if ((ap.capability ^ ref.capability) & capMask)
		w |= bit(SS_WARN_CAPABILITY);

	// Each band has rates of its own: the maps are compared within one band, as the channels.
	if (sameBand) {
		if ((a.basicRateMap ^ r.basicRateMap) & RATE_MAP_MASK)
			w |= bit(SS_WARN_BASIC_RATE_MAP);
		if ((a.optionalRateMap ^ r.optionalRateMap) & RATE_MAP_MASK)
			w |= bit(SS_WARN_RATE_BIT_MAP);
		if (lowBasicRates(a.basicRateMap) != lowBasicRates(r.basicRateMap))
			w |= bit(SS_WARN_LOW_RATE);
	}

	const bool aCountry = a.flags & SS_FLAG_COUNTRY, rCountry = r.flags & SS_FLAG_COUNTRY;
	if (aCountry != rCountry)
		w |= bit(SS_WARN_DOT11D_DISABLED);
	if (aCountry != rCountry ||
	    strncmp(a.countryString, r.countryString, COUNTRY_CODE_LEN) != 0)
		w |= bit(SS_WARN_COUNTRY_STRING);
	if (aCountry && rCountry) {
		for (unsigned k = 0; k < SS_CHANNEL_POWER_COUNT; k++) {
			const uint8_t x = a.channelPower[k], y = r.channelPower[k];
			if (x && y && (x & SS_CHANNEL_POWER_MASK) != (y & SS_CHANNEL_POWER_MASK))
				w |= bit(SS_WARN_REGULATORY_DOMAIN);
			if (sameBand && (x != 0) != (y != 0))
				w |= bit(SS_WARN_CHANNEL_UNSUPPORTED);
		}
	}

	const bool aSpectrum = ap.capability & CAP_SPECTRUM_MGMT;
	if ((ap.band == BAND_5GHZ && !aSpectrum) ||
	    (sameBand && aSpectrum != static_cast<bool>(ref.capability & CAP_SPECTRUM_MGMT)))
		w |= bit(SS_WARN_NO_SPECTRUM_MGMT);
	if (static_cast<bool>(a.wmmSupported) != static_cast<bool>(r.wmmSupported))
		w |= bit(SS_WARN_WMM);
	if (static_cast<bool>(a.uapsdSupported) != static_cast<bool>(r.uapsdSupported))
		w |= bit(SS_WARN_UAPSD);
	if (static_cast<bool>(a.proxyArp) != static_cast<bool>(r.proxyArp))
		w |= bit(SS_WARN_PROXY_ARP);
	if (a.security != r.security)
		w |= bit(SS_WARN_SECURITY);
	if ((a.flags & SS_FLAG_QBSS_LOAD) != (r.flags & SS_FLAG_QBSS_LOAD))
		w |= bit(SS_WARN_QBSS);
	if ((ap.capability ^ ref.capability) & CAP_PRIVACY)
		w |= bit(SS_WARN_PRIVACY);
	return {w, acWarnings(ap, ref)};
}
