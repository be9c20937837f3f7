// Printf-style writer of the report's markup, with the output filter that lays out its tags.
#ifndef SURVEYREP_HTML_FORMAT_H
#define SURVEYREP_HTML_FORMAT_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>

// Where the filter stands in the markup it has been handed.
enum TagState {
	TEXT,      // outside tags
	TAG_OPEN,  // a "<" has been seen in text and is held back
	IN_TAG,    // inside a tag
	TAG_SLASH, // a "/" has just been seen inside a tag
};

// Process-wide: the report is written once per run, so the program never resets them. They make
// the formatter a writer for one thread at a time.
extern TagState tag_state;
extern int tag_depth;

// Conversions beyond printf's: %b (base 2), %q (quoted text), %m / %#m (MAC address of 6 bytes,
// with and without ":"), %C (class attribute), %I (id attribute), %V (vertical text). Numeric
// conversions and %c, %I and * take an int; %p takes a pointer and prints all of its digits.
// Returns the characters handed to the filter, or -1 once a write failed (on a buffered stream:
// once the stream's flush failed), or -1 with errno EOVERFLOW where the count would pass
// INT_MAX. Each call takes the stream's lock once.
int html_fprintf(FILE *stream, const char *format, ...);
int html_vfprintf(FILE *stream, const char *format, va_list args);

// The filter: starts every opening tag on a new line indented by its depth and drops the line
// ends of the text. Returns c as 0-255, also when held back or dropped, or -1 when writing failed.
int html_putc(int c, FILE *stream);

// A line end, then two blanks per level.
void html_indent(FILE *stream, int level);

// Hands text that came from outside (names from radio frames) to the filter with &, <, > and "
// as character references, so that it can add no markup; reads at most maxLen bytes of it.
// Returns the characters handed to the filter, or -1 once a write failed.
int html_puttext(FILE *stream, const char *text, size_t maxLen);

#endif
