// Tests of the survey's bookkeeping: records, their order, counts, signal, neighbour entries.
#include "linux_platform/survey_book.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace
{

BssFacts ap(uint8_t id, int8_t signal, const char *ssid = "LabNet", bool associated = false)
{
	BssFacts f;
	memset(&f, 0, sizeof(f));
	const uint8_t bssid[6] = {0x02, 0, 0, 0, id, 0};
	memcpy(f.record.bssid, bssid, 6);
	f.record.channel = 1;
	f.record.beaconInterval = 100;
	f.signal = signal;
	f.associated = associated;
	f.fresh = true;
	f.ssidLen = static_cast<uint8_t>(strlen(ssid));
	memcpy(f.ssid, ssid, f.ssidLen);
	strncpy(f.record.apName, ssid, SS_AP_NAME_LEN - 1);
	f.band = BAND_2GHZ;
	return f;
}

struct Table {
	std::unique_ptr<SurveyTableBuffer> buffer{new SurveyTableBuffer};
	const SS_SurveyTable &operator*() const { return buffer->table; }
	const SS_SurveyTable *operator->() const { return &buffer->table; }
};

Table tableOf(const SurveyBook &book, bool everyNetwork = false)
{
	Table t;
	book.fillTable(t.buffer.get(), everyNetwork);
	return t;
}

std::string idsOf(const SS_SurveyTable &t)
{
	std::string ids;
	for (uint32_t i = 0; i < t.recordCount; i++)
		ids += std::to_string(t.records[i].bssid[4]) + " ";
	return ids;
}

TEST(SurveyBook, TheAssociatedAccessPointFirstThenTheNetworkBySignal)
{
	SurveyBook book;
	EXPECT_EQ(tableOf(book)->recordCount, 0u);
	book.addSweep({ap(1, -60), ap(2, -40, "LabNet", true), ap(3, -30), ap(4, -20, "Other"),
	               ap(5, -50), ap(6, -45, "LabNe")});
	Table t = tableOf(book);
	EXPECT_EQ(idsOf(*t), "2 3 5 1 ");
	EXPECT_EQ(t->records[0].notReference, 0);
	for (uint32_t i = 1; i < t->recordCount; i++)
		EXPECT_NE(t->records[i].notReference, 0);
	EXPECT_STREQ(t.buffer->ssid, "LabNet");
	EXPECT_EQ(std::string(surveySsid(&*t)), "LabNet");
	EXPECT_EQ(t->sweepTotal, 1u);

	// Every network on request; warnings only within the reference's network.
	BssFacts other = ap(4, -20, "Other");
	other.record.beaconInterval = 300;
	book.addSweep({ap(2, -40, "LabNet", true), other});
	t = tableOf(book, true);
	EXPECT_EQ(idsOf(*t), "2 4 3 6 5 1 ");
	EXPECT_EQ(t->records[1].warningFlags, 0u);
}

TEST(SurveyBook, NoNetworkNameUntilAssociatedAndNoReferenceThen)
{
	SurveyBook book;
	uint8_t name[SSID_MAX_LEN];
	book.addSweep({ap(1, -60), ap(2, -40)});
	EXPECT_EQ(book.networkName(name), -1);
	Table t = tableOf(book);
	EXPECT_EQ(t->recordCount, 0u);
	EXPECT_EQ(tableOf(book, true)->records[0].notReference, 1);

	// Associated, but the entry is stale: it still names the network once it was tracked.
	BssFacts stale = ap(2, -40, "LabNet", true);
	stale.fresh = false;
	book.addSweep({stale});
	ASSERT_EQ(book.networkName(name), 6);
	EXPECT_EQ(memcmp(name, "LabNet", 6), 0);
	t = tableOf(book);
	EXPECT_EQ(idsOf(*t), "2 1 ");
	EXPECT_EQ(t->records[0].observationCount, 1u);
	EXPECT_EQ(t->records[0].bssLostCount, 1u);

	// A hidden network: the associated entry, the answer to a probe by name, is not heard in a
	// sweep that probes no name, but names the network; the reference counts once heard.
	SurveyBook hidden;
	BssFacts answer = ap(3, -40, "LabNet", true);
	answer.fresh = false;
	hidden.addSweep({ap(3, -40, ""), answer});
	ASSERT_EQ(hidden.networkName(name), 6);
	EXPECT_EQ(tableOf(hidden)->recordCount, 0u);
	hidden.addSweep({ap(3, -40, ""), ap(3, -40, "LabNet", true)});
	EXPECT_EQ(idsOf(*tableOf(hidden)), "3 ");
}

TEST(SurveyBook, SignalAndCountsOverTheSweeps)
{
	SurveyBook book;
	BssFacts beaconHeard = ap(2, -70);
	beaconHeard.record.dtimPeriod = 3;
	book.addSweep({ap(1, -50, "LabNet", true), beaconHeard});
	book.addSweep({ap(1, -40, "LabNet", true)});
	BssFacts stale = ap(2, -10);
	stale.fresh = false; // a cached entry from before the sweep: not seen again
	book.addSweep({ap(1, -60, "LabNet", true), stale});
	// Access points twice in one sweep's results: as an interrupted dump may repeat one, and
	// as the kernel keeps a hidden one's beacons apart from its answers to a probe by name.
	book.addSweep(
	        {ap(1, -55, "LabNet", true), ap(2, -80), ap(3, -10, ""), ap(3, -90), ap(2, -20)});
	const Table t = tableOf(book);
	ASSERT_EQ(idsOf(*t), "1 2 3 ");
	const SS_BssRecord &r1 = t->records[0], &r2 = t->records[1], &r3 = t->records[2];
	EXPECT_EQ(t->sweepTotal, 4u);
	EXPECT_EQ(r1.rssiCurrent, -55);
	EXPECT_EQ(r1.rssiHighest, -40);
	EXPECT_EQ(r1.rssiLowest, -60);
	EXPECT_EQ(r1.observationCount, 4u);
	EXPECT_EQ(r1.bssLostCount, 0u);
	EXPECT_EQ(r2.rssiCurrent, -80);
	EXPECT_EQ(r2.dtimPeriod, 3); // no beacon heard in the last sweep that saw it
	EXPECT_EQ(r1.dtimPeriod, 0);
	EXPECT_EQ(r2.rssiHighest, -70);
	EXPECT_EQ(r2.rssiLowest, -80);
	EXPECT_EQ(r2.observationCount, 2u);
	EXPECT_EQ(r2.bssLostCount, 2u);
	// Seen first in the last sweep: nothing missed yet.
	EXPECT_EQ(r3.observationCount, 1u);
	EXPECT_EQ(r3.bssLostCount, 0u);

	// Own entries first, then the others most often seen with it; figures are the mean signals
	// of the two in the sweeps both were seen in.
	const NeighborEntry *own = findNeighbor(&r1, 0);
	ASSERT_NE(own, nullptr);
	EXPECT_EQ(own, &r1.neighbors[0]);
	EXPECT_EQ(own->seenCount, 4u);
	EXPECT_EQ(own->figureA, -51); // (-50 - 40 - 60 - 55) / 4, rounded
	EXPECT_EQ(own->figureB, -51);
	const NeighborEntry *n12 = findNeighbor(&r1, 1), *n21 = findNeighbor(&r2, 0);
	ASSERT_NE(n12, nullptr);
	ASSERT_NE(n21, nullptr);
	EXPECT_EQ(n12->seenCount, 2u);
	EXPECT_EQ(n12->figureA, -53); // (-50 - 55) / 2 = -52.5, rounded away from zero
	EXPECT_EQ(n12->figureB, -75);
	EXPECT_EQ(n21->figureA, -75);
	EXPECT_EQ(n21->figureB, -53);
	EXPECT_EQ(findNeighbor(&r2, 2)->seenCount, 1u);
	EXPECT_EQ(findNeighbor(&r3, 1)->seenCount, 1u);
	EXPECT_EQ(findNeighbor(&r1, 2)->seenCount, 1u);
	EXPECT_EQ(findNeighbor(&r1, 3), nullptr);
}

// Every record as "id:name", the network's name after them.
std::string namesOf(const Table &t)
{
	std::string names;
	for (uint32_t i = 0; i < t->recordCount; i++)
		names += std::to_string(t->records[i].bssid[4]) + ":" + t->records[i].apName + " ";
	return names + "| " + t.buffer->ssid;
}

TEST(SurveyBook, OneEntryOfABssidCountsTheAssociatedThenTheFreshNamedOne)
{
	// A hidden access point's beacons carry an empty name or zero bytes in place of it.
	BssFacts zeroed = ap(2, -30, "");
	zeroed.ssidLen = 6;
	BssFacts empty = ap(3, -35, "");
	BssFacts staleNamed = ap(3, -50);
	staleNamed.fresh = false;
	BssFacts spoofer = ap(2, -20, "Evil");
	spoofer.lastSeenNs = 9;
	BssFacts memberSpoofer = ap(3, -20, "Evil");
	memberSpoofer.lastSeenNs = 9;
	const struct {
		const char *what;
		std::vector<BssFacts> dump;
		const char *network, *every;
	} cases[] = {
	        {"zeroed name first, the associated entry after it",
	         {zeroed, ap(2, -40, "LabNet", true), ap(3, -60)},
	         "2:LabNet 3:LabNet | LabNet",
	         "2:LabNet 3:LabNet | LabNet"},
	        {"another name under the reference's BSSID first, heard last",
	         {spoofer, ap(3, -60), ap(2, -40, "LabNet", true)},
	         "2:LabNet 3:LabNet | LabNet",
	         "2:LabNet 3:LabNet | LabNet"},
	        {"another name under a member's BSSID first, heard last",
	         {memberSpoofer, ap(3, -60), ap(2, -40, "LabNet", true), ap(4, -70, "Other")},
	         "2:LabNet 3:LabNet | LabNet",
	         "2:LabNet 3:LabNet 4:Other | LabNet"},
	        {"a hidden member's beacon first, its answer to the probe by name after it",
	         {ap(2, -40, "LabNet", true), empty, ap(3, -60)},
	         "2:LabNet 3:LabNet | LabNet",
	         "2:LabNet 3:LabNet | LabNet"},
	        {"a stale named entry before a fresh hidden one",
	         {ap(2, -40, "LabNet", true), staleNamed, empty},
	         "2:LabNet | LabNet",
	         "2:LabNet 3: | LabNet"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		SurveyBook book;
		book.addSweep(c.dump);
		EXPECT_EQ(namesOf(tableOf(book)), c.network);
		const Table every = tableOf(book, true);
		EXPECT_EQ(namesOf(every), c.every);
		EXPECT_EQ(every->records[0].notReference, 0);
		for (uint32_t i = 0; i < every->recordCount; i++)
			EXPECT_EQ(every->records[i].observationCount, 1u);
	}

	// Once it answered by name, a hidden access point keeps that name while only its beacons
	// are heard.
	SurveyBook book;
	book.addSweep({ap(2, -40, "LabNet", true), empty, ap(3, -60)});
	book.addSweep({ap(2, -40, "LabNet", true), staleNamed, empty});
	const Table t = tableOf(book);
	EXPECT_EQ(namesOf(t), "2:LabNet 3:LabNet | LabNet");
	EXPECT_EQ(t->records[1].observationCount, 2u);
	EXPECT_EQ(t->records[1].rssiCurrent, -35);
}

TEST(SurveyBook, NineNeighboursMostOftenSeenTogetherAndTheInvariantHolds)
{
	SurveyBook book;
	std::mt19937 random(7);
	for (int sweep = 0; sweep < 40; sweep++) {
		std::vector<BssFacts> seen = {ap(0, -40, "LabNet", true)};
		for (uint8_t id = 1; id <= 14; id++)
			if (random() % 15 < id)
				seen.push_back(ap(id, static_cast<int8_t>(-40 - id)));
		book.addSweep(seen);
	}
	const Table t = tableOf(book);
	ASSERT_EQ(t->recordCount, 15u);
	for (uint32_t i = 0; i < t->recordCount; i++) {
		SCOPED_TRACE(i);
		const SS_BssRecord &r = t->records[i];
		const NeighborEntry *own = findNeighbor(&r, static_cast<int>(i));
		ASSERT_NE(own, nullptr);
		EXPECT_EQ(own->seenCount, r.observationCount);
		EXPECT_GT(own->seenCount, 0u);
		unsigned others = 0;
		uint32_t leastKept = UINT32_MAX;
		for (const NeighborEntry &e : r.neighbors) {
			if (e.apIndex == 0xffff || e.apIndex == i)
				continue;
			others++;
			ASSERT_LT(e.apIndex, t->recordCount);
			EXPECT_LE(e.seenCount, own->seenCount);
			EXPECT_LE(e.seenCount, t->records[e.apIndex].observationCount);
			leastKept = std::min(leastKept, e.seenCount);
			// The pair's count is the same seen from either side.
			const NeighborEntry *back =
			        findNeighbor(&t->records[e.apIndex], static_cast<int>(i));
			if (back) {
				EXPECT_EQ(back->seenCount, e.seenCount);
				EXPECT_EQ(back->figureA, e.figureB);
			}
		}
		EXPECT_EQ(others, 9u);
		// No access point left out was seen with this one more often than one kept.
		for (uint32_t j = 0; j < t->recordCount; j++) {
			if (j == i || findNeighbor(&r, static_cast<int>(j)))
				continue;
			const NeighborEntry *fromJ =
			        findNeighbor(&t->records[j], static_cast<int>(i));
			if (fromJ) {
				EXPECT_LE(fromJ->seenCount, leastKept);
			}
		}
	}
	EXPECT_EQ(t->sweepTotal, 40u);
}

// More access points seen together than an access point keeps partners: each still gets nine
// neighbours, seen in the same sweeps as it, the same count from either side.
TEST(SurveyBook, ManySeenTogetherEachHasNineNeighbours)
{
	SurveyBook book;
	std::vector<BssFacts> seen = {ap(0, -20, "LabNet", true)};
	for (uint8_t id = 1; id < 60; id++)
		seen.push_back(ap(id, static_cast<int8_t>(-20 - id)));
	for (int sweep = 0; sweep < 3; sweep++)
		book.addSweep(seen);
	const Table t = tableOf(book);
	ASSERT_EQ(t->recordCount, 60u);
	for (uint32_t i = 0; i < t->recordCount; i++) {
		SCOPED_TRACE(i);
		unsigned others = 0;
		for (const NeighborEntry &e : t->records[i].neighbors) {
			if (e.apIndex == 0xffff || e.apIndex == i)
				continue;
			others++;
			EXPECT_EQ(e.seenCount, 3u);
			const NeighborEntry *back =
			        findNeighbor(&t->records[e.apIndex], static_cast<int>(i));
			if (back) {
				EXPECT_EQ(back->seenCount, 3u);
			}
		}
		EXPECT_EQ(others, 9u);
	}
}

// A beacon flood of new BSSIDs under the network's name, 1,000 a sweep: what was not heard for a
// while and is not in the table is forgotten, so the bookkeeping stays bounded; the network's
// own access points keep their counts and one another as neighbours.
TEST(SurveyBook, RotatingBssidsAreForgottenTheTableKept)
{
	constexpr unsigned SWEEPS = 100;
	constexpr unsigned FLOOD = 1000;
	SurveyBook book;
	uint32_t next = 0;
	const auto flooded = [&next](int8_t signal) {
		BssFacts f = ap(0, signal);
		f.record.bssid[1] = 0xf1;
		f.record.bssid[2] = static_cast<uint8_t>(next >> 16);
		f.record.bssid[3] = static_cast<uint8_t>(next >> 8);
		f.record.bssid[4] = static_cast<uint8_t>(next);
		next++;
		return f;
	};
	BssFacts comesBack = flooded(-95);
	for (unsigned sweep = 1; sweep <= SWEEPS; sweep++) {
		std::vector<BssFacts> seen = {ap(1, -30, "LabNet", true), ap(2, -31), ap(3, -32),
		                              ap(4, -33), ap(5, -34)};
		for (unsigned i = 0; i < FLOOD; i++)
			seen.push_back(flooded(-80));
		if (sweep == SWEEPS)
			comesBack.signal = -50;
		if (sweep == 1 || sweep == SWEEPS)
			seen.push_back(comesBack);
		book.addSweep(seen);
		ASSERT_LE(book.trackedCount(),
		          2 * SS_MAX_RECORDS + (FLOOD + 1) * SurveyBook::FORGET_AFTER_SWEEPS)
		        << "after sweep " << sweep;
	}
	const Table t = tableOf(book, true);
	ASSERT_EQ(t->recordCount, SS_MAX_RECORDS);
	EXPECT_EQ(idsOf(*t).substr(0, 12), "1 2 3 4 5 0 ");
	for (uint32_t i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(t->records[i].observationCount, SWEEPS);
		for (uint32_t j = 0; j < 5; j++) {
			const NeighborEntry *n = findNeighbor(&t->records[i], static_cast<int>(j));
			ASSERT_NE(n, nullptr) << j;
			EXPECT_EQ(n->seenCount, SWEEPS);
		}
	}
	// Heard in the first sweep, weaker than the table's 256 then, and forgotten; heard again in
	// the last, stronger: counted anew.
	const SS_BssRecord &back = t->records[5];
	EXPECT_EQ(memcmp(back.bssid, comesBack.record.bssid, 6), 0);
	EXPECT_EQ(back.observationCount, 1u);
	EXPECT_EQ(back.bssLostCount, 0u);
}

TEST(SurveyBook, AtMost256RecordsTheReferenceAmongThem)
{
	SurveyBook book;
	std::vector<BssFacts> seen;
	for (unsigned id = 0; id < 300; id++) {
		BssFacts f = ap(static_cast<uint8_t>(id), static_cast<int8_t>(-20 - id / 4));
		f.record.bssid[3] = static_cast<uint8_t>(id >> 8);
		seen.push_back(f);
	}
	seen.push_back(ap(0, -100, "LabNet", true));
	seen.back().record.bssid[5] = 1;
	book.addSweep(seen);
	const Table t = tableOf(book);
	ASSERT_EQ(t->recordCount, SS_MAX_RECORDS);
	EXPECT_EQ(t->records[0].rssiCurrent, -100);
	EXPECT_EQ(t->records[0].notReference, 0);
	EXPECT_EQ(t->records[255].rssiCurrent, -20 - 254 / 4);
}

} // namespace
