// Printable form of texts taken from radio frames, which anyone in range can send.
#ifndef SURVEYREP_TEXT_ESCAPE_H
#define SURVEYREP_TEXT_ESCAPE_H

#include <cstddef>

// Room that escapeText needs for a text of at most len bytes: each byte may become four.
constexpr size_t escapedSize(size_t len)
{
	return 4 * len + 1;
}

// Copies the text up to its first zero byte or maxLen bytes, whichever comes first, into dst,
// which holds escapedSize(maxLen) bytes. Control bytes (below 0x20, and 0x7f) become \x and two
// lower-case hex digits, so that a name cannot drive the terminal; every other byte is kept.
// Returns the length written, without the terminating zero.
size_t escapeText(char *dst, const char *src, size_t maxLen);

// A fixed-size text field of a record, escaped and read within its field even when unterminated.
template <size_t N> struct EscapedField {
	explicit EscapedField(const char (&field)[N]) { escapeText(text, field, N); }
	char text[escapedSize(N)];
};

#endif
