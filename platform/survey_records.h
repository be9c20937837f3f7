// Survey results as the platform library lays them out in memory: the format between the tool and
// any platform library.
#ifndef PLATFORM_SURVEY_RECORDS_H
#define PLATFORM_SURVEY_RECORDS_H

#include <cstddef>
#include <cstdint>

// Fixes, byte for byte, the survey table that a platform library fills and the tool reads, and the
// bit positions inside its packed words. A table is a header, 256 record slots of which the first
// recordCount are in use, and the network name right behind. Compile-time checks pin sizes and
// offsets, so an edit that moves a checked member stops the build instead of misreading memory.
// The small inline helpers decode the packed words, so that their users share one reading of the
// bits.
constexpr unsigned SS_MAX_RECORDS = 256;
constexpr unsigned SS_NEIGHBOR_COUNT = 10;
constexpr unsigned SS_AC_COUNT = 4;
constexpr unsigned SS_CHANNEL_POWER_COUNT = 180;
constexpr unsigned SS_AP_NAME_LEN = 18;
constexpr unsigned SS_COUNTRY_LEN = 4;
constexpr unsigned SS_RATE_COUNT = 12;
constexpr unsigned SS_CIPHER_COUNT = 8;
constexpr unsigned SS_AKM_COUNT = 6;
constexpr unsigned SS_WARNING_COUNT = 21;

// Eight bytes without padding: the 16-bit index and two signed bytes fill the first word, so
// seenCount falls on a 4-byte boundary.
struct NeighborEntry {
	uint16_t apIndex;
	int8_t figureA;
	int8_t figureB;
	uint32_t seenCount;
};

// The apIndex of a neighbour entry that describes no access point.
constexpr uint16_t SS_NO_AP_INDEX = 0xffff;

// Two bytes hold packed fields: AIFSN in the low four bits of aciAifsn and the category in bits 5
// and 6; ECWmin in the low and ECWmax in the high half of ecw. An aciAifsn of 0x62 is category 3
// with AIFSN 2, an ecw of 0x43 is ECWmin 3 and ECWmax 4.
struct AcParamRecord {
	uint8_t aciAifsn;
	uint8_t ecw;
	uint16_t txopLimit;
};

// The unused members hold the places of bytes without a named use; the number in each name is its
// offset, as unused87 follows rssiLowest at 86. They must keep their sizes, or what comes after
// them moves. Members stand at natural alignment, so the compiler adds no padding.
struct SS_BssRecord {
	uint32_t flags;
	NeighborEntry neighbors[SS_NEIGHBOR_COUNT];
	int8_t rssiCurrent;
	int8_t rssiHighest;
	int8_t rssiLowest;
	uint8_t unused87[13];
	uint8_t notReference;
	uint8_t bssid[6];
	uint8_t unused107;
	uint16_t beaconInterval;
	uint8_t unused110[4];
	uint16_t optionalRateMap;
	uint16_t basicRateMap;
	uint8_t channel;
	uint8_t dtimPeriod;
	char countryString[SS_COUNTRY_LEN];
	// Indexed by channel number minus 1: channel 36 is at index 35. A zero byte means that the
	// channel is not listed.
	uint8_t channelPower[SS_CHANNEL_POWER_COUNT];
	uint8_t powerConstraint;
	uint8_t quorlPower;
	uint8_t channelUtilization;
	uint8_t unused307;
	uint16_t stationCount;
	uint16_t admissionCapacity;
	uint32_t wmmSupported;
	uint32_t uapsdSupported;
	AcParamRecord acParams[SS_AC_COUNT];
	char apName[SS_AP_NAME_LEN];
	uint8_t proxyArpFlags;
	uint8_t proxyArp;
	uint32_t security;
	uint32_t frequency;
	uint32_t warningFlags;
	uint32_t acWarningFlags;
	uint32_t bssLostCount;
	uint8_t unused376;
	uint8_t quorlVersion;
	uint8_t unused378[2];
	uint32_t observationCount;
	uint8_t unused384[52];
};

// The network name follows the table without a field of its own: it has no fixed length.
struct SS_SurveyTable {
	uint32_t sweepTotal;
	uint8_t unused4[8];
	uint32_t recordCount;
	uint8_t unused16[516];
	// The 532 bytes before it and 256 records of 436 bytes make 112148 in all. The slots are there
	// whatever recordCount says, so the name's offset does not move with it.
	SS_BssRecord records[SS_MAX_RECORDS];
};

constexpr size_t SS_SURVEY_SSID_OFFSET = sizeof(SS_SurveyTable);

// Valid only for a table with the name stored right behind it, as SurveyTableBuffer has; for a
// bare SS_SurveyTable the pointer lies past its end. The result points into the table's memory and
// lives as long as that does.
inline const char *surveySsid(const SS_SurveyTable *table)
{
	return reinterpret_cast<const char *>(table) + SS_SURVEY_SSID_OFFSET;
}

static_assert(sizeof(NeighborEntry) == 8, "NeighborEntry layout");
static_assert(offsetof(NeighborEntry, figureA) == 2, "NeighborEntry layout");
static_assert(offsetof(NeighborEntry, figureB) == 3, "NeighborEntry layout");
static_assert(offsetof(NeighborEntry, seenCount) == 4, "NeighborEntry layout");

static_assert(sizeof(AcParamRecord) == 4, "AcParamRecord layout");
static_assert(offsetof(AcParamRecord, ecw) == 1, "AcParamRecord layout");
static_assert(offsetof(AcParamRecord, txopLimit) == 2, "AcParamRecord layout");

static_assert(sizeof(SS_BssRecord) == 436, "SS_BssRecord layout");
static_assert(alignof(SS_BssRecord) == 4, "records follow one another without padding");
static_assert(offsetof(SS_BssRecord, neighbors) == 4, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, rssiCurrent) == 84, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, rssiHighest) == 85, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, rssiLowest) == 86, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, notReference) == 100, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, bssid) == 101, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, beaconInterval) == 108, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, unused110) == 110, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, optionalRateMap) == 114, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, basicRateMap) == 116, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, channel) == 118, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, dtimPeriod) == 119, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, countryString) == 120, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, channelPower) == 124, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, powerConstraint) == 304, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, quorlPower) == 305, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, channelUtilization) == 306, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, stationCount) == 308, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, admissionCapacity) == 310, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, wmmSupported) == 312, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, uapsdSupported) == 316, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, acParams) == 320, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, apName) == 336, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, proxyArpFlags) == 354, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, proxyArp) == 355, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, security) == 356, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, frequency) == 360, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, warningFlags) == 364, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, acWarningFlags) == 368, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, bssLostCount) == 372, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, quorlVersion) == 377, "SS_BssRecord layout");
static_assert(offsetof(SS_BssRecord, observationCount) == 380, "SS_BssRecord layout");

static_assert(offsetof(SS_SurveyTable, recordCount) == 12, "SS_SurveyTable layout");
static_assert(offsetof(SS_SurveyTable, records) == 532, "SS_SurveyTable layout");
static_assert(sizeof(SS_SurveyTable) == 112148, "SS_SurveyTable layout");

// flags bits
constexpr uint32_t SS_FLAG_POWER_CONSTRAINT = 1u << 0;
constexpr uint32_t SS_FLAG_QUORL_POWER = 1u << 1;
constexpr uint32_t SS_FLAG_CF_PARAMS = 1u << 2;
constexpr uint32_t SS_FLAG_IBSS = 1u << 3;
constexpr uint32_t SS_FLAG_FREQ_HOPPING = 1u << 4;
constexpr uint32_t SS_FLAG_QBSS_LOAD = 1u << 5;
constexpr uint32_t SS_FLAG_COUNTRY = 1u << 6;

// warningFlags bit numbers, in the order of warningNames (platform/survey_names.h)
enum SsWarningBit : unsigned {
	// Counting from 0, the last bit is 20, which agrees with SS_WARNING_COUNT at 21. A name put in
	// the middle would renumber the ones after it, so the tool's names would no longer match.
	SS_WARN_BEACON_INTERVAL,
	SS_WARN_DTIM_PERIOD,
	SS_WARN_CAPABILITY,
	SS_WARN_BASIC_RATE_MAP,
	SS_WARN_RATE_BIT_MAP,
	SS_WARN_FREQUENCY_HOPPING,
	SS_WARN_CFIE,
	SS_WARN_IBSS,
	SS_WARN_COUNTRY_STRING,
	SS_WARN_REGULATORY_DOMAIN,
	SS_WARN_WMM,
	SS_WARN_UAPSD,
	SS_WARN_PROXY_ARP,
	SS_WARN_SECURITY,
	SS_WARN_DOT11D_DISABLED,
	SS_WARN_NO_SPECTRUM_MGMT,
	SS_WARN_CHANNEL_UNSUPPORTED,
	SS_WARN_CHANNEL_PROFILE,
	SS_WARN_QBSS,
	SS_WARN_PRIVACY,
	SS_WARN_LOW_RATE,
};

constexpr uint8_t SS_PROXY_ARP_FLAG = 0x40;

// AcParamRecord fields
constexpr unsigned SS_AC_AIFSN_MASK = 0x0f;
constexpr unsigned SS_AC_ACM_BIT = 4;
constexpr unsigned SS_AC_ACI_SHIFT = 5;
constexpr unsigned SS_AC_ACI_MASK = 0x3;
constexpr unsigned SS_AC_ECWMIN_MASK = 0x0f;
constexpr unsigned SS_AC_ECWMAX_SHIFT = 4;
constexpr unsigned SS_AC_WARN_AIFSN = 1u << 0;
constexpr unsigned SS_AC_WARN_ECWMIN = 1u << 1;
constexpr unsigned SS_AC_WARN_ECWMAX = 1u << 2;
constexpr unsigned SS_AC_WARN_TXOP = 1u << 3;
// Four categories of four bits take the low 16 bits of acWarningFlags.
constexpr unsigned SS_AC_WARN_GROUP_BITS = 4;

// security word
constexpr unsigned SS_SEC_MCAST_MASK = 0xf;
constexpr unsigned SS_SEC_UCAST_FIRST = 4; // bits 4-11: cipher (bit - 4)
constexpr unsigned SS_SEC_UCAST_LAST = 11;
constexpr unsigned SS_SEC_UCAST2_FIRST = 12; // bits 12-18: second set
constexpr unsigned SS_SEC_UCAST2_LAST = 18;
constexpr unsigned SS_SEC_AKM_FIRST = 24; // bits 24-29: AKM (bit - 24)
constexpr unsigned SS_SEC_AKM_LAST = 29;

constexpr uint8_t SS_CHANNEL_POWER_MASK = 0x1f;

// The rate in Mb/s of each bit of the rate maps.
inline constexpr uint8_t rateValues[SS_RATE_COUNT] = {1, 2, 5, 6, 9, 11, 12, 18, 24, 36, 48, 54};

// Bit bit (0 to 31) of one of the records' bit words: flags, rate maps, security, warnings.
inline bool bitSet(uint32_t word, unsigned bit)
{
	return (word >> bit) & 1u;
}

// Rates below 11 Mb/s.
inline bool isLowRate(unsigned bit)
{
	// The range test comes first, so that a bit of 12 or more is answered false without reading
	// past rateValues. Bits 0 to 4 (1, 2, 5, 6 and 9 Mb/s) are low.
	return bit < SS_RATE_COUNT && rateValues[bit] < 11;
}

// The shift drops AIFSN and bit 4, the mask drops bit 7: 0xe2 and 0x62 both give 3.
inline unsigned accessCategory(const AcParamRecord &ac)
{
	return (ac.aciAifsn >> SS_AC_ACI_SHIFT) & SS_AC_ACI_MASK;
}

// The first of the record's neighbour entries that describes apIndex, or null.
inline const NeighborEntry *findNeighbor(const SS_BssRecord *record, int apIndex)
{
	// An apIndex of -1 becomes 0xffff, which equals SS_NO_AP_INDEX, so it finds the first entry
	// that describes no access point.
	const uint16_t wanted = static_cast<uint16_t>(apIndex);
	for (const NeighborEntry &entry : record->neighbors)
		if (entry.apIndex == wanted)
			return &entry;
	return nullptr;
}

#endif
