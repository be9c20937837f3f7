// Writes the report of the sample survey to the file named on the command line, or with "-"
// through writeSurveyReport to the report's own path.
#include "surveyrep/survey_report.h"
#include "tests/surveyrep/survey_fixture.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s REPORT-FILE|-\n", argv[0]);
		return 2;
	}
	SurveyFixture survey = makeSampleSurvey();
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
