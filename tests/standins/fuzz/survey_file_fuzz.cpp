// libFuzzer target: survey files through the stand-in's reader, then what it lays out through the
// listing and the report.
//
// Input: the file's text. Checked: a refused file gets a message and leaves the survey as it was;
// an accepted one keeps its fields within their ranges. The first FAST_RECORDS access points of an
// accepted file are laid out as the platform library lays them out and written as the survey
// table fuzz target writes its tables, with the sanitizers watching.
#include "standins/platform/survey_file.h"
#include "tests/surveyrep/fuzz/survey_input.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

constexpr unsigned FAST_RECORDS = 2;
constexpr size_t MAX_SSID_LEN = 1024;
constexpr unsigned MAX_SSID_DELAY_MS = 600000;
constexpr char UNTOUCHED[] = "(untouched)";

[[noreturn]] void fail(const char *what, const std::string &detail)
{
	fprintf(stderr, "survey_file_fuzz: %s: %s\n", what, detail.c_str());
	abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	const std::string text(reinterpret_cast<const char *>(data), size);
	StandinSurvey survey;
	survey.ssid = UNTOUCHED;
	std::string error;
	if (!parseSurvey(text, &survey, &error)) {
		if (error.empty())
			fail("a refused file without a message", text);
		if (survey.ssid != UNTOUCHED || !survey.records.empty())
			fail("a refused file changed the survey", error);
		return 0;
	}
	if (!error.empty())
		fail("an accepted file with a message", error);
	if (survey.ssid.size() > MAX_SSID_LEN || survey.ssidDelayMs > MAX_SSID_DELAY_MS)
		fail("an accepted field out of its range", survey.ssid);

	SS_SurveyTable *table = fuzz_survey::emptyTable();
	table->sweepTotal = survey.sweepTotal;
	table->recordCount = survey.recordCount < FAST_RECORDS ? survey.recordCount : FAST_RECORDS;
	for (unsigned i = 0; i < FAST_RECORDS && i < survey.records.size(); i++)
		table->records[i] = survey.records[i];
	const size_t nameLength = survey.ssid.size() < fuzz_survey::SSID_ROOM
	                                  ? survey.ssid.size()
	                                  : fuzz_survey::SSID_ROOM - 1;
	memcpy(reinterpret_cast<char *>(table) + SS_SURVEY_SSID_OFFSET, survey.ssid.data(),
	       nameLength);
	fuzz_survey::listAndReport(table);
	return 0;
}
