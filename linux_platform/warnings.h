// The warnings of the access point records: the reference's own, and every other's against it.
#ifndef LINUX_PLATFORM_WARNINGS_H
#define LINUX_PLATFORM_WARNINGS_H

#include "linux_platform/scan_facts.h"

#include <cstdint>

constexpr uint16_t RECOMMENDED_BEACON_INTERVAL = 100;
constexpr uint8_t RECOMMENDED_DTIM_PERIOD = 2;

// The warningFlags of the reference access point: what it breaks on its own.
uint32_t referenceWarnings(const BssFacts &ref);

struct Warnings {
	uint32_t warningFlags;
	uint32_t acWarningFlags;
};

// The warnings of another access point of the reference's network: what it does not share with
// the reference.
Warnings warningsAgainst(const BssFacts &ap, const BssFacts &ref);

#endif
