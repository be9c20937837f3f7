// The driver event channel over a NETLINK_USERSOCK datagram socket.
#include "EventChannel.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

#include <atomic>

// Receives driver events on one background thread and hands them to registered callbacks.
// ipc_InitInterface opens and binds the socket once, then starts the thread, which waits in
// select, drops datagrams that the kernel did not send and passes the others to the handler. The
// handler reads the word at offset 20 and looks it up in a fixed table, the state shared with the
// registering thread.
int eventSocket = -1;
int interfaceInitCount = 0;
BindHook ipcBind = ::bind;

namespace
{

// Callbacks are registered on the main thread and looked up on the event thread: a slot is
// filled before it is published, and a word of 0 marks a slot that is free again.
struct EventRegistration {
	std::atomic<uint32_t> word{0};
	std::atomic<IpcEventCallback> callback{nullptr};
	std::atomic<void *> context{nullptr};
};

constexpr size_t kMaxRegistrations = 16;
EventRegistration registrations[kMaxRegistrations];

// Searching for 0 finds a free slot. The acquire load pairs with the release store in
// ipc_RegisterEventCallback, so a reader that sees the word also sees its callback and context.
EventRegistration *findRegistration(uint32_t word)
{
	for (EventRegistration &r : registrations)
		if (r.word.load(std::memory_order_acquire) == word)
			return &r;
	return nullptr;
}

} // namespace

int ipc_RegisterEventCallback(uint32_t word, IpcEventCallback callback, void *context)
{
	// Zero is refused because it marks free slots, and a word that is already taken keeps its
	// first callback.
	if (word == 0 || callback == nullptr || findRegistration(word) != nullptr)
		return -1;
	EventRegistration *slot = findRegistration(0);
	if (slot == nullptr)
		return -1;
	slot->callback.store(callback, std::memory_order_relaxed);
	slot->context.store(context, std::memory_order_relaxed);
	// Stored last: an earlier store would let the event thread find the slot before its callback
	// is set.
	slot->word.store(word, std::memory_order_release);
	return 0;
}

void ipc_UnregisterEventCallback(uint32_t word)
{
	EventRegistration *slot = word != 0 ? findRegistration(word) : nullptr;
	if (slot != nullptr)
		slot->word.store(0, std::memory_order_release);
}

int ipc_InitInterface()
{
	// The first attempt counts even when it failed: a failed creation is never retried.
	if (interfaceInitCount != 0)
		return 0;
	interfaceInitCount++;
	return ipc_CreateInterface();
}

int ipc_DeinitInterface()
{
	return 0;
}

int rtnl_open()
{
	int fd = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_USERSOCK);
	if (fd < 0) {
		perror("rtnl_open");
		return -1;
	}
	struct sockaddr_nl local;
	memset(&local, 0, sizeof local);
	local.nl_family = AF_NETLINK;
	// The port id left at 0 lets the kernel assign a unique one.
	if (ipcBind(fd, reinterpret_cast<struct sockaddr *>(&local), sizeof local) < 0) {
		perror("rtnl_open");
		close(fd);
		return -1;
	}
	return fd;
}

int ipc_CreateInterface()
{
	// Set before the thread starts, because the thread reads eventSocket at once.
	eventSocket = rtnl_open();
	if (eventSocket < 0) {
		printf("\nCan't initialize rtnetlink socket\n");
		return -1;
	}
	pthread_t thread;
	int error = pthread_create(&thread, nullptr, _ipc_EventThread, nullptr);
	if (error != 0)
		printf("---ipc_CreateInterface() - ERROR code from pthread_create() is %d\n",
		       error);
	return 0;
}

bool ipc_FromKernel(const struct sockaddr_nl &sender, socklen_t senderLength)
{
	return senderLength >= sizeof sender && sender.nl_family == AF_NETLINK &&
	       sender.nl_pid == 0;
}

void *_ipc_EventThread(void *)
{
	unsigned char *buffer = static_cast<unsigned char *>(malloc(kEventBufferSize));
	if (buffer == nullptr)
		return nullptr;
	// select wants the highest descriptor plus one, so socket 5 gives 6.
	const int width = eventSocket + 1;
	for (;;) {
		fd_set readable;
		FD_ZERO(&readable);
		FD_SET(eventSocket, &readable);
		if (select(width, &readable, nullptr, nullptr, nullptr) <= 0)
			continue;
		struct sockaddr_nl sender;
		socklen_t senderLength = sizeof sender;
		memset(&sender, 0, sizeof sender);
		// MSG_DONTWAIT keeps the thread from blocking here if the datagram is gone after select
		// reported it.
		ssize_t received =
		        recvfrom(eventSocket, buffer, kEventBufferSize, MSG_DONTWAIT,
		                 reinterpret_cast<struct sockaddr *>(&sender), &senderLength);
		if (received <= 0) {
			perror("_ipc_EventThread");
			continue;
		}
		if (!ipc_FromKernel(sender, senderLength))
			continue;
		_ipc_EventHandler(buffer, static_cast<size_t>(received));
	}
}

void _ipc_EventHandler(const unsigned char *record, size_t length)
{
	// The word ends at byte 24 (20 plus 4), so a 23-byte record is dropped before the read.
	if (length < kEventMinimumSize) {
		fprintf(stderr, "\n---_ipc_EventHandler: ERROR event size - %x\n ",
		        static_cast<unsigned>(length));
		return;
	}
	if (length > kEventBufferSize)
		length = kEventBufferSize;
	uint32_t word;
	// Copied bytewise, since the record pointer carries no alignment guarantee for a 32-bit read.
	memcpy(&word, record + kEventWordOffset, sizeof word);
	EventRegistration *r = word != 0 ? findRegistration(word) : nullptr;
	if (r == nullptr)
		return;
	IpcEventCallback callback = r->callback.load(std::memory_order_relaxed);
	callback(record, length, r->context.load(std::memory_order_relaxed));
}
