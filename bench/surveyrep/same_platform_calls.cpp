// What the report's whole-process cost is measured against: the platform calls of
// `surveyrep -c 0`, and the bytes of a given file, mapped, written to the report's path with one
// fwrite.
#include "platform/site_survey.h"
#include "surveyrep/report_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char **argv)
{
	if (argc != 2) {
		fprintf(stderr, "usage: %s REPORT-BYTES\n", argv[0]);
		return 2;
	}
	const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
	struct stat st;
	if (in < 0 || fstat(in, &st) != 0) {
		perror(argv[1]);
		return 1;
	}
	const size_t size = static_cast<size_t>(st.st_size);
	void *bytes = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
	close(in);
	if (bytes == MAP_FAILED)
		return 1;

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
	fwrite(bytes, 1, size, out);
	fclose(out);
	SS_Stop();
	return 0;
}
