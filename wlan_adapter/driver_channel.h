// The driver command channel: the process's control socket, the per-adapter channel, and the
// device-private ioctl whose request record carries every adapter command to the driver.
#ifndef WLAN_ADAPTER_DRIVER_CHANNEL_H
#define WLAN_ADAPTER_DRIVER_CHANNEL_H

#include "wlan_adapter/results.h"

#include <net/if.h>

#include <cstddef>
#include <cstdint>

// Request numbers: SIOCDEVPRIVATE and the one after it.
constexpr unsigned long DRIVER_REQUEST_SET = 0x89F0;
constexpr unsigned long DRIVER_REQUEST_GET = 0x89F1;

// Bits of the direction word: GET when an output buffer is given, SET when an input buffer is.
constexpr uint32_t DIRECTION_GET = 1u << 0;
constexpr uint32_t DIRECTION_SET = 1u << 1;
constexpr uint32_t DIRECTION_SET_GET = DIRECTION_GET | DIRECTION_SET;

// The largest SET_GET exchange is one byte less than the limit.
constexpr uint32_t SET_GET_LIMIT = 0xFFFF;
constexpr uint32_t SET_GET_MINIMUM = 8;

constexpr size_t INTERFACE_NAME_SIZE = 16;
// Data of up to this many bytes travels in the request itself, whatever the width of an address.
constexpr uint32_t IN_PLACE_DATA_SIZE = 4;
// Every byte of a request is set to this before it is filled.
constexpr unsigned char REQUEST_FILL = 0xFE;

// The record given to ioctl: an interface request (ifreq) naming the interface, then the command
// header and the data word.
struct DriverRequest {
	char ifName[INTERFACE_NAME_SIZE];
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

// 0: none; -1: the latest open failed; else the socket of the latest open, shared by every channel.
extern int controlSocket;

// The kernel boundary of the command road; tests put a driver of their own here.
using IoctlHook = int (*)(int fd, unsigned long request, void *argument);
extern IoctlHook ipcIoctl;

// Open while it holds the adapter's copy of the interface name, closed while null.
struct DriverChannel {
	const char *name;
};

// A datagram socket of the first family that gives one, or -1.
int OpenControlSocket();
// Closes the channel and starts the driver event interface once per process.
void DriverChannel_Init(DriverChannel *channel);
// Makes a fresh control socket for the process; the channel's new value: the name, or null.
const char *DriverChannel_Open(DriverChannel *channel, const char *name);
// Closes the process's control socket, and so cuts off every channel.
void DriverChannel_Close(DriverChannel *channel);
void DriverChannel_Release(DriverChannel *channel);
// RESULT_CHANNEL_CLOSED for a closed channel, else what IPC_DeviceIoControl answers.
int DriverChannel_Send(DriverChannel *channel, uint32_t command, const void *in, uint32_t sizeIn,
                       void *out, uint32_t sizeOut, uint32_t *bytesReturned);
// One ioctl on the control socket: RESULT_OK, the ioctl's own -1 (errno set), RESULT_NO_MEMORY or
// RESULT_NO_SOCKET.
int IPC_DeviceIoControl(const char *name, uint32_t command, const void *in, uint32_t sizeIn,
                        void *out, uint32_t sizeOut, uint32_t *bytesReturned);

#endif
