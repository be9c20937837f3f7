// libFuzzer target: arbitrary small survey tables (up to FAST_RECORDS records, enough to cross two
// in the neighbour table) listed on the console and written out as the report, with the sanitizers
// watching every read. Small tables and few channels keep it at thousands of inputs a second: every
// channel with a power costs two cells of the same code, so the fast target keeps the first
// FAST_CHANNELS of 180. survey_clamp_fuzz covers recordCount at and past the table's 256 records,
// with all channels.
#include "tests/surveyrep/fuzz/survey_input.h"

namespace
{
constexpr unsigned FAST_RECORDS = 2;
constexpr size_t FAST_CHANNELS = 8;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz_survey::Input in{data, size};
	SS_SurveyTable *table = fuzz_survey::emptyTable();
	table->recordCount = fuzz_survey::decode(in, table) % (FAST_RECORDS + 1);
	fuzz_survey::takeRecords(in, table, table->recordCount);
	for (unsigned i = 0; i < table->recordCount; i++) {
		uint8_t *power = table->records[i].channelPower;
		memset(power + FAST_CHANNELS, 0, SS_CHANNEL_POWER_COUNT - FAST_CHANNELS);
	}
	fuzz_survey::listAndReport(table);
	return 0;
}
