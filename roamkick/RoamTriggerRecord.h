// The roaming-trigger record that roamkick sends to the driver.
#ifndef ROAMKICK_ROAMTRIGGERRECORD_H
#define ROAMKICK_ROAMTRIGGERRECORD_H

#include <stddef.h>
#include <stdint.h>

// Fixes the 168-byte record handed to the driver, two 32-bit words and 160 further bytes, with
// offsets checked at compile time so that a layout change stops the build.
constexpr uint32_t kRoamTriggerId = 5;

struct RoamTriggerRecord {
	uint32_t triggerId;
	uint32_t optionL;
	uint8_t rest[160];
};

static_assert(offsetof(RoamTriggerRecord, triggerId) == 0, "triggerId");
static_assert(offsetof(RoamTriggerRecord, optionL) == 4, "optionL");
static_assert(offsetof(RoamTriggerRecord, rest) == 8, "rest");
static_assert(sizeof(RoamTriggerRecord) == 168, "the driver takes 168 bytes");

#endif
