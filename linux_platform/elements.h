// Reader of the information elements of a beacon or probe response: every length checked once.
#ifndef LINUX_PLATFORM_ELEMENTS_H
#define LINUX_PLATFORM_ELEMENTS_H

#include "platform/survey_records.h"

#include <cstddef>
#include <cstdint>

// Element ids and vendor identifiers read here.
constexpr uint8_t EID_SSID = 0;
constexpr uint8_t EID_SUPPORTED_RATES = 1;
constexpr uint8_t EID_FH_PARAMS = 2;
constexpr uint8_t EID_CF_PARAMS = 4;
constexpr uint8_t EID_TIM = 5;
constexpr uint8_t EID_COUNTRY = 7;
constexpr uint8_t EID_BSS_LOAD = 11;
constexpr uint8_t EID_POWER_CONSTRAINT = 32;
constexpr uint8_t EID_RSN = 48;
constexpr uint8_t EID_EXT_SUPPORTED_RATES = 50;
constexpr uint8_t EID_EXT_CAPABILITIES = 127;
constexpr uint8_t EID_CISCO_AIRONET = 133; // Cisco's Aironet element, with the AP's name
constexpr uint8_t EID_VENDOR = 221;

constexpr uint8_t SSID_MAX_LEN = 32;
constexpr uint8_t AP_NAME_MAX_LEN = 32; // of a name element's name; the record keeps 17 bytes
constexpr uint8_t WMM_PARAM_LEN = 24;   // OUI, type, subtype, version, QoS info, reserved, 4 ACs
constexpr uint8_t WMM_INFO_MIN_LEN = 7; // OUI, type, subtype, version, QoS info
constexpr uint8_t COUNTRY_TRIPLETS_OFFSET = 3;
constexpr uint8_t COUNTRY_FIRST_EXTENSION = 201; // from here on first values are operating triplets
constexpr uint8_t EXT_CAP_PROXY_ARP_BIT = 12;
constexpr uint8_t WMM_QOS_INFO_UAPSD = 0x80;

// Which elements a frame carried, one bit each.
constexpr uint32_t HAVE_SSID = 1u << 0;
constexpr uint32_t HAVE_RATES = 1u << 1;
constexpr uint32_t HAVE_FH = 1u << 2;
constexpr uint32_t HAVE_CF = 1u << 3;
constexpr uint32_t HAVE_TIM = 1u << 4;
constexpr uint32_t HAVE_COUNTRY = 1u << 5;
constexpr uint32_t HAVE_BSS_LOAD = 1u << 6;
constexpr uint32_t HAVE_POWER_CONSTRAINT = 1u << 7;
constexpr uint32_t HAVE_RSN = 1u << 8;
constexpr uint32_t HAVE_WPA = 1u << 9;
constexpr uint32_t HAVE_WMM = 1u << 10;
constexpr uint32_t HAVE_WMM_PARAMS = 1u << 11;
constexpr uint32_t HAVE_EXT_CAPABILITIES = 1u << 12;
constexpr uint32_t HAVE_AP_NAME = 1u << 13;

// Elements in which access points announce their own name, as their makers send them: the
// element, for a vendor element its OUI and the bytes after it that mark the name, where the name
// starts in the element's body and its field's length (0: to the element's end). The name ends
// at the field's end or its first zero byte; an empty one is no name.
struct NameCarrier {
	uint8_t id;
	uint8_t oui[3];
	uint8_t mark[2];
	uint8_t markLen;
	uint8_t nameAt;
	uint8_t nameField;
};
constexpr NameCarrier NAME_CARRIERS[] = {
        // Cisco: 10 bytes, then the name in a 16-byte field padded with zero bytes, then the
        // client count and 3 more bytes.
        {EID_CISCO_AIRONET, {}, {}, 0, 10, 16},
        // Aruba: OUI 00-0b-86, type 1, subtype 3 (AP name), one byte, then the name.
        {EID_VENDOR, {0x00, 0x0b, 0x86}, {1, 3}, 2, 6, 0},
};

// What the elements say, in the records' own encodings (platform/survey_records.h).
struct ElementFacts {
	uint32_t have;
	uint8_t ssid[SSID_MAX_LEN];
	uint8_t ssidLen;
	uint8_t apName[AP_NAME_MAX_LEN]; // from a name element (NAME_CARRIERS)
	uint8_t apNameLen;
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
