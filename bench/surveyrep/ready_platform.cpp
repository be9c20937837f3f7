// A libhalyx of the benchmark's own: the site survey calls over a survey table laid out in a
// file, mapped as it is at a fixed address, so that the table costs nothing to serve and a
// report's cell ids are the same from run to run and from build to build.
#include "bench/surveyrep/ready_platform.h"
#include "platform/site_survey.h"
#include "platform/survey_records.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

void *table;
size_t tableSize;

SS_SurveyTable *ready()
{
	return static_cast<SS_SurveyTable *>(table);
}

} // namespace

extern "C" int SS_Start(void)
{
	const char *path = getenv(READY_TABLE_VARIABLE);
	const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : -1;
	struct stat st;
	if (fd < 0 || fstat(fd, &st) != 0 ||
	    static_cast<size_t>(st.st_size) <= sizeof(SS_SurveyTable)) {
		fprintf(stderr, "ready platform: no survey table in %s\n",
		        path ? path : READY_TABLE_VARIABLE);
		if (fd >= 0)
			close(fd);
		return -1;
	}
	tableSize = static_cast<size_t>(st.st_size);
	table = mmap(reinterpret_cast<void *>(READY_TABLE_ADDRESS), tableSize, PROT_READ,
	             MAP_PRIVATE | MAP_FIXED_NOREPLACE, fd, 0);
	close(fd);
	if (table == MAP_FAILED) {
		perror("ready platform: mmap");
		return -1;
	}
	return 0;
}

extern "C" char *SS_GetSSID(void)
{
	return static_cast<char *>(table) + SS_SURVEY_SSID_OFFSET;
}

extern "C" int SS_BeginUpdate(void)
{
	return 0;
}

extern "C" SS_BssRecord *SS_GetBSSID(int index)
{
	const unsigned count =
	        ready()->recordCount < SS_MAX_RECORDS ? ready()->recordCount : SS_MAX_RECORDS;
	return index >= 0 && static_cast<unsigned>(index) < count ? &ready()->records[index]
	                                                          : nullptr;
}

extern "C" int SS_EndUpdate(void)
{
	return 0;
}

extern "C" SS_SurveyTable *SS_GetSiteSurvey(void)
{
	return ready();
}

extern "C" int SS_Stop(void)
{
	munmap(table, tableSize);
	return 0;
}
