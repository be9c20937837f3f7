// The HTML site survey report: the document, its head, heading and tail.
#include "surveyrep/survey_report.h"

#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"
#include "surveyrep/text_escape.h"

#include <cstdint>

namespace
{
// Writes the survey report as one HTML page on an open stream: the head with its style sheet, a
// heading with the network name, the neighbor table, then the details of each counted record.
// Fixed markup goes through html_fprintf, while texts from radio frames pass through the escaping
// functions, which hand their pieces to putMarkupPiece. No step tells the next about a failed
// write, so the caller has to look at the stream's error flag afterwards.
constexpr char DOCTYPE_PUBLIC[] = "-//W3C//DTD HTML 4.01//EN";
constexpr char DOCTYPE_SYSTEM[] = "http://www.w3.org/TR/html4/strict.dtd";
constexpr char REPORT_TITLE[] = "Halyx Site Survey Report";
constexpr char LOGO_PATH[] = "/Images/Logo";
constexpr char LOGO_ALT[] = "Norvane Systems";
// Names are UTF-8 as the air gave them.
constexpr char CONTENT_TYPE[] = "text/html; charset=utf-8";

// Pieces of the printable form hold no zero byte, so html_puttext reads each one whole.
bool putMarkupPiece(void *file, const char *piece, size_t len)
{
	// False ends the escaping of the current text only: the callers here drop the result and the
	// document goes on.
	return html_puttext(static_cast<FILE *>(file), piece, len) >= 0;
}

void writeOutsideText(FILE *file, const char *text, size_t maxLen)
{
	escapeText(text, maxLen, putMarkupPiece, file);
}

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
	// SIZE_MAX sets no limit, so the name is read up to its zero byte and must have one.
	writeOutsideText(file, surveySsid(table), SIZE_MAX);
	html_fprintf(file, " </th></tr></table>");
}

void writeTail(FILE *file)
{
	html_fprintf(file, "</body>\n</html>\n");
}

} // namespace

// Position is meaning here: a name left out shifts all those after it and leaves a null pointer in
// the last place.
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
	// The field's size bounds the read, so a name that fills it needs no terminator. Zero bytes at
	// the end are dropped, one in the middle is shown: A, P, zero, 7 gives AP\x007.
	escapeField(record->apName, sizeof(record->apName), putMarkupPiece, file);
}

void writeCountry(FILE *file, const SS_BssRecord *record)
{
	escapeField(record->countryString, sizeof(record->countryString), putMarkupPiece, file);
}

void writeReportDocument(FILE *file, const SS_SurveyTable *table)
{
	writeHead(file, table);
	writeHeading(file, table);
	writeNeighborTable(file, table);
	// With a count of zero the page still has its heading, neighbor table and closing tags.
	const unsigned count = reportRecordCount(table);
	for (unsigned i = 0; i < count; i++) {
		html_fprintf(file, "<br/>");
		writeApDetails(file, &table->records[i]);
	}
	writeTail(file);
}
