// libFuzzer target: the markup formatter against snprintf and against a plain model of its filter.
//
// Input: four little-endian ints (the numbers and "*" values; a text or MAC argument is chosen
// by them too), then the pieces, each one call. A byte 1 starts a call of html_puttext: the
// next byte is its length bound (255: none), the one after it a count n, and the bytes up to
// the next selector or the end, zero bytes included, n + 1 times over (at most 8 KiB) its
// text. A byte 2 starts a call of html_putc with the next byte, passed as a signed char would
// be; a byte 3 one of html_indent with the next byte as a signed level (from 64 up times 32,
// more blanks than the formatter's call buffer holds). Any other byte starts a format, cut
// into pieces of one directive each, each a call of html_fprintf; a zero byte or a selector
// ends the format. Where the piece's text before the filter can be told (snprintf for the
// standard conversions where C's printf agrees with the formatter, the formatter's own rules
// for the others and for html_puttext's escaping), the call's result, the bytes written and
// tag_state and tag_depth must be those of the model; where it cannot (numbers where printf
// differs, %p), the model takes up the formatter's state. The stream takes a number of bytes
// that the input gives and then refuses every write, unbuffered, and the model says where each
// call must stop: at the first refused character that the filter watches; or it takes all, in
// one of the stream kinds of STREAM_KINDS (line-buffered or fully, in glibc's buffer or the
// caller's), and the bytes of all the calls must be the model's. A byte 4 starts a call with
// one of the report's formats and some of the filter's corners, of several directives each
// (REPORT_CALLS, chosen by the next byte; the byte after it chooses a second text): it must
// write what the same call writes from the same filter state on an unbuffered stream, whose
// bytes all go through putc_unlocked.
#include "surveyrep/html_format.h"
#include "tests/support/markup_filter.h"
#include "tests/support/refusing_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace
{

constexpr size_t INT_COUNT = 4;
constexpr size_t MAX_FORMAT = 512;
constexpr size_t MAX_DIGITS = 2; // keeps widths and precisions small, so every input runs fast
constexpr int STAR_RANGE = 64;
constexpr const char *TEXTS[] = {"",      "a b", "<p>",   "x</i>", "\n",
                                 "<br/>", "%d",  "\"q\"", "<a/",   "/>"};
constexpr size_t TEXT_COUNT = sizeof(TEXTS) / sizeof(TEXTS[0]);
constexpr int MAC_LEN = 6;
// Bytes that start a piece of another call than html_fprintf.
constexpr uint8_t SELECT_PUTTEXT = 1;
constexpr uint8_t SELECT_PUTC = 2;
constexpr uint8_t SELECT_INDENT = 3;
constexpr uint8_t SELECT_REPORT_CALL = 4;
// The kinds of a stream that takes all bytes; glibc sizes its own buffer (0) as it likes.
constexpr StreamKind STREAM_KINDS[] = {
        {_IONBF, 0},   {_IOLBF, 0}, {_IOLBF, 1}, {_IOLBF, 7},
        {_IOLBF, 100}, {_IOFBF, 0}, {_IOFBF, 1}, {_IOFBF, 64},
};
constexpr uint8_t NO_BOUND = 255;
// Texts repeated up to this many bytes outgrow the formatter's call buffer, where inputs of a
// few hundred bytes, which keep the target fast, do not.
constexpr size_t MAX_TEXT = 8192;
constexpr size_t SHOWN_TEXT = 80; // of a text in the description of a finding
// Levels of html_indent from BIG_LEVEL up are scaled, so that some write more blanks than the
// formatter's call buffer holds.
constexpr int BIG_LEVEL = 64;
constexpr int LEVEL_SCALE = 32;

// The filter as its rules say, one character at a time, on a stream that takes `capacity`
// bytes in all and refuses every later write.
struct Model {
	TagState state = TEXT;
	int depth = 0;
	size_t capacity = SIZE_MAX;
	size_t taken = 0;     // bytes the stream holds
	std::string out;      // those of the current call
	bool refused = false; // a watched write of the current character was refused

	void write(char c, bool watched)
	{
		if (taken < capacity) {
			taken++;
			out += c;
		} else if (watched) {
			refused = true;
		}
	}

	// Unwatched, as the filter writes it before an opening tag.
	void indent(int level)
	{
		write('\n', false);
		const size_t blanks = level > 0 ? 2 * static_cast<size_t>(level) : 0;
		const size_t n = blanks < capacity - taken ? blanks : capacity - taken;
		out.append(n, ' ');
		taken += n;
	}

	// Returns false when the write of c itself was watched and refused.
	bool put(char c)
	{
		refused = false;
		switch (state) {
		case TEXT:
			if (c == '<')
				state = TAG_OPEN;
			else if (c != '\n')
				write(c, true);
			break;
		case TAG_OPEN:
			if (c == '/') {
				depth--;
			} else {
				depth++;
				indent(depth);
			}
			write('<', false);
			state = IN_TAG;
			write(c, true);
			break;
		case IN_TAG:
			if (c == '>')
				state = TEXT;
			else if (c == '/')
				state = TAG_SLASH;
			write(c, true);
			break;
		case TAG_SLASH:
			if (c == '>') {
				depth--;
				state = TEXT;
				write(c, false);
			} else {
				state = IN_TAG;
				write(c, true);
			}
			break;
		}
		return !refused;
	}

	// A call whose own characters are `own`, then those of its nested call: returns its result.
	int call(const std::string &own, const std::string &nested)
	{
		out.clear();
		for (char c : own)
			if (!put(c))
				return -1;
		for (char c : nested)
			if (!put(c))
				break; // the nested call's failure is its own
		return static_cast<int>(own.size());
	}
};

struct Directive {
	bool left = false, plus = false, blank = false, alternate = false, zero = false;
	bool hasPrecision = false;
	int stars = 0;
	int width = 0;
	int precision = 0;
	char length = 0;
	char conversion = 0; // 0: the format ended inside the directive
	bool tooLong = false;
};

int digitsAt(const char *&p, bool &tooLong)
{
	int n = 0;
	size_t count = 0;
	for (; *p >= '0' && *p <= '9'; p++, count++)
		if (count < MAX_DIGITS)
			n = n * 10 + (*p - '0');
	if (count > MAX_DIGITS)
		tooLong = true;
	return n;
}

// Reads the directive after a "%"; p is left after it.
Directive parse(const char *&p, const int *stars)
{
	Directive d;
	for (;; p++) {
		if (*p == '-')
			d.left = true;
		else if (*p == '+')
			d.plus = true;
		else if (*p == ' ')
			d.blank = true;
		else if (*p == '#')
			d.alternate = true;
		else if (*p == '0')
			d.zero = true;
		else
			break;
	}
	if (*p == '*') {
		p++;
		const int w = stars[d.stars++];
		d.left = d.left || w < 0;
		d.width = w < 0 ? -w : w;
	} else {
		d.width = digitsAt(p, d.tooLong);
	}
	if (*p == '.') {
		p++;
		if (*p == '*') {
			p++;
			d.precision = stars[d.stars++];
		} else {
			d.precision = digitsAt(p, d.tooLong);
		}
		d.hasPrecision = d.precision >= 0;
	}
	if (*p == 'h' || *p == 'l' || *p == 'L')
		d.length = *p++;
	if (*p)
		d.conversion = *p++;
	return d;
}

template <class A> int callWith(FILE *f, const char *piece, const Directive &d, const int *s, A a)
{
	switch (d.stars) {
	case 0:
		return html_fprintf(f, piece, a);
	case 1:
		return html_fprintf(f, piece, s[0], a);
	default:
		return html_fprintf(f, piece, s[0], s[1], a);
	}
}

int cCall(char *buf, size_t size, const char *format, const Directive &d, const int *s, int v)
{
	switch (d.stars) {
	case 0:
		return snprintf(buf, size, format, v);
	case 1:
		return snprintf(buf, size, format, s[0], v);
	default:
		return snprintf(buf, size, format, s[0], s[1], v);
	}
}

// Whether C's printf writes what the formatter writes for this numeric directive.
bool agrees(const Directive &d, int value)
{
	const char c = d.conversion;
	const bool isSigned = c == 'd' || c == 'i';
	const int v = d.length == 'h' ? (isSigned ? static_cast<int16_t>(value)
	                                          : static_cast<int>(value & 0xffff))
	                              : value;
	if (c == 'u' && (d.plus || d.blank))
		return false; // the formatter signs %u as well
	if ((isSigned || c == 'u') && d.alternate)
		return false;
	const bool sign = isSigned && (v < 0 || d.plus || d.blank);
	const bool prefix = d.alternate && v != 0 && c != 'd' && c != 'i' && c != 'u';
	if (d.hasPrecision) // C's precision counts digits only, and gives none for a 0
		return !d.zero && !sign && !prefix && !(d.precision == 0 && v == 0);
	if (d.zero) // C puts the zeros after the sign and prefix, and never on the right
		return !d.left && !sign && !prefix;
	return true;
}

std::string directiveText(const char *start, const char *end, bool keepLength)
{
	std::string text;
	for (const char *p = start; p < end; p++)
		if (keepLength || (*p != 'l' && *p != 'L'))
			text += *p;
	return text;
}

std::string unsignedText(unsigned v, unsigned base)
{
	std::string digits;
	do {
		digits.insert(digits.begin(), "0123456789ABCDEF"[v % base]);
		v /= base;
	} while (v != 0);
	return digits;
}

[[noreturn]] void finding(const char *what, const std::string &call)
{
	fprintf(stderr, "html_format_fuzz: %s in the call %s\n", what, call.c_str());
	abort();
}

// The arguments that the input gives, the stream and the model of the filter, kept in step.
struct Run {
	int value;
	int stars[2];
	const char *text;
	unsigned char mac[MAC_LEN];
	RefusingStream &sink;
	FILE *stream;
	bool buffered; // not flushed call by call: its bytes are checked at the end
	Model model;
	size_t seen = 0;     // bytes of the stream before the current call
	std::string written; // of a buffered stream, the bytes that the calls must have written

	// The call returned and wrote what the model did and left the filter where the model is;
	// it is described only for a finding, which most inputs have none of.
	template <class Describe> void check(Describe call, int result, int expected)
	{
		if (result != expected)
			finding("another result", call());
		if (tag_state != model.state || tag_depth != model.depth)
			finding("another filter state or depth", call());
		if (buffered) {
			written += model.out;
			return;
		}
		const bool sameBytes = sink.text().compare(seen, std::string::npos, model.out) == 0;
		seen = sink.text().size();
		if (!sameBytes)
			finding("other bytes", call());
	}

	// Where the call's text cannot be told, the model goes on from the formatter's state.
	void follow()
	{
		seen = sink.text().size();
		written = sink.text();
		model.state = tag_state;
		model.depth = tag_depth;
		model.taken = sink.text().size();
	}

	void finish()
	{
		if (buffered && sink.text() != written)
			finding("other bytes", "the input's calls on a buffered stream");
	}
};

// Every piece of the format is one call of html_fprintf; false where a directive has more
// digits than the model reads.
bool formatCalls(Run &r, const std::string &format)
{
	FILE *const stream = r.stream;
	const int value = r.value;
	const int *const stars = r.stars;
	const char *const text = r.text;
	unsigned char *const mac = r.mac;
	for (const char *p = format.c_str(); *p;) {
		// One piece: text up to a "%", then that directive.
		const char *start = p;
		while (*p && *p != '%')
			p++;
		const std::string literal(start, p);
		Directive d;
		const char *directive = p;
		if (*p == '%') {
			p++;
			d = parse(p, stars);
		}
		if (d.tooLong)
			return false;
		const std::string piece(start, p);

		// What the call hands to the filter: its own characters, then a nested call's.
		std::string own = literal, nested;
		bool known = true;
		int stored = -7, expectedStored = -7;
		int result;
		const char c = d.conversion;
		switch (c) {
		case 'd':
		case 'i':
		case 'u':
		case 'o':
		case 'x':
		case 'X': {
			result = callWith(stream, piece.c_str(), d, stars, value);
			known = agrees(d, value);
			if (known) {
				char expected[256];
				const std::string cFormat = directiveText(directive, p, false);
				cCall(expected, sizeof(expected), cFormat.c_str(), d, stars, value);
				own += expected;
			}
			break;
		}
		case 'b':
			result = callWith(stream, piece.c_str(), d, stars, value);
			known = !d.hasPrecision && !d.plus && !d.blank;
			if (known) {
				const unsigned v = static_cast<unsigned>(value) &
				                   (d.length == 'h' ? 0xffffu : 0xffffffffu);
				const std::string digits = unsignedText(v, 2);
				const size_t fill = static_cast<size_t>(d.width) > digits.size()
				                            ? d.width - digits.size()
				                            : 0;
				const std::string pad(fill, d.zero ? '0' : ' ');
				own += d.left ? digits + pad : pad + digits;
			}
			break;
		case 'p':
			result =
			        callWith(stream, piece.c_str(), d, stars, static_cast<void *>(mac));
			known = false;
			break;
		case 'c':
			result = callWith(stream, piece.c_str(), d, stars, value);
			own += static_cast<char>(value);
			known = (value & 0xff) != 0;
			break;
		case 's':
			result = callWith(stream, piece.c_str(), d, stars, text);
			own += text;
			break;
		case 'q':
			result = callWith(stream, piece.c_str(), d, stars, text);
			own += std::string("\"") + text + "\"";
			break;
		case 'm':
			result = callWith(stream, piece.c_str(), d, stars, mac);
			for (int i = 0; i < MAC_LEN; i++) {
				if (i > 0 && !d.alternate)
					own += ':';
				own += unsignedText(mac[i] >> 4, 16) +
				       unsignedText(mac[i] & 0xf, 16);
			}
			break;
		case 'C':
			result = callWith(stream, piece.c_str(), d, stars, text);
			nested = std::string("class=\"") + text + "\"";
			break;
		case 'I':
			result = callWith(stream, piece.c_str(), d, stars, value);
			nested = "id=\"I" + unsignedText(static_cast<unsigned>(value), 10) + "\"";
			break;
		case 'V':
			result = callWith(stream, piece.c_str(), d, stars, text);
			for (const char *t = text; *t; t++)
				own += std::string("<span class=\"vert\">") +
				       (*t == ' ' ? std::string("&nbsp;") : std::string(1, *t)) +
				       "</span>";
			break;
		case 'n':
			result = callWith(stream, piece.c_str(), d, stars, &stored);
			expectedStored = static_cast<int>(own.size());
			break;
		case 0: // the format ended inside the directive
			result = callWith(stream, piece.c_str(), d, stars, 0);
			break;
		default: // "%" and unknown conversions stand as text
			result = callWith(stream, piece.c_str(), d, stars, 0);
			own += c;
			break;
		}
		if (!known) {
			r.follow();
			continue;
		}
		const int expected = r.model.call(own, nested);
		if (stored != (expected < 0 ? -7 : expectedStored))
			finding("%n stored another count", "html_fprintf(\"" + piece + "\")");
		r.check([&] { return "html_fprintf(\"" + piece + "\")"; }, result, expected);
	}
	return true;
}

// The text as html_puttext must hand it to the filter.
std::string escaped(const char *text, size_t bound)
{
	std::string out;
	for (size_t i = 0; i < bound && text[i]; i++) {
		switch (text[i]) {
		case '&':
			out += "&amp;";
			break;
		case '<':
			out += "&lt;";
			break;
		case '>':
			out += "&gt;";
			break;
		case '"':
			out += "&quot;";
			break;
		default:
			out += text[i];
			break;
		}
	}
	return out;
}

// A text that the bound cuts is given without a terminator, so that a read past the bound is
// caught.
void putTextCall(Run &r, uint8_t boundByte, const uint8_t *bytes, size_t length)
{
	const size_t bound = boundByte == NO_BOUND ? SIZE_MAX : boundByte;
	const bool terminated = bound > length;
	const size_t shown = terminated ? length : bound;
	std::unique_ptr<char[]> text(new char[terminated ? length + 1 : bound]);
	memcpy(text.get(), bytes, shown);
	if (terminated)
		text[length] = 0;
	const int result = html_puttext(r.stream, text.get(), bound);
	const int expected = r.model.call(escaped(text.get(), shown), "");
	r.check(
	        [&] {
		        const std::string head(text.get(), shown < SHOWN_TEXT ? shown : SHOWN_TEXT);
		        return "html_puttext(\"" + head + (shown > SHOWN_TEXT ? "\"..." : "\"") +
		               " of " + std::to_string(shown) + " bytes, " +
		               std::to_string(boundByte) + ")";
	        },
	        result, expected);
}

void putcCall(Run &r, uint8_t byte)
{
	const int c = static_cast<int8_t>(byte);
	const int result = html_putc(c, r.stream);
	const int expected =
	        r.model.call(std::string(1, static_cast<char>(byte)), "") < 0 ? -1 : byte;
	r.check([c] { return "html_putc(" + std::to_string(c) + ")"; }, result, expected);
}

void indentCall(Run &r, int level)
{
	html_indent(r.stream, level);
	r.model.out.clear();
	r.model.indent(level);
	r.check([level] { return "html_indent(" + std::to_string(level) + ")"; }, 0, 0);
}

// A call of html_fprintf with format and arguments from the input.
struct ReportCall {
	const char *format;
	int (*call)(FILE *f, const char *format, const Run &r, const char *other);
};

const ReportCall REPORT_CALLS[] = {
        {"<td %C>*</td>", [](FILE *f, const char *format, const Run &r,
                             const char *) { return html_fprintf(f, format, r.text); }},
        {"<td %C %I>%u%% %d/%d</td>",
         [](FILE *f, const char *format, const Run &r, const char *) {
	         return html_fprintf(f, format, r.text, r.value, r.value, r.stars[0], r.stars[1]);
         }},
        {"<tr %C><th %C>AP:</th><td %C %I>%s</td></tr>",
         [](FILE *f, const char *format, const Run &r, const char *other) {
	         return html_fprintf(f, format, r.text, other, "rowData", r.value, r.text);
         }},
        {"<tr %C><th %C>%s</th><td %C %I>%u - %uhz</td></tr>\n",
         [](FILE *f, const char *format, const Run &r, const char *other) {
	         return html_fprintf(f, format, other, "rowHeading", r.text, r.text, r.value,
	                             r.stars[0], r.value);
         }},
        {"<th %C><a href=\"#M%#m\">",
         [](FILE *f, const char *format, const Run &r, const char *) {
	         return html_fprintf(f, format, r.text, r.mac);
         }},
        {"<table %C id=\"M%#m\" width=\"%u\"><td %C %I>%m</td>",
         [](FILE *f, const char *format, const Run &r, const char *other) {
	         return html_fprintf(f, format, r.text, r.mac, 580, other, r.value, r.mac);
         }},
        {"<td %C %I>[%d %d]</td>",
         [](FILE *f, const char *format, const Run &r, const char *) {
	         return html_fprintf(f, format, r.text, r.value, r.stars[0], r.stars[1]);
         }},
        {"<tr><th %C colspan=\"4\"> %s AC(%d)</th></tr>",
         [](FILE *f, const char *format, const Run &r, const char *other) {
	         return html_fprintf(f, format, r.text, other, r.value);
         }},
        {"%C%C<q>%C",
         [](FILE *f, const char *format, const Run &r, const char *other) {
	         return html_fprintf(f, format, r.text, other, r.text);
         }},
        {"<td %C>%C</td>",
         [](FILE *f, const char *format, const Run &r, const char *other) {
	         return html_fprintf(f, format, other, r.text);
         }},
        {"<p %*C>%.*s|%-*d|%05d|%+x",
         [](FILE *f, const char *format, const Run &r, const char *) {
	         return html_fprintf(f, format, r.stars[0], r.text, r.stars[1], r.text, r.stars[0],
	                             r.value, r.value, r.value);
         }},
        {"%s", [](FILE *f, const char *format, const Run &r,
                  const char *) { return html_fprintf(f, format, r.text); }},
        {"<a%s>x</a><b>%V",
         [](FILE *f, const char *format, const Run &r, const char *other) {
	         return html_fprintf(f, format, other, r.text);
         }},
        {"%5%|%y<p>%\"</p>ab%-5.", [](FILE *f, const char *format, const Run &,
                                      const char *) { return html_fprintf(f, format); }},
        {"<br/>\n<p>\na</p>\n", [](FILE *f, const char *format, const Run &,
                                   const char *) { return html_fprintf(f, format); }},
        {"</a></th>", [](FILE *f, const char *format, const Run &,
                         const char *) { return html_fprintf(f, format); }},
        {"x<", [](FILE *f, const char *format, const Run &,
                  const char *) { return html_fprintf(f, format); }},
        {"p>%q/", [](FILE *f, const char *format, const Run &r,
                     const char *) { return html_fprintf(f, format, r.text); }},
};
constexpr size_t REPORT_CALL_COUNT = sizeof(REPORT_CALLS) / sizeof(REPORT_CALLS[0]);

// What the call writes from where the filter stands must be what it writes from there on an
// unbuffered stream that takes all.
void reportCall(Run &r, const ReportCall &c, const char *other)
{
	const TagState state = tag_state;
	const int depth = tag_depth;
	RefusingStream reference;
	const int expected = c.call(reference.stream(), c.format, r, other);
	const std::string &bytes = reference.text();
	const TagState endState = tag_state;
	const int endDepth = tag_depth;
	tag_state = state;
	tag_depth = depth;
	const int result = c.call(r.stream, c.format, r, other);
	const auto describe = [&] { return "html_fprintf(\"" + std::string(c.format) + "\")"; };
	if (bytes.size() > r.model.capacity - r.model.taken) {
		// Refused within the call: at least what the stream took is the reference's.
		const std::string &taken = r.sink.text();
		if (taken.compare(r.seen, std::string::npos, bytes, 0, taken.size() - r.seen) != 0)
			finding("other bytes", describe());
		r.follow();
		return;
	}
	r.model.out = bytes;
	r.model.taken += bytes.size();
	r.model.state = endState;
	r.model.depth = endDepth;
	r.check(describe, result, expected);
}

bool isSelector(uint8_t b)
{
	return b == SELECT_PUTTEXT || b == SELECT_PUTC || b == SELECT_INDENT ||
	       b == SELECT_REPORT_CALL;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < INT_COUNT * sizeof(int32_t) || size - INT_COUNT * sizeof(int32_t) > MAX_FORMAT)
		return 0;
	int ints[INT_COUNT];
	for (size_t i = 0; i < INT_COUNT; i++) {
		uint32_t u = 0;
		for (size_t b = 0; b < sizeof(u); b++)
			u |= static_cast<uint32_t>(data[i * sizeof(u) + b]) << (8 * b);
		ints[i] = static_cast<int>(u);
	}
	// The last int's high half: bit 15 set, a stream that takes all, of the kind that bits
	// 12-14 choose; else an unbuffered one that takes the bytes the rest gives.
	const uint32_t high = static_cast<uint32_t>(ints[3]) >> 16;
	const bool takesAll = (high & 0x8000) != 0;
	const StreamKind kind = takesAll ? STREAM_KINDS[high >> 12 & 7] : StreamKind{_IONBF, 0};
	RefusingStream sink(takesAll ? SIZE_MAX : (high & 0x7fff), kind);
	if (!sink.stream())
		return 0;
	Run r{ints[0],
	      {static_cast<int>(ints[1] % STAR_RANGE), static_cast<int>(ints[2] % STAR_RANGE)},
	      TEXTS[static_cast<unsigned>(ints[3]) % TEXT_COUNT],
	      {},
	      sink,
	      sink.stream(),
	      kind.mode != _IONBF,
	      Model(),
	      0,
	      {}};
	memcpy(r.mac, data, MAC_LEN);
	restartMarkupFilter();
	r.model.capacity = sink.capacity();

	const uint8_t *p = data + INT_COUNT * sizeof(int32_t);
	const uint8_t *const end = data + size;
	while (p < end) {
		const uint8_t selector = *p++;
		if (selector == SELECT_PUTTEXT) {
			if (end - p < 2)
				break;
			const uint8_t bound = *p++;
			const size_t times = *p++ + 1u;
			const uint8_t *text = p;
			while (p < end && !isSelector(*p))
				p++;
			std::string whole;
			for (size_t i = 0; i < times && whole.size() < MAX_TEXT; i++)
				whole.append(reinterpret_cast<const char *>(text),
				             static_cast<size_t>(p - text));
			if (whole.size() > MAX_TEXT)
				whole.resize(MAX_TEXT);
			putTextCall(r, bound, reinterpret_cast<const uint8_t *>(whole.data()),
			            whole.size());
		} else if (selector == SELECT_PUTC) {
			if (p == end)
				break;
			putcCall(r, *p++);
		} else if (selector == SELECT_INDENT) {
			if (p == end)
				break;
			const int level = static_cast<int8_t>(*p++);
			indentCall(r, level < BIG_LEVEL ? level : level * LEVEL_SCALE);
		} else if (selector == SELECT_REPORT_CALL) {
			if (end - p < 2)
				break;
			const ReportCall &c = REPORT_CALLS[*p++ % REPORT_CALL_COUNT];
			reportCall(r, c, TEXTS[*p++ % TEXT_COUNT]);
		} else if (selector != 0) {
			const uint8_t *format = p - 1;
			while (p < end && *p != 0 && !isSelector(*p))
				p++;
			if (!formatCalls(r, std::string(reinterpret_cast<const char *>(format),
			                                static_cast<size_t>(p - format))))
				break;
		}
	}
	r.finish();
	return 0;
}
