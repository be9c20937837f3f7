// Test harness of the streamcheck end-to-end tests: a network namespace of the test's own, the
// program under test as a child process, and our own multicast test sender and receiver.
#ifndef TESTS_STREAMCHECK_NETNS_HARNESS_H
#define TESTS_STREAMCHECK_NETNS_HARNESS_H

#include "tests/support/temp_folder.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Re-runs this test program under `unshare -rn` (unless it is only listing its tests) and brings
// loopback up there, so that nothing leaves the namespace.
void enterOwnNetworkNamespace(int argc, char **argv);

// The path of the running program.
std::string selfPath();

// Adds (or removes) the 224.0.0.0/4 route on loopback; true on success.
bool multicastRoute(bool present);

class TraceFile
{
public:
	static TraceFile create();
	const std::string &path() const { return file; }
	void clear() const;
	std::vector<std::string> lines() const;

private:
	TempFolder folder;
	std::string file;
};

struct Outcome {
	std::string out, err;
	int status = -1;
	double cpuSeconds = 0; // user and system time of the program
};

class Program
{
public:
	// With outputFile, standard output goes to that file instead of to this process;
	// beforeExec runs in the child once its descriptors are set up.
	static Program start(const std::string &path, const std::vector<std::string> &args,
	                     const std::string &tracePath, const char *outputFile = nullptr,
	                     const std::function<void()> &beforeExec = nullptr);
	Program(Program &&other) noexcept;
	Program &operator=(Program &&) = delete;
	~Program();

	// Reads standard output until it holds text (or the program ends, or a long guard time).
	bool readUntil(const std::string &text);
	const std::string &output() const { return out; }
	pid_t id() const { return pid; }
	bool hasExited();
	void interrupt() const;
	void sendSignal(int signalNumber) const;
	// Closes this end of the program's standard output: its reader goes away.
	void closeOutput();
	Outcome finish();

private:
	Program() = default;
	bool readSome(int timeoutMs);
	pid_t pid = -1;
	int outFd = -1, errFd = -1;
	std::string out, err;
	bool reaped = false;
	int status = -1;
	double cpuSeconds = 0;
	bool reap(int options);
};

// A console that takes nothing until told to: a FIFO of one page, so that a program writing to
// it blocks at a known point. A program started with path() as its output file writes into it.
class HeldConsole
{
public:
	static constexpr int CAPACITY = 4096;
	HeldConsole();
	~HeldConsole();
	HeldConsole(const HeldConsole &) = delete;
	HeldConsole &operator=(const HeldConsole &) = delete;
	const std::string &path() const { return fifo; }
	// Bytes written and not yet taken.
	int waiting() const;
	// Waits until count bytes are waiting (or a long guard time has passed).
	bool waitUntilWaiting(int count) const;
	// Takes everything, from now until the program closes its end; returns what it wrote.
	std::string release();

private:
	TempFolder folder{"streamcheck-console"};
	std::string fifo;
	int fd = -1;
};

bool exitedWith(int status, int code);

bool isMember(const char *group);
// Waits until the group is joined in this namespace, or the program has ended.
bool waitForMembership(const char *group, Program &program);

// UDP datagrams that sockets of this namespace have read.
uint64_t udpDatagramsRead();
// Waits until count datagrams are read and nothing is left queued on port.
bool waitUntilRead(uint64_t count, uint16_t port);
// Waits until datagrams are queued on port, unread.
bool waitUntilQueued(uint16_t port);

class MulticastSender
{
public:
	MulticastSender(const char *group, uint16_t port);
	~MulticastSender();
	bool send(const std::vector<unsigned char> &bytes) const;

private:
	int fd;
	std::string group;
	uint16_t port;
};

struct Received {
	bool ok = false;
	std::vector<unsigned char> bytes;
	int ttl = -1;
};

class MulticastReceiver
{
public:
	MulticastReceiver(const char *group, uint16_t port);
	~MulticastReceiver();
	Received receive() const;

private:
	int fd;
};

// Holds a UDP port without address reuse, so that another bind of it fails.
class BlockingSocket
{
public:
	explicit BlockingSocket(uint16_t port);
	~BlockingSocket();

private:
	int fd;
};

#endif
