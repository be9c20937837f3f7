// Printf-style writer of the report's markup, with the output filter that lays out its tags.
#include "surveyrep/html_format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

TagState tag_state = TEXT;
int tag_depth = 0;

namespace
{

const char UPPER_DIGITS[] = "0123456789ABCDEF";
const char LOWER_DIGITS[] = "0123456789abcdef";
const char VERT_OPEN[] = "<span class=\"vert\">";
const char VERT_CLOSE[] = "</span>";
const char VERT_BLANK[] = "&nbsp;";
const char CLASS_OPEN[] = "class=\"";
const char ID_OPEN[] = "id=\"I";
const char ATTR_CLOSE[] = "\"";
const int MAC_LEN = 6;
// Holds the longest number: 32 binary digits of an int, 16 hexadecimal digits of a pointer.
const int DIGIT_BUFFER = 40;

const size_t FILTER_BUFFER = 1024;
const char BLANKS[] = "                                                                ";

// Characters that end a run which the filter passes unchanged, by state; a format's runs end at
// "%" too. The end of a text always ends a run.
struct StopTable {
	bool stop[2][4][256];
};

constexpr StopTable makeStops()
{
	StopTable t{};
	for (int format = 0; format < 2; format++) {
		for (int c = 0; c < 256; c++) {
			t.stop[format][TAG_OPEN][c] = true;
			t.stop[format][TAG_SLASH][c] = true;
		}
		for (int state = TEXT; state <= TAG_SLASH; state++) {
			t.stop[format][state][0] = true;
			if (format)
				t.stop[format][state][static_cast<unsigned char>('%')] = true;
		}
		t.stop[format][TEXT][static_cast<unsigned char>('<')] = true;
		t.stop[format][TEXT][static_cast<unsigned char>('\n')] = true;
		t.stop[format][IN_TAG][static_cast<unsigned char>('>')] = true;
		t.stop[format][IN_TAG][static_cast<unsigned char>('/')] = true;
	}
	return t;
}

constexpr StopTable STOP_TABLE = makeStops();
constexpr const bool (*STOPS[2])[256] = {STOP_TABLE.stop[0], STOP_TABLE.stop[1]};

// The filter of one call. The stream stays locked for the call and the filter's output gathers
// in a small buffer that goes to the stream when full and when the call ends: the report writes
// millions of characters, and handing them to the stream one by one costs several times more
// than the formatting. A write that fails is noticed when the buffer goes out.
class Filter
{
public:
	explicit Filter(FILE *stream) : stream_(stream) { flockfile(stream_); }
	~Filter()
	{
		flush();
		tag_state = state_;
		tag_depth = depth_;
		funlockfile(stream_);
	}
	Filter(const Filter &) = delete;
	Filter &operator=(const Filter &) = delete;

	bool failed() const { return failed_; }

	// A failed write counts only when it held characters of the call itself, not only those
	// of a nested call.
	bool flush()
	{
		if (length_ > 0 && !writeOut() && ownPending_)
			failed_ = true;
		length_ = 0;
		ownPending_ = false;
		return !failed_;
	}

	void enterNested() { nesting_++; }
	void leaveNested() { nesting_--; }

	void indent(int level)
	{
		emit('\n');
		for (size_t left = level > 0 ? 2 * static_cast<size_t>(level) : 0; left > 0;) {
			if (length_ == FILTER_BUFFER)
				flush();
			size_t part = FILTER_BUFFER - length_;
			if (part > left)
				part = left;
			if (part > sizeof(BLANKS) - 1)
				part = sizeof(BLANKS) - 1;
			memcpy(buffer_ + length_, BLANKS, part);
			length_ += part;
			left -= part;
		}
	}

	// Hands the characters of text to the filter up to its end or, for a format, up to its
	// first "%"; returns how many it took. Runs of characters that change nothing in the
	// current state are copied as they are; the others go through put. Most of the report
	// is such runs.
	size_t feed(const char *text, bool format)
	{
		const size_t start = length_;
		size_t i = 0;
		for (;;) {
			const bool *stop = STOPS[format][state_];
			char *out = buffer_ + length_;
			const size_t room = FILTER_BUFFER - length_;
			size_t k = 0;
			unsigned char ch;
			while (k < room && !stop[ch = static_cast<unsigned char>(text[i + k])]) {
				out[k] = static_cast<char>(ch);
				k++;
			}
			length_ += k;
			i += k;
			// The run is the call's own before the buffer can go out with it.
			if (k > 0)
				ownPending_ |= nesting_ == 0;
			if (k == room) {
				if (!flush())
					break;
				continue;
			}
			if (ch == 0 || (format && ch == '%'))
				break;
			// The two changes that every tag makes, without the call.
			if (state_ == TEXT) {
				if (ch == '<')
					state_ = TAG_OPEN;
			} else if (state_ == IN_TAG) {
				state_ = ch == '>' ? TEXT : TAG_SLASH;
				emit(static_cast<char>(ch));
			} else {
				put(ch);
			}
			if (failed_)
				break;
			i++;
		}
		if (length_ != start || i > 0)
			ownPending_ |= nesting_ == 0;
		return i;
	}

	// Returns c as 0-255, or -1 when a write of the filter has failed. When unwatched is
	// given, it tells whether only unwatched characters went out for c.
	int put(int c, bool *unwatched = nullptr)
	{
		const unsigned char ch = static_cast<unsigned char>(c);
		switch (state_) {
		case TEXT:
			if (ch == '\n')
				return ch;
			if (ch == '<') {
				state_ = TAG_OPEN;
				return ch;
			}
			break;
		case TAG_OPEN:
			if (ch == '/') {
				depth_--;
			} else {
				depth_++;
				indent(depth_);
			}
			emit('<');
			state_ = IN_TAG;
			break;
		case IN_TAG:
			if (ch == '>')
				state_ = TEXT;
			else if (ch == '/')
				state_ = TAG_SLASH;
			break;
		case TAG_SLASH:
			if (ch == '>') {
				depth_--;
				state_ = TEXT;
				if (unwatched)
					*unwatched = true;
			} else {
				state_ = IN_TAG;
			}
			break;
		}
		emit(ch);
		return failed_ ? -1 : ch;
	}

private:
	// An unbuffered stream may count a failed fwrite as written, but its error flag tells; once
	// that flag is set, only single characters show which writes fail.
	bool writeOut()
	{
		if (ferror_unlocked(stream_)) {
			for (size_t i = 0; i < length_; i++)
				if (putc_unlocked(buffer_[i], stream_) == EOF)
					return false;
			return true;
		}
		return fwrite_unlocked(buffer_, 1, length_, stream_) == length_ &&
		       !ferror_unlocked(stream_);
	}

	void emit(char c)
	{
		if (length_ == FILTER_BUFFER)
			flush();
		buffer_[length_++] = c;
		ownPending_ |= nesting_ == 0;
	}

	FILE *stream_;
	TagState state_ = tag_state;
	int depth_ = tag_depth;
	bool failed_ = false;
	int nesting_ = 0;
	bool ownPending_ = false;
	size_t length_ = 0;
	char buffer_[FILTER_BUFFER];
};

// The characters of one call, counted as they reach the filter.
struct Output {
	Filter &filter;
	int count;

	bool put(int c)
	{
		if (filter.put(c) < 0)
			return false;
		count++;
		return true;
	}

	// Up to the end of text or, for a format, its first "%"; returns where it stopped, or null
	// when a write failed.
	const char *feed(const char *text, bool format)
	{
		const size_t taken = filter.feed(text, format);
		if (filter.failed())
			return nullptr;
		count += static_cast<int>(taken);
		return text + taken;
	}

	bool puts(const char *text) { return feed(text, false) != nullptr; }

	bool repeat(int c, int times)
	{
		for (int i = 0; i < times; i++)
			if (!put(c))
				return false;
		return true;
	}
};

struct Directive {
	bool leftAlign = false;
	bool plus = false;
	bool blank = false;
	bool alternate = false;
	char fill = ' ';
	int width = 0;
	int precision = 0;
	char length = 0;
};

// Least significant first, at least one. With the base known here the divisions become cheap
// multiplications, and an int needs no 64-bit arithmetic: ids make up much of the report.
template <unsigned Base> int toDigits(uintmax_t value, const char *digitSet, char *digits)
{
	int n = 0;
	if (value <= UINT32_MAX) {
		uint32_t rest = static_cast<uint32_t>(value);
		do {
			digits[n++] = digitSet[rest % Base];
			rest /= Base;
		} while (rest != 0);
		return n;
	}
	do {
		digits[n++] = digitSet[value % Base];
		value /= Base;
	} while (value != 0);
	return n;
}

bool putNumber(Output &out, const Directive &d, char conversion, va_list &args)
{
	unsigned base = 10;
	const char *digitSet = UPPER_DIGITS;
	const char *prefix = "";
	bool alternate = d.alternate;
	bool isSigned = false;
	bool hasSign = false;
	uintmax_t value;

	switch (conversion) {
	case 'd':
	case 'i':
		isSigned = true;
		hasSign = true;
		break;
	case 'u':
		hasSign = true;
		break;
	case 'o':
		base = 8;
		prefix = "0";
		break;
	case 'x':
	case 'p':
		base = 16;
		digitSet = LOWER_DIGITS;
		prefix = "0x";
		break;
	case 'X':
		base = 16;
		prefix = "0X";
		break;
	default: // 'b'
		base = 2;
		break;
	}

	bool negative = false;
	if (conversion == 'p') {
		value = reinterpret_cast<uintptr_t>(va_arg(args, void *));
		alternate = true;
	} else {
		const int arg = va_arg(args, int);
		if (isSigned) {
			const int v = d.length == 'h' ? static_cast<int16_t>(arg) : arg;
			negative = v < 0;
			value = negative ? 0 - static_cast<uintmax_t>(v)
			                 : static_cast<uintmax_t>(v);
		} else {
			const unsigned v = static_cast<unsigned>(arg);
			value = d.length == 'h' ? (v & 0xffffu) : v;
		}
	}

	char digits[DIGIT_BUFFER];
	int ndigits;
	switch (base) {
	case 10:
		ndigits = toDigits<10>(value, digitSet, digits);
		break;
	case 16:
		ndigits = toDigits<16>(value, digitSet, digits);
		break;
	case 8:
		ndigits = toDigits<8>(value, digitSet, digits);
		break;
	default:
		ndigits = toDigits<2>(value, digitSet, digits);
		break;
	}

	char sign = 0;
	if (hasSign) {
		if (negative)
			sign = '-';
		else if (d.plus)
			sign = '+';
		else if (d.blank)
			sign = ' ';
	}
	if (!alternate || value == 0)
		prefix = "";

	int length = ndigits + (sign ? 1 : 0);
	for (const char *p = prefix; *p; p++)
		length++;
	int zeros = 0;
	if (d.precision > length) {
		zeros = d.precision - length;
		length = d.precision;
	}
	const int fill = d.width > length ? d.width - length : 0;

	if (!d.leftAlign && !out.repeat(d.fill, fill))
		return false;
	if (sign && !out.put(sign))
		return false;
	if (!out.puts(prefix) || !out.repeat('0', zeros))
		return false;
	while (ndigits > 0)
		if (!out.put(digits[--ndigits]))
			return false;
	return !d.leftAlign || out.repeat(d.fill, fill);
}

bool putMac(Output &out, const unsigned char *mac, bool separators)
{
	for (int i = 0; i < MAC_LEN; i++) {
		if (i > 0 && separators && !out.put(':'))
			return false;
		if (!out.put(UPPER_DIGITS[mac[i] >> 4]) || !out.put(UPPER_DIGITS[mac[i] & 0xf]))
			return false;
	}
	return true;
}

bool putVertical(Output &out, const char *text)
{
	for (; *text; text++) {
		if (!out.puts(VERT_OPEN))
			return false;
		if (!(*text == ' ' ? out.puts(VERT_BLANK) : out.put(*text)))
			return false;
		if (!out.puts(VERT_CLOSE))
			return false;
	}
	return true;
}

int readNumber(const char *&p)
{
	int n = 0;
	while (*p >= '0' && *p <= '9')
		n = n * 10 + (*p++ - '0');
	return n;
}

int formatWalk(Filter &filter, const char *format, va_list &args)
{
	Output out{filter, 0};
	const char *p = format;
	while (*p) {
		if (*p != '%') {
			p = out.feed(p, true);
			if (!p)
				return -1;
			continue;
		}
		p++;

		Directive d;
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
			d.width = va_arg(args, int);
			p++;
		} else {
			d.width = readNumber(p);
		}
		if (*p == '.') {
			p++;
			if (*p == '*') {
				d.precision = va_arg(args, int);
				p++;
			} else {
				d.precision = readNumber(p);
			}
		}
		if (*p == 'h' || *p == 'l' || *p == 'L')
			d.length = *p++;
		if (!*p)
			return out.count;

		const char conversion = *p++;
		bool ok = true;
		switch (conversion) {
		case 'd':
		case 'i':
		case 'u':
		case 'o':
		case 'x':
		case 'X':
		case 'b':
		case 'p':
			ok = putNumber(out, d, conversion, args);
			break;
		case 'c':
			ok = out.put(static_cast<unsigned char>(va_arg(args, int)));
			break;
		case 's':
			ok = out.puts(va_arg(args, const char *));
			break;
		case 'q':
			ok = out.put('"') && out.puts(va_arg(args, const char *)) && out.put('"');
			break;
		case 'm':
			ok = putMac(out, va_arg(args, const unsigned char *), !d.alternate);
			break;
		case 'C': {
			// What html_fprintf(stream, "class=\"%s\"", text) writes, uncounted.
			const char *text = va_arg(args, const char *);
			Output nested{filter, 0};
			filter.enterNested();
			(void)(nested.puts(CLASS_OPEN) && nested.puts(text) &&
			       nested.puts(ATTR_CLOSE));
			filter.leaveNested();
			break;
		}
		case 'I': {
			// What html_fprintf(stream, "id=\"I%u\"", number) writes, uncounted.
			char digits[DIGIT_BUFFER];
			int n = toDigits<10>(va_arg(args, unsigned), UPPER_DIGITS, digits);
			char number[DIGIT_BUFFER + 1];
			int k = 0;
			while (n > 0)
				number[k++] = digits[--n];
			number[k] = 0;
			Output nested{filter, 0};
			filter.enterNested();
			(void)(nested.puts(ID_OPEN) && nested.puts(number) &&
			       nested.puts(ATTR_CLOSE));
			filter.leaveNested();
			break;
		}
		case 'V':
			ok = putVertical(out, va_arg(args, const char *));
			break;
		case 'n':
			*va_arg(args, int *) = out.count;
			break;
		default: // '%' itself, and any unknown character, stand as text
			ok = out.put(conversion);
			break;
		}
		if (!ok)
			return -1;
	}
	return out.count;
}

} // namespace

int html_vfprintf(FILE *stream, const char *format, va_list args)
{
	va_list walk;
	va_copy(walk, args);
	Filter filter(stream);
	const int count = formatWalk(filter, format, walk);
	va_end(walk);
	return filter.flush() ? count : -1;
}

int html_fprintf(FILE *stream, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const int count = html_vfprintf(stream, format, args);
	va_end(args);
	return count;
}

int html_putc(int c, FILE *stream)
{
	Filter filter(stream);
	bool unwatched = false;
	const int result = filter.put(c, &unwatched);
	const bool written = filter.flush();
	return written || unwatched ? result : -1;
}

void html_indent(FILE *stream, int level)
{
	Filter filter(stream);
	filter.indent(level);
}

int html_puttext(FILE *stream, const char *text, size_t maxLen)
{
	Filter filter(stream);
	Output out{filter, 0};
	bool ok = true;
	for (size_t i = 0; ok && i < maxLen && text[i]; i++) {
		switch (text[i]) {
		case '&':
			ok = out.puts("&amp;");
			break;
		case '<':
			ok = out.puts("&lt;");
			break;
		case '>':
			ok = out.puts("&gt;");
			break;
		case '"':
			ok = out.puts("&quot;");
			break;
		default:
			ok = out.put(text[i]);
			break;
		}
	}
	return ok && filter.flush() ? out.count : -1;
}
