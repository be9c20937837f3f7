// The survey run.
#include "surveyrep/survey_run.h"

#include "common/decimal_number.h"
#include "platform/site_survey.h"
#include "platform/survey_records.h"
#include "surveyrep/console_listing.h"
#include "surveyrep/report_file.h"
#include "surveyrep/text_escape.h"

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

constexpr char OPTIONS[] = "c:";
constexpr int POLL_SECONDS = 1;
constexpr int LISTING_PAUSE_SECONDS = 1;

[[noreturn]] void usage()
{
	printf("Usage:\n");
	printf("\t-c <count> - # of interations to run Site Survey App\n");
	exit(0);
}

// The platform library fills the name from a thread of its own while we sleep.
void waitForName(const char *name)
{
	const volatile char *first = name;
	do
		sleep(POLL_SECONDS);
	while (*first == '\0');
}

void printNetworkName(const char *name)
{
	printf("SSID = ");
	putEscaped(stdout, name, SIZE_MAX);
	printf("\n");
}

} // namespace

void parseOptions(int argc, char **argv, int *count)
{
	int option;
	while ((option = getopt(argc, argv, OPTIONS)) != -1) {
		if (option != 'c')
			usage();
		*count = decimalNumber(optarg);
	}
}

void listAccessPoints()
{
	SS_BeginUpdate();
	for (int index = 0; index < static_cast<int>(SS_MAX_RECORDS); index++) {
		const SS_BssRecord *record = SS_GetBSSID(index);
		if (!record)
			break;
		printApRecord(stdout, record);
	}
	SS_EndUpdate();
}

int runSurvey(int argc, char **argv)
{
	// Each line as it is printed, also through a pipe; a reader that goes away, or a limit on
	// the size of files, must not end the run before the report is written and the survey
	// stopped: the write fails instead.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	signal(SIGPIPE, SIG_IGN);
	signal(SIGXFSZ, SIG_IGN);
	int count = SURVEY_DEFAULT_LISTINGS;
	parseOptions(argc, argv, &count);

	const int started = SS_Start();
	// No survey, no report of this run: the old one stays, and the status tells scripts.
	if (started != 0) {
		printf("SiteSurvey unable to start properly %d\n", started);
		return 1;
	}

	// Every run that starts a survey leaves a report of its own, empty when there is nothing to
	// show, so that an older one cannot pass for this run's.
	const char *name = SS_GetSSID();
	if (!name) {
		fprintf(stderr, "surveyrep: the platform library gave no network name\n");
		const int written = writeSurveyReport(nullptr);
		SS_Stop();
		return written == 0 ? 0 : 1;
	}
	waitForName(name);
	printNetworkName(name);

	for (int i = 0; i < count; i++) {
		sleep(LISTING_PAUSE_SECONDS);
		printf("------ Display %d -------\n", i);
		listAccessPoints();
	}

	const SS_SurveyTable *table = SS_GetSiteSurvey();
	if (!table)
		fprintf(stderr, "surveyrep: the platform library gave no survey results\n");
	const int written = writeSurveyReport(table);
	SS_Stop();
	return written == 0 ? 0 : 1;
}
