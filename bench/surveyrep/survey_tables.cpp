// Writes survey tables for the ready platform library, one file each: the report tests' sample
// survey, full surveys of several sizes, and tables of pseudo-random bytes (names with markup
// and control bytes, any flags, neighbour lists that break the rules), so that two builds of
// surveyrep can be compared on the reports they write.
#include "platform/survey_records.h"
#include "tests/surveyrep/survey_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace
{

constexpr unsigned FULL_SIZES[] = {0, 1, 7, 8, 15, 64, SS_MAX_RECORDS};
constexpr int RANDOM_TABLES = 40;
constexpr unsigned MAX_RANDOM_RECORDS = 40;
constexpr char RANDOM_SSID[] = "random <b>&\"net\"";

bool writeTable(const std::string &path, const SS_SurveyTable *table)
{
	FILE *out = fopen(path.c_str(), "wb");
	if (!out)
		return false;
	const size_t size = SS_SURVEY_SSID_OFFSET + strlen(surveySsid(table)) + 1;
	const bool ok = fwrite(table, 1, size, out) == size;
	return fclose(out) == 0 && ok;
}

} // namespace

int main(int argc, char **argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
		return 2;
	}
	const std::string folder = argv[1];
	bool ok = true;
	SurveyFixture sample = makeSampleSurvey();
	ok = ok && writeTable(folder + "/sample.table", sample.table());
	for (unsigned n : FULL_SIZES) {
		SurveyFixture full = makeFullSurvey(n);
		ok = ok &&
		     writeTable(folder + "/full-" + std::to_string(n) + ".table", full.table());
	}
	std::mt19937 random(20261221);
	for (int t = 0; t < RANDOM_TABLES; t++) {
		const unsigned count = random() % (MAX_RANDOM_RECORDS + 1);
		SurveyFixture table(count, sizeof RANDOM_SSID);
		table.setSsid(RANDOM_SSID);
		table.table()->sweepTotal = random() % 12;
		for (unsigned i = 0; i < count; i++) {
			auto *bytes = reinterpret_cast<uint8_t *>(&table.record(i));
			for (size_t b = 0; b < sizeof(SS_BssRecord); b++)
				bytes[b] = static_cast<uint8_t>(random());
			// Most neighbour entries name access points of the table.
			for (NeighborEntry &e : table.record(i).neighbors)
				if (random() % 4 != 0)
					e.apIndex = static_cast<uint16_t>(random() % (count + 1));
		}
		ok = ok &&
		     writeTable(folder + "/random-" + std::to_string(t) + ".table", table.table());
	}
	if (!ok) {
		perror(folder.c_str());
		return 1;
	}
	return 0;
}
