// Texts from the air under the one escaping rule: the same expected text on the console and,
// decoded, in the report, for access point names, the network name and country texts.
#include "surveyrep/console_listing.h"
#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"
#include "surveyrep/survey_report.h"
#include "surveyrep/text_escape.h"
#include "tests/support/capture.h"
#include "tests/support/markup_filter.h"
#include "tests/surveyrep/html_walker.h"
#include "tests/surveyrep/survey_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// Plants raw byte strings in a one-record survey and checks that the console listing and the HTML
// report show the same escaped text. Each case goes in through the fixture's record or network
// name. It is then printed through a capture, or rendered, parsed back to decoded text and looked
// up by row class. The markup filter keeps state between documents, so it is restarted before
// every report. A last test calls the buffer form directly and puts guard bytes behind its output.
struct EscapeCase {
	const char *name;
	// A std::string because one case holds a zero byte with another byte behind it, which a plain
	// C string could not carry.
	std::string bytes;
	const char *expected;
};

// Every case fits an access point name's 18 bytes with its terminator.
const EscapeCase CASES[] = {
        {"plain ASCII", "Lobby 2F ~!", "Lobby 2F ~!"},
        {"markup stands (the report escapes it for HTML)", "<b>&\"x\"", "<b>&\"x\""},
        {"UTF-8 name", "Caf\xc3\xa9", "Caf\xc3\xa9"},
        {"no-break space, first shown code point",
         "a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"},
        {"three- and four-byte sequences", "\xe2\x82\xac\xf0\x9f\x93\xb6",
         "\xe2\x82\xac\xf0\x9f\x93\xb6"},
        {"highest code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
        {"C0 controls, tab and ESC", "\x01\t\x1b[2J", "\\x01\\x09\\x1b[2J"},
        {"DEL", "a\x7f", "a\\x7f"},
        {"backslash, so a written escape cannot pass for one", "\\x1b", "\\x5cx1b"},
        {"raw C1 control",
         "\x9b"
         "2J",
         "\\x9b2J"},
        {"encoded C1 controls, first and last",
         "\xc2\x80\xc2\x9b"
         "2J\xc2\x9f",
         "\\xc2\\x80\\xc2\\x9b2J\\xc2\\x9f"},
        {"zero-width space and right-to-left mark", "\xe2\x80\x8b\xe2\x80\x8f",
         "\\xe2\\x80\\x8b\\xe2\\x80\\x8f"},
        {"neighbours of the zero-width range stand", "\xe2\x80\x8a\xe2\x80\x90",
         "\xe2\x80\x8a\xe2\x80\x90"},
        {"direction embedding and override", "\xe2\x80\xaa\xe2\x80\xae",
         "\\xe2\\x80\\xaa\\xe2\\x80\\xae"},
        {"word joiner and last isolate; U+206A stands", "\xe2\x81\xa0\xe2\x81\xa9\xe2\x81\xaa",
         "\\xe2\\x81\\xa0\\xe2\\x81\\xa9\xe2\x81\xaa"},
        {"byte order mark",
         "\xef\xbb\xbf"
         "A",
         "\\xef\\xbb\\xbfA"},
        {"overlong slash in two and three bytes", "\xc0\xaf\xe0\x80\xaf",
         "\\xc0\\xaf\\xe0\\x80\\xaf"},
        {"overlong four bytes", "\xf0\x82\x82\xac", "\\xf0\\x82\\x82\\xac"},
        {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"lead byte before ASCII",
         "\xc3"
         "A",
         "\\xc3A"},
        {"lone continuation and invalid bytes", "\x80\xfe\xff", "\\x80\\xfe\\xff"},
        {"five-byte form", "\xf8\x88\x80\x80\x80", "\\xf8\\x88\\x80\\x80\\x80"},
        {"sequence truncated at the end", "ab\xe2\x82", "ab\\xe2\\x82"},
        {"sequence cut by the zero byte", std::string("\xe2\x82\0\xac", 4), "\\xe2\\x82"},
};

// Keeps only the first printed line, which holds name, address and channel, so lines that follow
// it do not disturb the comparison.
std::string consoleLine(const SS_BssRecord &record)
{
	const std::string text = capture([&record](FILE *out) { printApRecord(out, &record); });
	return text.substr(0, text.find('\n'));
}

HtmlDocument renderReport(const SS_SurveyTable *table)
{
	// Must come before the render, since the loops below produce many reports in one process.
	restartMarkupFilter();
	return parseHtml(capture([table](FILE *file) { writeReportDocument(file, table); }));
}

// Takes the first td directly under the first row of that class. A missing row throws from at(0),
// which fails the test.
std::string cellText(const HtmlDocument &doc, const char *rowClass)
{
	const int row = doc.all("tr", rowClass).at(0);
	for (int child : doc.elements[row].children)
		if (doc.elements[child].name == "td")
			return doc.elements[child].text;
	// A row without a cell gives this readable text, which no case expects, so the comparison
	// fails instead of passing by chance.
	return "(no cell)";
}

constexpr char HEADING[] = "Halyx Site Survey Report SSID:";

TEST(TextEscape, NamesAlikeOnTheConsoleAndInTheReport)
{
	for (const EscapeCase &c : CASES) {
		SCOPED_TRACE(c.name);
		// Strictly less, so a zero stays behind the name in the field; ASSERT also leaves the test
		// before the memcpy could overrun.
		ASSERT_LT(c.bytes.size(), sizeof(SS_BssRecord::apName));
		SurveyFixture f(1);
		f.setSsid(c.bytes.c_str());
		// Copies bytes behind an inner zero too: for E2 82 00 AC the AC lands in the field, yet
		// only \xe2\x82 may be shown.
		memcpy(f.record(0).apName, c.bytes.data(), c.bytes.size());

		EXPECT_EQ(std::string(c.expected) + "  00:00:00:00:00:00  channel:0",
		          consoleLine(f.record(0)));
		const HtmlDocument doc = renderReport(f.table());
		EXPECT_EQ(c.expected, cellText(doc, "apName"));
		EXPECT_EQ(std::string(HEADING) + c.expected + " ",
		          doc.elements[doc.all("th", "reportHeading").at(0)].text);
		// The same depth is expected for every name, so a name such as <b> may not count as a tag.
		EXPECT_EQ(1, tag_depth);
	}
}

// The fields are read within their bytes: a sequence that a field's end cuts is truncated, and
// the byte after the field is not read as its rest.
TEST(TextEscape, SequencesCutByTheFieldsEnd)
{
	{
		SurveyFixture f(1);
		SS_BssRecord &r = f.record(0);
		// Sixteen letters and two bytes fill all 18 bytes, leaving no terminator.
		memcpy(r.apName, "ABCDEFGHIJKLMNOP\xe2\x82", sizeof(r.apName));
		// E2 82 AC would be a valid euro sign, so a read past the field would show that instead of
		// two escapes.
		r.proxyArpFlags = 0xac;
		EXPECT_EQ("ABCDEFGHIJKLMNOP\\xe2\\x82  00:00:00:00:00:00  channel:0",
		          consoleLine(r));
		EXPECT_EQ("ABCDEFGHIJKLMNOP\\xe2\\x82",
		          cellText(renderReport(f.table()), "apName"));
	}

	const EscapeCase cases[] = {
	        {"UTF-8 within the field", "D\xc3\xa9", "D\xc3\xa9"},
	        {"sequence cut by the field's end", "DE\xe2\x82", "DE\\xe2\\x82"},
	        {"C1 control and backslash", "\x85\\", "\\x85\\x5c"},
	};
	for (const EscapeCase &c : cases) {
		SCOPED_TRACE(c.name);
		SurveyFixture f(1);
		SS_BssRecord &r = f.record(0);
		memcpy(r.countryString, c.bytes.data(), c.bytes.size());
		// Plays the same part behind the country text: it would complete the E2 82 of the second
		// case.
		r.channelPower[0] = 0xac;
		r.flags = SS_FLAG_COUNTRY;

		const std::string listing = capture([&r](FILE *out) { printApRecord(out, &r); });
		// The newlines on both sides pin the whole line, so stray text after the country fails
		// too.
		EXPECT_NE(std::string::npos,
		          listing.find("\nCountry " + std::string(c.expected) + "\n"))
		        << listing;
		EXPECT_EQ(c.expected, cellText(renderReport(f.table()), "country"));
	}
}

// The buffer form writes within the room it promises, also when every byte becomes four.
TEST(TextEscape, BufferFormStaysWithinItsRoom)
{
	// Here the limit of four bytes cuts the input: A takes one, leaving F0 9F 93 of a four-byte
	// sequence.
	const EscapeCase cases[] = {
	        {"empty", std::string(1, '\0'), ""},
	        {"stops at the field end", "ABCDEFGH", "ABCD"},
	        {"four escapes fill the room exactly", "\x1b\x9b\\\xff", "\\x1b\\x9b\\x5c\\xff"},
	        {"a sequence that the field cuts is truncated", "A\xf0\x9f\x93\xb6",
	         "A\\xf0\\x9f\\x93"},
	};
	const size_t maxLen = 4;
	for (const EscapeCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Four bytes that each become four characters need 16, plus the terminator: 17.
		const size_t room = escapedSize(maxLen);
		// The four extra characters are guards that any write past the room would change.
		std::string dst(room + 4, '#');
		EXPECT_EQ(strlen(c.expected), escapeText(&dst[0], c.bytes.data(), maxLen));
		// Reading through c_str() also proves the terminator, as otherwise the # filling would
		// follow the text.
		EXPECT_EQ(std::string(c.expected), std::string(dst.c_str()));
		EXPECT_EQ("####", dst.substr(room));
	}
}

} // namespace
