// The markup formatter: conversions, flags, the result count, the tag filter and failing writes.
#include "surveyrep/html_format.h"
#include "tests/support/markup_filter.h"
#include "tests/support/refusing_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The reference formats come from the case tables.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace
{

// The filter's state is process-wide; each case starts outside tags at depth 0.
class HtmlFormat : public ::testing::Test
{
protected:
	void SetUp() override { restartMarkupFilter(); }

	int format(const char *fmt, ...)
	{
		va_list args;
		va_start(args, fmt);
		const int result = html_vfprintf(sink.stream(), fmt, args);
		va_end(args);
		return result;
	}

	RefusingStream sink;
};

struct IntCase {
	const char *format;
	int value;
};

// Where the writer and the C library agree, the C library is the reference.
TEST_F(HtmlFormat, IntegerConversionsAgreeWithSnprintf)
{
	const IntCase cases[] = {
	        {"%d", 0},      {"%d", 42},     {"%d", -42},      {"%d", INT_MIN},  {"%i", INT_MAX},
	        {"%5d", 42},    {"%-5d", 42},   {"%-5d|", -42},   {"%+d", 5},       {"%+d", -5},
	        {"% d", 5},     {"%05d", 42},   {"%.3d", 5},      {"%8.3d", 7},     {"%u", -1},
	        {"%u", 0},      {"%x", 255},    {"%X", 0xbeef},   {"%#x", 255},     {"%#X", 255},
	        {"%#x", 0},     {"%o", 8},      {"%#o", 8},       {"%#o", 0},       {"%x", -1},
	        {"%hd", 65535}, {"%hu", 65535}, {"%hx", 0x12345}, {"%hd", 32768},   {"%c", 'A'},
	        {"a%cb", '%'},  {"%08x", 0x1f}, {"%-8x|", 0x1f},  {"[%d %d]", -80},
	};
	for (const IntCase &c : cases) {
		SCOPED_TRACE(c.format);
		SetUp();
		RefusingStream local;
		char expected[64];
		const int length = snprintf(expected, sizeof(expected), c.format, c.value, c.value);
		EXPECT_EQ(length, html_fprintf(local.stream(), c.format, c.value, c.value));
		EXPECT_EQ(expected, local.text());
	}
}

// Each number of digits, at its ends, through the walk (unbuffered) and written in place.
TEST_F(HtmlFormat, NumbersOfEveryLength)
{
	for (size_t buffer : {0u, 65536u}) {
		SCOPED_TRACE(buffer);
		RefusingStream out(SIZE_MAX, buffer);
		std::string expected;
		for (uint64_t power = 1; power <= 1000000000u; power *= 10) {
			for (uint64_t v : {power - 1, power, power * 9 / 5}) {
				const unsigned u = static_cast<unsigned>(v);
				char text[64];
				snprintf(text, sizeof text, "%u|%d|id=\"I%u\";", u,
				         -static_cast<int>(u % 2000000000u), u);
				expected += text;
				html_fprintf(out.stream(), "%u|%d|%I;", u,
				             -static_cast<int>(u % 2000000000u), u);
			}
		}
		html_fprintf(out.stream(), "%u", UINT_MAX);
		expected += "4294967295";
		EXPECT_EQ(expected, out.text());
	}
}

// Every kind of stream is handed the bytes and results that the calls' rules give, whatever its
// buffering: glibc's line-buffered stream keeps its write pointer past its write end, and a
// caller's buffer may be of any size. Nothing is written past a caller's buffer, and a
// line-buffered stream has handed on each line once its line end is written.
TEST_F(HtmlFormat, EveryStreamKindGetsTheSameBytes)
{
	const StreamKind kinds[] = {
	        {_IONBF, 0},  {_IOLBF, 0},   {_IOLBF, 1},    {_IOLBF, 2},     {_IOLBF, 7},
	        {_IOLBF, 64}, {_IOLBF, 100}, {_IOLBF, 4096}, {_IOLBF, 65536}, {_IOFBF, 0},
	        {_IOFBF, 1},  {_IOFBF, 7},   {_IOFBF, 64},   {_IOFBF, 100},   {_IOFBF, 4096},
	};
	const std::string longText(5000, 'a');
	for (const StreamKind &kind : kinds) {
		SCOPED_TRACE("mode " + std::to_string(kind.mode) + ", buffer " +
		             std::to_string(kind.buffer));
		SetUp();
		RefusingStream out(SIZE_MAX, kind);
		std::string expected;
		const auto check = [&](int result, int count, const std::string &bytes) {
			EXPECT_EQ(count, result);
			expected += bytes;
			if (kind.mode == _IOLBF) {
				const size_t line = expected.rfind('\n') + 1;
				ASSERT_EQ(0, expected.compare(0, line, out.received(), 0, line))
				        << "a line not handed on at its end";
			}
		};
		for (int i = 0; i < 2000; i++)
			check(html_fprintf(out.stream(), "<b>%d</b>", i),
			      7 + static_cast<int>(std::to_string(i).size()),
			      "\n  <b>" + std::to_string(i) + "</b>");
		for (int i = 0; i < 300; i++) {
			check(html_fprintf(out.stream(), "<td %C>*</td>", "columnData"), 11,
			      "\n  <td class=\"columnData\">*</td>");
			check(html_fprintf(out.stream(),
			                   "<tr %C><th %C>AP:</th><td %C %I>%u</td></tr>", "apName",
			                   "rowHeading", "rowData", 7u, 42u),
			      36,
			      "\n  <tr class=\"apName\">\n    <th class=\"rowHeading\">AP:</th>"
			      "\n    <td class=\"rowData\" id=\"I7\">42</td></tr>");
		}
		check(html_fprintf(out.stream(), "<p>%s</p>", longText.c_str()), 5007,
		      "\n  <p>" + longText + "</p>");
		check(html_puttext(out.stream(), "a<b", SIZE_MAX), 6, "a&lt;b");
		html_indent(out.stream(), 300);
		check(0, 0, "\n" + std::string(600, ' '));
		check(html_putc('x', out.stream()), 'x', "x");
		EXPECT_EQ(expected, out.text());
		EXPECT_TRUE(out.guardIntact()) << "written past the caller's buffer";
		EXPECT_EQ(0, ferror(out.stream()));
	}
}

// The writer's own rules: precision counts sign and prefix, zero fill goes before the sign,
// plus and blank apply to %u, and the report's conversions.
TEST_F(HtmlFormat, OwnRulesAndReportConversions)
{
	struct Case {
		const char *format;
		int value;
		const char *expected;
	};
	const Case cases[] = {
	        {"%05d", -42, "00-42"},
	        {"%.3d", -5, "-05"},
	        {"%#.5x", 255, "0x0ff"},
	        {"%#6x", 255, "  0xff"},
	        {"%#06x", 255, "000xff"},
	        {"%-05d", 42, "42000"},
	        {"%+u", 5, "+5"},
	        {"% u", 5, " 5"},
	        {"%+x", 5, "5"},
	        {"%.0d", 0, "0"},
	        {"%ld", -7, "-7"},
	        {"%Lx", 0xabc, "abc"},
	        {"%b", 5, "101"},
	        {"%#b", 5, "101"},
	        {"%b", -1, "11111111111111111111111111111111"},
	        {"%hb", -1, "1111111111111111"},
	        {"%5y", 0, "y"},
	        {"%y", 0, "y"},
	        {"%\"", 0, "\""},
	        {"%5%", 0, "%"},
	        {"%5c", 'x', "x"},
	        {"%3-d", 0, "-d"},
	        {"ab%", 0, "ab"},
	        {"ab%-5.", 0, "ab"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		SetUp();
		RefusingStream local;
		EXPECT_EQ(static_cast<int>(strlen(c.expected)),
		          html_fprintf(local.stream(), c.format, c.value));
		EXPECT_EQ(c.expected, local.text());
	}
}

TEST_F(HtmlFormat, TextAndAddressConversions)
{
	const unsigned char mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
	EXPECT_EQ(17, format("%m", mac));
	EXPECT_EQ(13, format("|%#m", mac));
	EXPECT_EQ(11, format("|%q", "logo.gif"));
	EXPECT_EQ(5, format("|%5s|", "a<b"));
	EXPECT_EQ("00:1A:2B:3C:4D:5E|001A2B3C4D5E|\"logo.gif\"|a\n  <b|", sink.text());
	EXPECT_EQ(IN_TAG, tag_state) << "a \"<\" in an argument starts a tag";
	EXPECT_EQ(1, tag_depth);
}

// %p takes a pointer and prints every digit of it, also above 32 bits on a 64-bit host.
TEST_F(HtmlFormat, PointerPrintsAllItsDigits)
{
	char expected[64];
	snprintf(expected, sizeof(expected), "0x%" PRIxPTR "|0|0x1234", UINTPTR_MAX);
	EXPECT_EQ(static_cast<int>(strlen(expected)),
	          format("%p|%p|%p", reinterpret_cast<void *>(UINTPTR_MAX), nullptr,
	                 reinterpret_cast<void *>(0x1234)));
	EXPECT_EQ(expected, sink.text());
}

TEST_F(HtmlFormat, StarWidthAndPrecision)
{
	EXPECT_EQ(16, format("%*d|%.*d|%-*u|", 6, 42, 4, 42, 3, 7));
	EXPECT_EQ("    42|0042|7  |", sink.text());
}

// As in C, a negative width from the argument list aligns left by its size.
TEST_F(HtmlFormat, NegativeStarWidthAlignsLeft)
{
	EXPECT_EQ(7, format("[%*d]", -5, 42));
	EXPECT_EQ(8, format("[%-*x]", -6, 255));
	EXPECT_EQ("[42   ][ff    ]", sink.text());
}

// %C and %I write through a call of their own whose characters the outer call does not count.
TEST_F(HtmlFormat, ClassAndIdAttributes)
{
	EXPECT_EQ(6, format("<td %C %I>", "warning", 7u));
	EXPECT_EQ("\n  <td class=\"warning\" id=\"I7\">", sink.text());
	EXPECT_EQ(TEXT, tag_state);
	EXPECT_EQ(1, tag_depth);
}

TEST_F(HtmlFormat, VerticalText)
{
	EXPECT_EQ(3 * 26 + 1 + 6 + 1, format("%V", "a b"));
	EXPECT_EQ("\n  <span class=\"vert\">a</span>"
	          "\n  <span class=\"vert\">&nbsp;</span>"
	          "\n  <span class=\"vert\">b</span>",
	          sink.text());
	EXPECT_EQ(0, format("%V", ""));
	EXPECT_EQ(0, tag_depth);
}

// The count includes dropped line ends and the held "<", but not the layout that the filter adds.
TEST_F(HtmlFormat, CountStoredByN)
{
	int before = -1, after = -1;
	EXPECT_EQ(11, format("a\nb%n<p>x</p>%n", &before, &after));
	EXPECT_EQ(3, before);
	EXPECT_EQ(11, after);
	EXPECT_EQ("ab\n  <p>x</p>", sink.text());
}

TEST_F(HtmlFormat, FilterLaysOutTags)
{
	struct Case {
		const char *input;
		const char *expected;
		int depthAfter;
		TagState stateAfter;
	};
	const Case cases[] = {
	        {"<p>x</p>", "\n  <p>x</p>", 0, TEXT},
	        {"<table><tr>x</tr></table>", "\n  <table>\n    <tr>x</tr></table>", 0, TEXT},
	        {"<br/>", "\n  <br/>", 0, TEXT},
	        {"<img src=a>", "\n  <img src=a>", 1, TEXT},
	        {"<!DOCTYPE x>\n<html>", "\n  <!DOCTYPE x>\n    <html>", 2, TEXT},
	        {"one\ntwo", "onetwo", 0, TEXT},
	        {"<p\nclass=a>", "\n  <p\nclass=a>", 1, TEXT},
	        {"</p><b>", "</p>\n<b>", 0, TEXT},
	        {"</a></b><c>", "</a></b>\n<c>", -1, TEXT},
	        {"a<", "a", 0, TAG_OPEN},
	        {"<a/b>", "\n  <a/b>", 1, TEXT},
	        {"<a//>", "\n  <a//>", 1, TEXT},
	        {"<>x>", "\n  <>x>", 1, TEXT},
	        {"<a/", "\n  <a/", 1, TAG_SLASH},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.input);
		SetUp();
		RefusingStream local;
		EXPECT_EQ(static_cast<int>(strlen(c.input)), html_fprintf(local.stream(), c.input));
		EXPECT_EQ(c.expected, local.text());
		EXPECT_EQ(c.depthAfter, tag_depth);
		EXPECT_EQ(c.stateAfter, tag_state);
	}
}

TEST_F(HtmlFormat, PutcResultsAndIndent)
{
	EXPECT_EQ('\n', html_putc('\n', sink.stream()));
	EXPECT_EQ(0xe9, html_putc(static_cast<char>(0xe9), sink.stream()));
	EXPECT_EQ('<', html_putc('<', sink.stream()));
	EXPECT_EQ("\xe9", sink.text());
	EXPECT_EQ('i', html_putc('i', sink.stream()));
	html_indent(sink.stream(), 2);
	html_indent(sink.stream(), 0);
	html_indent(sink.stream(), -3);
	EXPECT_EQ("\xe9\n  <i\n    \n\n", sink.text());
}

// A failed write ends the call with -1 at once; what was written stays.
TEST_F(HtmlFormat, FailedWrites)
{
	RefusingStream small(6);
	EXPECT_EQ(-1, html_fprintf(small.stream(), "<p>%d</p>%d", 12345, 6));
	EXPECT_EQ("\n  <p>", small.text()) << "the held \"<\" and the layout are written unwatched";
	EXPECT_EQ(TEXT, tag_state);

	RefusingStream full(0);
	SetUp();
	EXPECT_EQ(-1, html_fprintf(full.stream(), "abc"));
	EXPECT_EQ(-1, html_putc('a', full.stream()));
	EXPECT_EQ('\n', html_putc('\n', full.stream())) << "a dropped line end writes nothing";
	EXPECT_EQ('<', html_putc('<', full.stream())) << "a held \"<\" writes nothing yet";
	EXPECT_EQ(-1, html_putc('p', full.stream()));
	EXPECT_EQ(-1, html_putc('/', full.stream()));
	EXPECT_EQ('>', html_putc('>', full.stream()))
	        << "the end of a self-closing tag is unwatched";
	EXPECT_EQ(0, tag_depth);
	EXPECT_EQ(0, html_fprintf(full.stream(), "%C%I", "x", 1u)) << "nested failures stay silent";
	EXPECT_EQ("", full.text());

	// Texts longer than the formatter's own buffer fail as short ones do.
	for (size_t length : {1023u, 1024u, 1025u, 2048u, 5000u}) {
		SCOPED_TRACE(length);
		const std::string text(length, 'a');
		EXPECT_EQ(-1, html_fprintf(full.stream(), "%s", text.c_str()));
		EXPECT_EQ(-1, html_fprintf(full.stream(), text.c_str()));
		EXPECT_EQ(-1, html_puttext(full.stream(), text.c_str(), SIZE_MAX));
		RefusingStream partial(length / 2);
		EXPECT_EQ(-1, html_fprintf(partial.stream(), "%s", text.c_str()));
		EXPECT_EQ(std::string(length / 2, 'a'), partial.text());
	}
}

// A format rewritten in place, or met again in another state, writes its new text from there.
TEST_F(HtmlFormat, FormatRewrittenInPlace)
{
	char text[16] = "<p>ab%d";
	EXPECT_EQ(6, format(text, 1));
	strcpy(text, "</p>c%d");
	EXPECT_EQ(6, format(text, 2));
	strcpy(text, "<");
	EXPECT_EQ(1, format(text));
	strcpy(text, "<p>ab%d");
	EXPECT_EQ(6, format(text, 3)) << "after \"<\", the held \"<\" is written first";
	EXPECT_EQ("\n  <p>ab1</p>c2\n  <<p>ab3", sink.text());
	EXPECT_EQ(1, tag_depth);
}

// Thousands of distinct formats, each met twice, write what each says.
TEST_F(HtmlFormat, MoreFormatsThanAreKept)
{
	std::vector<std::string> formats;
	std::string expected;
	for (int i = 0; i < 3000; i++) {
		formats.push_back("<b>" + std::to_string(i) + "%d</b>");
		expected += "\n  <b>" + std::to_string(i) + "7</b>";
	}
	for (int pass = 0; pass < 2; pass++)
		for (const std::string &f : formats)
			ASSERT_EQ(static_cast<int>(f.size()) - 1, format(f.c_str(), 7));
	EXPECT_EQ(expected + expected, sink.text());
	EXPECT_EQ(0, tag_depth);
}

// On a stream that takes `accepted` bytes and refuses every later write, a call ends at the first
// refused character that the filter watches: its result, %n and the filter's state are what
// they were after that character. On a fully buffered stream the call that fails is the one
// whose write made the stream flush and the flush fail, whichever character that was.
TEST_F(HtmlFormat, RefusedWriteStopsAtTheFirstWatchedCharacter)
{
	struct Case {
		const char *name;
		size_t accepted;
		int (*call)(FILE *stream, int *n);
		int result;
		const char *written;
		TagState state;
		int depth;
		int n;             // -7: %n left alone
		size_t buffer = 0; // unbuffered
	};
	static const std::string LONG_TEXT(5000, 'a');
	const Case cases[] = {
	        {"self-closing tag, only its '>' refused", 7,
	         [](FILE *f, int *) { return html_fprintf(f, "<br/>"); }, 5, "\n  <br/", TEXT, 0,
	         -7},
	        {"rest of the format not processed", 6,
	         [](FILE *f, int *) { return html_fprintf(f, "<p>%d</p>%d", 12345, 6); }, -1,
	         "\n  <p>", TEXT, 1, -7},
	        {"%n after a refused character", 0,
	         [](FILE *f, int *n) { return html_fprintf(f, "abc%n", n); }, -1, "", TEXT, 0, -7},
	        {"%n before the refused character", 3,
	         [](FILE *f, int *n) { return html_fprintf(f, "abc%nd", n); }, -1, "abc", TEXT, 0,
	         3},
	        {"%C fails on its own", 1,
	         [](FILE *f, int *) { return html_fprintf(f, "a%C", "x"); }, 1, "a", TEXT, 0, -7},
	        {"%I fails on its own", 1, [](FILE *f, int *) { return html_fprintf(f, "a%I", 7); },
	         1, "a", TEXT, 0, -7},
	        {"text after a failed %C", 1,
	         [](FILE *f, int *) { return html_fprintf(f, "a%Cb", "x"); }, -1, "a", TEXT, 0, -7},
	        {"tag after the refused character", 0,
	         [](FILE *f, int *) { return html_fprintf(f, "x<td>"); }, -1, "", TEXT, 0, -7},
	        {"layout and held '<' refused unwatched", 1,
	         [](FILE *f, int *) { return html_fprintf(f, "<p>x"); }, -1, "\n", IN_TAG, 1, -7},
	        {"tag past the buffer after the refusal", 4500,
	         [](FILE *f, int *) { return html_fprintf(f, "%s<p>", LONG_TEXT.c_str()); }, -1,
	         nullptr, TEXT, 0, -7},
	        {"text of the format past the buffer", 4097,
	         [](FILE *f, int *n) {
		         const std::string format = LONG_TEXT + "%n";
		         return html_fprintf(f, format.c_str(), n);
	         },
	         -1, nullptr, TEXT, 0, -7},
	        {"putc of the '>' ending a self-closing tag", 0,
	         [](FILE *f, int *) {
		         tag_state = TAG_SLASH;
		         tag_depth = 1;
		         return html_putc('>', f);
	         },
	         '>', "", TEXT, 0, -7},
	        {"puttext stops at its first refused character", 2,
	         [](FILE *f, int *) { return html_puttext(f, "a<p>b", SIZE_MAX); }, -1, "a&", TEXT,
	         0, -7},
	        {"buffered: the call whose write fails the flush", 10,
	         [](FILE *f, int *) {
		         return html_fprintf(f, "abcdefgh") == 8 && html_fprintf(f, "ij") == 2
		                        ? html_fprintf(f, "klmnopqr")
		                        : -2;
	         },
	         -1, "abcdefghij", TEXT, 0, -7, 8},
	        {"buffered in 4 bytes: not a call early", 6,
	         [](FILE *f, int *) {
		         return html_fprintf(f, "abc") == 3 && html_fprintf(f, "de") == 2 &&
		                                html_fprintf(f, "fgh") == 3
		                        ? html_fprintf(f, "i")
		                        : -2;
	         },
	         -1, "abcdef", TEXT, 0, -7, 4},
	        {"buffered: a flush failed by the indentation", 3,
	         [](FILE *f, int *) {
		         return html_fprintf(f, "abc") == 3 ? html_fprintf(f, "<p>") : -2;
	         },
	         -1, "abc", IN_TAG, 1, -7, 4},
	        {"buffered: %n before the failed flush", 3,
	         [](FILE *f, int *n) { return html_fprintf(f, "abcd%nefgh%n", n, n); }, -1, "abc",
	         TEXT, 0, 4, 4},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SetUp();
		RefusingStream stream(c.accepted, c.buffer);
		int n = -7;
		EXPECT_EQ(c.result, c.call(stream.stream(), &n));
		if (c.written)
			EXPECT_EQ(c.written, stream.text());
		else
			EXPECT_EQ(std::string(c.accepted, 'a'), stream.text());
		EXPECT_EQ(c.state, tag_state);
		EXPECT_EQ(c.depth, tag_depth);
		EXPECT_EQ(c.n, n);
	}
}

// Past INT_MAX characters a call fails with EOVERFLOW, as printf does, before it writes the
// number that would take it there.
TEST_F(HtmlFormat, CountPastIntMaxOverflows)
{
	struct Case {
		const char *format;
		int star;
		const char *written;
	};
	const Case cases[] = {
	        {"x%*d", INT_MAX, "x"},
	        {"ab%.*u", INT_MAX - 1, "ab"},
	        {"<p>%-*d", INT_MAX, "\n  <p>"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		SetUp();
		RefusingStream local;
		errno = 0;
		EXPECT_EQ(-1, html_fprintf(local.stream(), c.format, c.star, 7));
		EXPECT_EQ(EOVERFLOW, errno);
		EXPECT_EQ(c.written, local.text());
	}
}

// A stream whose error flag is already set tells of new failures only write by write.
TEST_F(HtmlFormat, StreamAlreadyInError)
{
	RefusingStream stream(3);
	EXPECT_EQ(-1, html_fprintf(stream.stream(), "abcd"));
	EXPECT_EQ(2, html_fprintf(stream.stream(), "\n<"));
	EXPECT_EQ(-1, html_fprintf(stream.stream(), "p>"));
	EXPECT_EQ(IN_TAG, tag_state);
	EXPECT_EQ(1, tag_depth);
	EXPECT_EQ("abc", stream.text());
}

TEST_F(HtmlFormat, PuttextEscapesMarkupWithinItsBound)
{
	EXPECT_EQ(34, html_puttext(sink.stream(), "<img src=\"x\">&", SIZE_MAX));
	EXPECT_EQ(4, html_puttext(sink.stream(), "ABCDEF", 4));
	EXPECT_EQ(1, html_puttext(sink.stream(), "Z\0Y", 3));
	EXPECT_EQ("&lt;img src=&quot;x&quot;&gt;&amp;ABCDZ", sink.text());
	EXPECT_EQ(TEXT, tag_state);
	EXPECT_EQ(0, tag_depth);

	RefusingStream full(3);
	EXPECT_EQ(-1, html_puttext(full.stream(), "a<b", SIZE_MAX));
	EXPECT_EQ("a&l", full.text());
}

} // namespace
