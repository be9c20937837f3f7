// The record of a device-private driver request: an interface request (ifreq) naming the interface,
// followed by the command header and the data word.
#ifndef WLAN_ADAPTER_DRIVERREQUEST_H
#define WLAN_ADAPTER_DRIVERREQUEST_H

#include <net/if.h>
#include <stddef.h>
#include <stdint.h>

// Request numbers: SIOCDEVPRIVATE and the one after it.
constexpr unsigned long kDriverRequestSet = 0x89F0;
constexpr unsigned long kDriverRequestGet = 0x89F1;

// Bits of the direction word.
constexpr uint32_t kDirectionGet = 1u << 0;
constexpr uint32_t kDirectionSet = 1u << 1;
constexpr uint32_t kDirectionSetGet = kDirectionGet | kDirectionSet;

constexpr size_t kInterfaceNameSize = 16;
// Data of up to this many bytes travels in the request itself, whatever the width of an address.
constexpr uint32_t kInPlaceDataSize = 4;
// Every byte of a request is set to this before it is filled.
constexpr unsigned char kRequestFill = 0xFE;

struct DriverRequest {
	char ifName[kInterfaceNameSize];
	uint32_t command;
	uint32_t direction;
	uint32_t length;
	// In-place data in the first bytes, or the address of the data buffer. As wide as an
	// address, so on a 64-bit host it sits after four bytes of padding, as the driver there
	// reads it.
	alignas(uintptr_t) unsigned char data[sizeof(uintptr_t)];
};

static_assert(offsetof(DriverRequest, ifName) == 0, "ifName");
static_assert(offsetof(DriverRequest, command) == 16, "command");
static_assert(offsetof(DriverRequest, direction) == 20, "direction");
static_assert(offsetof(DriverRequest, length) == 24, "length");
static_assert(sizeof(DriverRequest) == sizeof(struct ifreq), "a request is an interface request");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(DriverRequest, data) == 28, "data");
static_assert(sizeof(DriverRequest) == 32, "the handset's record");
#else
static_assert(offsetof(DriverRequest, data) == 32, "data");
static_assert(sizeof(DriverRequest) == 40, "the 64-bit record");
#endif

#endif
