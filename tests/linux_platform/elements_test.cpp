// Tests of the element reader: what each element gives, and frames that break the rules.
#include "linux_platform/elements.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// readElements adds to the facts it is given, so a fresh reading has to start from zeroed ones;
// leftovers could pass for facts of an earlier frame.
ElementFacts read(const Bytes &ies)
{
	ElementFacts f;
	memset(&f, 0, sizeof(f));
	readElements(ies.data(), ies.size(), &f);
	return f;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
	Bytes all;
	for (const Bytes &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

// Builds an expected map from bit numbers, not from rates: {0, 1, 2, 5} gives 1 + 2 + 4 + 32 =
// 0x27.
uint16_t rates(std::initializer_list<unsigned> bits)
{
	uint16_t map = 0;
	for (unsigned b : bits)
		map |= 1u << b;
	return map;
}

// Access point fixtures as hostapd sends them.
const Bytes SSID_LABNET = {0, 6, 'L', 'a', 'b', 'N', 'e', 't'};
// Each byte is a rate in units of 500 kb/s, with the top bit marking it basic: 0x96 is 0x80 plus
// 22, so 11 Mb/s basic, and 0x0c is 12, so 6 Mb/s optional.
const Bytes RATES_G = {1, 8, 0x82, 0x84, 0x8b, 0x96, 0x0c, 0x12, 0x18, 0x24};
// The same coding without any basic mark: 0x30 is 48, so 24 Mb/s.
const Bytes EXT_RATES_G = {50, 4, 0x30, 0x48, 0x60, 0x6c};
// The body is the DTIM count 0, the DTIM period 2, the bitmap control and one bitmap byte.
const Bytes TIM_DTIM2 = {5, 4, 0, 2, 0, 0};
// Version 1, the group suite, one pairwise suite, one key management suite and the capabilities.
// Counts are two bytes, low byte first, and suite type 4 is CCMP, key management type 2 is PSK.
const Bytes RSN_PSK_CCMP = {48,   20,   1, 0, 0x00, 0x0f, 0xac, 4,    1, 0, 0x00,
                            0x0f, 0xac, 4, 1, 0,    0x00, 0x0f, 0xac, 2, 0, 0};
// After the OUI, type, subtype and version comes the QoS byte, whose 0x80 announces U-APSD, and a
// reserved byte. Four records of four bytes follow; the last is 0x62, 0x32 and a TXOP limit of
// 0x002f, which is 47.
const Bytes WMM_PARAMS = {221, 24,   0x00, 0x50, 0xf2, 2,    1,    1,    0x80, 0,    0x03, 0xa4, 0,
                          0,   0x27, 0xa4, 0,    0,    0x42, 0x43, 0x5e, 0,    0x62, 0x32, 0x2f, 0};

TEST(ElementReader, ReadsTheElementsOfAnAccessPoint)
{
	// The extended rates stand apart from the first rates element, so the optional map has to be
	// gathered from both. The inline elements are BSS Load, power constraint and extended
	// capabilities, where 0x10 in the second byte is bit 12, proxy ARP.
	const ElementFacts f = read(cat({SSID_LABNET,
	                                 RATES_G,
	                                 TIM_DTIM2,
	                                 RSN_PSK_CCMP,
	                                 EXT_RATES_G,
	                                 WMM_PARAMS,
	                                 {11, 5, 12, 0, 80, 0x20, 0x4e},
	                                 {32, 1, 3},
	                                 {127, 2, 0x00, 0x10}}));
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(f.ssid), f.ssidLen), "LabNet");
	// 1, 2, 5.5 and 11 basic; 6, 9, 12, 18 and the extended 24, 36, 48, 54 optional.
	EXPECT_EQ(f.basicRateMap, rates({0, 1, 2, 5}));
	EXPECT_EQ(f.optionalRateMap, rates({3, 4, 6, 7, 8, 9, 10, 11}));
	EXPECT_EQ(f.dtimPeriod, 2);
	EXPECT_EQ(f.stationCount, 12);
	EXPECT_EQ(f.channelUtilization, 80);
	// Low byte first: 0x20, 0x4e is 0x4e20, which is 20000.
	EXPECT_EQ(f.admissionCapacity, 20000);
	EXPECT_EQ(f.powerConstraint, 3);
	EXPECT_TRUE(f.proxyArp);
	EXPECT_TRUE(f.uapsd);
	// CCMP group and pairwise, WPA2_PSK.
	EXPECT_EQ(f.rsnSecurity, 4u | 1u << (4 + 4) | 1u << (24 + 3));
	ASSERT_TRUE(f.have & HAVE_WMM_PARAMS);
	EXPECT_EQ(f.acParams[3].aciAifsn, 0x62);
	EXPECT_EQ(f.acParams[3].ecw, 0x32);
	EXPECT_EQ(f.acParams[3].txopLimit, 47);
	EXPECT_EQ(f.acParams[2].txopLimit, 94);
	// Elements absent from the frame must leave their bits clear.
	EXPECT_FALSE(f.have & (HAVE_COUNTRY | HAVE_FH | HAVE_CF | HAVE_WPA));
}

TEST(ElementReader, CountryTripletsListChannelsWithTheirPower)
{
	struct Case {
		const char *what;
		Bytes element;
		const char *country;
		// The expected byte is 0x20 plus the power in dBm, so a channel listed with 0 dBm still
		// differs from one not listed: 20 dBm is 0x14 and gives 0x34.
		std::vector<std::pair<unsigned, uint8_t>> listed; // channel, byte
	};
	const Case cases[] = {
	        {"2.4 GHz, one triplet and the pad byte",
	         {7, 6, 'D', 'E', ' ', 1, 3, 20},
	         "DE",
	         {{1, 0x34}, {2, 0x34}, {3, 0x34}}},
	        {"5 GHz channels four apart",
	         {7, 6, 'D', 'E', 'I', 36, 3, 23},
	         "DEI",
	         {{36, 0x37}, {40, 0x37}, {44, 0x37}}},
	        {"an operating triplet is left out, a partial triplet too",
	         {7, 11, 'U', 'S', ' ', 201, 1, 2, 11, 1, 17, 12, 1},
	         "US",
	         {{11, 0x31}}},
	        {"power above 31 dBm is 31, below 0 is 0, still listed",
	         {7, 9, 'J', 'P', ' ', 1, 1, 40, 2, 1, 0xf6},
	         "JP",
	         {{1, 0x3f}, {2, 0x20}}},
	        {"channels past 180 are left out",
	         {7, 6, 'X', 'X', ' ', 177, 3, 10},
	         "XX",
	         {{177, 0x2a}}},
	        {"the text alone", {7, 3, 'F', 'R', 0}, "FR", {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const ElementFacts f = read(c.element);
		ASSERT_TRUE(f.have & HAVE_COUNTRY);
		// The length is bounded by four bytes, so the check does not depend on a terminator.
		EXPECT_STREQ(std::string(f.country, strnlen(f.country, 4)).c_str(), c.country);
		// Channel n has index n - 1. Comparing the whole array also catches power stored for a
		// channel that the case does not list.
		uint8_t expected[SS_CHANNEL_POWER_COUNT] = {};
		for (const auto &l : c.listed)
			expected[l.first - 1] = l.second;
		EXPECT_EQ(memcmp(f.channelPower, expected, sizeof(expected)), 0);
	}
}

TEST(ElementReader, SecuritySuitesTakeOnlyWhatTheTablesName)
{
	struct Case {
		const char *what;
		Bytes element;
		uint32_t rsn, wpa;
	};
	// In the result the group cipher is a number in the low bits, each pairwise cipher a bit
	// counted from 4 and each key management a bit from 24. TKIP has the number 3 and CCMP 4, so
	// pairwise TKIP is bit 7 and CCMP bit 8. In the case with a count of 9, the suites would need
	// 36 bytes but 4 are left, so not even the one present is taken.
	const Case cases[] = {
	        {"WPA2 with TKIP group and CCMP+TKIP pairwise, 802.1X and PSK",
	         {48, 26,   1,    0, 0, 0x0f, 0xac, 2,    2,    0, 0, 0x0f, 0xac, 4,
	          0,  0x0f, 0xac, 2, 2, 0,    0,    0x0f, 0xac, 1, 0, 0x0f, 0xac, 2},
	         3u | 1u << 8 | 1u << 7 | 1u << 26 | 1u << 27,
	         0},
	        {"SAE and GCMP have no name and are left out",
	         {48,   20,   1, 0, 0, 0x0f, 0xac, 8,    1, 0, 0,
	          0x0f, 0xac, 8, 1, 0, 0,    0x0f, 0xac, 8, 0, 0},
	         0,
	         0},
	        {"the version and half a group suite", {48, 5, 1, 0, 0, 0x0f, 0xac}, 0, 0},
	        {"a pairwise count past the element ends the reading after the group",
	         {48, 12, 1, 0, 0, 0x0f, 0xac, 4, 9, 0, 0, 0x0f, 0xac, 4},
	         4,
	         0},
	        {"a suite of another vendor is left out",
	         {48, 12, 1, 0, 0, 0x0f, 0xac, 4, 1, 0, 0x00, 0x40, 0x96, 4},
	         4,
	         0},
	        {"WPA vendor element: TKIP, WPA_PSK",
	         {221, 22, 0, 0x50, 0xf2, 1, 1, 0, 0, 0x50, 0xf2, 2,
	          1,   0,  0, 0x50, 0xf2, 2, 1, 0, 0, 0x50, 0xf2, 2},
	         0,
	         3u | 1u << 7 | 1u << 25},
	        {"WPA vendor element cut inside its type", {221, 3, 0, 0x50, 0xf2}, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const ElementFacts f = read(c.element);
		// Both words are compared in every case, so suites that land in the word of the other
		// element are noticed.
		EXPECT_EQ(f.rsnSecurity, c.rsn);
		EXPECT_EQ(f.wpaSecurity, c.wpa);
	}
}

TEST(ElementReader, MalformedElementsAreSkippedAndATruncatedOneEndsTheList)
{
	struct Case {
		const char *what;
		Bytes ies;
		uint32_t have;
	};
	// Two kinds of damage differ here. A length that runs past the data ends the list, as with 9
	// announced bytes of which 2 are there. A complete element with an unfit length is only
	// skipped, so the TIM after the 33-byte SSID is still read. An empty SSID counts as present,
	// and so does a country element whose triplet is cut short.
	const Case cases[] = {
	        {"truncated rates end the list", cat({SSID_LABNET, {1, 9, 0x82, 0x84}}), HAVE_SSID},
	        {"a lone id byte at the end", cat({SSID_LABNET, {5}}), HAVE_SSID},
	        {"an SSID of 33 bytes", cat({{0, 33}, Bytes(33, 'x'), TIM_DTIM2}), HAVE_TIM},
	        {"a TIM of three bytes", cat({{5, 3, 0, 2, 0}, RATES_G}), HAVE_RATES},
	        {"a BSS Load of four bytes", {11, 4, 1, 0, 2, 0}, 0},
	        {"an empty power constraint", {32, 0}, 0},
	        {"a WMM parameter element of 10 bytes",
	         {221, 10, 0x00, 0x50, 0xf2, 2, 1, 1, 0, 0, 0xa4, 3},
	         0},
	        {"a WMM element of an unknown subtype",
	         {221, 7, 0x00, 0x50, 0xf2, 2, 9, 1, 0x80},
	         0},
	        {"a vendor element of two bytes", {221, 2, 0x00, 0x50}, 0},
	        {"unknown elements between known ones",
	         cat({{200, 3, 1, 2, 3}, SSID_LABNET, {255, 0}, {45, 26}, Bytes(26, 0), TIM_DTIM2}),
	         HAVE_SSID | HAVE_TIM},
	        {"a country element of four bytes", {7, 4, 'D', 'E', ' ', 11}, HAVE_COUNTRY},
	        {"an empty SSID", {0, 0}, HAVE_SSID},
	        {"WMM information element", {221, 7, 0x00, 0x50, 0xf2, 2, 0, 1, 0x00}, HAVE_WMM},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The whole mask is compared, so a bit set without cause fails as well as a missing one.
		EXPECT_EQ(read(c.ies).have, c.have);
	}
}

TEST(ElementReader, TheFirstOfARepeatedElementCounts)
{
	// Every repeat carries a different value, so a later element that won would show: DTIM period
	// 2 instead of 3, group cipher 3 instead of 4, and a QoS byte of 0 that would take U-APSD
	// away.
	const ElementFacts f = read(cat({SSID_LABNET,
	                                 {0, 3, 'x', 'y', 'z'},
	                                 {5, 4, 0, 3, 0, 0},
	                                 TIM_DTIM2,
	                                 RSN_PSK_CCMP,
	                                 {48, 8, 1, 0, 0, 0x0f, 0xac, 2, 0, 0},
	                                 WMM_PARAMS,
	                                 {221, 7, 0x00, 0x50, 0xf2, 2, 0, 1, 0x00}}));
	EXPECT_EQ(f.ssidLen, 6);
	EXPECT_EQ(f.dtimPeriod, 3);
	// The mask leaves only the group cipher, the part in which the two RSN elements differ.
	EXPECT_EQ(f.rsnSecurity & SS_SEC_MCAST_MASK, 4u);
	EXPECT_TRUE(f.uapsd);
	EXPECT_EQ(f.acParams[3].aciAifsn, 0x62);
}

TEST(ElementReader, ASecondFrameAddsOnlyWhatTheFirstLacked)
{
	ElementFacts f;
	memset(&f, 0, sizeof(f));
	const Bytes probe = cat({SSID_LABNET, RATES_G});
	// The beacon has an empty SSID and a single optional rate. Were they to replace the first
	// frame's facts, the name would vanish and the basic map become empty; only the TIM is new.
	const Bytes beacon = cat({{0, 0}, {1, 1, 0x0c}, TIM_DTIM2});
	readElements(probe.data(), probe.size(), &f);
	// The facts are passed on without clearing, which is what lets the first frame take
	// precedence.
	readElements(beacon.data(), beacon.size(), &f);
	EXPECT_EQ(f.ssidLen, 6);
	EXPECT_EQ(f.basicRateMap, rates({0, 1, 2, 5}));
	EXPECT_EQ(f.optionalRateMap, rates({3, 4, 6, 7}));
	EXPECT_EQ(f.dtimPeriod, 2);
}

// Cisco's Aironet element: 10 bytes, a 16-byte name field, the client count and 3 bytes.
Bytes aironet(const std::string &field)
{
	Bytes name(16, 0);
	// field may hold at most 16 bytes, or the copy runs past the buffer; a shorter one keeps zero
	// bytes behind it.
	memcpy(name.data(), field.data(), field.size());
	return cat({{EID_CISCO_AIRONET, 30, 0, 0, 0x0f, 0, 0xff, 0x03, 0x59, 0, 0x1b, 0},
	            name,
	            {2, 0, 0, 0}});
}

// Aruba's vendor element of the AP name: OUI 00-0b-86, type 1, subtype 3, a byte, the name.
Bytes aruba(const std::string &name, uint8_t subtype = 3)
{
	// The 6 counts the OUI, type, subtype and the byte before the name. The length is a single
	// byte, so a name must not exceed 249 bytes.
	return cat({{EID_VENDOR, static_cast<uint8_t>(6 + name.size()), 0x00, 0x0b, 0x86, 1,
	             subtype, 0},
	            Bytes(name.begin(), name.end())});
}

TEST(ElementReader, TheAccessPointsOwnNameFromTheElementsThatCarryIt)
{
	// 25 bytes: the name field's last byte missing.
	const Bytes full = aironet("Hall");
	Bytes shortAironet(full.begin(), full.begin() + 27);
	// 27 bytes are kept: id, length and 25 of the body. With the length set to match, the element
	// is complete but too short, rather than truncated.
	shortAironet[1] = 25;
	struct Case {
		const char *what;
		Bytes ies;
		std::string name; // empty: none
	};
	// The name with a zero byte is built with an explicit length, since a plain literal would end
	// at that byte. In the last row the empty name must not use up the place of the first name.
	const Case cases[] = {
	        {"Cisco, padded with zero bytes", cat({SSID_LABNET, aironet("AP-Hall-East")}),
	         "AP-Hall-East"},
	        {"Cisco, the whole field", aironet("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP"},
	        {"Cisco, too short for its name field", shortAironet, ""},
	        {"Cisco, an empty name", aironet(""), ""},
	        {"Aruba", cat({WMM_PARAMS, aruba("lobby-2")}), "lobby-2"},
	        {"Aruba, up to a zero byte", aruba(std::string("ap\0x", 4)), "ap"},
	        {"Aruba, 32 bytes of a longer name", aruba(std::string(40, 'n')),
	         std::string(32, 'n')},
	        {"Aruba, another subtype", aruba("not-a-name", 4), ""},
	        {"Aruba without a name", aruba(""), ""},
	        {"the first name counts", cat({aruba("first"), aironet("second")}), "first"},
	        {"a name after an empty one", cat({aironet(""), aruba("second")}), "second"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const ElementFacts f = read(c.ies);
		EXPECT_EQ(std::string(reinterpret_cast<const char *>(f.apName), f.apNameLen),
		          c.name);
		// The bit and the name go together: an empty name leaves it clear.
		EXPECT_EQ((f.have & HAVE_AP_NAME) != 0, !c.name.empty());
	}
	// The WMM element beside the name is read as before.
	EXPECT_TRUE(read(cat({aruba("x"), WMM_PARAMS})).have & HAVE_WMM_PARAMS);
}

TEST(ElementReader, RatesMapOntoTheTwelveBits)
{
	// The index is the expected bit and the value is in units of 500 kb/s, without the basic mark:
	// 11 is 5.5 Mb/s at bit 2, and 22 is 11 Mb/s at bit 5, between 9 and 12 Mb/s.
	const uint8_t known[SS_RATE_COUNT] = {2, 4, 11, 12, 18, 22, 24, 36, 48, 72, 96, 108};
	for (unsigned bit = 0; bit < SS_RATE_COUNT; bit++)
		EXPECT_EQ(rateBit(known[bit]), static_cast<int>(bit))
		        << static_cast<unsigned>(known[bit]);
	// 22 and 33 Mb/s (PBCC), the HT and SAE membership selectors.
	for (uint8_t other : {44, 66, 127, 123, 0})
		EXPECT_EQ(rateBit(other), -1) << static_cast<unsigned>(other);
	// More rates than the element should hold are all read.
	const ElementFacts f = read(
	        {1, 12, 0x82, 0x84, 0x8b, 0x96, 0x0c, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0xec});
	// Bit 11 comes from the twelfth rate: 0xec is 0x80 plus 108, so 54 Mb/s, marked basic.
	EXPECT_EQ(f.basicRateMap, rates({0, 1, 2, 5, 11}));
	EXPECT_EQ(f.optionalRateMap, rates({3, 4, 6, 7, 8, 9, 10}));
}

} // namespace
