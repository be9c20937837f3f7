// One entry of the kernel's scan results (NL80211_CMD_GET_SCAN), as the seam hands it over.
#ifndef LINUX_PLATFORM_SCAN_ENTRY_H
#define LINUX_PLATFORM_SCAN_ENTRY_H

#include <cstdint>
#include <vector>

struct ScanEntry {
	uint8_t bssid[6] = {};
	uint32_t frequency = 0; // MHz
	bool hasSignal = false;
	int32_t signalMbm = 0; // 1/100 dBm
	uint16_t beaconInterval = 0;
	uint16_t capability = 0;
	bool associated = false;
	uint64_t lastSeenNs = 0;        // CLOCK_BOOTTIME of the last frame
	bool fresh = true;              // seen since the sweep began
	std::vector<uint8_t> ies;       // the latest frame's elements
	std::vector<uint8_t> beaconIes; // the last beacon's, where the kernel keeps them apart
};

#endif
