// Printable form of texts taken from radio frames, which anyone in range can send.
#ifndef SURVEYREP_TEXT_ESCAPE_H
#define SURVEYREP_TEXT_ESCAPE_H

#include <cstddef>
#include <cstdio>

// The rule, for access point names, country texts and the network name alike, on the console and
// in the report: the text is read as UTF-8. Printable ASCII other than the backslash, and every
// well-formed sequence of a code point from U+00A0 up, stand as they are, except the invisible
// format characters that reorder or hide text (U+200B..U+200F, U+202A..U+202E, U+2060..U+2069,
// U+FEFF). Every other byte becomes \x and two lower-case hex digits: C0 controls, DEL, the
// backslash (so that a written "\x1b" cannot pass for an escaped ESC), C1 controls raw or
// encoded, and each byte of a malformed, overlong, surrogate, truncated or too large sequence.

// Receives the printable form a piece at a time: runs of the text's own bytes, and escapes.
// Returns false to stop.
using EscapedPieceSink = bool (*)(void *context, const char *piece, size_t len);

// Hands the printable form of text, up to its first zero byte or maxLen bytes, to sink. A
// sequence cut by maxLen counts as truncated. Returns false when the sink stopped it.
bool escapeText(const char *text, size_t maxLen, EscapedPieceSink sink, void *context);

// Room that the buffer form needs for a text of at most len bytes: each byte may become four.
constexpr size_t escapedSize(size_t len)
{
	return 4 * len + 1;
}

// The printable form into dst, which holds escapedSize(maxLen) bytes, zero-terminated. Returns the
// length written, without the terminating zero.
size_t escapeText(char *dst, const char *src, size_t maxLen);

// The printable form written on a stream. Returns false when a write failed.
bool putEscaped(FILE *stream, const char *text, size_t maxLen);

// A fixed-size text field of a record, escaped and read within its field even when unterminated.
template <size_t N> struct EscapedField {
	explicit EscapedField(const char (&field)[N]) { escapeText(text, field, N); }
	char text[escapedSize(N)];
};

#endif
