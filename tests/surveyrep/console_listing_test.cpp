// Console listing of crafted access point records, compared exactly.
#include "surveyrep/console_listing.h"
#include "tests/support/capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace
{

// The base for all crafted records here: with every byte zero, the strings are empty, the flags
// and maps are clear, and a test sets just the fields it is about. Bytes a test leaves alone
// therefore have known values, which an exact comparison of the output needs.
SS_BssRecord zeroRecord()
{
	SS_BssRecord r;
	memset(&r, 0, sizeof(r));
	return r;
}

// A record as a survey of a plain access point gives it.
SS_BssRecord plainRecord()
{
	// Starting from zeros also ends the short strings and leaves the other channels unlisted.
	SS_BssRecord r = zeroRecord();
	strcpy(r.apName, "Lobby");
	const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
	memcpy(r.bssid, mac, sizeof(mac));
	r.channel = 6;
	r.rssiCurrent = -48;
	r.rssiHighest = -41;
	r.rssiLowest = -128;
	// The sense is inverted in the listing: 1 here prints "Reference AP:FALSE", and 0 prints TRUE.
	r.notReference = 1;
	r.beaconInterval = 100;
	r.dtimPeriod = 1;
	strcpy(r.countryString, "US");
	// Bit n stands for the nth entry of the rate list 1 2 5 6 9 11 12 18 24 36 48 54. 0x0003 has
	// bits 0 and 1, so it prints 1 and 2; 0x0ff0 has bits 4 to 11, so it prints 9 to 54.
	r.basicRateMap = 0x0003;
	r.optionalRateMap = 0x0ff0;
	// The index is zero-based and the printed channel is index + 1, so this gives "1:20".
	r.channelPower[0] = 20;
	// The low four bits are a number, the group cipher, while the bits above are flags: unicast
	// ciphers from bit 4 and key management from bit 24. 4 + 4 is bit 8 and 24 + 3 is bit 27,
	// because CCMP is entry 4 and WPA2_PSK entry 3 of their lists.
	r.security = 0x4 | 1u << 8 | 1u << 27; // CCMP, unicast CCMP, WPA2_PSK
	r.bssLostCount = 2;
	return r;
}

// The full listing of plainRecord(). The two must change together, and the table below derives its
// other expected blocks from this text, so a reworded line here also has to be reworded in each
// replaced() call that searches for it.
constexpr char PLAIN_BLOCK[] = "Lobby  00:1a:2b:3c:4d:5e  channel:6\n"
                               "RSSI current:-48  highest:-41  lowest:-128\n"
                               "Reference AP:FALSE Warning Flags 0\n"
                               "CFIE Present: FALSE\n"
                               "IBSS Present: FALSE\n"
                               "Freq Hopping: FALSE\n"
                               "Beacon Interval:100  DTIM Period:1\n"
                               "Country US\n"
                               "Proxy Arp support:FALSE\n"
                               "Basic Rates 1 2 \n"
                               "Optional Rates 9 11 12 18 24 36 48 54 \n"
                               "WMM Supported:FALSE\n"
                               "Channels and Power\n"
                               "\t1:20\n"
                               "Multicast Cipher:CCMP\n"
                               "Unicast Cipher:CCMP\n"
                               "AKM:WPA2_PSK\n"
                               "bssLostCount=2\n"
                               "\n";

// One row of the whole-block table. craft changes a fresh plain record in place; expected is a
// std::string, not a literal, because most rows build it with replaced().
struct RecordCase {
	const char *name;
	std::function<void(SS_BssRecord &)> craft;
	std::string expected;
};

// Swaps the first occurrence of from and returns the changed copy. A from that is missing fails
// the test and gives the text back unchanged, so a mistyped search line cannot pass silently as a
// case in which nothing changes. Calls nest when one record changes two separate lines.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
	const size_t at = text.find(from);
	EXPECT_NE(std::string::npos, at) << from;
	return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Whole blocks: each case changes the plain record and names the lines that change.
TEST(ConsoleListing, RecordBlocks)
{
	const std::string plain = PLAIN_BLOCK;
	const RecordCase cases[] = {
	        {"plain record", [](SS_BssRecord &) {}, plain},
	        {"reference access point with warnings",
	         [](SS_BssRecord &r) {
		         // The flags are printed in hexadecimal: 0x18 appears as 18, not 24. Its bits 3
		         // and 4 each add a warning line directly below.
		         r.notReference = 0;
		         r.warningFlags = 0x18;
	         },
	         replaced(plain, "Reference AP:FALSE Warning Flags 0\n",
	                  "Reference AP:TRUE Warning Flags 18\n"
	                  "Warning rateBitMap\n"
	                  "Warning basicRateMap\n")},
	        {"QBSS load lines only with flag bit 5",
	         [](SS_BssRecord &r) {
		         r.flags = SS_FLAG_QBSS_LOAD;
		         r.channelUtilization = 200;
		         // The largest 16-bit value, which must come out as 65535 and not as -1.
		         r.stationCount = 65535;
		         r.admissionCapacity = 31250;
	         },
	         replaced(plain, "Reference AP:",
	                  "Channel Utilization: 200\n"
	                  "station count: 65535\n"
	                  "available Admission Capacity: 31250\n"
	                  "Reference AP:")},
	        {"QBSS values without the flag are not shown",
	         [](SS_BssRecord &r) {
		         // Sets the rest of the low seven bits. The CF, IBSS and hopping bits are left out
		         // as well because each would turn its own line to TRUE, and this case expects the
		         // plain block.
		         r.flags = ~SS_FLAG_QBSS_LOAD & 0x7f &
		                   ~(SS_FLAG_CF_PARAMS | SS_FLAG_IBSS | SS_FLAG_FREQ_HOPPING);
		         r.channelUtilization = 200;
		         r.stationCount = 7;
	         },
	         plain},
	        {"CF, IBSS and frequency hopping flags",
	         [](SS_BssRecord &r) {
		         r.flags = SS_FLAG_CF_PARAMS | SS_FLAG_IBSS | SS_FLAG_FREQ_HOPPING;
	         },
	         replaced(plain, "CFIE Present: FALSE\nIBSS Present: FALSE\nFreq Hopping: FALSE\n",
	                  "CFIE Present: TRUE\nIBSS Present: TRUE\nFreq Hopping: TRUE\n")},
	        {"only IBSS", [](SS_BssRecord &r) { r.flags = SS_FLAG_IBSS; },
	         replaced(plain, "IBSS Present: FALSE\n", "IBSS Present: TRUE\n")},
	        {"proxy ARP from bit 6 of proxyArpFlags only",
	         [](SS_BssRecord &r) {
		         // The two fields disagree on purpose, so that the TRUE can only come from bit 6
		         // of proxyArpFlags.
		         r.proxyArpFlags = 0x40;
		         r.proxyArp = 0;
	         },
	         replaced(plain, "Proxy Arp support:FALSE\n", "Proxy Arp support:TRUE\n")},
	        {"other proxyArpFlags bits and the report's byte do not count",
	         [](SS_BssRecord &r) {
		         // 0xbf is every bit except bit 6, the reverse of the case before, with proxyArp
		         // set to show that it has no effect.
		         r.proxyArpFlags = 0xbf;
		         r.proxyArp = 1;
	         },
	         plain},
	        {"country shown without the country flag, empty country",
	         [](SS_BssRecord &r) {
		         r.flags = 0;
		         // The label and its blank stay, so the expected line is "Country " with nothing
		         // after it.
		         memset(r.countryString, 0, sizeof(r.countryString));
	         },
	         replaced(plain, "Country US\n", "Country \n")},
	        {"large lost count", [](SS_BssRecord &r) { r.bssLostCount = 0x80000000u; },
	         replaced(plain, "bssLostCount=2\n", "bssLostCount=-2147483648\n")},
	        {"control bytes in the name are escaped, high bytes kept",
	         [](SS_BssRecord &r) { strcpy(r.apName, "\x1b[2J\x7f\t\xc3\xa9!"); },
	         replaced(plain, "Lobby  ", "\\x1b[2J\\x7f\\x09\xc3\xa9!  ")},
	        {"name filling its 18 bytes without a zero is read within its field",
	         [](SS_BssRecord &r) {
		         // memcpy, because strcpy would add a nineteenth byte, the terminator, to the
		         // 18-byte field. A read running on into either of the next two fields would show
		         // a Z. 'Z' is 0x5a, which has bit 6 set, so the proxy ARP line turns TRUE too.
		         memcpy(r.apName, "ABCDEFGHIJKLMNOPQR", SS_AP_NAME_LEN);
		         r.proxyArpFlags = 'Z';
		         r.proxyArp = 'Z';
	         },
	         replaced(replaced(plain, "Lobby  ", "ABCDEFGHIJKLMNOPQR  "),
	                  "Proxy Arp support:FALSE\n", "Proxy Arp support:TRUE\n")},
	        {"unterminated country is read within its 4 bytes, control bytes escaped",
	         [](SS_BssRecord &r) {
		         // All four bytes are used and no terminator follows. 'Q' is 0x51, whose low five
		         // bits are 0x11, so the power of channel 1 becomes 17; a country read too far
		         // into that byte would show a Q.
		         memcpy(r.countryString, "U\x01S\x1b", SS_COUNTRY_LEN);
		         r.channelPower[0] = 'Q';
	         },
	         replaced(replaced(plain, "Country US\n", "Country U\\x01S\\x1b\n"), "\t1:20\n",
	                  "\t1:17\n")},
	};
	for (const RecordCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Made anew for each case, so that no change carries over to the next.
		SS_BssRecord record = plainRecord();
		c.craft(record);
		EXPECT_EQ(c.expected, capture([&](FILE *out) { printApRecord(out, &record); }));
	}
}

// A row for the tests of single printing functions, where the output is short enough to be written
// out in full.
struct PrintCase {
	const char *name;
	std::function<void(FILE *)> print;
	const char *expected;
};

// Runs the rows from begin up to but not including end. A mismatch is reported under the row's
// name and the remaining rows still run.
void expectAll(const PrintCase *begin, const PrintCase *end)
{
	for (const PrintCase *c = begin; c != end; c++) {
		SCOPED_TRACE(c->name);
		EXPECT_EQ(c->expected, capture(c->print));
	}
}

TEST(ConsoleListing, Rates)
{
	// Each rate is followed by a blank, the last one too, and the newline comes even for an empty
	// map. In 0xf000 | 1u << 5 just bit 5 has a rate, so the line is "11 ".
	const PrintCase cases[] = {
	        {"none", [](FILE *out) { printRates(out, 0); }, "\n"},
	        {"1, 5 and 54", [](FILE *out) { printRates(out, 1u << 0 | 1u << 2 | 1u << 11); },
	         "1 5 54 \n"},
	        {"all twelve", [](FILE *out) { printRates(out, 0x0fff); },
	         "1 2 5 6 9 11 12 18 24 36 48 54 \n"},
	        {"bits 12-15 ignored", [](FILE *out) { printRates(out, 0xf000 | 1u << 5); },
	         "11 \n"},
	};
	expectAll(std::begin(cases), std::end(cases));
}

TEST(ConsoleListing, Warnings)
{
	// Bits 0 to 20 have a name each and print in rising order. 0xffe00000 is exactly bits 21 to
	// 31, which print nothing, and a zero word writes not even a newline.
	const PrintCase cases[] = {
	        {"none", [](FILE *out) { printWarnings(out, 0); }, ""},
	        {"rate map before basic rate map", [](FILE *out) { printWarnings(out, 0x18); },
	         "Warning rateBitMap\nWarning basicRateMap\n"},
	        {"every bit, bits 21-31 silent", [](FILE *out) { printWarnings(out, 0xffffffffu); },
	         "Warning beaconInterval\nWarning dtimPeriod\nWarning capability\n"
	         "Warning rateBitMap\nWarning basicRateMap\nWarning frequencyHopping\n"
	         "Warning cfie\nWarning ibss\nWarning countryString\nWarning regulatoryDomain\n"
	         "Warning wmm\nWarning uapsd\nWarning proxyArp\nWarning security\n"
	         "Warning dot11d_disabled\nWarning noSpectrumMgmt\nWarning channelUnsupported\n"
	         "Warning channelProfile\nWarning qbss\nWarning privacy\nWarning lowRate\n"},
	        {"only the unused bits", [](FILE *out) { printWarnings(out, 0xffe00000u); }, ""},
	};
	expectAll(std::begin(cases), std::end(cases));
}

// Takes pairs of zero-based channel index and raw power byte; the rest of the array is zero and so
// not listed. An index must be below SS_CHANNEL_POWER_COUNT.
void printChannels(FILE *out, std::initializer_list<std::pair<unsigned, uint8_t>> bytes)
{
	uint8_t channelPower[SS_CHANNEL_POWER_COUNT] = {};
	for (const auto &b : bytes)
		channelPower[b.first] = b.second;
	printChannelPower(out, channelPower, SS_CHANNEL_POWER_COUNT);
}

TEST(ConsoleListing, ChannelPower)
{
	const PrintCase cases[] = {
	        {"no channel", [](FILE *out) { printChannels(out, {}); }, "Channels and Power\n"},
	        {"four channels: a full line and one pair",
	         [](FILE *out) {
		         // Three pairs fill a line, so the fourth, index 10 and thus channel 11, starts a
		         // new one.
		         printChannels(out, {{0, 20}, {1, 19}, {2, 18}, {10, 17}});
	         },
	         "Channels and Power\n\t1:20\t2:19\t3:18\n\t11:17\n"},
	        {"exactly three: no empty line after them",
	         [](FILE *out) {
		         // The third pair already ends its line, so the closing newline for a part-filled
		         // line must not be added again.
		         printChannels(out, {{0, 1}, {5, 2}, {12, 3}});
	         },
	         "Channels and Power\n\t1:1\t6:2\t13:3\n"},
	        {"two pairs end their line",
	         [](FILE *out) {
		         printChannels(out, {{0, 1}, {1, 2}});
	         },
	         "Channels and Power\n\t1:1\t2:2\n"},
	        {"power in bits 0-4; bits 5-7 only: listed with power 0; last channel 180",
	         [](FILE *out) {
		         // A channel is listed when its whole byte is nonzero, but its power is the low
		         // five bits: 0x65 gives 5, 0xe0 gives 0 and is still listed, 0xff gives 31. Index
		         // 179 is channel 180.
		         printChannels(out, {{5, 0x65}, {6, 0xe0}, {179, 0xff}});
	         },
	         "Channels and Power\n\t6:5\t7:0\t180:31\n"},
	};
	expectAll(std::begin(cases), std::end(cases));
}

// In the first byte, bits 5-6 are the category, bit 4 admission control and bits 0-3 AIFSN: 0x62
// gives 3, off and 2. In the second, the low half is ECWMin and the high half ECWMax: 0x32 gives 2
// and 3.
constexpr AcParamRecord VOICE = {0x62, 0x32, 47};

TEST(ConsoleListing, Wmm)
{
	const PrintCase cases[] = {
	        {"voice, no admission control", [](FILE *out) { printAcParams(out, VOICE); },
	         "AC:Voice(3)\nAdmission Control: FALSE\n"
	         "AIFSN:2  ECWMin:2  ECWMax:3  TXOpLimit:47\n"},
	        {"best effort with admission control; bit 7 ignored; extremes",
	         [](FILE *out) {
		         // 0x9f is bit 7, which does not count, category 0, admission control on and AIFSN
		         // 15; 0xf0 is ECWMin 0 and ECWMax 15.
		         printAcParams(out, AcParamRecord{0x9f, 0xf0, 65535});
	         },
	         "AC:Best Effort(0)\nAdmission Control: TRUE\n"
	         "AIFSN:15  ECWMin:0  ECWMax:15  TXOpLimit:65535\n"},
	        {"no WMM: nothing about U-APSD or categories",
	         [](FILE *out) {
		         SS_BssRecord r = zeroRecord();
		         // U-APSD and a category are filled in so that their absence from the output is
		         // due to wmmSupported being 0.
		         r.uapsdSupported = 1;
		         r.acParams[0] = VOICE;
		         printWmm(out, &r);
	         },
	         "WMM Supported:FALSE\n"},
	        {"WMM without U-APSD, slots in order whatever their category",
	         [](FILE *out) {
		         SS_BssRecord r = zeroRecord();
		         // Any nonzero value counts as TRUE. The low byte of 0x100 is zero, so a test of
		         // that byte alone would print FALSE.
		         r.wmmSupported = 0x100;
		         r.acParams[0] = VOICE;
		         // The slots hold categories 3, 1, 2 and 0, an order that sorting by category
		         // would change. 0x27 is category 1 with AIFSN 7, and 0xa4 is ECWMin 4 and ECWMax
		         // 10.
		         r.acParams[1] = AcParamRecord{0x27, 0xa4, 0};
		         r.acParams[2] = AcParamRecord{0x42, 0x43, 94};
		         r.acParams[3] = AcParamRecord{0x03, 0xa4, 0};
		         printWmm(out, &r);
	         },
	         "WMM Supported:TRUE\nU-APSD Supported:FALSE\n"
	         "AC:Voice(3)\nAdmission Control: FALSE\nAIFSN:2  ECWMin:2  ECWMax:3  "
	         "TXOpLimit:47\n"
	         "AC:Background(1)\nAdmission Control: FALSE\n"
	         "AIFSN:7  ECWMin:4  ECWMax:10  TXOpLimit:0\n"
	         "AC:Video(2)\nAdmission Control: FALSE\nAIFSN:2  ECWMin:3  ECWMax:4  "
	         "TXOpLimit:94\n"
	         "AC:Best Effort(0)\nAdmission Control: FALSE\n"
	         "AIFSN:3  ECWMin:4  ECWMax:10  TXOpLimit:0\n"},
	        {"U-APSD",
	         [](FILE *out) {
		         SS_BssRecord r = zeroRecord();
		         r.wmmSupported = 1;
		         // Just the top bit is set, which must still read as TRUE. The four zero slots are
		         // not skipped: each prints as Best Effort(0) with zero values.
		         r.uapsdSupported = 0x80000000u;
		         printWmm(out, &r);
	         },
	         "WMM Supported:TRUE\nU-APSD Supported:TRUE\n"
	         "AC:Best Effort(0)\nAdmission Control: FALSE\nAIFSN:0  ECWMin:0  ECWMax:0  "
	         "TXOpLimit:0\n"
	         "AC:Best Effort(0)\nAdmission Control: FALSE\nAIFSN:0  ECWMin:0  ECWMax:0  "
	         "TXOpLimit:0\n"
	         "AC:Best Effort(0)\nAdmission Control: FALSE\nAIFSN:0  ECWMin:0  ECWMax:0  "
	         "TXOpLimit:0\n"
	         "AC:Best Effort(0)\nAdmission Control: FALSE\n"
	         "AIFSN:0  ECWMin:0  ECWMax:0  TXOpLimit:0\n"},
	};
	expectAll(std::begin(cases), std::end(cases));
}

// Prints a record in which nothing but the security word is set.
void printSecurityWord(FILE *out, uint32_t security)
{
	SS_BssRecord r = zeroRecord();
	r.security = security;
	printSecurity(out, &r);
}

TEST(ConsoleListing, Security)
{
	// The group cipher is the value of bits 0-3, with names for 0 to 7 and Unknown(n) above. Bits
	// 4 to 18 and 24 to 29 print a line each when set, and none when clear. 0xffffffff & ~0xf
	// therefore gives group None, fifteen unicast lines and six AKM lines.
	const PrintCase cases[] = {
	        {"TKIP group, None twice, WPA1_1X",
	         [](FILE *out) { printSecurityWord(out, 3 | 1u << 4 | 1u << 12 | 1u << 24); },
	         "Multicast Cipher:TKIP\nUnicast Cipher:None\nUnicast "
	         "Cipher:WEP_None\nAKM:WPA1_1X\n"},
	        {"nothing set", [](FILE *out) { printSecurityWord(out, 0); },
	         "Multicast Cipher:None\n"},
	        {"every unicast and AKM bit; bits 19-23 and 30-31 ignored",
	         [](FILE *out) { printSecurityWord(out, 0xffffffffu & ~0xfu); },
	         "Multicast Cipher:None\n"
	         "Unicast Cipher:None\nUnicast Cipher:WEP40\nUnicast Cipher:WEP104\n"
	         "Unicast Cipher:TKIP\nUnicast Cipher:CCMP\nUnicast Cipher:TOVIK_ALMER\n"
	         "Unicast Cipher:TOVIK\nUnicast Cipher:ALMER\n"
	         "Unicast Cipher:WEP_None\nUnicast Cipher:WEP_WEP40\nUnicast Cipher:WEP_WEP104\n"
	         "Unicast Cipher:WEP_TKIP\nUnicast Cipher:WEP_CCMP\nUnicast "
	         "Cipher:WEP_TOVIK_ALMER\n"
	         "Unicast Cipher:WEP_TOVIK\n"
	         "AKM:WPA1_1X\nAKM:WPA_PSK\nAKM:WPA2_1X\nAKM:WPA2_PSK\nAKM:WPA1_ZOREV\n"
	         "AKM:WPA2_ZOREV\n"},
	        {"last named group cipher", [](FILE *out) { printSecurityWord(out, 7); },
	         "Multicast Cipher:ALMER\n"},
	        {"group cipher 8 has no name", [](FILE *out) { printSecurityWord(out, 8); },
	         "Multicast Cipher:Unknown(8)\n"},
	        {"group cipher 15 has no name", [](FILE *out) { printSecurityWord(out, 0xf); },
	         "Multicast Cipher:Unknown(15)\n"},
	};
	expectAll(std::begin(cases), std::end(cases));
}

} // namespace
