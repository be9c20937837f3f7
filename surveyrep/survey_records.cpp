// Name tables of the survey records, and the neighbour lookup.
#include "surveyrep/survey_records.h"

// Holds constant tables of names and rates that are read by position, so moving an entry changes
// its meaning, and finds a record's neighbour entry for an access point index by linear search.
const char *const cipherNames[SS_CIPHER_COUNT] = {
	"None", "WEP40", "WEP104", "TKIP", "CCMP", "TOVIK_ALMER", "TOVIK", "ALMER",
};

const char *const akmNames[SS_AKM_COUNT] = {
	"WPA1_1X", "WPA_PSK", "WPA2_1X", "WPA2_PSK", "WPA1_ZOREV", "WPA2_ZOREV",
};

const char *const accessCategoryNames[SS_AC_COUNT] = {
	"Best Effort", "Background", "Video", "Voice",
};

const uint8_t rateValues[SS_RATE_COUNT] = {1, 2, 5, 6, 9, 11, 12, 18, 24, 36, 48, 54};

const char *const warningNames[SS_WARNING_COUNT] = {
	"beaconInterval",   "dtimPeriod",       "capability",      "basicRateMap",
	"rateBitMap",       "frequencyHopping", "cfie",            "ibss",
	"countryString",    "regulatoryDomain", "wmm",             "uapsd",
	"proxyArp",         "security",         "dot11d_disabled", "noSpectrumMgmt",
	"channelUnsupported", "channelProfile", "qbss",            "privacy",
	"lowRate",
};

const NeighborEntry *findNeighbor(const SS_BssRecord *record, int apIndex)
{
	// The index is compared as 16 bits: -1 looks for 65535, and 65536 for 0. Among duplicates the
	// first entry wins, and the pointer returned leads into the record itself.
	const uint16_t wanted = static_cast<uint16_t>(apIndex);
	for (const NeighborEntry &entry : record->neighbors)
		if (entry.apIndex == wanted)
			return &entry;
	return nullptr;
}
