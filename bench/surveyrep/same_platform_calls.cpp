// What the report's whole-process cost is measured against: the platform calls of
// `surveyrep -c 0`, and the bytes of a given file written to the report's path, in one of two
// ways: `mapped-fwrite`, mapped from the file and written with one fwrite into the report opened
// with "w+" (emptied in place); `buffer-writes`, mapped with its pages filled in beforehand and
// written in 64 KiB write calls into a new file put at the report's path, the least that writing
// those bytes costs.
#include "platform/site_survey.h"
#include "surveyrep/report_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t WRITE_SIZE = 64 * 1024;

bool writeMapped(const void *bytes, size_t size)
{
	FILE *out = fopen(SURVEY_REPORT_PATH, "w+");
	if (!out)
		return false;
	fwrite(bytes, 1, size, out);
	return fclose(out) == 0;
}

bool writeBuffer(const char *bytes, size_t size)
{
	unlink(SURVEY_REPORT_PATH);
	const int out = open(SURVEY_REPORT_PATH, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if (out < 0)
		return false;
	for (size_t at = 0; at < size;) {
		const ssize_t n =
		        write(out, bytes + at, size - at < WRITE_SIZE ? size - at : WRITE_SIZE);
		if (n <= 0)
			return false;
		at += static_cast<size_t>(n);
	}
	return close(out) == 0;
}

} // namespace

int main(int argc, char **argv)
{
	const bool mapped = argc == 3 && strcmp(argv[1], "mapped-fwrite") == 0;
	if (argc != 3 || (!mapped && strcmp(argv[1], "buffer-writes") != 0)) {
		fprintf(stderr, "usage: %s mapped-fwrite|buffer-writes REPORT-BYTES\n", argv[0]);
		return 2;
	}
	const int in = open(argv[2], O_RDONLY | O_CLOEXEC);
	struct stat st;
	if (in < 0 || fstat(in, &st) != 0) {
		perror(argv[2]);
		return 1;
	}
	const size_t size = static_cast<size_t>(st.st_size);
	// The buffer-writes program's pages are mapped before the survey, so that none of its
	// writes waits for a page fault.
	void *bytes = mmap(nullptr, size, PROT_READ,
	                   mapped ? MAP_PRIVATE : MAP_PRIVATE | MAP_POPULATE, in, 0);
	if (bytes == MAP_FAILED)
		return 1;
	close(in);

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
	const bool written = mapped ? writeMapped(bytes, size)
	                            : writeBuffer(static_cast<const char *>(bytes), size);
	SS_Stop();
	return written ? 0 : 1;
}
