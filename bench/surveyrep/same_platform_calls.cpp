// What the report's whole-process cost is measured against: the platform calls of
// `surveyrep -c 0`, and the bytes of a given file written to the report's path with one fwrite.
#include "platform/site_survey.h"
#include "surveyrep/report_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s REPORT-BYTES\n", argv[0]);
		return 2;
	}
	FILE *in = fopen(argv[1], "rb");
	if (!in) {
		perror(argv[1]);
		return 1;
	}
	fseek(in, 0, SEEK_END);
	const long size = ftell(in);
	rewind(in);
	char *bytes = static_cast<char *>(malloc(static_cast<size_t>(size)));
	if (!bytes || fread(bytes, 1, static_cast<size_t>(size), in) != static_cast<size_t>(size))
		return 1;
	fclose(in);

	if (SS_Start() != 0)
		return 1;
	const volatile char *name = SS_GetSSID();
	if (!name)
		return 1;
	do
		sleep(1);
	while (*name == '\0');
	if (!SS_GetSiteSurvey())
		return 1;
	FILE *out = fopen(SURVEY_REPORT_PATH, "w+");
	if (!out)
		return 1;
	fwrite(bytes, 1, static_cast<size_t>(size), out);
	fclose(out);
	SS_Stop();
	free(bytes);
	return 0;
}
