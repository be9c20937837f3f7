// Writes the report of the sample survey, or of a full one of N access points, to the file named
// on the command line, or with "-" through writeSurveyReport to the report's own path.
#include "surveyrep/report_file.h"
#include "surveyrep/survey_report.h"
#include "tests/surveyrep/survey_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
	if (argc != 2 && argc != 3) {
		fprintf(stderr, "usage: %s REPORT-FILE|- [ACCESS-POINTS]\n", argv[0]);
		return 2;
	}
	SurveyFixture survey = argc == 3 ? makeFullSurvey(static_cast<unsigned>(atoi(argv[2])))
	                                 : makeSampleSurvey();
	if (strcmp(argv[1], "-") == 0)
		return writeSurveyReport(survey.table()) == 0 ? 0 : 1;
	FILE *file = fopen(argv[1], "w");
	if (!file) {
		perror(argv[1]);
		return 1;
	}
	writeReportDocument(file, survey.table());
	return fclose(file) == 0 ? 0 : 1;
}
