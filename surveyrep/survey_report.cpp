// The HTML site survey report: the file, the document's head, heading and tail.
#include "surveyrep/survey_report.h"

#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"
#include "surveyrep/text_escape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

const char SURVEY_REPORT_PATH[] = "/var/log/sitesurvey.html";

namespace
{
const char DOCTYPE_PUBLIC[] = "-//W3C//DTD HTML 4.01//EN";
const char DOCTYPE_SYSTEM[] = "http://www.w3.org/TR/html4/strict.dtd";
const char REPORT_TITLE[] = "Halyx Site Survey Report";
const char LOGO_PATH[] = "/Images/Logo";
const char LOGO_ALT[] = "Norvane Systems";
// Names are UTF-8 as the air gave them.
const char CONTENT_TYPE[] = "text/html; charset=utf-8";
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

namespace
{
// Pieces of the printable form hold no zero byte, so html_puttext reads each one whole.
bool putMarkupPiece(void *file, const char *piece, size_t len)
{
	return html_puttext(static_cast<FILE *>(file), piece, len) >= 0;
}

void writeOutsideText(FILE *file, const char *text, size_t maxLen)
{
	escapeText(text, maxLen, putMarkupPiece, file);
}
} // namespace

void writeApName(FILE *file, const SS_BssRecord *record)
{
	writeOutsideText(file, record->apName, sizeof(record->apName));
}

void writeCountry(FILE *file, const SS_BssRecord *record)
{
	writeOutsideText(file, record->countryString, sizeof(record->countryString));
}

namespace
{

void writeHead(FILE *file, const SS_SurveyTable *table)
{
	html_fprintf(file, "<!DOCTYPE HTML PUBLIC \"%s\" \"%s\">\n", DOCTYPE_PUBLIC,
	             DOCTYPE_SYSTEM);
	html_fprintf(file, "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=%q/>\n",
	             CONTENT_TYPE);
	html_fprintf(file, "<title>%s</title>\n<style type=\"text/css\">\n", REPORT_TITLE);
	writeStyleSheet(file, table);
	html_fprintf(file, "</style></head>\n<body>\n");
}

void writeHeading(FILE *file, const SS_SurveyTable *table)
{
	html_fprintf(file, "<table><tr><th><img src=%q alt=%q></p></th>", LOGO_PATH, LOGO_ALT);
	html_fprintf(file, "<th %C>%s SSID:", className(CLASS_REPORT_HEADING), REPORT_TITLE);
	writeOutsideText(file, surveySsid(table), SIZE_MAX);
	html_fprintf(file, " </th></tr></table>");
}

void writeTail(FILE *file)
{
	html_fprintf(file, "</body>\n</html>\n");
}

} // namespace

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

namespace
{
enum { REPORT_FILE_BUFFER = 64 * 1024 };
// Before the umask, as fopen creates files.
enum { REPORT_FILE_MODE = 0666 };

// Empties fd when it is a regular file of one name. False otherwise, with errno set, or 0 for
// anything that is not a regular file.
bool emptyReportFile(int fd)
{
	struct stat st;
	if (fstat(fd, &st) != 0)
		return false;
	if (!S_ISREG(st.st_mode)) {
		errno = 0;
		return false;
	}
	if (st.st_nlink != 1) {
		errno = EMLINK; // a hard link: its other names would be emptied too
		return false;
	}
	return ftruncate(fd, 0) == 0;
}
} // namespace

FILE *openReportFile(const char *path)
{
	// Anyone who can write /var/log could put a link there to a file of root's, or a FIFO that
	// blocks the run before the survey is stopped: the last component is never followed,
	// opening never waits, and only a regular file of one name is emptied and written. Opening
	// in place, rather than renaming a new file over the old, keeps an existing report's owner
	// and permissions as "w+" did.
	const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
	                    REPORT_FILE_MODE);
	if (fd < 0)
		return nullptr;
	if (!emptyReportFile(fd)) {
		const int error = errno;
		close(fd);
		errno = error;
		return nullptr;
	}
	FILE *file = fdopen(fd, "w+");
	if (!file) {
		const int error = errno;
		close(fd);
		errno = error;
		return nullptr;
	}
	// The report runs to megabytes, and the default buffer would cost a system call every
	// 4 KiB. The buffer is given, since glibc ignores the size of one it allocates itself; a
	// run writes one report, so one buffer serves.
	static char buffer[REPORT_FILE_BUFFER];
	setvbuf(file, buffer, _IOFBF, sizeof buffer);
	return file;
}

namespace
{

const char NOT_REGULAR[] = "not a regular file";

void reportFileError(const char *path, int error)
{
	fprintf(stderr, "surveyrep: %s: %s\n", path, error != 0 ? strerror(error) : NOT_REGULAR);
}

// Closes the report, emptied when a write failed, so that no cut-off report stays looking like a
// finished one. Returns 0, or the error of the failed write.
int finishReportFile(FILE *file)
{
	int error = 0;
	if (fflush(file) != 0 || ferror(file))
		error = errno != 0 ? errno : EIO;
	if (error != 0 && ftruncate(fileno(file), 0) != 0) {
		// Nothing more can be done about what stays in the file; the message says it.
	}
	if (fclose(file) != 0 && error == 0)
		error = errno != 0 ? errno : EIO;
	return error;
}

int writeReportFile(const char *path, const SS_SurveyTable *table)
{
	errno = 0;
	FILE *file = openReportFile(path);
	if (!file) {
		reportFileError(path, errno);
		return -1;
	}
	errno = 0;
	if (table)
		writeReportDocument(file, table);
	const int error = finishReportFile(file);
	if (error != 0) {
		reportFileError(path, error);
		return -1;
	}
	return 0;
}

} // namespace

int writeSurveyReport(const SS_SurveyTable *table)
{
	return writeReportFile(SURVEY_REPORT_PATH, table);
}
