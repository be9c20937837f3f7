// The stand-in's survey: what a survey file (JSON) describes, laid out as the platform library
// lays it out.
#ifndef STANDINS_PLATFORM_SURVEY_FILE_H
#define STANDINS_PLATFORM_SURVEY_FILE_H

#include "platform/survey_records.h"

#include <cstdint>
#include <string>
#include <vector>

struct StandinSurvey {
	std::string ssid;
	unsigned ssidDelayMs = 0;
	int startResult = 0;
	uint32_t sweepTotal = 0;
	uint32_t recordCount = 0;
	bool nullSsid = false;
	bool nullSurvey = false;
	// Every access point of the file, also those past the table's 256.
	std::vector<SS_BssRecord> records;
};

// Parses a survey in the stand-in's JSON format. On failure returns false and says what is wrong,
// and where, in *error. Throws nothing.
bool parseSurvey(const std::string &text, StandinSurvey *survey, std::string *error);

// The survey served when no file is named.
extern const char SAMPLE_SURVEY_JSON[];

#endif
