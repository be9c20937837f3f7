// decimalNumber: atoi's reading of in-range texts, saturation outside int's range.
#include "common/decimal_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace
{

// Texts within int's range, where atoi is defined: the two must agree.
TEST(DecimalNumber, ReadsInRangeTextsAsAtoi)
{
	const char *const texts[] = {
	        "0",
	        "7",
	        "07",
	        "-2",
	        "+2",
	        "12abc",
	        "abc",
	        "",
	        " \t\n\v\f\r5",
	        "- 5",
	        "+-5",
	        "--5",
	        "0x10",
	        "1e3",
	        "3.9",
	        "2147483647",
	        "-2147483648",
	        "00000000000000000002147483647",
	        "-0",
	        " -17 ",
	        "\x85"
	        "5",
	};
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		EXPECT_EQ(decimalNumber(text), atoi(text));
	}
}

TEST(DecimalNumber, SaturatesOutOfRangeTexts)
{
	const struct {
		const char *text;
		int number;
	} cases[] = {
	        {"2147483648", INT_MAX},
	        {"-2147483649", INT_MIN},
	        {"4294967296", INT_MAX}, // 2^32, which wrapping would read as 0
	        {"4294967297", INT_MAX},
	        {"-4294967295", INT_MIN}, // wrapping would read 1
	        {"99999999999999999999999999", INT_MAX},
	        {"-99999999999999999999999999x", INT_MIN},
	        {"  +9223372036854775808", INT_MAX}, // past a 64-bit long too
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(decimalNumber(c.text), c.number);
	}
}

} // namespace
