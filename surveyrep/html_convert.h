// The markup formatter's directives: reading one, and converting its argument to text.
#ifndef SURVEYREP_HTML_CONVERT_H
#define SURVEYREP_HTML_CONVERT_H

#include "surveyrep/html_sink.h"

#include <cstdarg>
#include <cstdint>

// One directive's flags, width, precision and length.
struct Directive {
	bool leftAlign = false;
	bool plus = false;
	bool blank = false;
	bool alternate = false;
	bool starWidth = false;     // the width comes from the argument list
	bool starPrecision = false; // and so does the precision
	char fill = ' ';
	char length = 0;
	int width = 0;
	int precision = 0;
};

// What %C writes before its text, and a quote after it.
constexpr char CLASS_OPEN[] = "class=\"";

// The longest output of putDecimal, putMacAt and putIdAt.
constexpr size_t PLAIN_CONVERSION_ROOM = 20;

// The decimal digits of v at to; returns where they end. Each of these writes may use all of
// PLAIN_CONVERSION_ROOM.
char *putDecimal(char *to, uint32_t v);

// A MAC address of 6 bytes in upper-case hexadecimal at to, with or without ":".
char *putMacAt(char *to, const unsigned char *mac, bool separators);

// What %I writes for number: id="I" and its digits, then a quote.
char *putIdAt(char *to, unsigned number);

// Reads the directive that follows a "%" and leaves p at its conversion character; false when
// the format ends inside it.
bool parseDirective(const char *&p, Directive &d);

// The width and precision that "*" takes from the argument list, in that order.
void takeStarsOf(Directive &d, va_list &args);
inline void takeStars(Directive &d, va_list &args)
{
	if (d.starWidth || d.starPrecision)
		takeStarsOf(d, args);
}

// Writes the conversion of the next argument through the sink and adds the characters it hands
// the filter to count (those of %C and %I aside: they are a call of their own). False when a
// write failed, or with errno EOVERFLOW once count would pass INT_MAX.
bool convert(HtmlSink &sink, const Directive &d, char conversion, va_list &args, int64_t &count);

#endif
