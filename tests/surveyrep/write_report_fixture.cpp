// Writes the report of the sample survey to the file named on the command line.
#include "survey_fixture.h"
#include "surveyrep/survey_report.h"

#include <cstdio>

int main(int argc, char **argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s REPORT-FILE\n", argv[0]);
		return 2;
	}
	FILE *file = fopen(argv[1], "w");
	if (!file) {
		perror(argv[1]);
		return 1;
	}
	SurveyFixture survey = makeSampleSurvey();
	writeReportDocument(file, survey.table());
	return fclose(file) == 0 ? 0 : 1;
}
