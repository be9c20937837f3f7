// The driver event channel over a NETLINK_USERSOCK datagram socket.
#include "wlan_adapter/event_channel.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int eventSocket = -1;
int interfaceInitCount = 0;
BindHook ipcBind = ::bind;
ReceiveHook ipcReceive = ::recvfrom;

namespace
{

// Callbacks are registered on the main thread and looked up on the event thread: a slot is
// filled before it is published, and a word of 0 marks a slot that is free again.
struct EventRegistration {
	std::atomic<uint32_t> word{0};
	std::atomic<IpcEventCallback> callback{nullptr};
	std::atomic<void *> context{nullptr};
};

constexpr size_t MAX_REGISTRATIONS = 16;
EventRegistration registrations[MAX_REGISTRATIONS];

EventRegistration *findRegistration(uint32_t word)
{
	// The acquire pairs with the release store of the word, so whoever finds a word also sees the
	// callback and context stored before it. Searching for 0 yields a free slot.
	for (EventRegistration &r : registrations)
		if (r.word.load(std::memory_order_acquire) == word)
			return &r;
	return nullptr;
}

} // namespace

int ipc_RegisterEventCallback(uint32_t word, IpcEventCallback callback, void *context)
{
	// Zero is refused because it marks free slots, and a word already in use keeps its first
	// callback.
	if (word == 0 || callback == nullptr || findRegistration(word) != nullptr)
		return RESULT_FAILED;
	EventRegistration *slot = findRegistration(0);
	if (slot == nullptr)
		return RESULT_FAILED;
	slot->callback.store(callback, std::memory_order_relaxed);
	slot->context.store(context, std::memory_order_relaxed);
	slot->word.store(word, std::memory_order_release);
	return RESULT_OK;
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
		return RESULT_OK;
	interfaceInitCount++;
	return ipc_CreateInterface();
}

int ipc_DeinitInterface()
{
	return RESULT_OK;
}

int rtnl_open()
{
	int fd = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_USERSOCK);
	if (fd < 0) {
		perror("rtnl_open");
		return -1;
	}
	struct sockaddr_nl local;
	// The zeroed port id lets the kernel assign one at bind, and the zeroed group mask joins no
	// multicast group.
	memset(&local, 0, sizeof local);
	local.nl_family = AF_NETLINK;
	if (ipcBind(fd, reinterpret_cast<struct sockaddr *>(&local), sizeof local) < 0) {
		perror("rtnl_open");
		close(fd);
		return -1;
	}
	return fd;
}

int ipc_CreateInterface()
{
	// Stored before the thread starts, because the thread polls this variable.
	eventSocket = rtnl_open();
	if (eventSocket < 0) {
		printf("\nCan't initialize rtnetlink socket\n");
		return RESULT_FAILED;
	}
	pthread_t thread;
	int error = pthread_create(&thread, nullptr, _ipc_EventThread, nullptr);
	if (error != 0)
		printf("---ipc_CreateInterface() - ERROR code from pthread_create() is %d\n",
		       error);
	return RESULT_OK;
}

bool ipc_FromKernel(const struct sockaddr_nl &sender, socklen_t senderLength)
{
	// The length is checked first, since a shorter address would leave nl_pid at its preset 0,
	// which reads as the kernel.
	return senderLength >= sizeof sender && sender.nl_family == AF_NETLINK &&
	       sender.nl_pid == 0;
}

void *_ipc_EventThread(void *)
{
	unsigned char *buffer = static_cast<unsigned char *>(malloc(EVENT_BUFFER_SIZE));
	if (buffer == nullptr)
		return nullptr;
	for (;;) {
		// poll, not select: an fd_set cannot name a socket past descriptor 1023.
		struct pollfd wait = {eventSocket, POLLIN, 0};
		if (poll(&wait, 1, -1) <= 0)
			continue;
		struct sockaddr_nl sender;
		socklen_t senderLength = sizeof sender;
		memset(&sender, 0, sizeof sender);
		ssize_t received =
		        ipcReceive(eventSocket, buffer, EVENT_BUFFER_SIZE, MSG_DONTWAIT,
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
	// A record of 23 bytes is refused because its word would be incomplete; one of 24 passes with
	// no event data.
	if (length < sizeof(EventRecordHead)) {
		fprintf(stderr, "\n---_ipc_EventHandler: ERROR event size - %x\n ",
		        static_cast<unsigned>(length));
		return;
	}
	if (length > EVENT_BUFFER_SIZE)
		length = EVENT_BUFFER_SIZE;
	const uint32_t word = reinterpret_cast<const EventRecordHead *>(record)->callbackWord;
	// A lookup of 0 would match a free slot and call whatever callback it holds, so word 0 is
	// dropped here.
	EventRegistration *r = word != 0 ? findRegistration(word) : nullptr;
	if (r == nullptr)
		return;
	IpcEventCallback callback = r->callback.load(std::memory_order_relaxed);
	callback(record, length, r->context.load(std::memory_order_relaxed));
}
