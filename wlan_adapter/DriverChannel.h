// The driver command channel: the process's control socket, the per-adapter channel and the
// device-private ioctl that carries every adapter command to the driver.
#ifndef WLAN_ADAPTER_DRIVERCHANNEL_H
#define WLAN_ADAPTER_DRIVERCHANNEL_H

#include <stdint.h>

// Result codes of the command road.
constexpr int kResultOk = 0;
constexpr int kResultFailed = -1;
constexpr int kResultChannelClosed = -2;
constexpr int kResultNoMemory = -12;
constexpr int kResultNoSocket = -22;

// The largest SET_GET exchange is one byte less than this.
constexpr uint32_t kSetGetLimit = 0xFFFF;
constexpr uint32_t kSetGetMinimum = 8;

// 0: none; -1: the latest open failed; else the socket of the latest open, shared by every channel.
extern int controlSocket;

// The kernel boundary of the command road; tests put a driver of their own here.
using IoctlHook = int (*)(int fd, unsigned long request, void *argument);
extern IoctlHook ipcIoctl;

// Open while it holds the adapter's copy of the interface name, closed while null.
struct DriverChannel {
	const char *name;
};

int OpenControlSocket();
void DriverChannel_Init(DriverChannel *channel);
const char *DriverChannel_Open(DriverChannel *channel, const char *name);
void DriverChannel_Close(DriverChannel *channel);
void DriverChannel_Release(DriverChannel *channel);
int DriverChannel_Send(DriverChannel *channel, uint32_t command, const void *in, uint32_t sizeIn,
                       void *out, uint32_t sizeOut, uint32_t *bytesReturned);
int IPC_DeviceIoControl(const char *name, uint32_t command, const void *in, uint32_t sizeIn,
                        void *out, uint32_t sizeOut, uint32_t *bytesReturned);

#endif
