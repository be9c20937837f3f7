// Where the characters of one formatter call go: the writes that do not fit the stream's buffer.
#include "surveyrep/html_sink.h"

#include <stdio_ext.h>

namespace
{
// A line end and the blanks of 64 levels, written in one piece where the depth allows.
constexpr char LAYOUT[] = "\n"
                          "                                                                "
                          "                                                                ";
constexpr size_t LAYOUT_BLANKS = sizeof(LAYOUT) - 2;
constexpr size_t CHUNK = 64;
} // namespace

FILE *heldStream = nullptr;

HtmlStreamLock::HtmlStreamLock(FILE *stream) : stream_(stream), before_(heldStream)
{
	flockfile(stream);
	heldStream = stream;
}

HtmlStreamLock::~HtmlStreamLock()
{
	heldStream = before_;
	funlockfile(stream_);
}

// What fits the buffer goes in at once; the byte after it makes the stream flush.
bool HtmlSink::writeEach(const char *s, size_t n, bool watched)
{
	for (;;) {
		const size_t fit = room() < n ? room() : n;
		if (fit > 0) {
			memcpy(cursor(), s, fit);
			cursor() += fit;
			s += fit;
			n -= fit;
		}
		if (n == 0)
			return true;
		if (putc_unlocked(*s, stream_) == EOF && (watched || __fbufsize(stream_) > 1))
			return false;
		s++;
		n--;
	}
}

const char *HtmlSink::run(const char *s, bool format)
{
	for (;;) {
		const bool *pass = PASS_TABLE.pass[format][filter.state];
		size_t k = 0;
		while (pass[static_cast<unsigned char>(s[k])])
			k++;
		if (k > 0 && !write(s, k))
			return nullptr;
		s += k;
		if (*s == '\0' || (format && *s == '%'))
			return s;
		if (!put(static_cast<unsigned char>(*s++)))
			return nullptr;
	}
}

bool HtmlSink::indent(int level)
{
	size_t blanks = level > 0 ? 2 * static_cast<size_t>(level) : 0;
	size_t part = blanks < LAYOUT_BLANKS ? blanks : LAYOUT_BLANKS;
	if (!write(LAYOUT, 1 + part, false))
		return false;
	for (blanks -= part; blanks > 0; blanks -= part) {
		part = blanks < LAYOUT_BLANKS ? blanks : LAYOUT_BLANKS;
		if (!write(LAYOUT + 1, part, false))
			return false;
	}
	return true;
}

bool HtmlSink::repeat(char c, size_t n)
{
	char chunk[CHUNK];
	memset(chunk, c, sizeof chunk);
	for (; n > 0;) {
		const size_t part = n < CHUNK ? n : CHUNK;
		if (!text(chunk, part))
			return false;
		n -= part;
	}
	return true;
}
