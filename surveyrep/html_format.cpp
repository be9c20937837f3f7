// The markup formatter: the filter, the directive walk and its conversions.
#include "surveyrep/html_format.h"

#include "surveyrep/stream_room.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

TagState tag_state = TEXT;
int tag_depth = 0;

namespace
{

constexpr char UPPER_DIGITS[] = "0123456789ABCDEF";
constexpr char LOWER_DIGITS[] = "0123456789abcdef";
// Holds the longest number: 32 binary digits of an int, 16 hexadecimal digits of a pointer.
constexpr size_t DIGIT_BUFFER = 40;
constexpr int MAC_LEN = 6;
constexpr char CLASS_OPEN[] = "class=\"";
constexpr char ID_OPEN[] = "id=\"I";
constexpr char VERT_OPEN[] = "<span class=\"vert\">";
constexpr char VERT_CLOSE[] = "</span>";
constexpr char VERT_BLANK[] = "&nbsp;";
// A line end and the blanks of 64 levels, written in one piece where the depth allows.
constexpr char LAYOUT[] = "\n"
                          "                                                                "
                          "                                                                ";
constexpr size_t LAYOUT_BLANKS = sizeof LAYOUT - 2;
constexpr size_t FILL_CHUNK = 64;

// What the filter does with a character in a state, as the bits of one byte: the next state,
// then whether the depth goes up (a line end and the new depth's indentation go first) or down,
// whether the "<" held back since the tag began goes next, and whether the character itself is
// written and a failure to write it fails the call. PLAIN: written as it is, the state kept.
constexpr uint8_t NEXT_STATE = 3;
constexpr uint8_t DEEPER = 4;
constexpr uint8_t SHALLOWER = 8;
constexpr uint8_t HELD = 16;
constexpr uint8_t WRITTEN = 32;
constexpr uint8_t WATCHED = 64;
constexpr uint8_t PLAIN = 128;
constexpr uint8_t STOP = DEEPER | SHALLOWER; // where a text ends, never a step

constexpr uint8_t step(TagState state, unsigned char c)
{
	switch (state) {
	case TEXT:
		return c == '<' ? TAG_OPEN : c == '\n' ? TEXT : TEXT | WRITTEN | WATCHED;
	case TAG_OPEN:
		return IN_TAG | (c == '/' ? SHALLOWER : DEEPER) | HELD | WRITTEN | WATCHED;
	case IN_TAG:
		return (c == '>' ? TEXT : c == '/' ? TAG_SLASH : IN_TAG) | WRITTEN | WATCHED;
	case TAG_SLASH:
		return c == '>' ? TEXT | SHALLOWER | WRITTEN : IN_TAG | WRITTEN | WATCHED;
	}
	return 0;
}

// How a text given to the filter ends: at its length, at its zero byte, or as a format's run,
// at its zero byte or its first "%".
enum TextEnd { AT_LENGTH, AT_ZERO, AT_DIRECTIVE };

// steps[end][state][c]: the step of c in state, with PLAIN where it is one, or STOP.
struct FilterTable {
	uint8_t steps[3][4][256];
};

constexpr FilterTable makeFilterTable()
{
	FilterTable t{};
	for (int end = AT_LENGTH; end <= AT_DIRECTIVE; end++) {
		for (int state = TEXT; state <= TAG_SLASH; state++) {
			for (int c = 0; c < 256; c++) {
				uint8_t s = step(static_cast<TagState>(state),
				                 static_cast<unsigned char>(c));
				if (s == (state | WRITTEN | WATCHED))
					s |= PLAIN;
				if ((end != AT_LENGTH && c == 0) ||
				    (end == AT_DIRECTIVE && c == '%'))
					s = STOP;
				t.steps[end][state][c] = s;
			}
		}
	}
	return t;
}

constexpr FilterTable FILTER = makeFilterTable();

// The characters of one call, through the filter into the stream's buffer while it has room,
// and each byte that finds it full through putc_unlocked, so that the character whose write the
// stream refuses is known: on an unbuffered stream the character itself, on a buffered one the
// one whose write made the stream flush and the flush fail. A refused write fails the call where
// the filter watches it, and on a buffered stream always, since its flush lost earlier output.
class Sink
{
public:
	explicit Sink(FILE *stream) : stream_(stream)
	{
		flockfile(stream);
		room_ = streamRoom(stream);
	}
	~Sink()
	{
		streamFilled(stream_, room_.at);
		tag_state = state;
		tag_depth = depth;
		funlockfile(stream_);
	}
	Sink(const Sink &) = delete;
	Sink &operator=(const Sink &) = delete;

	// One character through the filter. Inlined in the filter's loop, which hands it every
	// character that opens, closes or ends a tag: a call for each cost a tenth of a cell.
	__attribute__((always_inline)) bool put(unsigned char c)
	{
		const uint8_t s = FILTER.steps[AT_LENGTH][state][c];
		state = static_cast<TagState>(s & NEXT_STATE);
		if (s & (DEEPER | SHALLOWER))
			depth += s & DEEPER ? 1 : -1;
		if (s & DEEPER && !indent(depth))
			return false;
		if (s & HELD && !writeByte('<', false))
			return false;
		return !(s & WRITTEN) || writeByte(static_cast<char>(c), s & WATCHED);
	}

	// n characters through the filter, zero bytes included.
	bool text(const char *s, size_t n) { return filter(s, s + n, AT_LENGTH) != nullptr; }

	// The characters of s through the filter up to its zero byte or, for a format, its first
	// "%": returns where it stopped, or null when a write failed.
	const char *run(const char *s, bool format)
	{
		return filter(s, nullptr, format ? AT_DIRECTIVE : AT_ZERO);
	}

	// n times c through the filter.
	bool repeat(char c, size_t n)
	{
		char chunk[FILL_CHUNK];
		memset(chunk, c, sizeof chunk);
		for (size_t part; n > 0; n -= part) {
			part = n < FILL_CHUNK ? n : FILL_CHUNK;
			if (!text(chunk, part))
				return false;
		}
		return true;
	}

	// A line end and two blanks per level, unwatched.
	bool indent(int level)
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

	TagState state = tag_state;
	int depth = tag_depth;

private:
	// The characters from s through the filter up to end, or the text's end: returns where it
	// stopped, or null when a write failed. Those that pass as they are go straight into the
	// buffer while it has room, from locals that the bytes written cannot alias; put takes
	// every other.
	const char *filter(const char *s, const char *end, TextEnd how)
	{
		const uint8_t(*steps)[256] = FILTER.steps[how];
		const uint8_t *row = steps[state];
		char *to = room_.at;
		char *limit = room_.end;
		for (; s != end; s++) {
			const unsigned char c = static_cast<unsigned char>(*s);
			const uint8_t a = row[c];
			if (a & PLAIN && to < limit) {
				*to++ = static_cast<char>(c);
				continue;
			}
			if (a == STOP)
				break;
			room_.at = to;
			if (!put(c))
				return nullptr;
			to = room_.at;
			limit = room_.end;
			row = steps[state];
		}
		room_.at = to;
		return s;
	}

	bool writeByte(char c, bool watched)
	{
		if (room_.at == room_.end)
			return write(&c, 1, watched);
		*room_.at++ = c;
		return true;
	}

	// n bytes as they are, without the filter: what fits the buffer goes in at once, each byte
	// after it through putc_unlocked, which makes the stream flush and gives the buffer room.
	bool write(const char *s, size_t n, bool watched)
	{
		for (;;) {
			const size_t room = static_cast<size_t>(room_.end - room_.at);
			const size_t fit = room < n ? room : n;
			if (fit > 0) {
				memcpy(room_.at, s, fit);
				room_.at += fit;
				s += fit;
				n -= fit;
			}
			if (n == 0)
				return true;
			streamFilled(stream_, room_.at);
			const bool refused = putc_unlocked(*s, stream_) == EOF;
			room_ = streamRoom(stream_);
			if (refused && (watched || streamBuffered(stream_)))
				return false;
			s++;
			n--;
		}
	}

	FILE *stream_;
	StreamRoom room_;
};

struct Directive {
	bool leftAlign = false;
	bool plus = false;
	bool blank = false;
	bool alternate = false;
	char fill = ' ';
	char length = 0;
	int width = 0;
	int precision = 0;
};

// Decimal digits, saturating rather than overflowing.
int readNumber(const char *&p)
{
	int n = 0;
	for (; *p >= '0' && *p <= '9'; p++)
		n = n > (INT_MAX - (*p - '0')) / 10 ? INT_MAX : n * 10 + (*p - '0');
	return n;
}

// Reads the directive that follows a "%", taking "*" values from args, and leaves p at its
// conversion character; false when the format ends inside it.
bool parseDirective(const char *&p, Directive &d, va_list &args)
{
	for (;; p++) {
		if (*p == '-')
			d.leftAlign = true;
		else if (*p == '+')
			d.plus = true;
		else if (*p == ' ')
			d.blank = true;
		else if (*p == '#')
			d.alternate = true;
		else if (*p == '0')
			d.fill = '0';
		else
			break;
	}
	if (*p == '*') {
		p++;
		// As in C: a negative width aligns left by its size.
		const int width = va_arg(args, int);
		d.leftAlign = d.leftAlign || width < 0;
		d.width = width >= 0 ? width : width == INT_MIN ? INT_MAX : -width;
	} else {
		d.width = readNumber(p);
	}
	if (*p == '.') {
		p++;
		if (*p == '*') {
			p++;
			d.precision = va_arg(args, int);
		} else {
			d.precision = readNumber(p);
		}
	}
	if (*p == 'h' || *p == 'l' || *p == 'L')
		d.length = *p++;
	return *p != '\0';
}

bool overflow()
{
	errno = EOVERFLOW;
	return false;
}

int overflowed()
{
	errno = EOVERFLOW;
	return -1;
}

// The digits of value in the conversion's base, ending at end; returns where they start.
char *digitsBefore(char *end, uintptr_t value, char conversion)
{
	const unsigned base = conversion == 'o'                                             ? 8
	                      : conversion == 'b'                                           ? 2
	                      : conversion == 'x' || conversion == 'X' || conversion == 'p' ? 16
	                                                                                    : 10;
	const char *digits = conversion == 'x' || conversion == 'p' ? LOWER_DIGITS : UPPER_DIGITS;
	do {
		*--end = digits[value % base];
		value /= base;
	} while (value != 0);
	return end;
}

// Fill, sign, prefix, the zeros of the precision and the digits, in the directive's layout.
bool putNumber(Sink &sink, const Directive &d, char conversion, uintptr_t value, bool negative,
               int64_t &count)
{
	char buffer[DIGIT_BUFFER];
	char *const end = buffer + sizeof buffer;
	const char *digits = digitsBefore(end, value, conversion);

	char head[3];
	size_t headLength = 0;
	const bool signs = conversion == 'd' || conversion == 'i' || conversion == 'u';
	if (signs && (negative || d.plus || d.blank))
		head[headLength++] = negative ? '-' : d.plus ? '+' : ' ';
	if ((d.alternate || conversion == 'p') && value != 0 && conversion != 'b' && !signs) {
		head[headLength++] = '0';
		if (conversion != 'o')
			head[headLength++] = conversion == 'X' ? 'X' : 'x';
	}

	// The precision counts sign, prefix and digits together.
	const int64_t length = (end - digits) + static_cast<int64_t>(headLength);
	const int64_t zeros = d.precision > length ? d.precision - length : 0;
	const int64_t fill = d.width > length + zeros ? d.width - length - zeros : 0;
	if (count + fill + length + zeros > INT_MAX)
		return overflow();
	count += fill + length + zeros;
	const size_t fillLength = static_cast<size_t>(fill);
	return (fillLength == 0 || d.leftAlign || sink.repeat(d.fill, fillLength)) &&
	       sink.text(head, headLength) && sink.repeat('0', static_cast<size_t>(zeros)) &&
	       sink.text(digits, static_cast<size_t>(end - digits)) &&
	       (fillLength == 0 || !d.leftAlign || sink.repeat(d.fill, fillLength));
}

// Writes the conversion of the next argument through the sink and adds the characters it hands
// the filter to count. False when a write failed, or with errno EOVERFLOW once count would pass
// INT_MAX.
bool convert(Sink &sink, const Directive &d, char conversion, va_list &args, int64_t &count)
{
	switch (conversion) {
	case 'd':
	case 'i': {
		const int arg = va_arg(args, int);
		const int v = d.length == 'h' ? static_cast<int16_t>(arg) : arg;
		const uintptr_t magnitude =
		        v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
		return putNumber(sink, d, conversion, magnitude, v < 0, count);
	}
	case 'u':
	case 'o':
	case 'x':
	case 'X':
	case 'b': {
		const unsigned v = static_cast<unsigned>(va_arg(args, int));
		return putNumber(sink, d, conversion, d.length == 'h' ? (v & 0xffffu) : v, false,
		                 count);
	}
	case 'p':
		return putNumber(sink, d, conversion,
		                 reinterpret_cast<uintptr_t>(va_arg(args, void *)), false, count);
	case 'c':
		count++;
		return sink.put(static_cast<unsigned char>(va_arg(args, int)));
	case 's':
	case 'q': {
		const char *text = va_arg(args, const char *);
		const bool quoted = conversion == 'q';
		const char *end = nullptr;
		const bool ok = (!quoted || sink.put('"')) &&
		                (end = sink.run(text, false)) != nullptr &&
		                (!quoted || sink.put('"'));
		count += ok ? end - text + (quoted ? 2 : 0) : 0;
		return ok;
	}
	case 'm': {
		const unsigned char *mac = va_arg(args, const unsigned char *);
		char text[3 * MAC_LEN];
		char *to = text;
		for (int i = 0; i < MAC_LEN; i++) {
			if (i > 0 && !d.alternate)
				*to++ = ':';
			*to++ = UPPER_DIGITS[mac[i] >> 4];
			*to++ = UPPER_DIGITS[mac[i] & 0xf];
		}
		count += to - text;
		return sink.text(text, static_cast<size_t>(to - text));
	}
	// %C and %I write what a call of its own with the format "class=\"%s\"" or "id=\"I%u\""
	// writes: uncounted, and its failure is its own.
	case 'C':
		static_cast<void>(sink.run(CLASS_OPEN, false) &&
		                  sink.run(va_arg(args, const char *), false) && sink.put('"'));
		return true;
	case 'I': {
		char buffer[DIGIT_BUFFER];
		char *const end = buffer + sizeof buffer;
		const char *digits = digitsBefore(end, va_arg(args, unsigned), 'u');
		static_cast<void>(sink.run(ID_OPEN, false) &&
		                  sink.text(digits, static_cast<size_t>(end - digits)) &&
		                  sink.put('"'));
		return true;
	}
	case 'V':
		for (const char *t = va_arg(args, const char *); *t; t++) {
			if (!sink.run(VERT_OPEN, false) ||
			    !(*t == ' ' ? sink.run(VERT_BLANK, false) != nullptr
			                : sink.put(static_cast<unsigned char>(*t))) ||
			    !sink.run(VERT_CLOSE, false))
				return false;
			count += sizeof VERT_OPEN - 1 + sizeof VERT_CLOSE - 1 +
			         (*t == ' ' ? sizeof VERT_BLANK - 1 : 1);
		}
		return true;
	case 'n':
		if (count > INT_MAX)
			return overflow();
		*va_arg(args, int *) = static_cast<int>(count);
		return true;
	default: // "%" itself, and any unknown character, stand as text
		count++;
		return sink.put(static_cast<unsigned char>(conversion));
	}
}

int walk(Sink &sink, const char *p, va_list &args)
{
	int64_t count = 0;
	for (;;) {
		const char *stop = sink.run(p, true);
		if (!stop)
			return -1;
		count += stop - p;
		if (count > INT_MAX)
			return overflowed();
		if (*stop == '\0')
			return static_cast<int>(count);
		p = stop + 1;
		Directive d;
		if (!parseDirective(p, d, args))
			return static_cast<int>(count);
		if (!convert(sink, d, *p++, args, count))
			return -1;
		if (count > INT_MAX)
			return overflowed();
	}
}

// The character reference that html_puttext writes for c, or null where c stands as it is.
const char *entityOf(char c)
{
	switch (c) {
	case '&':
		return "&amp;";
	case '<':
		return "&lt;";
	case '>':
		return "&gt;";
	case '"':
		return "&quot;";
	default:
		return nullptr;
	}
}

} // namespace

int html_vfprintf(FILE *stream, const char *format, va_list args)
{
	Sink sink(stream);
	va_list walked;
	va_copy(walked, args);
	const int count = walk(sink, format, walked);
	va_end(walked);
	return count;
}

int html_fprintf(FILE *stream, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	int count;
	{
		Sink sink(stream);
		count = walk(sink, format, args);
	}
	va_end(args);
	return count;
}

int html_putc(int c, FILE *stream)
{
	const unsigned char ch = static_cast<unsigned char>(c);
	Sink sink(stream);
	return sink.put(ch) ? ch : -1;
}

void html_indent(FILE *stream, int level)
{
	Sink sink(stream);
	sink.indent(level);
}

int html_puttext(FILE *stream, const char *text, size_t maxLen)
{
	Sink sink(stream);
	int64_t count = 0;
	for (size_t i = 0; i < maxLen && text[i];) {
		size_t k = i;
		while (k < maxLen && text[k] && !entityOf(text[k]))
			k++;
		if (!sink.text(text + i, k - i))
			return -1;
		count += static_cast<int64_t>(k - i);
		if (k == maxLen || !text[k])
			break;
		const char *entity = entityOf(text[k]);
		const char *end = sink.run(entity, false);
		if (!end)
			return -1;
		count += end - entity;
		i = k + 1;
	}
	return count > INT_MAX ? overflowed() : static_cast<int>(count);
}
