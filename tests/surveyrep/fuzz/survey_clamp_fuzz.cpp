// libFuzzer target, slow: survey tables whose recordCount lies at or past the table's 256
// records, up to any 32-bit count, so that the listing and the report show no more than the
// table holds. Each input writes a report of 254 to 256 access points.
#include "tests/surveyrep/fuzz/survey_input.h"

namespace
{
constexpr uint8_t WIDE_COUNT = 255;
constexpr uint32_t NEAR_FULL = SS_MAX_RECORDS - 2;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	fuzz_survey::Input in{data, size};
	SS_SurveyTable *table = fuzz_survey::emptyTable();
	const uint8_t count = fuzz_survey::decode(in, table);
	table->recordCount = NEAR_FULL + count % 4; // 254 to 257
	if (count == WIDE_COUNT)
		in.take(&table->recordCount, sizeof(table->recordCount));
	fuzz_survey::takeRecords(in, table, SS_MAX_RECORDS);
	fuzz_survey::listAndReport(table);
	return 0;
}
