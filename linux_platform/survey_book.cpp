// The survey's bookkeeping over its sweeps, and the results table made from it.
// The neighbour figures and the order of the records are written in platform-linux(7).
#include "linux_platform/survey_book.h"

#include "linux_platform/warnings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

// Accumulates sweeps into per-access-point statistics and turns them into a ranked table on
// demand. Each access point gets an id at first sight, its index in the tracked list, and pair
// statistics are keyed by two such ids. Adding a sweep updates the counts, signal sums, reference
// and network name; filling the table only reads them. Ids and table positions are different
// numbers, and the neighbour step translates between them.
uint64_t bssidKey(const uint8_t *bssid)
{
	uint64_t key = 0;
	for (unsigned i = 0; i < 6; i++)
		key = key << 8 | bssid[i];
	return key;
}

int8_t mean(int64_t sum, uint32_t count)
{
	// Rounds to the nearest dBm, halves away from zero: a sum of -121 over 2 gives -61.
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

uint32_t SurveyBook::track(const BssFacts &facts)
{
	const uint64_t key = bssidKey(facts.record.bssid);
	auto found = byBssid_.find(key);
	if (found != byBssid_.end())
		return found->second;
	uint32_t id = static_cast<uint32_t>(tracked_.size());
	if (!free_.empty()) {
		id = free_.back();
		free_.pop_back();
	} else {
		tracked_.emplace_back();
	}
	Tracked &t = tracked_[id];
	t = Tracked{};
	t.last = facts;
	t.inUse = true;
	t.firstSweep = sweeps_;
	t.highest = t.lowest = facts.signal;
	for (Partner &p : t.partners)
		p.id = NO_PARTNER;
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
		t.lastSweep = sweeps_;
		t.seenCount++;
		t.signalSum += facts.signal;
		t.highest = std::max(t.highest, facts.signal);
		t.lowest = std::min(t.lowest, facts.signal);
		seen.push_back(id);
	}
	pairUp(seen);
	forget();
}

// The pairs of access points seen in this sweep: each one's kept partners that it was seen with
// count the sweep, and one with fewer than nine takes partners among those of the sweep nearest
// to it in signal, strongest first, that have a free slot, both at once so that both sides count
// the same sweeps. A sweep costs the access points seen times the slots, never their square.
void SurveyBook::pairUp(const std::vector<uint32_t> &seen)
{
	for (uint32_t a : seen) {
		Tracked &t = tracked_[a];
		for (Partner &p : t.partners)
			if (p.id != NO_PARTNER && tracked_[p.id].lastSweep == sweeps_) {
				p.count++;
				p.sumMine += t.last.signal;
				p.sumTheirs += tracked_[p.id].last.signal;
			}
	}
	std::vector<uint32_t> strongest = seen;
	std::sort(strongest.begin(), strongest.end(), [this](uint32_t x, uint32_t y) {
		if (tracked_[x].last.signal != tracked_[y].last.signal)
			return tracked_[x].last.signal > tracked_[y].last.signal;
		return x < y;
	});
	const auto freeSlot = [](Tracked &t) -> Partner * {
		for (Partner &p : t.partners)
			if (p.id == NO_PARTNER)
				return &p;
		return nullptr;
	};
	const auto partnered = [](const Tracked &t, uint32_t id) {
		for (const Partner &p : t.partners)
			if (p.id == id)
				return true;
		return false;
	};
	const auto partnerCount = [](const Tracked &t) {
		unsigned n = 0;
		for (const Partner &p : t.partners)
			n += p.id != NO_PARTNER;
		return n;
	};
	// Each one looks at the others nearest to it in signal, the stronger first, no more than
	// twice its slots, and takes up to the nine that its entries show; the rest of its slots
	// are for those that take it, so that all get partners where more are seen than a slot
	// holds.
	for (size_t r = 0; r < strongest.size(); r++) {
		const uint32_t a = strongest[r];
		unsigned taken = partnerCount(tracked_[a]);
		// r - 1, r + 1, r - 2, r + 2 and so on.
		for (size_t step = 1; step <= 2 * PARTNER_SLOTS && taken < SS_NEIGHBOR_COUNT - 1;
		     step++) {
			const size_t distance = (step + 1) / 2;
			const bool stronger = step % 2 == 1;
			if (stronger ? distance > r : r + distance >= strongest.size())
				continue;
			Partner *mine = freeSlot(tracked_[a]);
			if (!mine)
				break;
			const uint32_t b = strongest[stronger ? r - distance : r + distance];
			if (partnered(tracked_[a], b))
				continue;
			Partner *theirs = freeSlot(tracked_[b]);
			if (!theirs)
				continue;
			const int8_t sa = tracked_[a].last.signal, sb = tracked_[b].last.signal;
			*mine = {b, 1, sa, sb};
			*theirs = {a, 1, sb, sa};
			taken++;
		}
	}
}

// What stays: the reference, the records of either table (the network's and every network's),
// and what a sweep heard lately; the rest is forgotten, with its place among its partners'.
void SurveyBook::forget()
{
	if (byBssid_.size() <= SS_MAX_RECORDS)
		return;
	std::vector<bool> kept(tracked_.size(), false);
	for (bool every : {false, true})
		for (uint32_t id : tableIds(every))
			kept[id] = true;
	for (uint32_t id = 0; id < tracked_.size(); id++) {
		Tracked &t = tracked_[id];
		if (!t.inUse || kept[id] || static_cast<int>(id) == reference_ ||
		    sweeps_ - t.lastSweep < FORGET_AFTER_SWEEPS)
			continue;
		for (const Partner &p : t.partners) {
			if (p.id == NO_PARTNER)
				continue;
			for (Partner &back : tracked_[p.id].partners)
				if (back.id == id)
					back.id = NO_PARTNER;
		}
		byBssid_.erase(bssidKey(t.last.record.bssid));
		t.inUse = false;
		free_.push_back(id);
	}
}

// Returns the length, or -1 while no name is known. The bytes are not terminated, and the buffer
// must hold SSID_MAX_LEN.
int SurveyBook::networkName(uint8_t name[SSID_MAX_LEN]) const
{
	if (networkLen_ == 0)
		return -1;
	memcpy(name, network_, networkLen_);
	return networkLen_;
}

void SurveyBook::addNeighbors(SS_SurveyTable *table, const std::vector<uint32_t> &ids) const
{
	constexpr uint32_t NOT_IN_TABLE = UINT32_MAX;
	std::vector<uint32_t> indexOf(tracked_.size(), NOT_IN_TABLE);
	for (uint32_t i = 0; i < ids.size(); i++)
		indexOf[ids[i]] = i;
	struct Candidate {
		uint32_t index;
		const Partner *partner;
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
		for (const Partner &p : self.partners)
			if (p.id != NO_PARTNER && indexOf[p.id] != NOT_IN_TABLE)
				candidates.push_back({indexOf[p.id], &p});
		const size_t keep = std::min<size_t>(candidates.size(), SS_NEIGHBOR_COUNT - 1);
		std::partial_sort(candidates.begin(), candidates.begin() + keep, candidates.end(),
		                  [](const Candidate &x, const Candidate &y) {
			                  const Partner &a = *x.partner, &b = *y.partner;
			                  if (a.count != b.count)
				                  return a.count > b.count;
			                  const int8_t ta = mean(a.sumTheirs, a.count);
			                  const int8_t tb = mean(b.sumTheirs, b.count);
			                  if (ta != tb)
				                  return ta > tb;
			                  return x.index < y.index;
		                  });
		for (size_t k = 0; k < keep; k++) {
			const Partner &p = *candidates[k].partner;
			r.neighbors[k + 1] = {static_cast<uint16_t>(candidates[k].index),
			                      mean(p.sumMine, p.count), mean(p.sumTheirs, p.count),
			                      p.count};
		}
	}
}

// The table's access points, the reference first, the rest by their latest signal, at most 256.
std::vector<uint32_t> SurveyBook::tableIds(bool everyNetwork) const
{
	std::vector<uint32_t> ids;
	for (uint32_t id = 0; id < tracked_.size(); id++) {
		if (!tracked_[id].inUse || static_cast<int>(id) == reference_)
			continue;
		const BssFacts &f = tracked_[id].last;
		const bool member = networkLen_ != 0 && f.ssidLen == networkLen_ &&
		                    memcmp(f.ssid, network_, networkLen_) == 0;
		if (member || everyNetwork)
			ids.push_back(id);
	}
	const size_t others = reference_ >= 0 ? SS_MAX_RECORDS - 1 : SS_MAX_RECORDS;
	const size_t shown = std::min(ids.size(), others);
	std::partial_sort(ids.begin(), ids.begin() + shown, ids.end(),
	                  [this](uint32_t x, uint32_t y) {
		                  const BssFacts &a = tracked_[x].last, &b = tracked_[y].last;
		                  if (a.signal != b.signal)
			                  return a.signal > b.signal;
		                  return memcmp(a.record.bssid, b.record.bssid, 6) < 0;
	                  });
	ids.resize(shown);
	if (reference_ >= 0)
		ids.insert(ids.begin(), static_cast<uint32_t>(reference_));
	return ids;
}

void SurveyBook::fillTable(SurveyTableBuffer *out, bool everyNetwork) const
{
	memset(out, 0, sizeof(*out));
	const std::vector<uint32_t> ids = tableIds(everyNetwork);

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
