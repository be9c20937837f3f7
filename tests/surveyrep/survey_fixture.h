// Survey tables built in memory for the report's tests, benchmark and fuzz target.
#ifndef TESTS_SURVEYREP_SURVEY_FIXTURE_H
#define TESTS_SURVEYREP_SURVEY_FIXTURE_H

#include "platform/survey_records.h"

#include <cstddef>
#include <memory>

// A zeroed table with room for the network name after it; neighbour entries start unused.
class SurveyFixture
{
public:
	explicit SurveyFixture(unsigned recordCount = 0, size_t ssidRoom = 64);

	SS_SurveyTable *table() { return table_; }
	SS_BssRecord &record(unsigned i) { return table_->records[i]; }
	void setSsid(const char *ssid);
	// Adds an entry about access point `about` to record i's neighbour list.
	NeighborEntry &addNeighbor(unsigned i, unsigned about, uint32_t seenCount,
	                           int8_t figureA = 0, int8_t figureB = 0);

private:
	std::unique_ptr<uint32_t[]> storage_;
	SS_SurveyTable *table_;
	size_t ssidRoom_;
};

// Gives record i a name and a MAC address 00:1A:2B:3C:4D:<i>, copying at most the 18 bytes of
// apName (longer names stay unterminated).
void nameRecord(SS_BssRecord &record, unsigned i, const char *name);

// The sample survey of the report tests: nine access points with warnings, hostile names, shared
// channels and neighbour lists that break the usual rules.
enum SampleAp : unsigned {
	AP_LOBBY,     // the reference: beacon interval, low rate and country warnings
	AP_OFFICE,    // same channel as the lobby, both list each other; DTIM, rate, AC warnings
	AP_HOSTILE,   // markup in its name and country, no warnings
	AP_LONG_NAME, // 18-byte name and 4-byte country without terminator, country warning
	AP_NO_OWN,    // lists another access point but not itself
	AP_ZERO_SEEN, // own entry counts 0
	AP_CIPHERS,   // unnamed multicast cipher, second-set unicast cipher
	AP_EIGHTH,
	AP_NINTH, // a UTF-8 name, "Café"
	SAMPLE_AP_COUNT,
};
extern const char SAMPLE_SSID[];
extern const char HOSTILE_AP_NAME[];
SurveyFixture makeSampleSurvey();

// A table of n records in which every record lists itself and up to nine others.
SurveyFixture makeFullSurvey(unsigned n);

#endif
