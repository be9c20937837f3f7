// Texts from the air under the one escaping rule: the same expected text on the console and,
// decoded, in the report, for access point names, the network name and country texts.
#include "surveyrep/console_listing.h"
#include "surveyrep/hidden_code_points.h"
#include "surveyrep/html_format.h"
#include "surveyrep/report_parts.h"
#include "surveyrep/survey_report.h"
#include "surveyrep/text_escape.h"
#include "tests/support/capture.h"
#include "tests/support/markup_filter.h"
#include "tests/surveyrep/html_walker.h"
#include "tests/surveyrep/survey_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Feeds byte strings into the text fields of survey records and checks that the console listing
// and the parsed report both show them under the same escaping. A case's bytes are copied into a
// zeroed fixture record, come out through consoleLine() and through renderReport() with
// cellText(), and are compared with one expected string. Further tests cover zero bytes, sequences
// cut by a field's end and the buffer that escapeText() writes to. The last one builds its
// expectations from the installed Unicode files and is skipped without them.
struct EscapeCase {
	const char *name;
	// Literals in the table are split where the next character is a hex digit, because a hex
	// escape takes in every digit that follows: "\xa0" and "b" written as one would be a single
	// escape.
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
        {"highest shown code point, U+10FFFD", "\xf4\x8f\xbf\xbd", "\xf4\x8f\xbf\xbd"},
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
        {"word joiner, last isolate, symmetric swapping", "\xe2\x81\xa0\xe2\x81\xa9\xe2\x81\xaa",
         "\\xe2\\x81\\xa0\\xe2\\x81\\xa9\\xe2\\x81\\xaa"},
        {"Arabic letter mark between texts",
         "Ward\xd8\x9c"
         "12-34",
         "Ward\\xd8\\x9c12-34"},
        {"soft hyphen; U+00A1 stands", "\xc2\xad\xc2\xa1", "\\xc2\\xad\xc2\xa1"},
        {"line and paragraph separators", "\xe2\x80\xa8\xe2\x80\xa9",
         "\\xe2\\x80\\xa8\\xe2\\x80\\xa9"},
        {"tag character", "\xf3\xa0\x81\x81", "\\xf3\\xa0\\x81\\x81"},
        {"reserved invisible U+2065", "\xe2\x81\xa5", "\\xe2\\x81\\xa5"},
        {"noncharacters U+FDD0 and U+FFFE", "\xef\xb7\x90\xef\xbf\xbe",
         "\\xef\\xb7\\x90\\xef\\xbf\\xbe"},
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
};

std::string consoleLine(const SS_BssRecord &record)
{
	// Only the first line is kept, the one with name, address and channel. The country has a line
	// of its own, which the tests look for in the full listing.
	const std::string text = capture([&record](FILE *out) { printApRecord(out, &record); });
	return text.substr(0, text.find('\n'));
}

HtmlDocument renderReport(const SS_SurveyTable *table)
{
	// The filter's state is global, so without the restart a document would begin in the state the
	// previous one left.
	restartMarkupFilter();
	return parseHtml(capture([table](FILE *file) { writeReportDocument(file, table); }));
}

// Takes the first row of the class, so it suits tables with a single record. Heading cells are
// passed over, and a row without a td gives a text that no case expects, so the comparison fails
// and shows why.
std::string cellText(const HtmlDocument &doc, const char *rowClass)
{
	const int row = doc.all("tr", rowClass).at(0);
	for (int child : doc.elements[row].children)
		if (doc.elements[child].name == "td")
			return doc.elements[child].text;
	return "(no cell)";
}

// The network name follows the colon directly and is itself followed by one space, which the
// comparisons append.
constexpr char HEADING[] = "Halyx Site Survey Report SSID:";

TEST(TextEscape, NamesAlikeOnTheConsoleAndInTheReport)
{
	for (const EscapeCase &c : CASES) {
		SCOPED_TRACE(c.name);
		// Strictly less, so that at least one zero byte of the field stays behind the name.
		ASSERT_LT(c.bytes.size(), sizeof(SS_BssRecord::apName));
		SurveyFixture f(1);
		f.setSsid(c.bytes.c_str());
		// Copies no terminator. The zeroed record supplies it.
		memcpy(f.record(0).apName, c.bytes.data(), c.bytes.size());

		// Only the name is set, so address and channel print as zeros.
		EXPECT_EQ(std::string(c.expected) + "  00:00:00:00:00:00  channel:0",
		          consoleLine(f.record(0)));
		const HtmlDocument doc = renderReport(f.table());
		EXPECT_EQ(c.expected, cellText(doc, "apName"));
		EXPECT_EQ(std::string(HEADING) + c.expected + " ",
		          doc.elements[doc.all("th", "reportHeading").at(0)].text);
		// The depth that the document's own markup leaves. A name that opened or closed a tag
		// could change it.
		EXPECT_EQ(1, tag_depth);
	}
}

// A record's fields are read to their last non-zero byte, so that a zero byte inside a name
// shows; the network name is a zero-terminated text and ends at its first.
TEST(TextEscape, ZeroBytesInsideAFieldShow)
{
	const struct {
		const char *name;
		// Built with explicit lengths, because a string made from the literal alone would end at
		// its first zero byte.
		std::string apName, country;
		// The network name gets its own expected text: it is the same bytes, but read only up to
		// the first zero.
		const char *shownName, *shownCountry, *shownNetwork;
	} cases[] = {
	        {"zero byte inside", std::string("Lab\0Net", 7), std::string("D\0E", 3),
	         "Lab\\x00Net", "D\\x00E", "Lab"},
	        {"a sequence cut by a zero byte", std::string("\xe2\x82\0\xac", 4),
	         std::string("\0E", 2), "\\xe2\\x82\\x00\\xac", "\\x00E", "\\xe2\\x82"},
	        {"the whole field, a zero byte first", std::string("\0BCDEFGHIJKLMNOPQR", 18),
	         std::string("\0\0\0Z", 4), "\\x00BCDEFGHIJKLMNOPQR", "\\x00\\x00\\x00Z", ""},
	        {"zero bytes only", std::string(), std::string(), "", "", ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		SurveyFixture f(1);
		// c_str() passes the bytes on as zero-terminated text: "Lab\0Net" arrives as "Lab", and a
		// name that begins with a zero byte as an empty one.
		f.setSsid(c.apName.c_str());
		SS_BssRecord &r = f.record(0);
		memcpy(r.apName, c.apName.data(), c.apName.size());
		// The bytes after the copy stay zero and are padding: "D\0E" in the four-byte field shows
		// one \x00, between the letters, and none at the end.
		memcpy(r.countryString, c.country.data(), c.country.size());
		r.flags = SS_FLAG_COUNTRY;

		EXPECT_EQ(std::string(c.shownName) + "  00:00:00:00:00:00  channel:0",
		          consoleLine(r));
		const std::string listing = capture([&r](FILE *out) { printApRecord(out, &r); });
		// Searched with the line breaks on both sides, so that additional text on the country line
		// would not match.
		EXPECT_NE(std::string::npos,
		          listing.find("\nCountry " + std::string(c.shownCountry) + "\n"))
		        << listing;
		const HtmlDocument doc = renderReport(f.table());
		EXPECT_EQ(c.shownName, cellText(doc, "apName"));
		EXPECT_EQ(c.shownCountry, cellText(doc, "country"));
		EXPECT_EQ(std::string(HEADING) + c.shownNetwork + " ",
		          doc.elements[doc.all("th", "reportHeading").at(0)].text);
	}
}

// The fields are read within their bytes: a sequence that a field's end cuts is truncated, and
// the byte after the field is not read as its rest.
TEST(TextEscape, SequencesCutByTheFieldsEnd)
{
	{
		SurveyFixture f(1);
		SS_BssRecord &r = f.record(0);
		// Sixteen letters and two bytes fill the field's 18 bytes, and the literal's terminator is
		// not copied.
		memcpy(r.apName, "ABCDEFGHIJKLMNOP\xe2\x82", sizeof(r.apName));
		// This byte follows the name in the record. 0xac would complete e2 82 to the euro sign, so
		// a read past the field would show that character instead of two escapes.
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
		// Plays the same part for the country text: it follows the four-byte field and would
		// complete the sequence in the second case.
		r.channelPower[0] = 0xac;
		r.flags = SS_FLAG_COUNTRY;

		const std::string listing = capture([&r](FILE *out) { printApRecord(out, &r); });
		EXPECT_NE(std::string::npos,
		          listing.find("\nCountry " + std::string(c.expected) + "\n"))
		        << listing;
		EXPECT_EQ(c.expected, cellText(renderReport(f.table()), "country"));
	}
}

// The buffer form writes within the room it promises, also when every byte becomes four.
TEST(TextEscape, BufferFormStaysWithinItsRoom)
{
	// The inputs are at least as long as they need to be to tempt a read past the limit of 4:
	// "ABCDEFGH" has to stop after D, and in the last case the byte that would complete the
	// sequence is the fifth.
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
		// The largest result is four bytes at four characters each, 16, and a terminator.
		const size_t room = escapedSize(maxLen);
		// The four extra characters are a guard area that must come back unchanged.
		std::string dst(room + 4, '#');
		// The returned length does not count the terminator.
		EXPECT_EQ(strlen(c.expected), escapeText(c.bytes.data(), maxLen, &dst[0]));
		// Goes through c_str() to cut the string at the terminator that escapeText() wrote. dst
		// itself keeps its full size.
		EXPECT_EQ(std::string(c.expected), std::string(dst.c_str()));
		EXPECT_EQ("####", dst.substr(room));
	}
}

constexpr char UNICODE_DATA_DIR[] = "/usr/share/unicode"; // Debian's unicode-data

// Encodes any value up to U+10FFFF and does not refuse surrogates, since the test needs their byte
// form too. U+20AC becomes e2 82 ac: 0xe0 with the top 4 bits, then 0x80 with 6 bits twice.
std::string utf8(uint32_t cp)
{
	std::string s;
	if (cp < 0x80)
		return std::string(1, static_cast<char>(cp));
	if (cp < 0x800) {
		s += static_cast<char>(0xc0 | cp >> 6);
	} else {
		// Three- and four-byte forms differ only in how they begin and share the second-to-last
		// byte below.
		if (cp < 0x10000) {
			s += static_cast<char>(0xe0 | cp >> 12);
		} else {
			s += static_cast<char>(0xf0 | cp >> 18);
			s += static_cast<char>(0x80 | (cp >> 12 & 0x3f));
		}
		s += static_cast<char>(0x80 | (cp >> 6 & 0x3f));
	}
	// The last six bits, which end every form longer than one byte.
	return s + static_cast<char>(0x80 | (cp & 0x3f));
}

std::string escapedBytes(const std::string &bytes)
{
	std::string out;
	char hex[5];
	// Read as unsigned char, because a negative char would be widened with its sign and print as
	// ffffffe2 instead of e2.
	for (unsigned char b : bytes) {
		snprintf(hex, sizeof hex, "\\x%02x", b);
		out += hex;
	}
	return out;
}

// The General Category of every code point, from UnicodeData.txt ("Cn" where it has none).
std::vector<std::string> generalCategories(std::ifstream &data)
{
	// One entry for each code point from 0 to 0x10FFFF, so the code point is the index. The file
	// leaves out unassigned ones, and those keep "Cn".
	std::vector<std::string> category(0x110000, "Cn");
	std::string line;
	uint32_t rangeFirst = 0;
	while (std::getline(data, line)) {
		// The fields are separated by semicolons, and the first three are the code, the name and
		// the category.
		std::istringstream fields(line);
		std::string code, name, cat;
		std::getline(fields, code, ';');
		std::getline(fields, name, ';');
		std::getline(fields, cat, ';');
		const uint32_t cp = static_cast<uint32_t>(std::stoul(code, nullptr, 16));
		// Large blocks have only two lines, one for each end. The first is remembered, and the
		// second fills everything between: 3400 and 4DBF set all code points from U+3400 to
		// U+4DBF. A line of the ordinary kind sets just its own.
		if (name.find(", First>") != std::string::npos) {
			rangeFirst = cp;
			continue;
		}
		const bool rangeLast = name.find(", Last>") != std::string::npos;
		for (uint32_t c = rangeLast ? rangeFirst : cp; c <= cp; c++)
			category[c] = cat;
	}
	return category;
}

// The unassigned code points that DerivedCoreProperties.txt lists as default-ignorable.
std::vector<bool> unassignedIgnorables(std::ifstream &properties,
                                       const std::vector<std::string> &category)
{
	std::vector<bool> ignorable(category.size(), false);
	std::string line;
	while (std::getline(properties, line)) {
		// Lines for other properties and comment lines are skipped. line[0] is read only after the
		// search has matched, so the line is not empty there.
		if (line.find("; Default_Ignorable_Code_Point") == std::string::npos ||
		    line[0] == '#')
			continue;
		size_t end = 0;
		// stoul stops at the first character that is not a hex digit and leaves its position in
		// end. If ".." stands there, the range's last code point follows it, otherwise the line
		// names a single one.
		const uint32_t first = static_cast<uint32_t>(std::stoul(line, &end, 16));
		const uint32_t last = line.compare(end, 2, "..") == 0
		                              ? static_cast<uint32_t>(std::stoul(
		                                        line.substr(end + 2), nullptr, 16))
		                              : first;
		// Assigned code points are left out even when they are default-ignorable, because the test
		// judges those by their category.
		for (uint32_t cp = first; cp <= last; cp++)
			ignorable[cp] = category[cp] == "Cn";
	}
	return ignorable;
}

// Walks every code point of the installed Unicode Character Database through the rule: those of
// the categories Cf, Zl and Zp, the noncharacters, the surrogates and the unassigned
// default-ignorable code points are escaped, every other one from U+00A0 up stands, whatever the
// generated table holds.
TEST(TextEscape, EveryCodePointByItsCategory)
{
	std::ifstream data(std::string(UNICODE_DATA_DIR) + "/UnicodeData.txt");
	std::ifstream propList(std::string(UNICODE_DATA_DIR) + "/PropList.txt");
	std::ifstream derived(std::string(UNICODE_DATA_DIR) + "/DerivedCoreProperties.txt");
	if (!data || !propList || !derived)
		GTEST_SKIP() << "no Unicode Character Database in " << UNICODE_DATA_DIR
		             << " (scripts/install-deps all installs unicode-data)";
	std::string header;
	std::getline(propList, header);
	// Checked before the walk, because another Unicode version assigns other code points and would
	// report differences that are not errors in the rule.
	ASSERT_EQ("# PropList-" + std::string(HIDDEN_CODE_POINTS_UNICODE_VERSION) + ".txt", header)
	        << "the table is of another Unicode version: run "
	           "scripts/generate-hidden-code-points";

	const std::vector<std::string> category = generalCategories(data);
	// Needs the finished categories to tell unassigned code points from assigned ones.
	const std::vector<bool> reservedInvisible = unassignedIgnorables(derived, category);
	unsigned failures = 0;
	for (uint32_t cp = 0xa0; cp <= 0x10ffff; cp++) {
		const std::string &cat = category[cp];
		// The mask ignores the lowest bit and everything above bit 15, so it matches the last two
		// code points of each plane: U+FFFE, U+FFFF, U+1FFFE and so on.
		const bool noncharacter = (cp >= 0xfdd0 && cp <= 0xfdef) || (cp & 0xfffe) == 0xfffe;
		const bool hide = cat == "Cf" || cat == "Zl" || cat == "Zp" || cat == "Cs" ||
		                  noncharacter || reservedInvisible[cp];
		const std::string bytes = utf8(cp);
		// A code point takes at most four bytes, and escapedSize() leaves room for all of them to
		// be escaped.
		char out[escapedSize(4)];
		escapeText(bytes.c_str(), bytes.size(), out);
		// A hidden code point is escaped byte by byte, never in part, so the expected text covers
		// its whole sequence.
		const std::string expected = hide ? escapedBytes(bytes) : bytes;
		if (expected != out) {
			ADD_FAILURE()
			        << std::hex << "U+" << cp << " (" << cat << ") shows as " << out;
			if (++failures == 20) // enough to see what is wrong
				return;
		}
	}
}

} // namespace
