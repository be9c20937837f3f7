// The markup formatter's conversions of numbers and MAC addresses to text.
#include "surveyrep/html_convert.h"

#include <cerrno>
#include <climits>

namespace
{

const char UPPER_DIGITS[] = "0123456789ABCDEF";
const char LOWER_DIGITS[] = "0123456789abcdef";
// Holds the longest number: 32 binary digits of an int, 16 hexadecimal digits of a pointer.
const int DIGIT_BUFFER = 40;

// With the base a constant the divisions become multiplications: ids are much of the report.
template <unsigned Base> char *digitsOf(char *end, uintptr_t value, const char *digitSet)
{
	do {
		*--end = digitSet[value % Base];
		value /= Base;
	} while (value != 0);
	return end;
}

} // namespace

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
	default:
		return digitsOf<10>(end, value, UPPER_DIGITS);
	}
}

bool putNumber(HtmlSink &sink, const Directive &d, char conversion, uintptr_t value, bool negative,
               int64_t &count)
{
	char buffer[DIGIT_BUFFER];
	char *const end = buffer + sizeof buffer;
	const char *digits = digitsBefore(end, value, conversion);

	// Sign and prefix, in front of the zeros that a precision adds.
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

	const int64_t length = (end - digits) + static_cast<int64_t>(headLength);
	const int64_t zeros = d.precision > length ? d.precision - length : 0;
	const int64_t fill = d.width > length + zeros ? d.width - length - zeros : 0;
	if (count + fill + length + zeros > INT_MAX) {
		errno = EOVERFLOW;
		return false;
	}
	count += fill + length + zeros;
	const size_t fillLength = static_cast<size_t>(fill);
	if (fillLength > 0 && !d.leftAlign && !sink.repeat(d.fill, fillLength))
		return false;
	if (headLength > 0 && !sink.text(head, headLength))
		return false;
	if (zeros > 0 && !sink.repeat('0', static_cast<size_t>(zeros)))
		return false;
	if (!sink.text(digits, static_cast<size_t>(end - digits)))
		return false;
	return fillLength == 0 || !d.leftAlign || sink.repeat(d.fill, fillLength);
}

bool putMac(HtmlSink &sink, const unsigned char *mac, bool separators)
{
	char text[3 * MAC_LEN];
	char *p = text;
	for (int i = 0; i < MAC_LEN; i++) {
		if (i > 0 && separators)
			*p++ = ':';
		*p++ = UPPER_DIGITS[mac[i] >> 4];
		*p++ = UPPER_DIGITS[mac[i] & 0xf];
	}
	return sink.text(text, static_cast<size_t>(p - text));
}
