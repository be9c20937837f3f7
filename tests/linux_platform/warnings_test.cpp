// Tests of the warnings: the reference's own rules, and every other access point against it.
#include "linux_platform/warnings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{

// The enumerators are bit positions, so a case ORs these masks to expect several warnings at once.
uint32_t w(SsWarningBit b)
{
	return 1u << b;
}

// A 2.4 GHz access point that breaks no rule of its own.
BssFacts goodAp(unsigned channel = 6)
{
	BssFacts f;
	// Two access points built here differ only in what a case changes: every field not set below
	// is zero in both.
	memset(&f, 0, sizeof(f));
	SS_BssRecord &r = f.record;
	r.channel = static_cast<uint8_t>(channel);
	// Channel 6 gives 2407 + 30 = 2437 MHz.
	r.frequency = 2407 + 5 * channel;
	f.band = BAND_2GHZ;
	f.capability = CAP_ESS | CAP_PRIVACY | CAP_SHORT_SLOT | CAP_QOS;
	r.beaconInterval = 100;
	r.dtimPeriod = 2;
	r.basicRateMap = 1u << 5 | 1u << 6 | 1u << 8; // 11, 12, 24
	// The rest of the twelve rate bits: 0xfff without 0x160 is 0xe9f. Each rate is in exactly one
	// of the two maps, so a case that makes an optional rate basic has to change both.
	r.optionalRateMap = 0xfff & ~r.basicRateMap;
	r.flags = SS_FLAG_COUNTRY | SS_FLAG_QBSS_LOAD;
	// Three bytes take the terminator along. The fourth stays zero, which leaves room for the
	// cases that write an environment letter as well.
	memcpy(r.countryString, "DE", 3);
	// The list is indexed by channel number less one, and a zero entry means the channel is not
	// listed.
	for (unsigned c = 1; c <= 13; c++)
		r.channelPower[c - 1] = 0x20 | 20;
	r.wmmSupported = r.uapsdSupported = 1;
	f.wmmParams = true;
	// Best Effort is in slot 0, Video in slot 2 and Voice in slot 3. The TXOP limit grows with the
	// slot, 94 for Video and 141 for Voice, so a record compared with the wrong category would
	// show.
	const uint8_t aci[4] = {0x03, 0x27, 0x42, 0x62};
	for (unsigned k = 0; k < 4; k++)
		r.acParams[k] = {aci[k], 0xa4, static_cast<uint16_t>(k * 47)};
	r.proxyArp = 1;
	r.proxyArpFlags = SS_PROXY_ARP_FLAG;
	r.security = 4u | 1u << 8 | 1u << 27;
	return f;
}

// Moves an access point to 5 GHz and keeps its other settings. It overwrites the rate maps, the
// channel list and two capability bits, so a case has to call it before making its own change to
// any of these.
BssFacts on5GHz(BssFacts f, unsigned channel = 36)
{
	f.band = BAND_5GHZ;
	f.record.channel = static_cast<uint8_t>(channel);
	f.record.frequency = 5000 + 5 * channel;
	f.capability |= CAP_SPECTRUM_MGMT;
	f.capability &= ~CAP_SHORT_SLOT;
	f.record.basicRateMap = 1u << 6 | 1u << 8; // 12, 24: no 802.11b rates on 5 GHz
	f.record.optionalRateMap = 1u << 3 | 1u << 4 | 1u << 7 | 1u << 9 | 1u << 10 | 1u << 11;
	// Channels 1 to 13 have to go first; only 36, 40, 44 and 48 are listed afterwards.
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
	// Several cases come in pairs that mark where a rule stops. A DTIM period of 0 is unknown and
	// not warned of, while 3 is. One missing channel is warned of, an empty channel list is not.
	// Without WMM, the missing U-APSD is not reported a second time.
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
		         f = on5GHz(f);
		         // Cleared after the move, because on5GHz sets this bit.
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
		BssFacts ref = goodAp();
		c.change(ref);
		// The whole mask is compared, so a rule that fires where it should not fails the case too.
		EXPECT_EQ(referenceWarnings(ref), c.warnings);
	}
}

// An access point without 802.11b rates: 6 to 54 Mb/s, 6, 12 and 24 basic.
BssFacts ofdmOnly(BssFacts f)
{
	// Bits 0, 1, 2 and 5, the 802.11b rates, are in neither map.
	f.record.basicRateMap = 1u << 3 | 1u << 6 | 1u << 8;
	f.record.optionalRateMap = 1u << 4 | 1u << 7 | 1u << 9 | 1u << 10 | 1u << 11;
	return f;
}

TEST(WarningsAgainstReference, EachDifferenceOnItsOwn)
{
	struct Case {
		const char *what;
		std::function<void(BssFacts &)> change;
		uint32_t warnings;
		// Most cases leave the reference as goodAp makes it, so this does nothing unless a case
		// gives its own change.
		std::function<void(BssFacts &)> changeReference = [](BssFacts &) {};
	};
	// The low rate warning depends on the reference here. The basic rates of goodAp, 11, 12 and 24
	// Mb/s, raise none on their own, but do against a reference whose basic rates include 6 Mb/s.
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
		         // The 1 Mb/s bit moves from one map to the other, so both maps differ from the
		         // reference's.
		         f.record.basicRateMap |= 1;
		         f.record.optionalRateMap &= ~1u;
	         },
	         w(SS_WARN_BASIC_RATE_MAP) | w(SS_WARN_RATE_BIT_MAP) | w(SS_WARN_LOW_RATE)},
	        {"country text", [](BssFacts &f) { memcpy(f.record.countryString, "FR", 3); },
	         w(SS_WARN_COUNTRY_STRING)},
	        {"the country's environment letter alone: indoor against any",
	         [](BssFacts &f) { memcpy(f.record.countryString, "DEI", 4); }, 0},
	        {"another country and environment",
	         [](BssFacts &f) { memcpy(f.record.countryString, "FRO", 4); },
	         w(SS_WARN_COUNTRY_STRING),
	         [](BssFacts &f) { memcpy(f.record.countryString, "DEI", 4); }},
	        {"no country element",
	         [](BssFacts &f) {
		         // With the country element gone, the empty channel list is not reported as well:
		         // neither the regulatory domain nor the unsupported channel warning is expected.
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
		         // The 2.4 GHz reference lacks this bit too, so the warning comes from the access
		         // point's own band and not from a difference.
		         f.capability &= ~CAP_SPECTRUM_MGMT;
	         },
	         w(SS_WARN_NO_SPECTRUM_MGMT)},
	        {"5 GHz against 2.4 GHz: rate maps of two bands are not compared",
	         [](BssFacts &f) {
		         f = on5GHz(f);
		         // 6 Mb/s becomes basic, a change that gives three warnings between two 5 GHz
		         // access points in a later case and none across bands.
		         f.record.basicRateMap |= 1u << 3;
		         f.record.optionalRateMap &= ~(1u << 3);
	         },
	         0},
	        {"2.4 GHz with 802.11b basic rates against 5 GHz",
	         [](BssFacts &f) {
		         f.record.basicRateMap = 1u << 0 | 1u << 1 | 1u << 2 | 1u << 5;
		         f.record.optionalRateMap = 0xfff & ~f.record.basicRateMap;
	         },
	         0, [](BssFacts &f) { f = on5GHz(f); }},
	        {"two 5 GHz access points: an OFDM basic rate more",
	         [](BssFacts &f) {
		         // Channel 40 against the reference's 36: on one band the rate maps are compared
		         // again.
		         f = on5GHz(f, 40);
		         f.record.basicRateMap |= 1u << 3;
		         f.record.optionalRateMap &= ~(1u << 3);
	         },
	         w(SS_WARN_BASIC_RATE_MAP) | w(SS_WARN_RATE_BIT_MAP) | w(SS_WARN_LOW_RATE),
	         [](BssFacts &f) { f = on5GHz(f); }},
	        {"short slot time, both on 2.4 GHz",
	         [](BssFacts &f) { f.capability &= ~CAP_SHORT_SLOT; }, w(SS_WARN_CAPABILITY)},
	        {"short preamble, both with 802.11b rates",
	         [](BssFacts &f) { f.capability |= CAP_SHORT_PREAMBLE; }, w(SS_WARN_CAPABILITY)},
	        {"PBCC, both with 802.11b rates", [](BssFacts &f) { f.capability |= CAP_PBCC; },
	         w(SS_WARN_CAPABILITY)},
	        {"short preamble without 802.11b rates",
	         [](BssFacts &f) {
		         f = ofdmOnly(f);
		         // Both sides lack 802.11b rates, so neither of these bits is compared although
		         // only one side has them.
		         f.capability |= CAP_SHORT_PREAMBLE | CAP_PBCC;
	         },
	         0, [](BssFacts &f) { f = ofdmOnly(f); }},
	        {"short preamble, the reference without 802.11b rates",
	         [](BssFacts &f) { f.capability |= CAP_SHORT_PREAMBLE; },
	         w(SS_WARN_BASIC_RATE_MAP) | w(SS_WARN_RATE_BIT_MAP) | w(SS_WARN_LOW_RATE),
	         [](BssFacts &f) { f = ofdmOnly(f); }},
	        {"5 GHz: QoS and APSD count on every band",
	         [](BssFacts &f) {
		         f = on5GHz(f);
		         // The reference is on 2.4 GHz and the APSD difference still counts. The
		         // capability warning is a single bit, however many capabilities differ.
		         f.capability |= CAP_APSD | CAP_SHORT_PREAMBLE;
	         },
	         w(SS_WARN_CAPABILITY)},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Channels 11 and 1 in every case, so a different channel or frequency must never be a
		// warning by itself.
		BssFacts ap = goodAp(11);
		c.change(ap);
		BssFacts ref = goodAp(1);
		c.changeReference(ref);
		const Warnings found = warningsAgainst(ap, ref);
		EXPECT_EQ(found.warningFlags, c.warnings);
		EXPECT_EQ(found.acWarningFlags, 0u);
	}
}

// Records are compared by the category they name, but reported by their slot at the access point:
// four warning bits for each slot, slot 0 lowest. Slot 2 is therefore shifted by 8 and slot 3 by
// 12. A difference in required admission control is reported as an AIFSN warning, whichever side
// requires it.
TEST(WarningsAgainstReference, AccessCategoriesAreMatchedByTheirAci)
{
	struct Case {
		const char *what;
		std::function<void(BssFacts &)> change;
		std::function<void(BssFacts &)> changeReference;
		uint32_t acWarnings;
		uint32_t warnings = 0;
	};
	const auto same = [](BssFacts &) {};
	// A WMM information element: WMM and U-APSD, no AC records.
	const auto infoOnly = [](BssFacts &f) {
		// WMM stays marked as supported, so no WMM warning is due. The zeroed records would differ
		// from the other side's if this flag did not keep them out of the comparison.
		f.wmmParams = false;
		memset(f.record.acParams, 0, sizeof(f.record.acParams));
	};
	const Case cases[] = {
	        {"Voice in slot 0 with AIFSN 3 and another TXOP, Best Effort moved to slot 3; "
	         "Video's ECWmax",
	         [](BssFacts &f) {
		         // After the swap slot 0 holds Voice, so the next two lines change Voice: AIFSN
		         // from 2 to 3 and TXOP from 141 to 94. Its warnings land in the lowest four bits.
		         // Best Effort in slot 3 is unchanged and gives none.
		         std::swap(f.record.acParams[0], f.record.acParams[3]);
		         f.record.acParams[0].aciAifsn = 0x63;
		         f.record.acParams[0].txopLimit = 94;
		         // Only the upper half of the byte changes, from 0xa to 5, so ECWmax differs and
		         // ECWmin does not.
		         f.record.acParams[2].ecw = 0x54;
	         },
	         same, (SS_AC_WARN_AIFSN | SS_AC_WARN_TXOP) | SS_AC_WARN_ECWMAX << 8},
	        {"the reference without WMM", same,
	         [](BssFacts &f) {
		         // With no WMM at the reference there is nothing to compare the records with: only
		         // the general WMM warning remains.
		         f.record.wmmSupported = 0;
		         f.wmmParams = false;
	         },
	         0, w(SS_WARN_WMM)},
	        {"a WMM information element alone", infoOnly, same, 0},
	        {"the reference's WMM information element alone", same, infoOnly, 0},
	        {"admission control required on Voice here, not at the reference",
	         [](BssFacts &f) { f.record.acParams[3].aciAifsn |= 1u << SS_AC_ACM_BIT; }, same,
	         SS_AC_WARN_AIFSN << 12},
	        {"admission control required on Video at the reference alone", same,
	         [](BssFacts &f) { f.record.acParams[2].aciAifsn |= 1u << SS_AC_ACM_BIT; },
	         SS_AC_WARN_AIFSN << 8},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		BssFacts ap = goodAp(11), ref = goodAp(1);
		c.change(ap);
		c.changeReference(ref);
		const Warnings found = warningsAgainst(ap, ref);
		EXPECT_EQ(found.warningFlags, c.warnings);
		EXPECT_EQ(found.acWarningFlags, c.acWarnings);
	}
}

} // namespace
