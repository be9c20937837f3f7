// The markup formatter's conversions of numbers and MAC addresses to text.
#ifndef SURVEYREP_HTML_CONVERT_H
#define SURVEYREP_HTML_CONVERT_H

#include "surveyrep/html_sink.h"

#include <cstdint>

// One directive's flags, width and precision.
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

const int MAC_LEN = 6;

// Digits of value in base 10 or, for 'o', 'x', 'X', 'p' and 'b', that conversion's base, ending
// at end; returns where they start.
char *digitsBefore(char *end, uintptr_t value, char conversion);

// The number as the directive lays it out, through the sink. Adds its characters to count;
// false when a write failed, or with count past INT_MAX before anything is written.
bool putNumber(HtmlSink &sink, const Directive &d, char conversion, uintptr_t value, bool negative,
               int64_t &count);

// Six bytes as upper-case hexadecimal pairs, separated by ":" or not.
bool putMac(HtmlSink &sink, const unsigned char *mac, bool separators);

#endif
