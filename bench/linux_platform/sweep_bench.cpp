// Benchmark of one sweep of the Linux platform library's survey thread for 256 and 2,048 access
// points. Their elements read into records, the sweep entered into the bookkeeping, the table made
// with warnings and neighbour entries and published: what the thread does per sweep besides
// waiting for the kernel; beside it, the least any sweep costs that hands out a fresh table. CPU
// time beside wall time. And the heap that the bookkeeping holds after a flood of new BSSIDs.
#include "linux_platform/scan_facts.h"
#include "linux_platform/survey_book.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{

constexpr unsigned ACCESS_POINTS = 256;
// Of every 256 access points, 200 are the network's.
constexpr unsigned NETWORK_SHARE = 200;

using Bytes = std::vector<uint8_t>;

void put(Bytes *ies, std::initializer_list<uint8_t> element)
{
	ies->insert(ies->end(), element.begin(), element.end());
}

// The elements of a hostapd access point of 802.11n with WPA2, WMM, country and BSS load: about
// 300 bytes, as the lab's access points send them.
Bytes elements(bool network, unsigned channel)
{
	Bytes ies;
	if (network)
		put(&ies, {0, 6, 'L', 'a', 'b', 'N', 'e', 't'});
	else
		put(&ies, {0, 9, 'N', 'e', 'i', 'g', 'h', 'b', 'o', 'u', 'r'});
	put(&ies, {1, 8, 0x82, 0x84, 0x8b, 0x96, 0x0c, 0x12, 0x18, 0x24});
	put(&ies, {3, 1, static_cast<uint8_t>(channel)});
	put(&ies, {5, 4, 0, 2, 0, 0});
	put(&ies, {7, 18, 'D', 'E', ' ', 1, 13, 20, 36, 4, 23, 52, 4, 20, 100, 11, 26, 149, 5, 13});
	put(&ies, {11, 5, 12, 0, 80, 20, 0});
	put(&ies, {32, 1, 3});
	put(&ies, {48,   20,   1, 0, 0, 0x0f, 0xac, 4,    1, 0,    0,
	           0x0f, 0xac, 4, 1, 0, 0,    0x0f, 0xac, 2, 0x0c, 0});
	put(&ies, {50, 4, 0x30, 0x48, 0x60, 0x6c});
	ies.push_back(45); // HT capabilities
	ies.push_back(26);
	ies.insert(ies.end(), 26, 0x11);
	ies.push_back(61); // HT operation
	ies.push_back(22);
	ies.insert(ies.end(), 22, 0);
	put(&ies, {127, 8, 0x04, 0x10, 0, 0, 0, 0, 0, 0x40});
	put(&ies, {221, 24,   0x00, 0x50, 0xf2, 2,    1,    1,    0x80, 0,    0x03, 0xa4, 0,
	           0,   0x27, 0xa4, 0,    0,    0x42, 0x43, 0x5e, 0,    0x62, 0x32, 0x2f, 0});
	ies.push_back(221); // WPS
	ies.push_back(60);
	ies.insert(ies.end(), {0x00, 0x50, 0xf2, 4});
	ies.insert(ies.end(), 56, 0x10);
	return ies;
}

std::vector<ScanEntry> sweepResults(unsigned count = ACCESS_POINTS)
{
	std::vector<ScanEntry> results(count);
	const unsigned channels[] = {1, 6, 11, 36, 40, 44, 48};
	for (unsigned i = 0; i < count; i++) {
		ScanEntry &e = results[i];
		const uint8_t bssid[6] = {
		        0x02, 0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i), 0};
		std::copy(bssid, bssid + 6, e.bssid);
		const unsigned channel = channels[i % 7];
		e.frequency = channel <= 14 ? 2407 + 5 * channel : 5000 + 5 * channel;
		e.hasSignal = true;
		e.signalMbm = -3000 - 100 * static_cast<int32_t>(i % 60);
		e.beaconInterval = 100;
		e.capability = CAP_ESS | CAP_PRIVACY | CAP_SHORT_SLOT;
		e.associated = i == 0;
		e.ies = elements(i % ACCESS_POINTS < NETWORK_SHARE, channel);
		e.beaconIes = e.ies;
	}
	return results;
}

// The 256 access points' elements into records.
void BM_ElementsIntoRecords(benchmark::State &state)
{
	const std::vector<ScanEntry> results = sweepResults();
	std::vector<BssFacts> facts(results.size());
	for (auto _ : state) {
		for (size_t i = 0; i < results.size(); i++)
			scanFacts(results[i], &facts[i]);
		benchmark::DoNotOptimize(facts.data());
	}
	state.SetItemsProcessed(state.iterations() * ACCESS_POINTS);
}
BENCHMARK(BM_ElementsIntoRecords)->Unit(benchmark::kMicrosecond);

// A whole sweep as the survey thread processes it, after the survey has run a while (the partners
// of every access point are in): records, bookkeeping, the published table.
void BM_SweepOfTheSurveyThread(benchmark::State &state)
{
	const std::vector<ScanEntry> results = sweepResults(static_cast<unsigned>(state.range(0)));
	SurveyBook book;
	std::vector<BssFacts> facts(results.size());
	for (size_t i = 0; i < results.size(); i++)
		scanFacts(results[i], &facts[i]);
	for (int warm = 0; warm < 10; warm++)
		book.addSweep(facts);
	std::mutex lock;
	std::shared_ptr<const SurveyTableBuffer> published;
	for (auto _ : state) {
		for (size_t i = 0; i < results.size(); i++)
			scanFacts(results[i], &facts[i]);
		book.addSweep(facts);
		auto table = std::make_shared<SurveyTableBuffer>();
		book.fillTable(table.get(), false);
		std::lock_guard<std::mutex> hold(lock);
		published = std::move(table);
	}
	benchmark::DoNotOptimize(published.get());
	state.counters["records"] = published->table.recordCount;
}
BENCHMARK(BM_SweepOfTheSurveyThread)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);

// The limit a sweep is measured against: a fresh zeroed table with the 256 records copied into it
// and published, without the elements read or any bookkeeping.
void BM_FreshTableAlone(benchmark::State &state)
{
	const std::vector<ScanEntry> results = sweepResults();
	std::vector<BssFacts> facts(results.size());
	for (size_t i = 0; i < results.size(); i++)
		scanFacts(results[i], &facts[i]);
	std::mutex lock;
	std::shared_ptr<const SurveyTableBuffer> published;
	for (auto _ : state) {
		auto table = std::make_shared<SurveyTableBuffer>();
		for (size_t i = 0; i < facts.size(); i++)
			table->table.records[i] = facts[i].record;
		table->table.recordCount = static_cast<uint32_t>(facts.size());
		std::lock_guard<std::mutex> hold(lock);
		published = std::move(table);
	}
	benchmark::DoNotOptimize(published.get());
}
BENCHMARK(BM_FreshTableAlone)->Unit(benchmark::kMicrosecond);

// A beacon flooder's 1,000 new BSSIDs of the network's name a sweep, with the network's 5 access
// points, for 100 sweeps: the heap in use after them (malloc's count); the time is 100 sweeps'.
void BM_FloodOfNewBssids(benchmark::State &state)
{
	constexpr unsigned SWEEPS = 100;
	constexpr unsigned FLOOD = 1000;
	constexpr unsigned NETWORK = 5;
	std::vector<ScanEntry> results = sweepResults(NETWORK + FLOOD);
	std::vector<BssFacts> facts(results.size());
	double heapMb = 0;
	for (auto _ : state) {
		const size_t before = mallinfo2().uordblks;
		{
			SurveyBook book;
			uint32_t next = 0;
			for (unsigned sweep = 0; sweep < SWEEPS; sweep++) {
				for (size_t i = 0; i < results.size(); i++) {
					if (i >= NETWORK) {
						results[i].bssid[1] = 0xf1;
						results[i].bssid[2] =
						        static_cast<uint8_t>(next >> 16);
						results[i].bssid[3] =
						        static_cast<uint8_t>(next >> 8);
						results[i].bssid[4] = static_cast<uint8_t>(next);
						results[i].ies = elements(true, 1);
						next++;
					}
					scanFacts(results[i], &facts[i]);
				}
				book.addSweep(facts);
			}
			heapMb = static_cast<double>(mallinfo2().uordblks - before) / 1e6;
			benchmark::DoNotOptimize(book.trackedCount());
		}
	}
	state.counters["heap_MB"] = heapMb;
}
BENCHMARK(BM_FloodOfNewBssids)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
