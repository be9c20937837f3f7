// The HTML site survey report.
#ifndef SURVEYREP_SURVEY_REPORT_H
#define SURVEYREP_SURVEY_REPORT_H

#include "surveyrep/survey_records.h"

#include <cstdio>

extern const char SURVEY_REPORT_PATH[];

// Creates or empties the report file and writes the report of the table; writes nothing when the
// file cannot be opened.
void writeSurveyReport(const SS_SurveyTable *table);

enum { REPORT_FILE_BUFFER = 64 * 1024 };

// Creates or empties the report file at path, for writing with a buffer to match its size; one
// such file at a time, since they share the buffer.
FILE *openReportFile(const char *path);

// The whole document on an open file. Results of the writes are not examined: a failing write
// leaves what could be written.
void writeReportDocument(FILE *file, const SS_SurveyTable *table);

#endif
