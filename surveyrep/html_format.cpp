// Printf-style writer of the report's markup, with the output filter that lays out its tags.
#include "surveyrep/html_format.h"

#include <cstdint>

TagState tag_state = TEXT;
int tag_depth = 0;

namespace
{

const char UPPER_DIGITS[] = "0123456789ABCDEF";
const char LOWER_DIGITS[] = "0123456789abcdef";
const char VERT_OPEN[] = "<span class=\"vert\">";
const char VERT_CLOSE[] = "</span>";
const char VERT_BLANK[] = "&nbsp;";
const int MAC_LEN = 6;
// Holds the longest number: 32 binary digits of an int, 16 hexadecimal digits of a pointer.
const int DIGIT_BUFFER = 40;

// The stream is locked once per call, so single characters go out without locking.
void indentUnlocked(FILE *stream, int level)
{
	putc_unlocked('\n', stream);
	for (int i = 0; i < level; i++) {
		putc_unlocked(' ', stream);
		putc_unlocked(' ', stream);
	}
}

int filterPut(int c, FILE *stream)
{
	const unsigned char ch = static_cast<unsigned char>(c);
	switch (tag_state) {
	case TEXT:
		if (ch == '\n')
			return ch;
		if (ch == '<') {
			tag_state = TAG_OPEN;
			return ch;
		}
		break;
	case TAG_OPEN:
		if (ch == '/') {
			tag_depth--;
		} else {
			tag_depth++;
			indentUnlocked(stream, tag_depth);
		}
		putc_unlocked('<', stream);
		tag_state = IN_TAG;
		break;
	case IN_TAG:
		if (ch == '>')
			tag_state = TEXT;
		else if (ch == '/')
			tag_state = TAG_SLASH;
		break;
	case TAG_SLASH:
		if (ch == '>') {
			tag_depth--;
			tag_state = TEXT;
			putc_unlocked(ch, stream);
			return ch;
		}
		tag_state = IN_TAG;
		break;
	}
	return putc_unlocked(ch, stream) == EOF ? -1 : ch;
}

// The characters of one call, counted as they reach the filter.
struct Output {
	FILE *stream;
	int count;

	bool put(int c)
	{
		if (filterPut(c, stream) < 0)
			return false;
		count++;
		return true;
	}

	bool puts(const char *text)
	{
		while (*text)
			if (!put(*text++))
				return false;
		return true;
	}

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
	int ndigits = 0;
	uintmax_t rest = value;
	do {
		digits[ndigits++] = digitSet[rest % base];
		rest /= base;
	} while (rest != 0);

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

int formatWalk(FILE *stream, const char *format, va_list &args)
{
	Output out{stream, 0};
	const char *p = format;
	while (*p) {
		if (*p != '%') {
			if (!out.put(*p++))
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
		case 'C':
			html_fprintf(stream, "class=\"%s\"", va_arg(args, const char *));
			break;
		case 'I':
			html_fprintf(stream, "id=\"I%u\"", va_arg(args, unsigned));
			break;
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
	flockfile(stream);
	const int count = formatWalk(stream, format, walk);
	funlockfile(stream);
	va_end(walk);
	return count;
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
	flockfile(stream);
	const int result = filterPut(c, stream);
	funlockfile(stream);
	return result;
}

void html_indent(FILE *stream, int level)
{
	flockfile(stream);
	indentUnlocked(stream, level);
	funlockfile(stream);
}

int html_puttext(FILE *stream, const char *text, size_t maxLen)
{
	flockfile(stream);
	Output out{stream, 0};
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
	funlockfile(stream);
	return ok ? out.count : -1;
}
