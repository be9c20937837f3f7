// Tests of what a scan result makes of its record: channel, signal, flags, security, name.
#include "linux_platform/scan_facts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

TEST(ScanFacts, ChannelsAndBandsOfFrequencies)
{
	const struct {
		uint32_t mhz;
		unsigned channel;
		Band band;
	} cases[] = {{2412, 1, BAND_2GHZ},   {2437, 6, BAND_2GHZ},  {2472, 13, BAND_2GHZ},
	             {2484, 14, BAND_2GHZ},  {5180, 36, BAND_5GHZ}, {5825, 165, BAND_5GHZ},
	             {5865, 173, BAND_5GHZ}, {5955, 0, BAND_OTHER}, {2407, 0, BAND_OTHER},
	             {0, 0, BAND_OTHER}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.mhz);
		EXPECT_EQ(channelOf(c.mhz), c.channel);
		EXPECT_EQ(bandOf(c.mhz), c.band);
	}
}

TEST(ScanFacts, RecordFromAScanResult)
{
	ScanEntry e;
	const uint8_t bssid[6] = {0x02, 0, 0, 0, 0x01, 0};
	memcpy(e.bssid, bssid, 6);
	e.frequency = 2437;
	e.hasSignal = true;
	e.signalMbm = -4550;
	e.beaconInterval = 100;
	e.capability = CAP_ESS | CAP_PRIVACY | CAP_IBSS;
	e.associated = true;
	// Probe response: name, RSN (CCMP, WPA2_PSK), WPA (TKIP, WPA_PSK), CF parameters; the
	// beacon hides the name (four zero bytes), which the probe response's overrides, and adds
	// the TIM and its FH set.
	e.ies = {0,    4,    'W',  'a', 'r',  'd',  48,   20,   1,    0, 0x00, 0x0f,
	         0xac, 4,    1,    0,   0x00, 0x0f, 0xac, 4,    1,    0, 0x00, 0x0f,
	         0xac, 2,    0,    0,   221,  22,   0,    0x50, 0xf2, 1, 1,    0,
	         0,    0x50, 0xf2, 2,   1,    0,    0,    0x50, 0xf2, 2, 1,    0,
	         0,    0x50, 0xf2, 2,   4,    6,    0,    0,    0,    0, 0,    0};
	e.beaconIes = {0, 4, 0, 0, 0, 0, 5, 4, 0, 3, 0, 0, 2, 5, 0, 0, 0, 0, 0};
	BssFacts f;
	scanFacts(e, &f);
	const SS_BssRecord &r = f.record;
	EXPECT_EQ(memcmp(r.bssid, bssid, 6), 0);
	EXPECT_EQ(r.frequency, 2437u);
	EXPECT_EQ(r.channel, 6);
	EXPECT_EQ(f.signal, -45);
	EXPECT_EQ(r.beaconInterval, 100);
	EXPECT_EQ(r.dtimPeriod, 3);
	EXPECT_EQ(r.flags,
	          static_cast<uint32_t>(SS_FLAG_IBSS | SS_FLAG_CF_PARAMS | SS_FLAG_FREQ_HOPPING));
	// RSN's group cipher, both elements' pairwise ciphers and AKMs.
	EXPECT_EQ(r.security, 4u | 1u << 8 | 1u << 7 | 1u << 27 | 1u << 25);
	EXPECT_STREQ(r.apName, "Ward");
	EXPECT_EQ(f.ssidLen, 4);
	EXPECT_TRUE(f.associated);
	EXPECT_EQ(r.wmmSupported, 0u);
	EXPECT_EQ(r.countryString[0], 0);
	EXPECT_EQ(r.notReference, 0);
}

TEST(ScanFacts, SignalIsClampedAndTheNameCutBeforeAWholeCharacter)
{
	struct Case {
		const char *what;
		std::string ssid;
		int32_t mbm;
		std::string name;
		int8_t signal;
	};
	const Case cases[] = {
	        {"32 bytes: the first 17", std::string(32, 'A'), -9900, "AAAAAAAAAAAAAAAAA", -99},
	        {"a two-byte character across the cut", std::string(16, 'A') + "\xc3\xa9xyz",
	         -15000, "AAAAAAAAAAAAAAAA", -128},
	        {"a three-byte character ending at the cut", std::string(14, 'B') + "\xe2\x82\xac",
	         20000, "BBBBBBBBBBBBBB\xe2\x82\xac", 127},
	        {"hidden", "", 0, "", 0},
	        {"a zero byte stays in the name", std::string("ab\0cd", 5), -1,
	         std::string("ab\0cd", 5), 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ScanEntry e;
		e.hasSignal = true;
		e.signalMbm = c.mbm;
		e.ies = {0, static_cast<uint8_t>(c.ssid.size())};
		e.ies.insert(e.ies.end(), c.ssid.begin(), c.ssid.end());
		BssFacts f;
		scanFacts(e, &f);
		EXPECT_EQ(std::string(f.record.apName, sizeof(f.record.apName)),
		          c.name + std::string(sizeof(f.record.apName) - c.name.size(), '\0'));
		EXPECT_EQ(f.signal, c.signal);
		EXPECT_EQ(f.ssidLen, c.ssid.size());
	}
}

} // namespace
