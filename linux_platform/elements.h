// Reader of the information elements of a beacon or probe response: every length checked once.
#ifndef LINUX_PLATFORM_ELEMENTS_H
#define LINUX_PLATFORM_ELEMENTS_H

#include "platform/survey_records.h"

#include <cstddef>
#include <cstdint>

// Element ids and vendor identifiers read here.
enum : uint8_t {
	EID_SSID = 0,
	EID_SUPPORTED_RATES = 1,
	EID_FH_PARAMS = 2,
	EID_CF_PARAMS = 4,
	EID_TIM = 5,
	EID_COUNTRY = 7,
	EID_BSS_LOAD = 11,
	EID_POWER_CONSTRAINT = 32,
	EID_RSN = 48,
	EID_EXT_SUPPORTED_RATES = 50,
	EID_EXT_CAPABILITIES = 127,
	EID_VENDOR = 221,
};

enum : unsigned {
	SSID_MAX_LEN = 32,
	WMM_PARAM_LEN = 24,   // OUI, type, subtype, version, QoS info, reserved, 4 AC records
	WMM_INFO_MIN_LEN = 7, // OUI, type, subtype, version, QoS info
	COUNTRY_TRIPLETS_OFFSET = 3,
	COUNTRY_FIRST_EXTENSION = 201, // first channel values from here on are operating triplets
	EXT_CAP_PROXY_ARP_BIT = 12,
	WMM_QOS_INFO_UAPSD = 0x80,
};

// Which elements a frame carried, one bit each.
enum : uint32_t {
	HAVE_SSID = 1u << 0,
	HAVE_RATES = 1u << 1,
	HAVE_FH = 1u << 2,
	HAVE_CF = 1u << 3,
	HAVE_TIM = 1u << 4,
	HAVE_COUNTRY = 1u << 5,
	HAVE_BSS_LOAD = 1u << 6,
	HAVE_POWER_CONSTRAINT = 1u << 7,
	HAVE_RSN = 1u << 8,
	HAVE_WPA = 1u << 9,
	HAVE_WMM = 1u << 10,
	HAVE_WMM_PARAMS = 1u << 11,
	HAVE_EXT_CAPABILITIES = 1u << 12,
};

// What the elements say, in the records' own encodings (platform/survey_records.h).
struct ElementFacts {
	uint32_t have;
	uint8_t ssid[SSID_MAX_LEN];
	uint8_t ssidLen;
	uint16_t basicRateMap;
	uint16_t optionalRateMap;
	uint8_t dtimPeriod;
	char country[SS_COUNTRY_LEN];
	uint8_t channelPower[SS_CHANNEL_POWER_COUNT];
	uint8_t powerConstraint;
	uint16_t stationCount;
	uint8_t channelUtilization;
	uint16_t admissionCapacity;
	bool uapsd;
	AcParamRecord acParams[SS_AC_COUNT];
	bool proxyArp;
	uint32_t rsnSecurity; // security word bits from the RSN element
	uint32_t wpaSecurity; // and from the WPA vendor element
};

// Reads the elements in ies[0, len) into facts, which the caller zeroes before the first frame.
// The first of a repeated element counts; a truncated element ends the list; an element shorter
// than its fixed part, and unknown ones, are skipped. Reading a second frame (the beacon after the
// probe response) into the same facts adds only the elements that the first lacked.
void readElements(const uint8_t *ies, size_t len, ElementFacts *facts);

// The rate map bit of a Supported Rates byte (rate in 500 kb/s, basic bit masked off), or -1.
int rateBit(uint8_t rate);

#endif
