// The HTML report read back from the file it writes: style sheet lists against the cells they
// name, neighbour table layout and figures, detail rows, warnings, and hostile names.
#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"
#include "surveyrep/survey_report.h"
#include "tests/support/capture.h"
#include "tests/support/markup_filter.h"
#include "tests/surveyrep/html_walker.h"
#include "tests/surveyrep/survey_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Renders survey tables built in memory into the HTML report, parses the output back and compares
// it with the values put into the table. A Report does this once, in its constructor: render()
// captures the document, parseHtml() turns it into elements, and the neighbour grid and the detail
// sections are indexed from those. Tests tie cells to fields through cellId(), which takes a
// field's address, so the expected ids must be computed from the very table that was rendered. The
// markup filter keeps its state in the globals tag_depth and tag_state, which render() restarts
// before each document and some tests read afterwards.
std::string render(const SS_SurveyTable *table)
{
	restartMarkupFilter();
	return capture([table](FILE *file) { writeReportDocument(file, table); });
}

// The style sheet names the same ids after a "#": cell number 12 has the id "I12" and is listed as
// "#I12".
std::string idOf(uint32_t cell)
{
	return "I" + std::to_string(cell);
}

// The cell numbers listed before the rule that ends with `rule`.
std::vector<uint32_t> styleList(const std::string &sheet, const std::string &rule)
{
	// The line break is part of the search, so only a rule that ends its line is found.
	const size_t end = sheet.find(rule + "\n");
	EXPECT_NE(std::string::npos, end) << rule;
	// The selectors stand on the rule's own line, so the list begins after the preceding line
	// break. When the rule itself begins the line, start equals end and the result is empty, which
	// is how a colour with no cells reads.
	const size_t start = sheet.rfind('\n', end) + 1;
	std::vector<uint32_t> cells;
	for (size_t pos = start; pos < end;) {
		// Every entry is "#I<number>, " with the separator after the last one too, so stepping
		// over ", " ends exactly at the rule. "#I12, #I40, td.warning {color:red}" gives 12 and
		// 40.
		EXPECT_EQ(0, sheet.compare(pos, 2, "#I"));
		char *next = nullptr;
		cells.push_back(static_cast<uint32_t>(strtoul(sheet.c_str() + pos + 2, &next, 10)));
		EXPECT_EQ(0, strncmp(next, ", ", 2));
		pos = static_cast<size_t>(next - sheet.c_str()) + 2;
	}
	return cells;
}

// Each rule brings a selector of its own that closes the comma-separated list, so the list before
// it may be empty or end in a comma.
constexpr char RED_RULE[] = "td.warning {color:red}";
constexpr char YELLOW_RULE[] = "#IdentityStyle {background-color:yellow}";
constexpr char PINK_RULE[] = "#ChannelOverlap {background-color:pink}";

// The report of a table, walked: the neighbour table as a grid and the detail sections.
struct Report {
	// Members are initialised in the order of their declaration, so text has to stay declared
	// before doc, which is parsed from it.
	explicit Report(const SS_SurveyTable *table) : text(render(table)), doc(parseHtml(text))
	{
		// at(0) throws if the document has no neighbour table, which fails the test before
		// anything is indexed through it.
		neighborTable = doc.all("table", "bTable").at(0);
		for (int tr : doc.elements[neighborTable].children) {
			std::vector<int> cells;
			// Only td cells are kept. Header rows hold none and drop out below, and the label
			// cells inside data rows are skipped, so that grid row and column numbers equal record
			// numbers.
			for (int c : doc.elements[tr].children)
				if (doc.elements[c].name == "td")
					cells.push_back(c);
			if (!cells.empty())
				grid.push_back(cells);
		}
		// The bound is the count the report uses, because recordCount in the table may be larger
		// than the number of records it holds.
		for (unsigned i = 0; i < reportRecordCount(table); i++) {
			char id[16];
			const uint8_t *m = table->records[i].bssid;
			// An M and twelve hex digits take 14 bytes with the terminator. Record 3 named by
			// nameRecord() has the id M001A2B3C4D03.
			snprintf(id, sizeof(id), "M%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2],
			         m[3], m[4], m[5]);
			// A missing section is stored as -1 instead of being left out, so that the position in
			// the list stays the record number.
			sections.push_back(doc.byId(id));
		}
	}

	const HtmlElement &element(int index) const { return doc.elements.at(index); }
	// The row is the record whose neighbour list is shown, the column the access point that the
	// entry is about.
	const HtmlElement &cell(unsigned row, unsigned column) const
	{
		return element(grid.at(row).at(column));
	}
	// The detail section that holds an element: from its table up to the next one.
	int sectionOf(int index) const
	{
		// Relies on element numbers that grow through the document and on sections in record
		// order: the last table at or before the element wins. With tables at 40, 90 and 140,
		// element 100 belongs to record 1, and element 30 gives -1. The last section has no end,
		// so whatever follows its table counts as part of it.
		int found = -1;
		for (size_t i = 0; i < sections.size(); i++)
			if (sections[i] >= 0 && sections[i] <= index)
				found = static_cast<int>(i);
		return found;
	}
	// Texts of the cells of one class within a record's detail section.
	std::vector<std::string> sectionTexts(unsigned record, const std::string &name,
	                                      const std::string &cls) const
	{
		// The texts keep the order in which all() returns the elements, and the tests pick single
		// values from them by position.
		std::vector<std::string> texts;
		for (int e : doc.all(name, cls))
			if (sectionOf(e) == static_cast<int>(record))
				texts.push_back(element(e).text);
		return texts;
	}

	std::string text;
	HtmlDocument doc;
	int neighborTable;
	// Indices into doc.elements, not texts, so that a test can also reach a cell's attributes and
	// parent.
	std::vector<std::vector<int>> grid;
	// The detail table of each reported record as an index into doc.elements, -1 where the
	// document has none.
	std::vector<int> sections;
};

// Every red entry in order, with the text of the cell it names, or none for fields no cell shows.
TEST(SurveyReport, RedListNamesTheWarnedCells)
{
	// The references below point into this fixture's table. Fields of an equal table elsewhere
	// would have other addresses and could not stand for the cells rendered here.
	SurveyFixture f = makeSampleSurvey();
	const SS_BssRecord &lobby = f.record(AP_LOBBY);
	const SS_BssRecord &office = f.record(AP_OFFICE);
	const SS_BssRecord &longName = f.record(AP_LONG_NAME);
	struct Expected {
		unsigned record;
		const void *field;
		unsigned bit;
		const char *text;
	};
	// The rows are compared with the list position by position, so their order matters: by record,
	// then in the order in which the report lists a record's fields. For the rate maps the bit
	// picks the rate, for example bit 0 for "1" and bit 3 for "6". A null text marks an entry that
	// the sheet lists although no element has its id.
	const Expected expected[] = {
	        {AP_LOBBY, &lobby.beaconInterval, 0, "200"},
	        {AP_LOBBY, &lobby.countryString, 0, "US"},
	        {AP_LOBBY, &lobby.basicRateMap, 0, "1"},
	        {AP_LOBBY, &lobby.basicRateMap, 1, "2"},
	        {AP_LOBBY, &lobby.basicRateMap, 2, "5"},
	        {AP_LOBBY, &lobby.optionalRateMap, 3, "6"},
	        {AP_LOBBY, &lobby.optionalRateMap, 4, "9"},
	        {AP_OFFICE, &office.dtimPeriod, 0, "3"},
	        {AP_OFFICE, &office.basicRateMap, 0, "1"},
	        {AP_OFFICE, &office.basicRateMap, 1, "2"},
	        {AP_OFFICE, &office.basicRateMap, 2, "5"},
	        {AP_OFFICE, &office.basicRateMap, 3, "6"},
	        {AP_OFFICE, &office.basicRateMap, 5, nullptr}, // only the reference has 11
	        {AP_OFFICE, &office.optionalRateMap, 3, nullptr},
	        {AP_OFFICE, &office.optionalRateMap, 4, nullptr},
	        {AP_OFFICE, &office.optionalRateMap, 8, nullptr},
	        {AP_OFFICE, &office.optionalRateMap, 9, nullptr},
	        {AP_OFFICE, &office.optionalRateMap, 10, nullptr},
	        {AP_OFFICE, &office.optionalRateMap, 11, nullptr},
	        {AP_OFFICE, &office.acParams[1].aciAifsn, 0, "7"},
	        {AP_OFFICE, &office.acParams[1].txopLimit, 0, "0"},
	        {AP_LONG_NAME, &longName.flags, 2, nullptr},
	        {AP_LONG_NAME, &longName.flags, 4, nullptr},
	        {AP_LONG_NAME, &longName.countryString, 0, "ABCD"},
	};
	Report report(f.table());
	const std::vector<uint32_t> listed = styleList(report.doc.styleSheet, RED_RULE);
	// Has to stop the test on a mismatch, since the loop runs over the listed entries and a longer
	// list would index past the expected ones.
	ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), listed.size());
	for (size_t k = 0; k < listed.size(); k++) {
		const Expected &e = expected[k];
		SCOPED_TRACE(k);
		EXPECT_EQ(cellId(e.field, e.bit), listed[k]);
		const int cell = report.doc.byId(idOf(listed[k]));
		if (!e.text) {
			EXPECT_EQ(-1, cell);
			continue;
		}
		ASSERT_GE(cell, 0);
		EXPECT_EQ(e.text, report.element(cell).text);
		// The text alone does not identify a cell, because rates such as "1" occur in several
		// records, so the section is checked too.
		EXPECT_EQ(static_cast<int>(e.record), report.sectionOf(cell));
	}
}

// Each warning alone on a one-record table: the red list names its cell and no other, with the
// text that cell shows, or none where no cell shows the field.
TEST(SurveyReport, RedListOfEachWarning)
{
	// The record stays the same for all cases and only warningFlags changes, so a difference
	// between two red lists comes from the warning alone.
	SurveyFixture f(1);
	SS_BssRecord &r = f.record(0);
	nameRecord(r, 0, "ap");
	r.flags = SS_FLAG_POWER_CONSTRAINT | SS_FLAG_QUORL_POWER | SS_FLAG_CF_PARAMS |
	          SS_FLAG_IBSS | SS_FLAG_FREQ_HOPPING | SS_FLAG_QBSS_LOAD | SS_FLAG_COUNTRY;
	r.beaconInterval = 100;
	r.dtimPeriod = 3;
	// Three bytes are copied so that the terminator goes along with the two letters.
	memcpy(r.countryString, "US", 3);
	r.wmmSupported = 1;
	r.proxyArp = SS_PROXY_ARP_FLAG;
	// Counts the zero bits below the lowest set bit, which for a one-bit mask is the bit's number:
	// 0x10 gives 4. The mask must not be 0, for which the builtin's result is undefined.
	const auto flag = [](uint32_t mask) { return static_cast<unsigned>(__builtin_ctz(mask)); };
	struct Case {
		SsWarningBit warning;
		const void *field; // null: nothing listed
		unsigned bit;
		const char *text; // null: no cell shows it
	};
	// Flag warnings are named by the address of r.flags together with the flag's bit number. Two
	// warnings share r.unused110 and are told apart by the bits 0 and 1. uapsdSupported is left at
	// zero, hence its "No".
	const Case cases[] = {
	        {SS_WARN_BEACON_INTERVAL, &r.beaconInterval, 0, "100"},
	        {SS_WARN_DTIM_PERIOD, &r.dtimPeriod, 0, "3"},
	        {SS_WARN_CAPABILITY, nullptr, 0, nullptr},
	        {SS_WARN_BASIC_RATE_MAP, nullptr, 0, nullptr},
	        {SS_WARN_RATE_BIT_MAP, nullptr, 0, nullptr},
	        {SS_WARN_FREQUENCY_HOPPING, &r.flags, flag(SS_FLAG_FREQ_HOPPING), nullptr},
	        {SS_WARN_CFIE, &r.flags, flag(SS_FLAG_CF_PARAMS), nullptr},
	        {SS_WARN_IBSS, &r.flags, flag(SS_FLAG_IBSS), nullptr},
	        {SS_WARN_COUNTRY_STRING, &r.countryString, 0, "US"},
	        {SS_WARN_REGULATORY_DOMAIN, nullptr, 0, nullptr},
	        {SS_WARN_WMM, &r.wmmSupported, 0, "Yes"},
	        {SS_WARN_UAPSD, &r.uapsdSupported, 0, "No"},
	        {SS_WARN_PROXY_ARP, &r.proxyArp, 0, "Yes"},
	        {SS_WARN_SECURITY, nullptr, 0, nullptr},
	        {SS_WARN_DOT11D_DISABLED, &r.flags, flag(SS_FLAG_COUNTRY), nullptr},
	        {SS_WARN_NO_SPECTRUM_MGMT, r.unused110, 0, nullptr},
	        {SS_WARN_CHANNEL_UNSUPPORTED, nullptr, 0, nullptr},
	        {SS_WARN_CHANNEL_PROFILE, nullptr, 0, nullptr},
	        {SS_WARN_QBSS, &r.flags, flag(SS_FLAG_QBSS_LOAD), nullptr},
	        {SS_WARN_PRIVACY, r.unused110, 1, nullptr},
	        {SS_WARN_LOW_RATE, nullptr, 0, nullptr},
	};
	// Ties the rows to the enumeration's count, so that a warning added there does not compile
	// until the table has grown as well.
	static_assert(sizeof(cases) / sizeof(cases[0]) == SS_WARNING_COUNT, "a row per warning");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.warning);
		// Assigned, not or-ed, so that the previous case's warning is gone before the report is
		// rendered again.
		r.warningFlags = 1u << c.warning;
		Report report(f.table());
		const std::vector<uint32_t> listed = styleList(report.doc.styleSheet, RED_RULE);
		if (!c.field) {
			EXPECT_TRUE(listed.empty());
			continue;
		}
		// Comparing with a one-element list rules out extra entries and also makes listed[0] valid
		// below.
		ASSERT_EQ(std::vector<uint32_t>{cellId(c.field, c.bit)}, listed);
		const int cell = report.doc.byId(idOf(listed[0]));
		if (!c.text) {
			EXPECT_EQ(-1, cell);
			continue;
		}
		ASSERT_GE(cell, 0);
		EXPECT_EQ(c.text, report.element(cell).text);
	}
}

TEST(SurveyReport, YellowAndPinkListsNameNeighborCells)
{
	SurveyFixture f = makeSampleSurvey();
	Report report(f.table());
	ASSERT_EQ(SAMPLE_AP_COUNT, report.grid.size());

	std::vector<std::string> diagonal;
	// AP_NO_OWN has no entry about itself, so its place on the diagonal is left out here and
	// checked to show "*" below.
	for (unsigned i = 0; i < SAMPLE_AP_COUNT; i++)
		if (i != AP_NO_OWN)
			diagonal.push_back(report.cell(i, i).attribute("id"));
	std::vector<std::string> yellow;
	for (uint32_t cell : styleList(report.doc.styleSheet, YELLOW_RULE))
		yellow.push_back(idOf(cell));
	EXPECT_EQ(diagonal, yellow);
	EXPECT_EQ("*", report.cell(AP_NO_OWN, AP_NO_OWN).text);

	// Same channel and listing each other: both cells; listing one way: one; not listing: none.
	const std::vector<std::string> sameChannel = {
	        report.cell(AP_LOBBY, AP_OFFICE).attribute("id"),
	        report.cell(AP_OFFICE, AP_LOBBY).attribute("id"),
	        report.cell(AP_ZERO_SEEN, AP_NO_OWN).attribute("id"),
	};
	std::vector<std::string> pink;
	for (uint32_t cell : styleList(report.doc.styleSheet, PINK_RULE))
		pink.push_back(idOf(cell));
	// Compared as ordered lists: the sheet has to name the cells row by row, and a repeated or
	// additional entry fails as well.
	EXPECT_EQ(sameChannel, pink);
}

TEST(SurveyReport, NeighborCellFigures)
{
	SurveyFixture f = makeSampleSurvey();
	Report report(f.table());
	struct Case {
		unsigned row, column;
		const char *text;
		bool hasId;
	};
	// Percentages are cut, not rounded: 3 of 8 is 37.5 and shows 37, 3 of 7 is 42.8 and shows 42.
	// A cell on the diagonal is counted against the table's sweeps, any other against the own
	// entry of its row. A divisor that is missing or 0 shows as "?".
	const Case cases[] = {
	        {AP_LOBBY, AP_LOBBY, "70% -50/-45", true},  // own entry: 7 of 10 sweeps
	        {AP_OFFICE, AP_LOBBY, "37% -68/-66", true}, // 3 against an own count of 8
	        {AP_LOBBY, AP_OFFICE, "42% -70/-65", true}, // 3 against 7
	        {AP_LOBBY, AP_LONG_NAME, "*", false},       // not in the list
	        {AP_NO_OWN, AP_LOBBY, "?% -85/-80", true},  // no own entry to count against
	        {AP_ZERO_SEEN, AP_ZERO_SEEN, "0% -60/-58", true},
	        {AP_ZERO_SEEN, AP_NO_OWN, "?% -82/-79", true}, // own entry counts 0
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		const HtmlElement &cell = report.cell(c.row, c.column);
		EXPECT_EQ(c.text, cell.text);
		// A cell that shows "*" has no id, so no list in the style sheet can name it.
		EXPECT_EQ(c.hasId, !cell.attribute("id").empty());
	}

	// sweepTotal stays 0 in the zeroed table, so the own entries have nothing to be counted
	// against. The other entry of row 0 does not need the sweeps: 4 against the own count of 5 is
	// 80%.
	SurveyFixture noSweeps(2);
	noSweeps.addNeighbor(0, 0, 5, 1, 2);
	noSweeps.addNeighbor(0, 1, 4, 3, 4);
	noSweeps.addNeighbor(1, 1, 3, 5, 6);
	Report zero(noSweeps.table());
	EXPECT_EQ("?% 1/2", zero.cell(0, 0).text);
	EXPECT_EQ("80% 3/4", zero.cell(0, 1).text);
	EXPECT_EQ("?% 5/6", zero.cell(1, 1).text);
	// Both own entries are still marked yellow, although neither has a percentage.
	EXPECT_EQ(2u, styleList(zero.doc.styleSheet, YELLOW_RULE).size());
}

// A row's entries in any order: the first of a column counts, and columns past the table's
// records are not shown.
TEST(SurveyReport, NeighborEntriesInAnyOrder)
{
	// Three records make the columns 0 to 2. Row 0 gets two entries about record 2, of which the
	// second must be ignored, and one about record 3, which has no column.
	SurveyFixture f(3);
	f.table()->sweepTotal = 10;
	f.addNeighbor(0, 2, 5, 1, 2);
	f.addNeighbor(0, 0, 10, 3, 4);
	f.addNeighbor(0, 2, 1, 5, 6);
	f.addNeighbor(0, 3, 1, 7, 8);
	f.addNeighbor(0, 1, 2, 9, 10);
	Report report(f.table());
	// The own count of 10 is both the whole of the 10 sweeps and the divisor for the rest of the
	// row, so 2 gives 20% and 5 gives 50%.
	EXPECT_EQ("100% 3/4", report.cell(0, 0).text);
	EXPECT_EQ("20% 9/10", report.cell(0, 1).text);
	EXPECT_EQ("50% 1/2", report.cell(0, 2).text);
	EXPECT_EQ(3u, report.grid[0].size());
	// Record 1 lists nobody, and its row is still drawn.
	EXPECT_EQ("*", report.cell(1, 0).text);
}

// Header rows before rows 0, 7, 14; a label cell before columns 0, 7, 14 of every row.
TEST(SurveyReport, HeaderRowsAndLabelCellsEverySeven)
{
	// 8 is the smallest count with a second header row, before row 7, and 15 the smallest with a
	// third, before row 14.
	for (unsigned n : {8u, 15u}) {
		SCOPED_TRACE(n);
		SurveyFixture f = makeFullSurvey(n);
		Report report(f.table());
		std::vector<std::string> rows;
		// Walks the table's children directly because report.grid has already dropped the header
		// rows and label cells. Each row becomes a string: d for a data cell, N for the table's
		// title, L for a row label, H for a column heading.
		for (int tr : report.element(report.neighborTable).children) {
			std::string row;
			for (int c : report.element(tr).children) {
				const HtmlElement &e = report.element(c);
				if (e.name == "td")
					row += 'd';
				else if (e.text == "Neighbor Table")
					row += 'N';
				else
					row += e.attribute("class") == "rowHeading" ? 'L' : 'H';
			}
			rows.push_back(row);
		}
		// With 8 records a header is the title, seven headings, the title again and the eighth
		// heading. A data row has its label in the two places where the header has the title.
		const std::string header = n == 8 ? "NHHHHHHHNH" : "NHHHHHHHNHHHHHHHNH";
		const std::string data = n == 8 ? "LdddddddLd" : "LdddddddLdddddddLd";
		std::vector<std::string> expected;
		for (unsigned i = 0; i < n; i++) {
			if (i % 7 == 0)
				expected.push_back(header);
			expected.push_back(data);
		}
		EXPECT_EQ(expected, rows);

		// Every link names an access point and leads to its detail table.
		for (int a : report.doc.all("a")) {
			const HtmlElement &link = report.element(a);
			// substr(1) drops the "#" in front of the target's id.
			const int target = report.doc.byId(link.attribute("href").substr(1));
			ASSERT_GE(target, 0) << link.attribute("href");
			EXPECT_EQ("table", report.element(target).name);
			// The first rowData cell of a section is the access point's name, which the link has
			// to show as well.
			EXPECT_EQ(report.sectionTexts(report.sectionOf(target), "td", "rowData")
			                  .at(0),
			          link.text);
		}
	}
}

TEST(SurveyReport, EmptyTableDocument)
{
	// Without records the rows and lists that depend on them are absent, so the fixed frame of the
	// document can be compared byte for byte.
	SurveyFixture f(0);
	f.setSsid("Net");
	const std::string text = render(f.table());
	// Only the beginning and the end of the document are fixed here. The head stops at the first
	// style rule, and the rest starts at the last rule before the three colour lists.
	const std::string head =
	        "\n  <!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
	        "\"http://www.w3.org/TR/html4/strict.dtd\">"
	        "\n    <html>\n      <head>"
	        "\n        <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>"
	        "\n        <title>Halyx Site Survey Report</title>"
	        "\n        <style type=\"text/css\">\n.bTable, ";
	EXPECT_EQ(head, text.substr(0, head.size()));
	// All three lists are empty, so each colour rule stands at the start of its line.
	const std::string rest =
	        "a:hover, a:active {text-decoration: none; background-color: "
	        "transparent; color: purple}\n"
	        "td.warning {color:red}\n"
	        "#IdentityStyle {background-color:yellow}\n"
	        "#ChannelOverlap {background-color:pink}\n"
	        "</style></head>\n      <body>\n        <table>\n          <tr>"
	        "\n            <th>"
	        "\n              <img src=\"/Images/Logo\" alt=\"Norvane Systems\">"
	        "</p></th>\n            <th class=\"reportHeading\">Halyx Site "
	        "Survey Report SSID:Net </th></tr></table>"
	        "\n        <table class=\"bTable\"></table></body></html>";
	// A shorter text would make the subtraction below wrap around, and substr() would throw.
	ASSERT_GE(text.size(), rest.size());
	EXPECT_EQ(rest, text.substr(text.size() - rest.size()));
	EXPECT_EQ(1, tag_depth) << "the declaration stays open";
}

// The value rows that a record's flags and WMM support add, in their order.
TEST(SurveyReport, DetailRowsFollowFlags)
{
	struct Case {
		const char *name;
		uint32_t flags;
		uint32_t wmm;
		// A row is recorded by its class, or by the text of its first cell when it has none, as
		// with the two rate rows.
		std::vector<std::string> rows;
		const char *country;
	};
	const std::vector<std::string> common = {"apName",     "macAddr", "sweepCount",
	                                         "channel",    "country", "beaconInterval",
	                                         "dtimPeriod", "rssi",    "bssLostCount"};
	const std::vector<std::string> rateAndSecurity = {
	        "Basic Rates:", "Optional Rates:", "multicastCipher", "unicastCipher",
	        "akm",          "proxyArp",        "wmmSupported",    "quorlVerNum"};
	// The first list is taken by value, so that appending to it leaves the shared lists unchanged
	// for the next case.
	auto join = [](std::vector<std::string> a, const std::vector<std::string> &b,
	               const std::vector<std::string> &c) {
		a.insert(a.end(), b.begin(), b.end());
		a.insert(a.end(), c.begin(), c.end());
		return a;
	};
	const Case cases[] = {
	        {"plain", 0, 0, join(common, rateAndSecurity, {}), "Unknown"},
	        {"all", 0x7f, 1,
	         join(join(common, {"cu", "stationCount", "aac"}, {}), rateAndSecurity,
	              {"quorlPower", "dot11hPower", "uapsdSupported"}),
	         "DE"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SurveyFixture f(1);
		SS_BssRecord &r = f.record(0);
		nameRecord(r, 0, c.name);
		r.flags = c.flags;
		r.wmmSupported = c.wmm;
		// Filled in both cases, so the "Unknown" of the plain case comes from the cleared flags
		// and not from an empty field.
		memcpy(r.countryString, "DE", 3);
		r.channel = 1;
		r.frequency = 2412;
		r.rssiLowest = -80;
		r.rssiHighest = -40;
		// Shifts bind tighter than |, so slot 0 holds ACI 3, the ACM bit and the low value 2.
		// Slots 1 to 3 stay zero and therefore carry ACI 0.
		r.acParams[0].aciAifsn = 3 << SS_AC_ACI_SHIFT | 1 << SS_AC_ACM_BIT | 2;
		Report report(f.table());
		const int table = report.sections.at(0);
		std::vector<std::string> rows;
		for (int tr : report.element(table).children) {
			const HtmlElement &row = report.element(tr);
			const std::string cls = row.attribute("class");
			rows.push_back(cls.empty() ? report.element(row.children.at(0)).text : cls);
		}
		EXPECT_EQ(c.rows, rows);
		// The positions used below follow the common rows: 3 is the channel, 4 the country and 7
		// the signal range.
		const std::vector<std::string> data = report.sectionTexts(0, "td", "rowData");
		EXPECT_EQ(c.country, data.at(4));
		EXPECT_EQ("1 - 2412hz", data.at(3));
		EXPECT_EQ("[-80 -40]", data.at(7));

		const std::vector<std::string> headings =
		        report.sectionTexts(0, "th", "columnHeading");
		if (c.wmm) {
			// Four access categories with five headings each, so heading 5 is the first one of
			// slot 1.
			ASSERT_EQ(4u * 5u, headings.size());
			EXPECT_EQ(" Voice AC(3)", headings.at(0))
			        << "named by the ACI, not the slot";
			EXPECT_EQ(" Best Effort AC(0)", headings.at(5));
			EXPECT_EQ("Yes", data.at(data.size() - 4));
		} else {
			EXPECT_TRUE(headings.empty());
		}
	}
}

TEST(SurveyReport, RatesCiphersAndChannels)
{
	SurveyFixture f = makeSampleSurvey();
	Report report(f.table());
	const SS_BssRecord &r = f.record(AP_CIPHERS);
	EXPECT_EQ("Unknown(9)", report.sectionTexts(AP_CIPHERS, "td", "rowData").at(9));
	EXPECT_EQ((std::vector<std::string>{"None", "WPA2_WEP40", "WPA1_1X"}),
	          report.sectionTexts(AP_CIPHERS, "td", "security"));
	// 11 stands before 6 because the basic rates come first and the optional ones follow, each
	// group ascending.
	EXPECT_EQ((std::vector<std::string>{"1", "2", "5", "11", "6", "9", "12", "18", "24", "36",
	                                    "48", "54"}),
	          report.sectionTexts(AP_CIPHERS, "td", "dataRates"));
	// The row of channels comes first, then the row of their powers: channels 1, 6 and 11 with 20,
	// 5 and 17.
	EXPECT_EQ((std::vector<std::string>{"1", "6", "11", "20", "5", "17"}),
	          report.sectionTexts(AP_CIPHERS, "td", "ChanPow"));
	// One channelPower entry backs two cells: bit 0 names the channel's and bit 1 the power's.
	// Index 5 is channel 6.
	const int channel = report.doc.byId(idOf(cellId(&r.channelPower[5], 0)));
	const int power = report.doc.byId(idOf(cellId(&r.channelPower[5], 1)));
	ASSERT_GE(channel, 0);
	ASSERT_GE(power, 0);
	EXPECT_EQ("6", report.element(channel).text);
	EXPECT_EQ("5", report.element(power).text);
}

TEST(SurveyReport, WarningMessages)
{
	SurveyFixture f = makeSampleSurvey();
	Report report(f.table());
	struct Case {
		unsigned record;
		std::vector<std::string> messages;
	};
	const Case cases[] = {
	        {AP_LOBBY,
	         {"The beacon interval of 200 is not recommended, the recommended value is 100.",
	          "The country code US is not supported.",
	          "Data rates less then 11mb/s are not recommended."}},
	        {AP_OFFICE,
	         {"The DTIM period 3 does not match the reference AP's DTIM period.",
	          "The basic rates are different from the reference AP. "}},
	        {AP_HOSTILE, {}},
	        // Frequency hopping is warned of but not advertised: no row.
	        {AP_LONG_NAME,
	         {"Contention Free Period is unsupported.",
	          "The advertised country code ABCD is different from the reference AP."}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.record);
		EXPECT_EQ(c.messages, report.sectionTexts(c.record, "td", "warning"));
		// The warning table is there even when it has no messages, as for AP_HOSTILE.
		EXPECT_EQ(1u, report.sectionTexts(c.record, "table", "warning").size());
	}

	// The same beacon warning on another access point is worded against the reference.
	f.record(AP_OFFICE).warningFlags = 1u << SS_WARN_BEACON_INTERVAL;
	// The lobby's interval is 200 too, so the message follows from the warning bit and the record
	// it is set on, not from a comparison of the two values. The first report is a finished text,
	// hence the new one below.
	f.record(AP_OFFICE).beaconInterval = 200;
	Report other(f.table());
	EXPECT_EQ(std::vector<std::string>{"The beacon interval 200 does not match the reference "
	                                   "AP's beacon interval."},
	          other.sectionTexts(AP_OFFICE, "td", "warning"));
}

// Names from radio frames are text: they add no element and leave the layout's depth alone, and
// they are read within their fields even without a terminator.
TEST(SurveyReport, HostileNamesStayText)
{
	SurveyFixture f = makeSampleSurvey();
	Report report(f.table());
	// An empty table's document ends at depth 1 as well. A tag that got through from a name could
	// shift the depth or leave the filter inside a tag.
	EXPECT_EQ(1, tag_depth);
	EXPECT_EQ(TEXT, tag_state);
	EXPECT_EQ(1u, report.doc.all("img").size()) << "only the logo";
	EXPECT_TRUE(report.doc.all("i").empty());
	EXPECT_TRUE(report.doc.all("b").empty());
	EXPECT_EQ(std::string("Halyx Site Survey Report SSID:") + SAMPLE_SSID + " ",
	          report.element(report.doc.all("th", "reportHeading").at(0)).text);

	const std::vector<std::string> hostile = report.sectionTexts(AP_HOSTILE, "td", "rowData");
	EXPECT_EQ(HOSTILE_AP_NAME, hostile.at(0));
	EXPECT_EQ("<b>", hostile.at(4));
	const std::vector<std::string> longName =
	        report.sectionTexts(AP_LONG_NAME, "td", "rowData");
	EXPECT_EQ("ABCDEFGHIJKLMNOPQR", longName.at(0));
	EXPECT_EQ("ABCD", longName.at(4));
	// The name appears a second time as the label of its row in the neighbour table, where the
	// text sits in an element inside the label cell.
	const HtmlElement &row = report.element(report.cell(AP_HOSTILE, 0).parent);
	const HtmlElement &label = report.element(row.children.at(0));
	EXPECT_EQ(HOSTILE_AP_NAME, report.element(label.children.at(0)).text);
}

// A count at or past the table's records: the report shows the 256 it has, and reads nothing past
// it, also for a count that is negative as int.
TEST(SurveyReport, RecordCountAboveTheTable)
{
	// The table's exact size, a count past it, and one that is -1 when read as int.
	const uint32_t counts[] = {SS_MAX_RECORDS, SS_MAX_RECORDS + 44, 0xffffffffu};
	for (uint32_t count : counts) {
		SCOPED_TRACE(count);
		SurveyFixture f(count);
		// Every record number up to 255 fits the address's last byte, so all the detail tables get
		// ids of their own.
		for (unsigned i = 0; i < SS_MAX_RECORDS; i++)
			nameRecord(f.record(i), i, "AP");
		Report report(f.table());
		// Each record has one warning table, so counting those counts the detail sections.
		EXPECT_EQ(SS_MAX_RECORDS, report.doc.all("table", "warning").size());
		EXPECT_EQ(SS_MAX_RECORDS, report.grid.size());
		// The columns have to be limited in the same way as the rows.
		EXPECT_EQ(SS_MAX_RECORDS, report.grid.back().size());
	}
}

} // namespace
