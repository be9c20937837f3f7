// The markup formatter's directive walk and its entries.
#include "surveyrep/html_format.h"

#include "surveyrep/html_convert.h"
#include "surveyrep/html_sink.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

TagState tag_state = TEXT;
int tag_depth = 0;

namespace
{

const char VERT_OPEN[] = "<span class=\"vert\">";
const char VERT_CLOSE[] = "</span>";
const char VERT_BLANK[] = "&nbsp;";
const char CLASS_OPEN[] = "class=\"";
const char ID_OPEN[] = "id=\"I";
const int ID_DIGITS = 10; // of an unsigned int

// What html_fprintf(stream, "<open>%s\"", text) writes, as a call of its own: uncounted, and
// its failure is its own.
void putNested(HtmlSink &sink, const char *open, const char *text)
{
	(void)(sink.run(open, false) && sink.run(text, false) && sink.put('"'));
}

// Decimal digits, saturating rather than overflowing.
int readNumber(const char *&p)
{
	int n = 0;
	for (; *p >= '0' && *p <= '9'; p++)
		n = n > (INT_MAX - (*p - '0')) / 10 ? INT_MAX : n * 10 + (*p - '0');
	return n;
}

// Flags, width, precision and length of the directive at p, which is left at its conversion.
Directive readDirective(const char *&p, va_list &args)
{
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
		// As in C: a negative width aligns left by its size.
		const int width = va_arg(args, int);
		if (width < 0) {
			d.leftAlign = true;
			d.width = width == INT_MIN ? INT_MAX : -width;
		} else {
			d.width = width;
		}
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
	return d;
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

int overflow()
{
	errno = EOVERFLOW;
	return -1;
}

int walk(HtmlSink &sink, const char *format, va_list &args)
{
	int64_t count = 0;
	const char *p = format;
	for (;;) {
		const char *stop = sink.run(p, true);
		if (!stop)
			return -1;
		count += stop - p;
		if (count > INT_MAX)
			return overflow();
		if (*stop == '\0')
			return static_cast<int>(count);
		p = stop + 1;

		const Directive d = readDirective(p, args);
		if (*p == '\0')
			return static_cast<int>(count);
		const char conversion = *p++;
		bool ok = true;
		switch (conversion) {
		case 'd':
		case 'i': {
			const int arg = va_arg(args, int);
			const int v = d.length == 'h' ? static_cast<int16_t>(arg) : arg;
			const uintptr_t magnitude =
			        v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
			ok = putNumber(sink, d, conversion, magnitude, v < 0, count);
			break;
		}
		case 'u':
		case 'o':
		case 'x':
		case 'X':
		case 'b': {
			const unsigned v = static_cast<unsigned>(va_arg(args, int));
			ok = putNumber(sink, d, conversion, d.length == 'h' ? (v & 0xffffu) : v,
			               false, count);
			break;
		}
		case 'p':
			ok = putNumber(sink, d, conversion,
			               reinterpret_cast<uintptr_t>(va_arg(args, void *)), false,
			               count);
			break;
		case 'c':
			ok = sink.put(static_cast<unsigned char>(va_arg(args, int)));
			count++;
			break;
		case 's': {
			const char *text = va_arg(args, const char *);
			const char *end = sink.run(text, false);
			ok = end != nullptr;
			count += ok ? end - text : 0;
			break;
		}
		case 'q': {
			const char *text = va_arg(args, const char *);
			const char *end = nullptr;
			ok = sink.put('"') && (end = sink.run(text, false)) != nullptr &&
			     sink.put('"');
			count += ok ? end - text + 2 : 0;
			break;
		}
		case 'm':
			ok = putMac(sink, va_arg(args, const unsigned char *), !d.alternate);
			count += d.alternate ? 2 * MAC_LEN : 3 * MAC_LEN - 1;
			break;
		case 'C':
			putNested(sink, CLASS_OPEN, va_arg(args, const char *));
			break;
		case 'I': {
			char digits[ID_DIGITS + 1];
			digits[ID_DIGITS] = '\0';
			putNested(sink, ID_OPEN,
			          digitsBefore(digits + ID_DIGITS, va_arg(args, unsigned), 'u'));
			break;
		}
		case 'V':
			for (const char *t = va_arg(args, const char *); ok && *t; t++) {
				ok = sink.run(VERT_OPEN, false) &&
				     (*t == ' ' ? sink.run(VERT_BLANK, false) != nullptr
				                : sink.put(static_cast<unsigned char>(*t))) &&
				     sink.run(VERT_CLOSE, false);
				count += sizeof VERT_OPEN - 1 + sizeof VERT_CLOSE - 1 +
				         (*t == ' ' ? sizeof VERT_BLANK - 1 : 1);
			}
			break;
		case 'n':
			if (count > INT_MAX)
				return overflow();
			*va_arg(args, int *) = static_cast<int>(count);
			break;
		default: // "%" itself, and any unknown character, stand as text
			ok = sink.put(static_cast<unsigned char>(conversion));
			count++;
			break;
		}
		if (!ok)
			return -1;
		if (count > INT_MAX)
			return overflow();
	}
}

} // namespace

int html_vfprintf(FILE *stream, const char *format, va_list args)
{
	HtmlSink sink(stream);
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
	const int count = html_vfprintf(stream, format, args);
	va_end(args);
	return count;
}

int html_putc(int c, FILE *stream)
{
	const unsigned char ch = static_cast<unsigned char>(c);
	HtmlSink sink(stream);
	return sink.put(ch) ? ch : -1;
}

void html_indent(FILE *stream, int level)
{
	HtmlSink sink(stream);
	sink.indent(level);
}

int html_puttext(FILE *stream, const char *text, size_t maxLen)
{
	HtmlSink sink(stream);
	int64_t count = 0;
	for (size_t i = 0; i < maxLen && text[i];) {
		size_t k = i;
		while (k < maxLen && text[k] && !entityOf(text[k]))
			k++;
		if (k > i && !sink.text(text + i, k - i))
			return -1;
		count += static_cast<int64_t>(k - i);
		if (k == maxLen || !text[k])
			break;
		const char *entity = entityOf(text[k]);
		const char *end = sink.run(entity, false);
		if (!end)
			return -1;
		count += end - entity;
		if (count > INT_MAX)
			return overflow();
		i = k + 1;
	}
	return count > INT_MAX ? overflow() : static_cast<int>(count);
}
