// Decimal numbers of the command lines, read alike on every ABI.
#include "common/decimal_number.h"

#include <climits>

namespace
{
// isspace in the "C" locale, which the programs never leave; no locale table is consulted.
bool isBlank(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}
} // namespace

int decimalNumber(const char *text)
{
	while (isBlank(*text))
		text++;
	const bool negative = *text == '-';
	if (*text == '-' || *text == '+')
		text++;
	// Magnitudes are capped just past INT_MIN's, so the sum never overflows.
	const unsigned long long cap = static_cast<unsigned long long>(INT_MAX) + 1;
	unsigned long long magnitude = 0;
	for (; *text >= '0' && *text <= '9'; text++) {
		magnitude = magnitude * 10 + static_cast<unsigned>(*text - '0');
		if (magnitude > cap)
			magnitude = cap + 1;
	}
	if (negative)
		return magnitude >= cap ? INT_MIN : -static_cast<int>(magnitude);
	return magnitude > static_cast<unsigned long long>(INT_MAX) ? INT_MAX
	                                                            : static_cast<int>(magnitude);
}
