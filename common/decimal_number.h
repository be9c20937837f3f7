// Decimal numbers of the command lines, read alike on every ABI.
#ifndef COMMON_DECIMAL_NUMBER_H
#define COMMON_DECIMAL_NUMBER_H

// Reads text as atoi does (leading white space, an optional sign, the digits up to the first
// non-digit; 0 when there are none), but defined for every text: a number below INT_MIN or above
// INT_MAX gives INT_MIN or INT_MAX, where atoi's result is undefined and differs between ABIs.
int decimalNumber(const char *text);

#endif
