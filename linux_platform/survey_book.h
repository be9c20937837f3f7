// The survey's bookkeeping over its sweeps, and the results table made from it.
// Every access point seen lately or in the table, with its signal, counts and partners seen
// together, and the network.
#ifndef LINUX_PLATFORM_SURVEY_BOOK_H
#define LINUX_PLATFORM_SURVEY_BOOK_H

#include "linux_platform/scan_facts.h"
#include "platform/survey_records.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

// What SS_GetSSID and SS_GetSiteSurvey hand out: the table with the network name after it.
struct SurveyTableBuffer {
	SS_SurveyTable table;
	char ssid[SSID_MAX_LEN + 1];
};
static_assert(offsetof(SurveyTableBuffer, ssid) == SS_SURVEY_SSID_OFFSET,
              "the network name follows the table");

class SurveyBook
{
public:
	// One sweep's scan results, fresh or not: a result counts as seen when it is fresh. Of the
	// results of one BSSID the associated one counts, else one heard in the sweep, under the
	// network's name, under a name, then the one heard last; a name of zero bytes names
	// nothing. The associated one names the network and the reference.
	void addSweep(const std::vector<BssFacts> &results);

	uint32_t sweepTotal() const { return sweeps_; }
	// The network name once an associated access point has been seen; its length, or -1.
	int networkName(uint8_t name[SSID_MAX_LEN]) const;
	// Whether the associated access point was heard in a sweep, so that the table has its
	// reference first. A hidden one is named before it is heard: the probe by name needs it.
	bool referenceSeen() const { return reference_ >= 0; }

	// The table of this point of the survey: the network's access points (every access point
	// seen with everyNetwork), the reference first, the rest by signal, at most 256.
	void fillTable(SurveyTableBuffer *out, bool everyNetwork) const;

	// Access points in the bookkeeping, for the tests of its bound.
	size_t trackedCount() const { return byBssid_.size(); }

	// Partners kept for each access point's neighbour entries.
	static constexpr unsigned PARTNER_SLOTS = 16;
	// How many sweeps an access point outside the table stays after the last that heard it.
	static constexpr uint32_t FORGET_AFTER_SWEEPS = 10;

private:
	static constexpr uint32_t NO_PARTNER = UINT32_MAX;
	// Another access point seen in the same sweeps: the same count on both sides, each side's
	// signal sum its own first.
	struct Partner {
		uint32_t id;
		uint32_t count;
		int64_t sumMine, sumTheirs;
	};
	struct Tracked {
		BssFacts last;
		bool inUse;
		uint32_t firstSweep; // 1 for the first sweep
		uint32_t lastSweep;  // the latest that heard it
		uint32_t seenCount;
		int8_t highest, lowest;
		int64_t signalSum;
		Partner partners[PARTNER_SLOTS];
	};
	static bool named(const BssFacts &facts);
	bool outranks(const BssFacts &a, const BssFacts &b) const;
	uint32_t track(const BssFacts &facts);
	void pairUp(const std::vector<uint32_t> &seen);
	void forget();
	std::vector<uint32_t> tableIds(bool everyNetwork) const;
	void addNeighbors(SS_SurveyTable *table, const std::vector<uint32_t> &ids) const;

	uint32_t sweeps_ = 0;
	std::vector<Tracked> tracked_; // by id; those not inUse are free for reuse
	std::vector<uint32_t> free_;
	std::unordered_map<uint64_t, uint32_t> byBssid_;
	int reference_ = -1;
	uint8_t networkLen_ = 0;
	uint8_t network_[SSID_MAX_LEN] = {};
};

#endif
