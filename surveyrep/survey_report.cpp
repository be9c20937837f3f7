// The HTML site survey report.
#include "surveyrep/survey_report.h"

#include <cstdio>

const char SURVEY_REPORT_PATH[] = "/var/log/sitesurvey.html";

void writeSurveyReport(const SS_SurveyTable *table)
{
	(void)table;
	FILE *file = fopen(SURVEY_REPORT_PATH, "w+");
	if (!file)
		return;
	fclose(file);
}
