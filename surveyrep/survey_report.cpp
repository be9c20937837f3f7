// The HTML site survey report: the file, the document's head, heading and tail.
#include "surveyrep/survey_report.h"

#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"

const char SURVEY_REPORT_PATH[] = "/var/log/sitesurvey.html";

namespace
{
const char DOCTYPE_PUBLIC[] = "-//W3C//DTD HTML 4.01//EN";
const char DOCTYPE_SYSTEM[] = "http://www.w3.org/TR/html4/strict.dtd";
const char REPORT_TITLE[] = "Halyx Site Survey Report";
const char LOGO_PATH[] = "/Images/Logo";
const char LOGO_ALT[] = "Norvane Systems";
} // namespace

const char *const reportClassNames[CLASS_COUNT] = {
        "bTable",
        "rowData",
        "rowHeading",
        "columnData",
        "columnHeading",
        "embeddedTable",
        "sweepCount",
        "reportHeading",
        "apName",
        "macAddr",
        "channel",
        "country",
        "beaconInterval",
        "dtimPeriod",
        "rssi",
        "bssLostCount",
        "proxyArp",
        "quorlVerNum",
        "cu",
        "stationCount",
        "aac",
        "warningFlags",
        "wmmSupported",
        "uapsdSupported",
        "dataRates",
        "multicastCipher",
        "unicastCipher",
        "akm",
        "security",
        "ChanPow",
        "quorlPower",
        "dot11hPower",
};

void writeApName(FILE *file, const SS_BssRecord *record)
{
	html_puttext(file, record->apName, sizeof(record->apName));
}

void writeCountry(FILE *file, const SS_BssRecord *record)
{
	html_puttext(file, record->countryString, sizeof(record->countryString));
}

void writeHead(FILE *file, const SS_SurveyTable *table)
{
	html_fprintf(file, "<!DOCTYPE HTML PUBLIC \"%s\" \"%s\">\n", DOCTYPE_PUBLIC,
	             DOCTYPE_SYSTEM);
	html_fprintf(file, "<html>\n<head>\n<title>%s</title>\n<style type=\"text/css\">\n",
	             REPORT_TITLE);
	writeStyleSheet(file, table);
	html_fprintf(file, "</style></head>\n<body>\n");
}

void writeHeading(FILE *file, const SS_SurveyTable *table)
{
	html_fprintf(file, "<table><tr><th><img src=%q alt=%q></p></th>", LOGO_PATH, LOGO_ALT);
	html_fprintf(file, "<th %C>%s SSID:", cls(CLASS_REPORT_HEADING), REPORT_TITLE);
	html_puttext(file, surveySsid(table), SIZE_MAX);
	html_fprintf(file, " </th></tr></table>");
}

void writeTail(FILE *file)
{
	html_fprintf(file, "</body>\n</html>\n");
}

void writeReportDocument(FILE *file, const SS_SurveyTable *table)
{
	writeHead(file, table);
	writeHeading(file, table);
	writeNeighborTable(file, table);
	const unsigned count = reportRecordCount(table);
	for (unsigned i = 0; i < count; i++) {
		html_fprintf(file, "<br/>");
		writeApDetails(file, &table->records[i]);
	}
	writeTail(file);
}

FILE *openReportFile(const char *path)
{
	// The report runs to megabytes, and the default buffer would cost a system call every
	// 4 KiB. The buffer is given, since glibc ignores the size of one it allocates itself; a
	// run writes one report, so one buffer serves.
	static char buffer[REPORT_FILE_BUFFER];
	FILE *file = fopen(path, "w+");
	if (file)
		setvbuf(file, buffer, _IOFBF, sizeof buffer);
	return file;
}

void writeSurveyReport(const SS_SurveyTable *table)
{
	FILE *file = openReportFile(SURVEY_REPORT_PATH);
	if (!file)
		return;
	writeReportDocument(file, table);
	fclose(file);
}
