// Printable form of texts taken from radio frames, which anyone in range can send.
#ifndef SURVEYREP_TEXT_ESCAPE_H
#define SURVEYREP_TEXT_ESCAPE_H

#include <cstddef>
#include <cstdio>

// The printable form follows the rule for texts from the air that surveyrep(1) gives, for access
// point names, country texts and the network name alike, on the console and in the report; the
// code points it hides although well-formed are those of hidden_code_points.h.

// Receives the printable form a piece at a time: runs of the text's own bytes, and escapes.
// Returns false to stop.
using EscapedPieceSink = bool (*)(void *context, const char *piece, size_t len);

// Hands the printable form of text, up to its first zero byte or maxLen bytes, to sink. A
// sequence cut by maxLen counts as truncated. Returns false when the sink stopped it.
bool escapeText(const char *text, size_t maxLen, EscapedPieceSink sink, void *context);

// The same for a fixed-size text field of a record (a name, a country text), read within its size
// bytes up to its last non-zero byte: a zero byte before that, which a name from the air may
// hold, is escaped as the other control bytes are, so that "Lab\0Net" does not show as "Lab".
bool escapeField(const char *field, size_t size, EscapedPieceSink sink, void *context);

// Room that the buffer form needs for a text of at most len bytes: each byte may become four.
constexpr size_t escapedSize(size_t len)
{
	return 4 * len + 1;
}

// The printable form of text into dst, which holds escapedSize(maxLen) bytes, zero-terminated.
// Returns the length written, without the terminating zero.
size_t escapeText(const char *text, size_t maxLen, char *dst);

// The printable form written on a stream. Returns false when a write failed.
bool putEscaped(FILE *stream, const char *text, size_t maxLen);

// The buffer form of escapeField.
size_t escapeField(const char *field, size_t size, char *dst);

// A fixed-size text field of a record, escaped and read within its field even when unterminated.
template <size_t N> struct EscapedField {
	explicit EscapedField(const char (&field)[N]) { escapeField(field, N, text); }
	char text[escapedSize(N)];
};

#endif
