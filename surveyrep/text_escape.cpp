// Printable form of texts taken from radio frames.
#include "surveyrep/text_escape.h"

#include "surveyrep/hidden_code_points.h"

#include <cstdint>
#include <cstring>

namespace
{

constexpr char HEX_DIGITS[] = "0123456789abcdef";
constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char LAST_PRINTABLE = 0x7e;
constexpr unsigned char BACKSLASH = '\\';
constexpr size_t ESCAPE_LEN = 4;

// The code points that a well-formed sequence may stand for: from the first past the C1 controls
// up to the last of Unicode, but the surrogates and the hidden code points of the generated table.
constexpr uint32_t FIRST_SHOWN = 0xa0;
constexpr uint32_t MAX_CODE_POINT = 0x10ffff;
constexpr uint32_t FIRST_SURROGATE = 0xd800;
constexpr uint32_t LAST_SURROGATE = 0xdfff;

// The table is in ascending order: the walk ends at the first range above cp.
bool hiddenCodePoint(uint32_t cp)
{
	for (const CodePointRange &range : HIDDEN_CODE_POINTS) {
		if (cp < range.first)
			return false;
		if (cp <= range.last)
			return true;
	}
	return false;
}

// The length of the sequence that a lead byte starts, with the lead's own bits of the code point
// in *bits; 0 for a byte that starts no sequence of two to four bytes (continuation bytes, 0xf8
// up).
size_t sequenceLength(unsigned char lead, uint32_t *bits)
{
	if ((lead & 0xe0) == 0xc0) {
		*bits = lead & 0x1f;
		return 2;
	}
	if ((lead & 0xf0) == 0xe0) {
		*bits = lead & 0x0f;
		return 3;
	}
	if ((lead & 0xf8) == 0xf0) {
		*bits = lead & 0x07;
		return 4;
	}
	return 0;
}

// The smallest code point that needs a sequence of each length: below it, the sequence is
// overlong.
constexpr uint32_t MIN_CODE_POINT[] = {0, 0, 0x80, 0x800, 0x10000};

bool shownCodePoint(uint32_t cp)
{
	if (cp < FIRST_SHOWN || cp > MAX_CODE_POINT)
		return false;
	if (cp >= FIRST_SURROGATE && cp <= LAST_SURROGATE)
		return false;
	return !hiddenCodePoint(cp);
}

// How many bytes at the start of s (len bytes) stand as they are: 1 for a
// shown ASCII byte, the sequence's length for a shown code point, 0 when the first byte must be
// escaped.
size_t standingLength(const unsigned char *s, size_t len)
{
	if (s[0] < 0x80)
		return s[0] >= FIRST_PRINTABLE && s[0] <= LAST_PRINTABLE && s[0] != BACKSLASH ? 1
		                                                                              : 0;
	uint32_t cp = 0;
	const size_t n = sequenceLength(s[0], &cp);
	if (n == 0 || n > len)
		return 0;
	for (size_t i = 1; i < n; i++) {
		if ((s[i] & 0xc0) != 0x80)
			return 0;
		cp = cp << 6 | (s[i] & 0x3f);
	}
	return cp >= MIN_CODE_POINT[n] && shownCodePoint(cp) ? n : 0;
}

bool appendPiece(void *context, const char *piece, size_t len)
{
	char **end = static_cast<char **>(context);
	memcpy(*end, piece, len);
	*end += len;
	return true;
}

bool writePiece(void *context, const char *piece, size_t len)
{
	return fwrite(piece, 1, len, static_cast<FILE *>(context)) == len;
}

bool escapeBytes(const char *text, size_t len, EscapedPieceSink sink, void *context)
{
	const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
	size_t run = 0; // bytes before i that stand and are not handed on yet
	for (size_t i = 0; i < len;) {
		const size_t standing = standingLength(s + i, len - i);
		if (standing > 0) {
			run += standing;
			i += standing;
			continue;
		}
		if (run > 0 && !sink(context, text + i - run, run))
			return false;
		run = 0;
		const char escape[ESCAPE_LEN] = {'\\', 'x', HEX_DIGITS[s[i] >> 4],
		                                 HEX_DIGITS[s[i] & 0xf]};
		if (!sink(context, escape, ESCAPE_LEN))
			return false;
		i++;
	}
	return run == 0 || sink(context, text + len - run, run);
}

} // namespace

bool escapeText(const char *text, size_t maxLen, EscapedPieceSink sink, void *context)
{
	size_t len = 0;
	while (len < maxLen && text[len] != '\0')
		len++;
	return escapeBytes(text, len, sink, context);
}

bool escapeField(const char *field, size_t size, EscapedPieceSink sink, void *context)
{
	size_t len = size;
	while (len > 0 && field[len - 1] == '\0')
		len--;
	return escapeBytes(field, len, sink, context);
}

size_t escapeText(const char *text, size_t maxLen, char *dst)
{
	char *end = dst;
	escapeText(text, maxLen, appendPiece, &end);
	*end = '\0';
	return static_cast<size_t>(end - dst);
}

size_t escapeField(const char *field, size_t size, char *dst)
{
	char *end = dst;
	escapeField(field, size, appendPiece, &end);
	*end = '\0';
	return static_cast<size_t>(end - dst);
}

bool putEscaped(FILE *stream, const char *text, size_t maxLen)
{
	return escapeText(text, maxLen, writePiece, stream);
}
