// The code points that the escaping rule never shows raw although well-formed.
#ifndef SURVEYREP_HIDDEN_CODE_POINTS_H
#define SURVEYREP_HIDDEN_CODE_POINTS_H

#include <cstddef>
#include <cstdint>

struct CodePointRange {
	uint32_t first, last; // inclusive
};

// Every character of General Category Cf, Zl and Zp and every noncharacter of the Unicode version
// named, as ranges in ascending order that neither overlap nor touch. Generated from Debian's
// unicode-data package by scripts/generate-hidden-code-points (hidden_code_points.cpp).
extern const char HIDDEN_CODE_POINTS_UNICODE_VERSION[];
extern const CodePointRange HIDDEN_CODE_POINTS[];
extern const size_t HIDDEN_CODE_POINT_RANGES;

#endif
