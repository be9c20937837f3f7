// The HTML site survey report: the document.
#ifndef SURVEYREP_SURVEY_REPORT_H
#define SURVEYREP_SURVEY_REPORT_H

#include "platform/survey_records.h"

#include <cstdio>

// The whole document on an open file. Its writes go on after one fails; the stream's error flag
// tells the caller.
void writeReportDocument(FILE *file, const SS_SurveyTable *table);

#endif
