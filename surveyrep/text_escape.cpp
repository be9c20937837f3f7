// Printable form of texts taken from radio frames.
#include "surveyrep/text_escape.h"

namespace
{
const char HEX_DIGITS[] = "0123456789abcdef";
enum : unsigned char { FIRST_PRINTABLE = 0x20, DELETE = 0x7f };
} // namespace

size_t escapeText(char *dst, const char *src, size_t maxLen)
{
	size_t out = 0;
	for (size_t i = 0; i < maxLen && src[i] != '\0'; i++) {
		const unsigned char c = static_cast<unsigned char>(src[i]);
		if (c < FIRST_PRINTABLE || c == DELETE) {
			dst[out++] = '\\';
			dst[out++] = 'x';
			dst[out++] = HEX_DIGITS[c >> 4];
			dst[out++] = HEX_DIGITS[c & 0xf];
		} else {
			dst[out++] = static_cast<char>(c);
		}
	}
	dst[out] = '\0';
	return out;
}
