// Tests of the event channel over a real netlink socket: one socket and one thread per process,
// a failed start never retried, datagrams from user space dropped, and what the event thread
// receives handed on whole.
#include "wlan_adapter/adapter_registry.h"
#include "wlan_adapter/event_channel.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Counts the names in `directory` that `keep` accepts. Names with a leading dot are skipped, which
// drops "." and "..", and a directory that can't be opened counts as 0.
size_t countEntries(const char *directory, bool (*keep)(const char *name))
{
	size_t count = 0;
	DIR *d = opendir(directory);
	if (d == nullptr)
		return 0;
	while (dirent *e = readdir(d))
		if (e->d_name[0] != '.' && keep(e->d_name))
			count++;
	closedir(d);
	return count;
}

// Includes the calling thread, so callers compare a count taken before with one taken after.
size_t threads()
{
	return countEntries("/proc/self/task", [](const char *) { return true; });
}

// Asks the kernel for each descriptor's socket domain. Descriptors that are not sockets, such as
// the one opendir holds on this very directory, make getsockopt fail and are not counted.
size_t netlinkSockets()
{
	return countEntries("/proc/self/fd", [](const char *name) {
		int domain = 0;
		socklen_t length = sizeof domain;
		return getsockopt(atoi(name), SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 &&
		       domain == AF_NETLINK;
	});
}

// qemu-arm offers no NETLINK_USERSOCK sockets; there the channel takes its failure path.
bool netlinkAvailable()
{
	int fd = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_USERSOCK);
	if (fd < 0)
		return false;
	close(fd);
	return true;
}

TEST(EventChannel, OneSocketAndOneThreadPerProcess)
{
	// The start happens once per process, so if another test came first, no new thread, socket or
	// error output may appear here. This has to be read before the first AcquireAdapter.
	const bool firstInProcess = interfaceInitCount == 0;
	const bool available = netlinkAvailable();
	const size_t threadsBefore = threads();
	const size_t socketsBefore = netlinkSockets();

	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	std::vector<CTI_WLAN_AdapterAPI *> adapters;
	for (const char *name : {"tiwlan0", "tiwlan1", "tiwlan0"})
		adapters.push_back(AcquireAdapter(name, true));
	std::string out = testing::internal::GetCapturedStdout();
	std::string err = testing::internal::GetCapturedStderr();

	EXPECT_EQ(interfaceInitCount, 1);
	if (firstInProcess && !available) {
		EXPECT_EQ(out, "\nCan't initialize rtnetlink socket\n") << "once, never retried";
		// rfind with position 0 succeeds only for a prefix. With the next check, that makes the
		// error exactly one line starting with "rtnl_open: ".
		EXPECT_EQ(err.rfind("rtnl_open: ", 0), 0u) << err;
		EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
	} else {
		EXPECT_EQ(out, "");
		EXPECT_EQ(err, "");
	}
	// Three acquisitions add at most one thread and one socket, and none at all if the channel was
	// already started or netlink is missing.
	const size_t added = firstInProcess && available ? 1 : 0;
	EXPECT_EQ(available, eventSocket >= 0);
	EXPECT_EQ(threads(), threadsBefore + added);
	EXPECT_EQ(netlinkSockets(), socketsBefore + added);

	// Destroying channels leaves the event channel as it is.
	int socketBefore = eventSocket;
	for (CTI_WLAN_AdapterAPI *adapter : adapters)
		ReleaseAdapter(adapter, true);
	EXPECT_EQ(eventSocket, socketBefore);
	EXPECT_EQ(threads(), threadsBefore + added);
	EXPECT_EQ(netlinkSockets(), socketsBefore + added);
}

// Runs on the event thread while the test reads the total, hence the atomic behind the `calls`
// pointer.
void count(const unsigned char *, size_t, void *calls)
{
	static_cast<std::atomic<int> *>(calls)->fetch_add(1);
}

TEST(EventChannel, DropsDatagramsSentFromUserSpace)
{
	// Acquired only to get the event channel started; the socket stays open after the release.
	CTI_WLAN_AdapterAPI *adapter = AcquireAdapter(nullptr, true);
	ReleaseAdapter(adapter, true);
	if (eventSocket < 0)
		GTEST_SKIP() << "no netlink socket here";

	constexpr uint32_t WORD = 0x0BADC0DE;
	std::atomic<int> calls{0};
	ASSERT_EQ(ipc_RegisterEventCallback(WORD, count, &calls), 0);

	sockaddr_nl target;
	socklen_t length = sizeof target;
	ASSERT_EQ(getsockname(eventSocket, reinterpret_cast<sockaddr *>(&target), &length), 0);
	// A netlink address with port id 0 means the kernel, so the datagrams below would not go to
	// this socket.
	ASSERT_NE(target.nl_pid, 0u);

	int sender = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_USERSOCK);
	ASSERT_GE(sender, 0);
	sockaddr_nl local;
	memset(&local, 0, sizeof local);
	local.nl_family = AF_NETLINK;
	// Binding with nl_pid 0 lets the kernel pick a free nonzero port id. The receiver sees that id
	// as the sender's, which marks the datagrams as coming from user space.
	ASSERT_EQ(bind(sender, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);

	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	// One record of exactly a head, one too short to hold a head and so sent without the callback
	// word, and one larger than the 4096-byte receive buffer.
	for (size_t size : {size_t{24}, size_t{10}, size_t{5000}}) {
		std::vector<unsigned char> record(size, 0);
		if (size >= sizeof(EventRecordHead))
			memcpy(record.data() + offsetof(EventRecordHead, callbackWord), &WORD,
			       sizeof WORD);
		ASSERT_EQ(sendto(sender, record.data(), record.size(), 0,
		                 reinterpret_cast<sockaddr *>(&target), sizeof target),
		          static_cast<ssize_t>(record.size()));
	}
	// Wait until the event thread has taken all three, then give it time to (wrongly) act.
	unsigned char peek;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	// MSG_PEEK leaves a datagram in the queue for the event thread, and MSG_DONTWAIT makes recv
	// fail once the queue is empty, which ends the loop.
	while (recv(eventSocket, &peek, 1, MSG_PEEK | MSG_DONTWAIT) >= 0 &&
	       std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(calls.load(), 0);
	EXPECT_NE(recv(eventSocket, &peek, 1, MSG_PEEK | MSG_DONTWAIT), 1) << "still queued";

	// The registration holds a pointer to the local `calls`, so it has to go before this function
	// returns.
	ipc_UnregisterEventCallback(WORD);
	close(sender);
}

TEST(EventChannel, ClosesASocketWhoseBindFailed)
{
	if (!netlinkAvailable())
		GTEST_SKIP() << "no netlink socket here";
	// Static, so that the lambda can set it without a capture.
	static int boundFd = -1;
	BindHook saved = ipcBind;
	ipcBind = [](int fd, const sockaddr *, socklen_t) {
		boundFd = fd;
		errno = EADDRINUSE;
		return -1;
	};
	testing::internal::CaptureStderr();
	int result = rtnl_open();
	std::string err = testing::internal::GetCapturedStderr();
	ipcBind = saved;
	EXPECT_EQ(result, -1);
	EXPECT_EQ(err, std::string("rtnl_open: ") + strerror(EADDRINUSE) + "\n");
	ASSERT_GE(boundFd, 0);
	// F_GETFD fails with EBADF on a descriptor that is no longer open, which shows that rtnl_open
	// closed it.
	EXPECT_EQ(fcntl(boundFd, F_GETFD), -1);
	EXPECT_EQ(errno, EBADF);
}

// Runs `body` in a child of its own, whose first channel is still to start (the parent's
// thread does not come along through fork), with standard output and error discarded; its
// exit status.
int inFreshChild(int (*body)())
{
	// Text still buffered at the fork would be copied into the child and could be written twice.
	fflush(nullptr);
	const pid_t pid = fork();
	if (pid == 0) {
		const int null = open("/dev/null", O_WRONLY);
		dup2(null, 1);
		dup2(null, 2);
		interfaceInitCount = 0;
		eventSocket = -1;
		// _exit skips the exit handlers inherited from the parent, so the test program does not
		// finish a second time in the child. Only the low 8 bits of the result reach the parent.
		_exit(body());
	}
	int status = 0;
	// -1 lies outside the 0 to 255 of an exit status, so a child killed by a signal can't pass for
	// one that returned a result.
	if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

std::atomic<int> bindCalls{0};

TEST(EventChannel, AFailedStartIsNeverRetried)
{
	if (!netlinkAvailable())
		GTEST_SKIP() << "no netlink socket here; OneSocketAndOneThreadPerProcess sees the "
		                "failure";
	// A retry on each acquisition would give 3 here. The counter is raised in the child's copy of
	// memory, so the number has to come back as the exit status.
	const int binds = inFreshChild([] {
		ipcBind = [](int, const sockaddr *, socklen_t) {
			bindCalls++;
			errno = EADDRINUSE;
			return -1;
		};
		for (const char *name : {"tiwlan0", "tiwlan1", "tiwlan2"})
			AcquireAdapter(name, true);
		return eventSocket == -1 ? bindCalls.load() : 100;
	});
	EXPECT_EQ(binds, 1) << "100: a socket after a failed bind";
}

// The event thread's receives, through a stand-in for the kernel: each asks for the whole
// buffer, and the callback gets what the datagram held, cut at the buffer's size.
constexpr uint32_t KERNEL_WORD = 0x5EED0001;
// Exit statuses by which the child tells the parent what it saw.
constexpr int HANDED_ON = 0;
constexpr int ASKED_OTHER_LENGTH = 1;
constexpr int HANDED_OTHER_LENGTHS = 2;
constexpr int NOT_HANDED_ON = 3;
std::atomic<size_t> askedOther{0};
std::atomic<size_t> handedLengths[2];
std::atomic<int> handed{0};

int receiveAsTheKernelSends()
{
	// Receives for real, then sets the sender's port id to 0, so that a datagram from this process
	// passes for one from the kernel. The hook has to be in place before ipc_InitInterface starts
	// the thread that receives through it.
	ipcReceive = [](int fd, void *buffer, size_t length, int flags, sockaddr *sender,
	                socklen_t *senderLength) {
		if (length != EVENT_BUFFER_SIZE)
			askedOther = length;
		const ssize_t received = recvfrom(fd, buffer, length, flags, sender, senderLength);
		reinterpret_cast<sockaddr_nl *>(sender)->nl_pid = 0;
		return received;
	};
	if (ipc_InitInterface() != RESULT_OK || eventSocket < 0)
		return NOT_HANDED_ON;
	ipc_RegisterEventCallback(
	        KERNEL_WORD,
	        [](const unsigned char *, size_t length, void *) {
		        const int n = handed++;
		        if (n < 2)
			        handedLengths[n] = length;
	        },
	        nullptr);
	sockaddr_nl target;
	socklen_t length = sizeof target;
	getsockname(eventSocket, reinterpret_cast<sockaddr *>(&target), &length);
	int sender = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_USERSOCK);
	// Sends 24 and then 4096 + 904 = 5000 bytes. The second doesn't fit the buffer, so the
	// callback should be told 24 and 4096.
	for (size_t size : {sizeof(EventRecordHead), EVENT_BUFFER_SIZE + 904}) {
		std::vector<unsigned char> record(size, 0);
		memcpy(record.data() + offsetof(EventRecordHead, callbackWord), &KERNEL_WORD,
		       sizeof KERNEL_WORD);
		sendto(sender, record.data(), size, 0, reinterpret_cast<sockaddr *>(&target),
		       sizeof target);
	}
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (handed < 2 && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	// Checked first, because asking for another length could also change the lengths handed on,
	// and this names the cause.
	if (askedOther != 0)
		return ASKED_OTHER_LENGTH;
	if (handed != 2)
		return NOT_HANDED_ON;
	if (handedLengths[0] != sizeof(EventRecordHead) || handedLengths[1] != EVENT_BUFFER_SIZE)
		return HANDED_OTHER_LENGTHS;
	return HANDED_ON;
}

TEST(EventChannel, ReceivesIntoTheWholeBufferAndHandsOnWhatCame)
{
	if (!netlinkAvailable())
		GTEST_SKIP() << "no netlink socket here";
	const int result = inFreshChild(receiveAsTheKernelSends);
	EXPECT_NE(result, ASKED_OTHER_LENGTH)
	        << "a receive asked for another length than the buffer's";
	EXPECT_NE(result, HANDED_OTHER_LENGTHS)
	        << "the callback got other lengths than 24 and 4096";
	EXPECT_NE(result, NOT_HANDED_ON) << "the two records did not reach the callback";
	EXPECT_EQ(result, HANDED_ON);
}

constexpr int TAKEN = 0;
constexpr int NOT_TAKEN = 1;
constexpr int NO_ROOM = 2;

// In a child of its own, with descriptors 3 to 1100 taken: the event socket lands past 1023,
// where an fd_set cannot name it, and the event thread must still take what arrives on it.
int eventSocketPastDescriptor1023()
{
	// Descriptors are handed out lowest first, so with 3 to 1100 taken the next one is at least
	// 1101. The limit of 1100 + 64 = 1164 leaves room for the sockets opened after that.
	constexpr int UP_TO = 1100;
	rlimit limit = {};
	getrlimit(RLIMIT_NOFILE, &limit);
	limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, UP_TO + 64);
	// Fails when the hard limit is below the wanted value, unless the process may raise it.
	if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
		return NO_ROOM;
	const int null = open("/dev/null", O_RDONLY);
	// F_DUPFD returns the lowest free descriptor from `fd` upward. As `fd` was just found free,
	// any other result means that the slot could not be filled.
	for (int fd = 3; fd <= UP_TO; fd++)
		if (fd != null && fcntl(fd, F_GETFD) == -1 && fcntl(null, F_DUPFD, fd) != fd)
			return NO_ROOM;
	// This child's first channel: the parent's thread did not come along through fork.
	interfaceInitCount = 0;
	eventSocket = -1;
	if (ipc_InitInterface() != RESULT_OK || eventSocket <= UP_TO)
		return NO_ROOM;
	sockaddr_nl target;
	socklen_t length = sizeof target;
	getsockname(eventSocket, reinterpret_cast<sockaddr *>(&target), &length);
	int sender = socket(AF_NETLINK, SOCK_DGRAM, NETLINK_USERSOCK);
	unsigned char record[sizeof(EventRecordHead)] = {};
	if (sendto(sender, record, sizeof record, 0, reinterpret_cast<sockaddr *>(&target),
	           sizeof target) != static_cast<ssize_t>(sizeof record))
		return NO_ROOM;
	unsigned char peek;
	for (int i = 0; i < 2000; i++) {
		// EAGAIN means that the queue is empty, so the event thread has read the record. Other
		// errors don't count as taken. The loop gives it 2000 waits of 5 ms, about 10 seconds.
		if (recv(eventSocket, &peek, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN)
			return TAKEN;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return NOT_TAKEN;
}

TEST(EventChannel, TakesRecordsOnASocketPastDescriptor1023)
{
	if (!netlinkAvailable())
		GTEST_SKIP() << "no netlink socket here";
	// Unlike a child of inFreshChild, this one keeps its standard output and error, and its body
	// resets the channel state itself.
	fflush(nullptr);
	const pid_t pid = fork();
	if (pid == 0)
		_exit(eventSocketPastDescriptor1023());
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status)) << "the child died: status " << status;
	ASSERT_NE(WEXITSTATUS(status), NO_ROOM) << "no descriptor past 1023 to test with";
	EXPECT_EQ(WEXITSTATUS(status), TAKEN);
}

} // namespace
