// The driver event channel: one netlink socket and one thread per process, which hand every event
// record from the driver to the callback that the process registered under the record's word.
#ifndef WLAN_ADAPTER_EVENT_CHANNEL_H
#define WLAN_ADAPTER_EVENT_CHANNEL_H

#include "wlan_adapter/results.h"

#include <linux/netlink.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

// The fixed head of an event record, in the processor's byte order; the event data follows it.
struct EventRecordHead {
	// The driver's and the registering code's; handed on with the record.
	unsigned char leading[20];
	// Names the callback that the process registered for the event.
	uint32_t callbackWord;
};

static_assert(offsetof(EventRecordHead, callbackWord) == 20, "callbackWord");
static_assert(sizeof(EventRecordHead) == 24, "the shortest record");

// Of a longer datagram only this much is received and handled.
constexpr size_t EVENT_BUFFER_SIZE = 4096;

// -1 until the first channel sets the socket up, and again when that failed.
extern int eventSocket;
extern int interfaceInitCount;

// The kernel boundary of the event channel's bind; tests make it fail.
using BindHook = int (*)(int fd, const struct sockaddr *address, socklen_t length);
extern BindHook ipcBind;

// The kernel boundary of the event thread's receive; tests see what it asks for and stand in for
// the kernel as sender. Set before the first channel: the event thread reads it unguarded.
using ReceiveHook = ssize_t (*)(int fd, void *buffer, size_t length, int flags,
                                struct sockaddr *sender, socklen_t *senderLength);
extern ReceiveHook ipcReceive;

// The first call creates the interface and answers RESULT_OK or RESULT_FAILED; later calls
// RESULT_OK.
int ipc_InitInterface();
int ipc_DeinitInterface();
int ipc_CreateInterface();
// The bound socket, or -1.
int rtnl_open();
void *_ipc_EventThread(void *);
void _ipc_EventHandler(const unsigned char *record, size_t length);

// Only the kernel (port id 0) speaks for the driver; any local process can send to our port.
bool ipc_FromKernel(const struct sockaddr_nl &sender, socklen_t senderLength);

// Receives the whole record as received, on the event thread.
using IpcEventCallback = void (*)(const unsigned char *record, size_t length, void *context);
// RESULT_OK when registered, RESULT_FAILED when the word is taken or the table is full.
int ipc_RegisterEventCallback(uint32_t word, IpcEventCallback callback, void *context);
void ipc_UnregisterEventCallback(uint32_t word);

#endif
