// The cache of constant formats' and texts' filtered output: calls served from it write what the
// walk writes, and it keeps working past its capacity.
#include "surveyrep/html_format_cache.h"
#include "tests/support/markup_filter.h"
#include "tests/support/refusing_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

namespace
{

constexpr unsigned char MAC[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};

struct Written {
	std::string text;
	std::string results; // each call's result, and the filter after it
};

// The calls of every case, twice over, from the filter given.
Written writeCalls(FILE *stream, RefusingStream &sink, TagState state, int depth,
                   int (*calls)(FILE *))
{
	Written w;
	tag_state = state;
	tag_depth = depth;
	for (int pass = 0; pass < 2; pass++) {
		const int result = calls(stream);
		w.results += std::to_string(result) + "/" + std::to_string(tag_state) + "/" +
		             std::to_string(tag_depth) + " ";
	}
	w.text = sink.text();
	return w;
}

// An unbuffered stream is written by the walk alone: the reference. A stream with room for
// every run is served from the cache, and one of a few bytes now from the cache and now by the
// walk, within one call too.
TEST(HtmlFormatCache, CallsWriteWhatTheWalkWrites)
{
	struct Case {
		const char *name;
		TagState state;
		int depth;
		int (*calls)(FILE *);
	};
	static int stored;
	// Texts from outside the program's image, which the cache does not keep.
	static char plainName[] = "Caf\xc3\xa9 AP-7";
	static char markupName[] = "a<b>\nc</b>d";
	const Case cases[] = {
	        {"empty neighbour cell", TEXT, 5,
	         [](FILE *f) { return html_fprintf(f, "<td %C>*</td>", "columnData"); }},
	        {"value row", TEXT, 2,
	         [](FILE *f) {
		         return html_fprintf(f, "<tr %C><th %C>%s</th><td %C %I>%u</td></tr>\n",
		                             "cu", "rowHeading", "Channel Utilization:", "rowData",
		                             7u, 42);
	         }},
	        {"an argument that opens a tag", TEXT, 0,
	         [](FILE *f) { return html_fprintf(f, "%s<b>%d</b>x", "<i>", -3); }},
	        {"an argument that ends the tag", TEXT, 0,
	         [](FILE *f) { return html_fprintf(f, "<a%s>x</a><b>", "/"); }},
	        {"stars before %C and %s", TEXT, 1,
	         [](FILE *f) { return html_fprintf(f, "<p %*C>%.*s", 5, "c", 2, "text"); }},
	        {"a constant class with markup", TEXT, 1,
	         [](FILE *f) { return html_fprintf(f, "<p %C>%C<q>", "a>b", "x/y"); }},
	        {"self-closing tag and line ends", TEXT, 3,
	         [](FILE *f) { return html_fprintf(f, "<br/>\n<p>\na</p>\n"); }},
	        {"start after a held '<'", TAG_OPEN, 1,
	         [](FILE *f) { return html_fprintf(f, "p>x"); }},
	        {"start inside a tag", IN_TAG, 1,
	         [](FILE *f) { return html_fprintf(f, " %C/>%s", "c", "t"); }},
	        {"directives that stand as text", TEXT, 0,
	         [](FILE *f) { return html_fprintf(f, "%5%|%y<p>%\"</p>ab%-5."); }},
	        {"%n", TEXT, 0, [](FILE *f) { return html_fprintf(f, "<p>ab%ncd</p>", &stored); }},
	        {"percent signs in the runs", TEXT, 1,
	         [](FILE *f) { return html_fprintf(f, "<td>%u%% %d</td><%%p>%%%5%", 50u, -1); }},
	        {"classes other than those of the call before", TEXT, 2,
	         [](FILE *f) {
		         static const char format[] = "<p %C %C>%d<q %C>x</q></p>";
		         return html_fprintf(f, format, "a", "b", 1, "c") +
		                html_fprintf(f, format, "a", "b", 2, "d") +
		                html_fprintf(f, format, "e", "b", 3, "c") +
		                html_fprintf(f, format, "a", "b", 4, "c");
	         }},
	        {"numbers, widths and stars", TEXT, 0,
	         [](FILE *f) {
		         return html_fprintf(f, "[%5d|%-*x|%#o|%.3u|%c]", -42, 6, 255, 8, 7, 'z');
	         }},
	        {"addresses and vertical text", TEXT, 1,
	         [](FILE *f) {
		         return html_fprintf(f, "<table %C id=\"M%#m\">%m%V</table>", "bTable", MAC,
		                             MAC, "a b");
	         }},
	        {"numbers written in place, at their limits", TEXT, 1,
	         [](FILE *f) {
		         return html_fprintf(f, "<p %I>%d|%i|%u|%u|%d</p><q>%d%u", 4294967295u,
		                             INT_MIN, -7, 0u, 4294967295u, 0, INT_MAX, 10u);
	         }},
	        {"texts from outside, plain and with markup", TEXT, 2,
	         [](FILE *f) {
		         return html_fprintf(f, "<th><a>%s</a>%s<i %s>%s</i></th>", plainName,
		                             markupName, plainName, plainName);
	         }},
	        {"negative depth", TEXT, -2, [](FILE *f) { return html_fprintf(f, "</x><y>z"); }},
	        {"deeper than it keeps", TEXT, 5000,
	         [](FILE *f) { return html_fprintf(f, "<p>%s</p>", "x"); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RefusingStream walked;
		const Written reference =
		        writeCalls(walked.stream(), walked, c.state, c.depth, c.calls);
		for (size_t buffer : {65536u, 24u}) {
			SCOPED_TRACE(buffer);
			RefusingStream buffered(SIZE_MAX, buffer);
			const Written w =
			        writeCalls(buffered.stream(), buffered, c.state, c.depth, c.calls);
			EXPECT_EQ(reference.results, w.results);
			EXPECT_EQ(reference.text, w.text);
		}
	}
	restartMarkupFilter();
}

// Texts as the cache writes them, on a stream whose buffer has room for all of them.
class CachedTexts
{
public:
	CachedTexts() : sink_(SIZE_MAX, 1 << 20) { fputc('.', sink_.stream()); }

	// True when text came from the cache. Read as a format, the outermost kind, which starts
	// the cache afresh when it is full.
	bool put(FormatCache &cache, const char *text, Filter filter)
	{
		restartMarkupFilter();
		HtmlSink sink(sink_.stream());
		sink.filter = filter;
		const CachedSegment *s = cache.find(text, filter, CACHED_FORMAT);
		return s && cache.emit(sink, *s);
	}
	std::string text() { return sink_.text().substr(1); }

private:
	RefusingStream sink_;
};

// Past what it holds the cache starts afresh, and every text still reads as its own.
TEST(HtmlFormatCache, MoreTextsThanItHolds)
{
	auto cache = std::make_unique<FormatCache>();
	std::vector<std::string> texts;
	std::string expected;
	for (int i = 0; i < 3000; i++) {
		texts.push_back("<b>" + std::to_string(i) + "</b>");
		expected += "\n    <b>" + std::to_string(i) + "</b>";
	}
	CachedTexts out;
	for (int pass = 0; pass < 2; pass++)
		for (const std::string &t : texts)
			ASSERT_TRUE(out.put(*cache, t.c_str(), {TEXT, 1}));
	EXPECT_EQ(expected + expected, out.text());
}

TEST(HtmlFormatCache, TooLongOrTooDeepIsNotKept)
{
	auto cache = std::make_unique<FormatCache>();
	const std::string longText(300, 'a');
	CachedTexts out;
	EXPECT_FALSE(out.put(*cache, longText.c_str(), {TEXT, 0}));
	EXPECT_FALSE(out.put(*cache, "<p>", {TEXT, 100000}));
	EXPECT_TRUE(out.put(*cache, "<p>", {TEXT, 0}));
	EXPECT_EQ("\n  <p>", out.text());
}

} // namespace

// Class names looked up once per format and depth, while the cache fills and starts afresh
// between and within calls.
TEST(HtmlFormatCache, ClassNamesWhileItFills)
{
	static const char *const classes[] = {"alpha", "beta", "gamma", "delta", "epsilon"};
	char *text = nullptr;
	size_t size = 0;
	FILE *f = open_memstream(&text, &size);
	ASSERT_NE(nullptr, f);
	std::string expected;
	for (int i = 0; i < 4000; i++) {
		const int depth = i % 150;
		const char *a = classes[i % 5];
		const char *b = classes[i / 3 % 5];
		tag_state = TEXT;
		tag_depth = depth;
		html_fprintf(f, "<td %C><b %C>*</b></td>", a, b);
		const std::string blanks(2 * (depth + 1), ' ');
		expected += "\n" + blanks + "<td class=\"" + a + "\">\n" + blanks +
		            "  <b class=\"" + b + "\">*</b></td>";
	}
	fclose(f);
	EXPECT_EQ(expected, std::string(text, size));
	free(text);
}
