// The markup formatter's directives: reading one, and converting its argument to text.
#include "surveyrep/html_convert.h"

#include "surveyrep/html_format_cache.h"

#include <cerrno>
#include <climits>
#include <cstring>

namespace
{

constexpr char UPPER_DIGITS[] = "0123456789ABCDEF";
constexpr char LOWER_DIGITS[] = "0123456789abcdef";
// Holds the longest number: 32 binary digits of an int, 16 hexadecimal digits of a pointer.
constexpr int DIGIT_BUFFER = 40;
constexpr size_t DECIMAL_DIGITS = 10; // of an unsigned int
constexpr int MAC_LEN = 6;
// "00" to "99", and "00" to "FF".
struct PairTable {
	char text[512];
};

constexpr PairTable makePairs(unsigned base)
{
	PairTable t{};
	for (unsigned i = 0; i < base * base; i++) {
		t.text[2 * i] = UPPER_DIGITS[i / base];
		t.text[2 * i + 1] = UPPER_DIGITS[i % base];
	}
	return t;
}

constexpr PairTable DIGIT_PAIRS = makePairs(10);
constexpr PairTable HEX_PAIRS = makePairs(16);
constexpr char VERT_OPEN[] = "<span class=\"vert\">";
constexpr char VERT_CLOSE[] = "</span>";
constexpr char VERT_BLANK[] = "&nbsp;";
constexpr char ID_OPEN[] = "id=\"I";

// With the base a constant the divisions become shifts.
template <unsigned Base> char *digitsOf(char *end, uintptr_t value, const char *digitSet)
{
	do {
		*--end = digitSet[value % Base];
		value /= Base;
	} while (value != 0);
	return end;
}

// The decimal digits of v, four then two at a time, ending at end; returns where they start.
inline char *decimalBefore(char *end, uint32_t v)
{
	for (; v >= 10000; v /= 10000) {
		const uint32_t low = v % 10000;
		end -= 4;
		memcpy(end, DIGIT_PAIRS.text + 2 * (low / 100), 2);
		memcpy(end + 2, DIGIT_PAIRS.text + 2 * (low % 100), 2);
	}
	if (v >= 100) {
		end -= 2;
		memcpy(end, DIGIT_PAIRS.text + 2 * (v % 100), 2);
		v /= 100;
	}
	if (v >= 10) {
		end -= 2;
		memcpy(end, DIGIT_PAIRS.text + 2 * v, 2);
	} else {
		*--end = static_cast<char>('0' + v);
	}
	return end;
}

// 10 to the power of its index, but 0 for 1: what a number of that many digits less one is at
// least.
constexpr uint32_t DIGITS_FROM[DECIMAL_DIGITS] = {0,      10,      100,      1000,      10000,
                                                  100000, 1000000, 10000000, 100000000, 1000000000};

// The number of decimal digits of v, from its number of bits (times log10(2), 1233 / 4096).
unsigned decimalDigits(uint32_t v)
{
	const unsigned bits = 32 - static_cast<unsigned>(__builtin_clz(v | 1));
	const unsigned guess = bits * 1233 >> 12;
	return guess + (v >= DIGITS_FROM[guess]);
}

// The digits of value in the base of the conversion, ending at end; returns where they start.
char *digitsBefore(char *end, uintptr_t value, char conversion)
{
	switch (conversion) {
	case 'o':
		return digitsOf<8>(end, value, UPPER_DIGITS);
	case 'x':
	case 'p':
		return digitsOf<16>(end, value, LOWER_DIGITS);
	case 'X':
		return digitsOf<16>(end, value, UPPER_DIGITS);
	case 'b':
		return digitsOf<2>(end, value, UPPER_DIGITS);
	default: // "d", "i" and "u", whose values are of 32 bits
		return decimalBefore(end, static_cast<uint32_t>(value));
	}
}

bool overflow()
{
	errno = EOVERFLOW;
	return false;
}

// Fill, sign, prefix, the zeros of the precision and the digits, in the directive's layout.
bool putNumber(HtmlSink &sink, const Directive &d, char conversion, uintptr_t value, bool negative,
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
	if (fillLength > 0 && !d.leftAlign && !sink.repeat(d.fill, fillLength))
		return false;
	if (headLength > 0 && !sink.plain(head, headLength))
		return false;
	if (zeros > 0 && !sink.repeat('0', static_cast<size_t>(zeros)))
		return false;
	if (!sink.plain(digits, static_cast<size_t>(end - digits)))
		return false;
	return fillLength == 0 || !d.leftAlign || sink.repeat(d.fill, fillLength);
}

bool putMac(HtmlSink &sink, const unsigned char *mac, bool separators)
{
	char text[3 * MAC_LEN];
	return sink.plain(text, static_cast<size_t>(putMacAt(text, mac, separators) - text));
}

// What html_fprintf(stream, "id=\"I%u\"", number) writes, as a call of its own: uncounted,
// and its failure is its own.
void putId(HtmlSink &sink, unsigned number)
{
	char text[PLAIN_CONVERSION_ROOM];
	static_cast<void>(sink.plain(text, static_cast<size_t>(putIdAt(text, number) - text)));
}

// Decimal digits, saturating rather than overflowing.
int readNumber(const char *&p)
{
	int n = 0;
	for (; *p >= '0' && *p <= '9'; p++)
		n = n > (INT_MAX - (*p - '0')) / 10 ? INT_MAX : n * 10 + (*p - '0');
	return n;
}

} // namespace

char *putDecimal(char *to, uint32_t v)
{
	char *const end = to + decimalDigits(v);
	decimalBefore(end, v);
	return end;
}

char *putMacAt(char *to, const unsigned char *mac, bool separators)
{
	for (int i = 0; i < MAC_LEN; i++) {
		memcpy(to, HEX_PAIRS.text + 2 * mac[i], 2);
		to[2] = ':';
		to += separators ? 3 : 2;
	}
	return separators ? to - 1 : to;
}

char *putIdAt(char *to, unsigned number)
{
	memcpy(to, ID_OPEN, sizeof ID_OPEN - 1);
	to = putDecimal(to + sizeof ID_OPEN - 1, number);
	*to++ = '"';
	return to;
}

bool parseDirective(const char *&p, Directive &d)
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
		d.starWidth = true;
		p++;
	} else {
		d.width = readNumber(p);
	}
	if (*p == '.') {
		p++;
		if (*p == '*') {
			d.starPrecision = true;
			p++;
		} else {
			d.precision = readNumber(p);
		}
	}
	if (*p == 'h' || *p == 'l' || *p == 'L')
		d.length = *p++;
	return *p != '\0';
}

void takeStarsOf(Directive &d, va_list &args)
{
	if (d.starWidth) {
		// As in C: a negative width aligns left by its size.
		const int width = va_arg(args, int);
		if (width < 0) {
			d.leftAlign = true;
			d.width = width == INT_MIN ? INT_MAX : -width;
		} else {
			d.width = width;
		}
	}
	if (d.starPrecision)
		d.precision = va_arg(args, int);
}

bool convert(HtmlSink &sink, const Directive &d, char conversion, va_list &args, int64_t &count)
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
	case 's': {
		const char *text = va_arg(args, const char *);
		const char *end = putText(sink, text);
		count += end ? end - text : 0;
		return end != nullptr;
	}
	case 'q': {
		const char *text = va_arg(args, const char *);
		const char *end = nullptr;
		const bool ok =
		        sink.put('"') && (end = sink.run(text, false)) != nullptr && sink.put('"');
		count += ok ? end - text + 2 : 0;
		return ok;
	}
	case 'm':
		count += d.alternate ? 2 * MAC_LEN : 3 * MAC_LEN - 1;
		return putMac(sink, va_arg(args, const unsigned char *), !d.alternate);
	case 'C':
		putClassAttribute(sink, va_arg(args, const char *));
		return true;
	case 'I':
		putId(sink, va_arg(args, unsigned));
		return true;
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
