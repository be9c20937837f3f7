// The HTML site survey report.
#ifndef SURVEYREP_SURVEY_REPORT_H
#define SURVEYREP_SURVEY_REPORT_H

#include "platform/survey_records.h"

#include <cstdio>

extern const char SURVEY_REPORT_PATH[];

// Creates or empties the report file and writes the report of the table, or leaves it empty when
// the table is null. Returns 0, or -1 after one line on stderr naming the file and the error; a
// report that could not be written whole is left empty.
int writeSurveyReport(const SS_SurveyTable *table);

// Creates or empties the regular file at path, for writing with a buffer to match its size; one
// such file at a time, since they share the buffer. A symbolic link at path is not followed and
// opening does not wait (for a FIFO's reader): null with errno set, or with errno 0 when path
// names something other than a regular file.
FILE *openReportFile(const char *path);

// The whole document on an open file. Its writes go on after one fails; the stream's error flag
// tells the caller.
void writeReportDocument(FILE *file, const SS_SurveyTable *table);

#endif
