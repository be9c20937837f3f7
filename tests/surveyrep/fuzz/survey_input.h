// The survey fuzz targets' input: bytes decoded into a zero-filled survey table, and a report
// sink in memory that every input reuses.
//
// Input: sweepTotal (4 bytes), a count byte, a network name length byte and that many name bytes,
// then the bytes of the records from records[0] on. What the input leaves out stays zero. Each
// target maps the count byte to recordCount its own way.
#ifndef TESTS_SURVEYREP_FUZZ_SURVEY_INPUT_H
#define TESTS_SURVEYREP_FUZZ_SURVEY_INPUT_H

#include "surveyrep/console_listing.h"
#include "surveyrep/html_format.h"
#include "surveyrep/survey_report.h"
#include "tests/support/markup_filter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fuzz_survey
{

constexpr size_t SSID_ROOM = 256;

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

// One table for the process, with room for the network name that follows the records.
inline SS_SurveyTable *emptyTable()
{
	alignas(SS_SurveyTable) static uint8_t storage[sizeof(SS_SurveyTable) + SSID_ROOM];
	memset(storage, 0, sizeof storage);
	return reinterpret_cast<SS_SurveyTable *>(storage);
}

// Returns the count byte; recordCount is left to the caller.
inline uint8_t decode(Input &in, SS_SurveyTable *table)
{
	in.take(&table->sweepTotal, sizeof(table->sweepTotal));
	const uint8_t count = in.byte();
	char *ssid = reinterpret_cast<char *>(table) + SS_SURVEY_SSID_OFFSET;
	in.take(ssid, in.byte()); // at most 255 bytes: the name stays terminated
	return count;
}

inline void takeRecords(Input &in, SS_SurveyTable *table, unsigned count)
{
	const size_t room =
	        sizeof(SS_BssRecord) * (count < SS_MAX_RECORDS ? count : SS_MAX_RECORDS);
	in.take(table->records, room);
}

// The console listing of every record the platform hands out, at most the table's 256, then the
// report, both into memory: the output is not what is checked, the sanitizers watch the reads.
inline void listAndReport(const SS_SurveyTable *table)
{
	static char *text;
	static size_t length;
	static FILE *sink = open_memstream(&text, &length);
	rewind(sink);

	// Each input is a run of its own: the filter starts outside tags.
	restartMarkupFilter();

	for (unsigned i = 0; i < SS_MAX_RECORDS && i < table->recordCount; i++)
		printApRecord(sink, &table->records[i]);
	writeReportDocument(sink, table);
	fflush(sink);
}

} // namespace fuzz_survey

#endif
