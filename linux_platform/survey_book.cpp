// The survey's bookkeeping over its sweeps, and the results table made from it.
// The neighbour figures and the order of the records are written in platform-linux(7).
#include "linux_platform/survey_book.h"

#include "linux_platform/warnings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

uint64_t bssidKey(const uint8_t *bssid)
{
	uint64_t key = 0;
	for (unsigned i = 0; i < 6; i++)
		key = key << 8 | bssid[i];
	return key;
}

int8_t mean(int64_t sum, uint32_t count)
{
	return count ? static_cast<int8_t>(lround(static_cast<double>(sum) / count)) : 0;
}

} // namespace

bool SurveyBook::named(const BssFacts &facts)
{
	for (unsigned i = 0; i < facts.ssidLen; i++)
		if (facts.ssid[i] != 0)
			return true;
	return false;
}

bool SurveyBook::outranks(const BssFacts &a, const BssFacts &b) const
{
	if (a.associated != b.associated)
		return a.associated;
	if (a.fresh != b.fresh)
		return a.fresh;
	const bool aNetwork = networkLen_ != 0 && a.ssidLen == networkLen_ &&
	                      memcmp(a.ssid, network_, networkLen_) == 0;
	const bool bNetwork = networkLen_ != 0 && b.ssidLen == networkLen_ &&
	                      memcmp(b.ssid, network_, networkLen_) == 0;
	if (aNetwork != bNetwork)
		return aNetwork;
	if (named(a) != named(b))
		return named(a);
	return a.lastSeenNs > b.lastSeenNs;
}

uint64_t SurveyBook::pairKey(uint32_t a, uint32_t b)
{
	return a < b ? static_cast<uint64_t>(a) << 32 | b : static_cast<uint64_t>(b) << 32 | a;
}

uint32_t SurveyBook::track(const BssFacts &facts)
{
	const uint64_t key = bssidKey(facts.record.bssid);
	auto found = byBssid_.find(key);
	if (found != byBssid_.end())
		return found->second;
	const uint32_t id = static_cast<uint32_t>(tracked_.size());
	Tracked t{};
	t.last = facts;
	t.firstSweep = sweeps_;
	t.highest = t.lowest = facts.signal;
	tracked_.push_back(t);
	byBssid_.emplace(key, id);
	return id;
}

void SurveyBook::addSweep(const std::vector<BssFacts> &results)
{
	sweeps_++;
	std::vector<uint32_t> seen;
	seen.reserve(results.size());
	// An access point twice in one sweep's results counts once (outranks). The kernel keeps a
	// hidden access point's beacons (no name) apart from its answers to a probe for the name,
	// another may beacon under the same BSSID, and an interrupted dump may repeat an entry.
	// The associated result names the network even when not heard in the sweep: a hidden
	// access point answers only the probe by name, which needs the name.
	for (const BssFacts &facts : results)
		if (networkLen_ == 0 && facts.associated && named(facts)) {
			networkLen_ = facts.ssidLen;
			memcpy(network_, facts.ssid, facts.ssidLen);
		}
	std::unordered_map<uint64_t, size_t> chosen;
	for (size_t i = 0; i < results.size(); i++) {
		auto found = chosen.emplace(bssidKey(results[i].record.bssid), i);
		if (!found.second && outranks(results[i], results[found.first->second]))
			found.first->second = i;
	}
	for (size_t i = 0; i < results.size(); i++) {
		const BssFacts &facts = results[i];
		if (chosen[bssidKey(facts.record.bssid)] != i)
			continue;
		if (!facts.fresh &&
		    !(facts.associated && byBssid_.count(bssidKey(facts.record.bssid))))
			continue;
		const uint32_t id = track(facts);
		Tracked &t = tracked_[id];
		if (facts.associated)
			reference_ = static_cast<int>(id);
		if (!facts.fresh)
			continue;
		// Only beacons carry the TIM, and a scan's short stay on a channel may hear none of
		// an access point that beacons seldom: its DTIM period stays the last one heard.
		// A hidden access point's beacons name nothing: it keeps the name it answered with.
		const BssFacts before = t.last;
		t.last = facts;
		if (t.last.record.dtimPeriod == 0)
			t.last.record.dtimPeriod = before.record.dtimPeriod;
		if (!named(facts) && named(before)) {
			t.last.ssidLen = before.ssidLen;
			memcpy(t.last.ssid, before.ssid, sizeof(t.last.ssid));
			memcpy(t.last.record.apName, before.record.apName,
			       sizeof(t.last.record.apName));
		}
		t.seenCount++;
		t.signalSum += facts.signal;
		t.highest = std::max(t.highest, facts.signal);
		t.lowest = std::min(t.lowest, facts.signal);
		seen.push_back(id);
	}
	for (size_t i = 0; i < seen.size(); i++)
		for (size_t j = i + 1; j < seen.size(); j++) {
			const uint32_t a = seen[i], b = seen[j];
			Pair &p = pairs_[pairKey(a, b)];
			p.count++;
			p.sumLow += tracked_[std::min(a, b)].last.signal;
			p.sumHigh += tracked_[std::max(a, b)].last.signal;
		}
}

int SurveyBook::networkName(uint8_t name[SSID_MAX_LEN]) const
{
	if (networkLen_ == 0)
		return -1;
	memcpy(name, network_, networkLen_);
	return networkLen_;
}

void SurveyBook::addNeighbors(SS_SurveyTable *table, const std::vector<uint32_t> &ids) const
{
	struct Candidate {
		uint32_t index, count;
		int8_t mine, theirs;
	};
	std::vector<Candidate> candidates;
	for (uint32_t i = 0; i < ids.size(); i++) {
		SS_BssRecord &r = table->records[i];
		const Tracked &self = tracked_[ids[i]];
		for (NeighborEntry &e : r.neighbors)
			e = {0xffff, 0, 0, 0};
		if (self.seenCount == 0)
			continue;
		const int8_t own = mean(self.signalSum, self.seenCount);
		r.neighbors[0] = {static_cast<uint16_t>(i), own, own, self.seenCount};
		candidates.clear();
		for (uint32_t j = 0; j < ids.size(); j++) {
			if (j == i)
				continue;
			auto found = pairs_.find(pairKey(ids[i], ids[j]));
			if (found == pairs_.end())
				continue;
			const Pair &p = found->second;
			const bool low = ids[i] < ids[j];
			candidates.push_back({j, p.count, mean(low ? p.sumLow : p.sumHigh, p.count),
			                      mean(low ? p.sumHigh : p.sumLow, p.count)});
		}
		const size_t keep = std::min<size_t>(candidates.size(), SS_NEIGHBOR_COUNT - 1);
		std::partial_sort(candidates.begin(), candidates.begin() + keep, candidates.end(),
		                  [](const Candidate &x, const Candidate &y) {
			                  if (x.count != y.count)
				                  return x.count > y.count;
			                  if (x.theirs != y.theirs)
				                  return x.theirs > y.theirs;
			                  return x.index < y.index;
		                  });
		for (size_t k = 0; k < keep; k++) {
			const Candidate &c = candidates[k];
			r.neighbors[k + 1] = {static_cast<uint16_t>(c.index), c.mine, c.theirs,
			                      c.count};
		}
	}
}

void SurveyBook::fillTable(SurveyTableBuffer *out, bool everyNetwork) const
{
	memset(out, 0, sizeof(*out));
	std::vector<uint32_t> ids;
	for (uint32_t id = 0; id < tracked_.size(); id++) {
		if (static_cast<int>(id) == reference_)
			continue;
		const BssFacts &f = tracked_[id].last;
		const bool member = networkLen_ != 0 && f.ssidLen == networkLen_ &&
		                    memcmp(f.ssid, network_, networkLen_) == 0;
		if (member || everyNetwork)
			ids.push_back(id);
	}
	std::sort(ids.begin(), ids.end(), [this](uint32_t x, uint32_t y) {
		const BssFacts &a = tracked_[x].last, &b = tracked_[y].last;
		if (a.signal != b.signal)
			return a.signal > b.signal;
		return memcmp(a.record.bssid, b.record.bssid, 6) < 0;
	});
	if (reference_ >= 0)
		ids.insert(ids.begin(), static_cast<uint32_t>(reference_));
	if (ids.size() > SS_MAX_RECORDS)
		ids.resize(SS_MAX_RECORDS);

	SS_SurveyTable *table = &out->table;
	table->sweepTotal = sweeps_;
	table->recordCount = static_cast<uint32_t>(ids.size());
	for (uint32_t i = 0; i < ids.size(); i++) {
		const Tracked &t = tracked_[ids[i]];
		SS_BssRecord &r = table->records[i];
		r = t.last.record;
		r.notReference = !(i == 0 && reference_ >= 0);
		r.rssiCurrent = t.last.signal;
		r.rssiHighest = t.highest;
		r.rssiLowest = t.lowest;
		r.observationCount = t.seenCount;
		r.bssLostCount = sweeps_ - t.firstSweep + 1 - t.seenCount;
	}
	if (reference_ >= 0) {
		const BssFacts &ref = tracked_[ids[0]].last;
		table->records[0].warningFlags = referenceWarnings(ref);
		for (uint32_t i = 1; i < ids.size(); i++) {
			const BssFacts &ap = tracked_[ids[i]].last;
			if (ap.ssidLen != ref.ssidLen ||
			    memcmp(ap.ssid, ref.ssid, ref.ssidLen) != 0)
				continue;
			const Warnings w = warningsAgainst(ap, ref);
			table->records[i].warningFlags = w.warningFlags;
			table->records[i].acWarningFlags = w.acWarningFlags;
		}
	}
	addNeighbors(table, ids);
	memcpy(out->ssid, network_, networkLen_);
}
