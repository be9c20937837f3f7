// The roaming-trigger record that roamkick sends to the driver.
#ifndef ROAMKICK_ROAM_TRIGGER_RECORD_H
#define ROAMKICK_ROAM_TRIGGER_RECORD_H

#include <cstddef>
#include <cstdint>

constexpr uint32_t ROAM_TRIGGER_ID = 5;

struct RoamTriggerRecord {
	uint32_t triggerId;
	// 1 when the command line's option word starts with L or l, else 0.
	uint32_t optionL;
	// The driver expects nothing of its own here; the record is sent zero-filled.
	uint8_t unusedZeros[160];
};

static_assert(offsetof(RoamTriggerRecord, triggerId) == 0, "triggerId");
static_assert(offsetof(RoamTriggerRecord, optionL) == 4, "optionL");
static_assert(offsetof(RoamTriggerRecord, unusedZeros) == 8, "unusedZeros");
static_assert(sizeof(RoamTriggerRecord) == 168, "the driver takes 168 bytes");

#endif
