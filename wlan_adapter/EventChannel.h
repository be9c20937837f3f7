// The driver event channel: one netlink socket and one thread per process, which hand every event
// record from the driver to the callback that the process registered under the record's word.
#ifndef WLAN_ADAPTER_EVENTCHANNEL_H
#define WLAN_ADAPTER_EVENTCHANNEL_H

#include <linux/netlink.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/socket.h>

constexpr size_t kEventBufferSize = 4096;
constexpr size_t kEventWordOffset = 20;
constexpr size_t kEventMinimumSize = 24;

// -1 until the first channel sets the socket up, and again when that failed.
extern int eventSocket;
extern int interfaceInitCount;

// The kernel boundary of the event channel's bind; tests make it fail.
using BindHook = int (*)(int fd, const struct sockaddr *address, socklen_t length);
extern BindHook ipcBind;

int ipc_InitInterface();
int ipc_DeinitInterface();
int ipc_CreateInterface();
int rtnl_open();
void *_ipc_EventThread(void *);
void _ipc_EventHandler(const unsigned char *record, size_t length);

// Only the kernel (port id 0) speaks for the driver; any local process can send to our port.
bool ipc_FromKernel(const struct sockaddr_nl &sender, socklen_t senderLength);

// Receives the whole record as received, on the event thread.
using IpcEventCallback = void (*)(const unsigned char *record, size_t length, void *context);
// 0 when registered, -1 when the word is taken or the table is full.
int ipc_RegisterEventCallback(uint32_t word, IpcEventCallback callback, void *context);
void ipc_UnregisterEventCallback(uint32_t word);

#endif
