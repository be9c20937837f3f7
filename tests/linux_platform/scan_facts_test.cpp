// Tests of what a scan result makes of its record: channel, signal, flags, security, name.
#include "linux_platform/scan_facts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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
	EXPECT_STREQ(r.apName, "Ward 01:00");
	EXPECT_EQ(f.ssidLen, 4);
	EXPECT_TRUE(f.associated);
	EXPECT_EQ(r.wmmSupported, 0u);
	EXPECT_EQ(r.countryString[0], 0);
	EXPECT_EQ(r.notReference, 0);
}

TEST(ScanFacts, SignalIsClamped)
{
	const struct {
		int32_t mbm;
		int8_t signal;
	} cases[] = {{-9900, -99}, {-15000, -128}, {20000, 127}, {-1, 0}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.mbm);
		ScanEntry e;
		e.hasSignal = true;
		e.signalMbm = c.mbm;
		BssFacts f;
		scanFacts(e, &f);
		EXPECT_EQ(f.signal, c.signal);
	}
}

// The record's name: the access point's own where an element gives it, else the network's cut
// short with the BSSID's last two bytes; cut before a whole UTF-8 character either way.
TEST(ScanFacts, NamesThatTellTheAccessPointsApart)
{
	const uint8_t ownName[] = {EID_VENDOR, 12,  0x00, 0x0b, 0x86, 1,   3,
	                           0,          'l', 'o',  'b',  'b',  'y', '2'};
	struct Case {
		const char *what;
		std::string ssid;
		std::vector<uint8_t> more; // elements after the SSID
		std::string name;
	};
	const Case cases[] = {
	        {"the network's name", "LabNet", {}, "LabNet 3a:0f"},
	        {"32 bytes: the first 11", std::string(32, 'A'), {}, "AAAAAAAAAAA 3a:0f"},
	        {"a two-byte character across the cut",
	         std::string(10, 'A') + "\xc3\xa9xyz",
	         {},
	         "AAAAAAAAAA 3a:0f"},
	        {"a three-byte character ending at the cut",
	         std::string(8, 'B') + "\xe2\x82\xac",
	         {},
	         "BBBBBBBB\xe2\x82\xac 3a:0f"},
	        {"hidden", "", {}, "hidden 3a:0f"},
	        {"hidden as zero bytes", std::string(4, '\0'), {}, "hidden 3a:0f"},
	        {"a zero byte stays in the name",
	         std::string("ab\0cd", 5),
	         {},
	         std::string("ab\0cd 3a:0f", 11)},
	        {"the access point's own name",
	         "LabNet",
	         {ownName, ownName + sizeof(ownName)},
	         "lobby2"},
	        {"its own name, 17 bytes of 20",
	         "LabNet",
	         {EID_VENDOR, 26,  0x00, 0x0b, 0x86, 1,   3,   0,   'a', 'b', 'c', 'd', 'e', 'f',
	          'g',        'h', 'i',  'j',  'k',  'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't'},
	         "abcdefghijklmnopq"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ScanEntry e;
		const uint8_t bssid[6] = {0x02, 0, 0, 0, 0x3a, 0x0f};
		memcpy(e.bssid, bssid, 6);
		e.ies = {0, static_cast<uint8_t>(c.ssid.size())};
		e.ies.insert(e.ies.end(), c.ssid.begin(), c.ssid.end());
		e.ies.insert(e.ies.end(), c.more.begin(), c.more.end());
		BssFacts f;
		scanFacts(e, &f);
		EXPECT_EQ(std::string(f.record.apName, sizeof(f.record.apName)),
		          c.name + std::string(sizeof(f.record.apName) - c.name.size(), '\0'));
		EXPECT_EQ(f.ssidLen, c.ssid.size());
	}
}

} // namespace
