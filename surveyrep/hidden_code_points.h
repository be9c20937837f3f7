// The code points that the escaping rule never shows raw: generated, do not edit.
// Written by scripts/generate-hidden-code-points from Debian's unicode-data package,
// Unicode 15.0.0: every character of General Category Cf, Zl and Zp, every noncharacter and
// every unassigned default-ignorable code point.
#ifndef SURVEYREP_HIDDEN_CODE_POINTS_H
#define SURVEYREP_HIDDEN_CODE_POINTS_H

#include <cstdint>

struct CodePointRange {
	uint32_t first, last; // inclusive
};

constexpr char HIDDEN_CODE_POINTS_UNICODE_VERSION[] = "15.0.0";

// In ascending order; the ranges neither overlap nor touch. One range a line.
// clang-format off
constexpr CodePointRange HIDDEN_CODE_POINTS[] = {
        {0x00ad, 0x00ad},
        {0x0600, 0x0605},
        {0x061c, 0x061c},
        {0x06dd, 0x06dd},
        {0x070f, 0x070f},
        {0x0890, 0x0891},
        {0x08e2, 0x08e2},
        {0x180e, 0x180e},
        {0x200b, 0x200f},
        {0x2028, 0x202e},
        {0x2060, 0x206f},
        {0xfdd0, 0xfdef},
        {0xfeff, 0xfeff},
        {0xfff0, 0xfffb},
        {0xfffe, 0xffff},
        {0x110bd, 0x110bd},
        {0x110cd, 0x110cd},
        {0x13430, 0x1343f},
        {0x1bca0, 0x1bca3},
        {0x1d173, 0x1d17a},
        {0x1fffe, 0x1ffff},
        {0x2fffe, 0x2ffff},
        {0x3fffe, 0x3ffff},
        {0x4fffe, 0x4ffff},
        {0x5fffe, 0x5ffff},
        {0x6fffe, 0x6ffff},
        {0x7fffe, 0x7ffff},
        {0x8fffe, 0x8ffff},
        {0x9fffe, 0x9ffff},
        {0xafffe, 0xaffff},
        {0xbfffe, 0xbffff},
        {0xcfffe, 0xcffff},
        {0xdfffe, 0xe00ff},
        {0xe01f0, 0xe0fff},
        {0xefffe, 0xeffff},
        {0xffffe, 0xfffff},
        {0x10fffe, 0x10ffff},
};
// clang-format on

#endif
