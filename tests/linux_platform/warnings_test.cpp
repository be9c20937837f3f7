// Tests of the warnings: the reference's own rules, and every other access point against it.
#include "linux_platform/warnings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{

// Builds the facts of one well-configured access point, changes one thing at a time, and compares
// the resulting warning mask with an exact expected value. One group of tests runs the rules a
// reference is judged by on its own, another compares an access point with a reference on a
// different channel, and the last looks at the separate flags for the access categories. Since
// whole masks are compared, a warning too many fails a case just as a missing one does.
uint32_t w(SsWarningBit b)
{
	return 1u << b;
}

// A 2.4 GHz access point that breaks no rule of its own.
BssFacts goodAp(unsigned channel = 6)
{
	// The record is zeroed first, so any field not set below reads as absent; a new rule on such a
	// field may need a value here, or the cases that expect 0 will fail.
	BssFacts f;
	memset(&f, 0, sizeof(f));
	SS_BssRecord &r = f.record;
	r.channel = static_cast<uint8_t>(channel);
	r.frequency = 2407 + 5 * channel;
	f.band = BAND_2GHZ;
	f.capability = CAP_ESS | CAP_PRIVACY | CAP_SHORT_SLOT | CAP_QOS;
	r.beaconInterval = 100;
	r.dtimPeriod = 2;
	// A map's bits follow the rates in rising order from 1 Mb/s at bit 0 to 54 Mb/s at bit 11.
	// Here basic is 0x160 and optional, the remaining rates, is 0xe9f.
	r.basicRateMap = 1u << 5 | 1u << 6 | 1u << 8; // 11, 12, 24
	r.optionalRateMap = 0xfff & ~r.basicRateMap;
	r.flags = SS_FLAG_COUNTRY | SS_FLAG_QBSS_LOAD;
	// Three bytes take the terminating zero along.
	memcpy(r.countryString, "DE", 3);
	for (unsigned c = 1; c <= 13; c++)
		r.channelPower[c - 1] = 0x20 | 20;
	r.wmmSupported = r.uapsdSupported = 1;
	// ACI sits in bits 5 and 6 and AIFSN in the low four bits: 0x27 is ACI 1 with AIFSN 7, 0x62 is
	// ACI 3 with AIFSN 2. Each slot k starts out holding ACI k, which the matching test later
	// upsets.
	const uint8_t aci[4] = {0x03, 0x27, 0x42, 0x62};
	for (unsigned k = 0; k < 4; k++)
		r.acParams[k] = {aci[k], 0xa4, static_cast<uint16_t>(k * 47)};
	r.proxyArp = 1;
	r.proxyArpFlags = SS_PROXY_ARP_FLAG;
	r.security = 4u | 1u << 8 | 1u << 27;
	return f;
}

// Works on its own copy and returns it, so a case has to assign the result back. The rates keep
// the basic or optional role they have in goodAp, less 1, 2, 5.5 and 11 Mb/s, which lets a
// comparison across the bands come out without a rate warning.
BssFacts on5GHz(BssFacts f, unsigned channel = 36)
{
	f.band = BAND_5GHZ;
	f.record.channel = static_cast<uint8_t>(channel);
	f.record.frequency = 5000 + 5 * channel;
	f.capability |= CAP_SPECTRUM_MGMT;
	f.capability &= ~CAP_SHORT_SLOT;
	f.record.basicRateMap = 1u << 6 | 1u << 8; // 12, 24: no 802.11b rates on 5 GHz
	f.record.optionalRateMap = 1u << 3 | 1u << 4 | 1u << 7 | 1u << 9 | 1u << 10 | 1u << 11;
	// The 2.4 GHz channels are cleared before 36, 40, 44 and 48 are listed, so the list names one
	// band only.
	memset(f.record.channelPower, 0, sizeof(f.record.channelPower));
	for (unsigned c = 36; c <= 48; c += 4)
		f.record.channelPower[c - 1] = 0x20 | 23;
	return f;
}

TEST(ReferenceWarnings, EachRuleOnItsOwn)
{
	struct Case {
		const char *what;
		std::function<void(BssFacts &)> change;
		uint32_t warnings;
	};
	// Two cases mark a border: clearing entry 5 removes channel 6, the access point's own, and
	// warns, while a list with no channels at all does not.
	const Case cases[] = {
	        {"none", [](BssFacts &) {}, 0},
	        {"beacon interval 200", [](BssFacts &f) { f.record.beaconInterval = 200; },
	         w(SS_WARN_BEACON_INTERVAL)},
	        {"DTIM 3", [](BssFacts &f) { f.record.dtimPeriod = 3; }, w(SS_WARN_DTIM_PERIOD)},
	        {"DTIM unknown (no TIM seen)", [](BssFacts &f) { f.record.dtimPeriod = 0; }, 0},
	        {"no country element", [](BssFacts &f) { f.record.flags &= ~SS_FLAG_COUNTRY; },
	         w(SS_WARN_DOT11D_DISABLED)},
	        {"own channel not in the country's list",
	         [](BssFacts &f) { f.record.channelPower[5] = 0; }, w(SS_WARN_CHANNEL_UNSUPPORTED)},
	        {"a country element without channels",
	         [](BssFacts &f) { memset(f.record.channelPower, 0, SS_CHANNEL_POWER_COUNT); }, 0},
	        {"5 GHz without spectrum management",
	         [](BssFacts &f) {
		         // on5GHz sets the spectrum management bit, so it must be cleared afterwards.
		         f = on5GHz(f);
		         f.capability &= ~CAP_SPECTRUM_MGMT;
	         },
	         w(SS_WARN_NO_SPECTRUM_MGMT)},
	        {"5 GHz with spectrum management", [](BssFacts &f) { f = on5GHz(f); }, 0},
	        {"no WMM: U-APSD is not warned as well",
	         [](BssFacts &f) { f.record.wmmSupported = f.record.uapsdSupported = 0; },
	         w(SS_WARN_WMM)},
	        {"WMM without U-APSD", [](BssFacts &f) { f.record.uapsdSupported = 0; },
	         w(SS_WARN_UAPSD)},
	        {"no proxy ARP", [](BssFacts &f) { f.record.proxyArp = 0; }, w(SS_WARN_PROXY_ARP)},
	        {"no BSS Load", [](BssFacts &f) { f.record.flags &= ~SS_FLAG_QBSS_LOAD; },
	         w(SS_WARN_QBSS)},
	        {"no privacy", [](BssFacts &f) { f.capability &= ~CAP_PRIVACY; },
	         w(SS_WARN_PRIVACY)},
	        {"basic 1 Mb/s", [](BssFacts &f) { f.record.basicRateMap |= 1; },
	         w(SS_WARN_LOW_RATE)},
	        {"optional 1 Mb/s is no warning",
	         [](BssFacts &f) { f.record.optionalRateMap |= 1; }, 0},
	        {"frequency hopping, CF, IBSS",
	         [](BssFacts &f) {
		         f.record.flags |= SS_FLAG_FREQ_HOPPING | SS_FLAG_CF_PARAMS | SS_FLAG_IBSS;
	         },
	         w(SS_WARN_FREQUENCY_HOPPING) | w(SS_WARN_CFIE) | w(SS_WARN_IBSS)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A fresh access point for each case keeps changes from adding up.
		BssFacts ref = goodAp();
		c.change(ref);
		EXPECT_EQ(referenceWarnings(ref), c.warnings);
	}
}

TEST(WarningsAgainstReference, EachDifferenceOnItsOwn)
{
	struct Case {
		const char *what;
		std::function<void(BssFacts &)> change;
		uint32_t warnings;
	};
	// Channel power gives two different warnings: another value for a listed channel (17 against
	// 20 on channel 1) is a regulatory difference, while dropping channel 13 from the list is an
	// unsupported channel.
	const Case cases[] = {
	        {"the same settings on another channel", [](BssFacts &) {}, 0},
	        {"beacon interval", [](BssFacts &f) { f.record.beaconInterval = 200; },
	         w(SS_WARN_BEACON_INTERVAL)},
	        {"DTIM", [](BssFacts &f) { f.record.dtimPeriod = 3; }, w(SS_WARN_DTIM_PERIOD)},
	        {"QoS capability", [](BssFacts &f) { f.capability &= ~CAP_QOS; },
	         w(SS_WARN_CAPABILITY)},
	        {"basic rates", [](BssFacts &f) { f.record.basicRateMap ^= 1u << 8; },
	         w(SS_WARN_BASIC_RATE_MAP)},
	        {"optional rates", [](BssFacts &f) { f.record.optionalRateMap ^= 1u << 11; },
	         w(SS_WARN_RATE_BIT_MAP)},
	        {"a low basic rate more",
	         [](BssFacts &f) {
		         // 1 Mb/s moves from optional to basic, giving 0x161 and 0xe9e, so both maps
		         // differ and the low rate rule fires too.
		         f.record.basicRateMap |= 1;
		         f.record.optionalRateMap &= ~1u;
	         },
	         w(SS_WARN_BASIC_RATE_MAP) | w(SS_WARN_RATE_BIT_MAP) | w(SS_WARN_LOW_RATE)},
	        {"country text", [](BssFacts &f) { memcpy(f.record.countryString, "FR", 3); },
	         w(SS_WARN_COUNTRY_STRING)},
	        {"no country element",
	         [](BssFacts &f) {
		         // Text and channel list go with the element, yet the emptied list must add
		         // neither a regulatory nor a channel warning.
		         f.record.flags &= ~SS_FLAG_COUNTRY;
		         memset(f.record.countryString, 0, 4);
		         memset(f.record.channelPower, 0, SS_CHANNEL_POWER_COUNT);
	         },
	         w(SS_WARN_COUNTRY_STRING) | w(SS_WARN_DOT11D_DISABLED)},
	        {"power of a channel", [](BssFacts &f) { f.record.channelPower[0] = 0x20 | 17; },
	         w(SS_WARN_REGULATORY_DOMAIN)},
	        {"channels listed", [](BssFacts &f) { f.record.channelPower[12] = 0; },
	         w(SS_WARN_CHANNEL_UNSUPPORTED)},
	        {"WMM", [](BssFacts &f) { f.record.wmmSupported = 0; }, w(SS_WARN_WMM)},
	        {"U-APSD", [](BssFacts &f) { f.record.uapsdSupported = 0; }, w(SS_WARN_UAPSD)},
	        {"proxy ARP", [](BssFacts &f) { f.record.proxyArp = 0; }, w(SS_WARN_PROXY_ARP)},
	        {"security", [](BssFacts &f) { f.record.security |= 1u << 7; },
	         w(SS_WARN_SECURITY)},
	        {"BSS Load", [](BssFacts &f) { f.record.flags &= ~SS_FLAG_QBSS_LOAD; },
	         w(SS_WARN_QBSS)},
	        {"privacy", [](BssFacts &f) { f.capability &= ~CAP_PRIVACY; }, w(SS_WARN_PRIVACY)},
	        {"5 GHz: no 802.11b rates, short slot or channel list compared",
	         [](BssFacts &f) { f = on5GHz(f); }, 0},
	        {"5 GHz without spectrum management",
	         [](BssFacts &f) {
		         f = on5GHz(f);
		         f.capability &= ~CAP_SPECTRUM_MGMT;
	         },
	         w(SS_WARN_NO_SPECTRUM_MGMT)},
	        {"5 GHz with an OFDM basic rate more",
	         [](BssFacts &f) {
		         // Bit 3 is 6 Mb/s; made basic on 5 GHz, it counts as a low rate as well as
		         // changing both maps.
		         f = on5GHz(f);
		         f.record.basicRateMap |= 1u << 3;
		         f.record.optionalRateMap &= ~(1u << 3);
	         },
	         w(SS_WARN_BASIC_RATE_MAP) | w(SS_WARN_RATE_BIT_MAP) | w(SS_WARN_LOW_RATE)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BssFacts ap = goodAp(11);
		c.change(ap);
		const Warnings found = warningsAgainst(ap, goodAp(1));
		EXPECT_EQ(found.warningFlags, c.warnings);
		// Holds for the WMM case too: its access category parameters are left equal.
		EXPECT_EQ(found.acWarningFlags, 0u);
	}
}

TEST(WarningsAgainstReference, AccessCategoriesAreMatchedByTheirAci)
{
	BssFacts ap = goodAp(11);
	// Voice in slot 0 with AIFSN 3 and another TXOP; Best Effort moved to slot 3 unchanged.
	std::swap(ap.record.acParams[0], ap.record.acParams[3]);
	// Still ACI 3, but AIFSN 3 instead of 2; the TXOP limit below goes from 141 to 94.
	ap.record.acParams[0].aciAifsn = 0x63;
	ap.record.acParams[0].txopLimit = 94;
	// Video's ECWmax.
	ap.record.acParams[2].ecw = 0x54;
	const Warnings found = warningsAgainst(ap, goodAp(1));
	EXPECT_EQ(found.warningFlags, 0u);
	// Each slot has four bits, placed by the slot in the access point's own record: Voice reports
	// in slot 0 and Video, in slot 2, is shifted by 8. Matching by slot would compare Voice with
	// Best Effort and flag slot 3 as well.
	EXPECT_EQ(found.acWarningFlags,
	          (SS_AC_WARN_AIFSN | SS_AC_WARN_TXOP) | SS_AC_WARN_ECWMAX << 8);
	// The reference's parameters stay filled in, so the zero can only come from its missing WMM
	// support.
	BssFacts noWmm = goodAp(1);
	noWmm.record.wmmSupported = 0;
	EXPECT_EQ(warningsAgainst(ap, noWmm).acWarningFlags, 0u);
}

} // namespace
