// libFuzzer target: arbitrary bytes as a survey table, listed on the console and written out as
// the report, with the sanitizers watching every read.
//
// Input: sweepTotal (4 bytes), a count byte (recordCount modulo 16, which keeps the neighbour
// table small and the runs fast; 255: a 32-bit recordCount follows, which may exceed the table),
// a network name length byte and that many name bytes, then the bytes of the records from
// records[0] on. What the input leaves out stays zero.
#include "surveyrep/console_listing.h"
#include "surveyrep/html_format.h"
#include "surveyrep/survey_report.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

const size_t SSID_ROOM = 256;
const uint8_t WIDE_COUNT = 255;
const uint8_t NARROW_COUNTS = 16;

struct Input {
	const uint8_t *data;
	size_t size;

	size_t take(void *out, size_t n)
	{
		const size_t taken = n < size ? n : size;
		memcpy(out, data, taken);
		data += taken;
		size -= taken;
		return taken;
	}
	uint8_t byte()
	{
		uint8_t b = 0;
		take(&b, 1);
		return b;
	}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static FILE *sink = fopen("/dev/null", "w");
	static std::unique_ptr<uint32_t[]> storage(
	        new uint32_t[(sizeof(SS_SurveyTable) + SSID_ROOM) / sizeof(uint32_t)]);
	memset(storage.get(), 0, sizeof(SS_SurveyTable) + SSID_ROOM);
	SS_SurveyTable *table = reinterpret_cast<SS_SurveyTable *>(storage.get());
	char *ssid = reinterpret_cast<char *>(table) + SS_SURVEY_SSID_OFFSET;

	Input in{data, size};
	in.take(&table->sweepTotal, sizeof(table->sweepTotal));
	const uint8_t count = in.byte();
	table->recordCount = count % NARROW_COUNTS;
	if (count == WIDE_COUNT)
		in.take(&table->recordCount, sizeof(table->recordCount));
	in.take(ssid, in.byte()); // at most 255 bytes: the name stays terminated
	in.take(table->records, sizeof(table->records));

	// Each input is a run of its own: the filter starts outside tags.
	tag_state = TEXT;
	tag_depth = 0;

	// A listing walks the records that the platform hands out, at most the table's 256.
	for (unsigned i = 0; i < SS_MAX_RECORDS && i < table->recordCount; i++)
		printApRecord(sink, &table->records[i]);

	writeReportDocument(sink, table);
	return 0;
}
