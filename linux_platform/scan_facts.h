// One scan result as the kernel reports it, and what it says about its access point.
#ifndef LINUX_PLATFORM_SCAN_FACTS_H
#define LINUX_PLATFORM_SCAN_FACTS_H

#include "linux_platform/elements.h"
#include "linux_platform/scan_entry.h"
#include "platform/survey_records.h"

#include <cstdint>
#include <vector>

// Capability information bits of beacons and probe responses.
constexpr uint16_t CAP_ESS = 1u << 0;
constexpr uint16_t CAP_IBSS = 1u << 1;
constexpr uint16_t CAP_PRIVACY = 1u << 4;
constexpr uint16_t CAP_SHORT_PREAMBLE = 1u << 5;
constexpr uint16_t CAP_PBCC = 1u << 6;
constexpr uint16_t CAP_CHANNEL_AGILITY = 1u << 7;
constexpr uint16_t CAP_SPECTRUM_MGMT = 1u << 8;
constexpr uint16_t CAP_QOS = 1u << 9;
constexpr uint16_t CAP_SHORT_SLOT = 1u << 10;
constexpr uint16_t CAP_APSD = 1u << 11;
constexpr uint16_t CAP_RADIO_MEASUREMENT = 1u << 12;
constexpr uint16_t CAP_DSSS_OFDM = 1u << 13;
constexpr uint16_t CAP_DELAYED_BA = 1u << 14;
constexpr uint16_t CAP_IMMEDIATE_BA = 1u << 15;

enum Band : uint8_t { BAND_OTHER, BAND_2GHZ, BAND_5GHZ };

// One access point as one sweep saw it.
struct BssFacts {
	SS_BssRecord record; // what the scan and its elements fill; no signal, counts or warnings
	int8_t signal;       // dBm
	uint16_t capability;
	Band band;
	bool associated;
	bool fresh;
	bool wmmParams; // acParams came from a WMM parameter element, not an information element
	uint64_t lastSeenNs; // CLOCK_BOOTTIME of the last frame
	uint8_t ssidLen;
	uint8_t ssid[SSID_MAX_LEN];
};

// The channel number of a frequency in MHz on 2.4 and 5 GHz; 0 elsewhere.
unsigned channelOf(uint32_t frequency);
Band bandOf(uint32_t frequency);

void scanFacts(const ScanEntry &entry, BssFacts *facts);

#endif
