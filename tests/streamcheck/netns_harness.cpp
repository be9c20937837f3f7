// Test harness of the streamcheck end-to-end tests: a network namespace of the test's own, the
// program under test as a child process, and our own multicast test sender and receiver.
#include "tests/streamcheck/netns_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// The running binary's own path, whatever argv[0] says, for starting it again; empty on failure.
// readlink writes no terminating null, so the string is built from the returned length.
std::string selfPath()
{
	char path[4096];
	ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (n < 0)
		return {};
	return std::string(path, static_cast<size_t>(n));
}

namespace
{
// Set before the test program starts itself again. The environment survives exec, so the second
// run sees the mark and does not start a third.
constexpr char NAMESPACE_MARK[] = "STREAMCHECK_E2E_NETNS";
constexpr char TRACE_VARIABLE[] = "PLATFORM_STANDIN_TRACE";
// Only a guard against a hung program: under load and under qemu things take their time.
constexpr auto GUARD = std::chrono::seconds(30);
constexpr auto POLL_STEP = std::chrono::milliseconds(5);

using Clock = std::chrono::steady_clock;

// Splits TEST_RUNNER at white space into the words that go before a program's path, such as an
// emulator and its options. An empty setting gives no words, and the program runs directly. Quotes
// have no special meaning.
std::vector<std::string> runnerWords()
{
	std::vector<std::string> words;
	std::istringstream in(TEST_RUNNER);
	for (std::string w; in >> w;)
		words.push_back(w);
	return words;
}

// Replaces the process, so it returns to no caller. The pointers in argv borrow from words, which
// must stay unchanged until the exec. If that fails, _exit leaves without running exit handlers or
// flushing stdio buffers that a forked child shares with its parent; 127 is the shell's status for
// a command not found.
[[noreturn]] void execWords(const std::vector<std::string> &words)
{
	std::vector<char *> argv;
	for (const std::string &w : words)
		argv.push_back(const_cast<char *>(w.c_str()));
	argv.push_back(nullptr);
	execvp(argv[0], argv.data());
	perror(argv[0]);
	_exit(127);
}

// Calls done repeatedly until it holds or the guard time is over. The last call after the loop
// catches a condition that came true during the final sleep.
template <typename Done> bool waitFor(Done done)
{
	for (auto end = Clock::now() + GUARD; Clock::now() < end;) {
		if (done())
			return true;
		std::this_thread::sleep_for(POLL_STEP);
	}
	return done();
}

std::string groupHex(const char *group)
{
	char hex[9];
	snprintf(hex, sizeof(hex), "%08X", static_cast<unsigned>(inet_addr(group)));
	return hex;
}

// Expects the address in network byte order already, but the port in host order.
sockaddr_in socketAddress(in_addr_t address, uint16_t port)
{
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = address;
	a.sin_port = htons(port);
	return a;
}

void bindTo(int fd, uint16_t port)
{
	sockaddr_in local = socketAddress(htonl(INADDR_ANY), port);
	if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) < 0)
		perror("test bind");
}
} // namespace

// Runs twice. The first run replaces itself by the same program under unshare, with the same
// arguments, and does not return; the second finds the mark and only brings up loopback. It has to
// come before any test work, which the exec would throw away. Listing the tests needs no namespace
// and returns at once; the prefix comparison also accepts the option with a value.
void enterOwnNetworkNamespace(int argc, char **argv)
{
	for (int i = 1; i < argc; i++)
		if (strncmp(argv[i], "--gtest_list_tests", 18) == 0)
			return;
	if (!getenv(NAMESPACE_MARK)) {
		setenv(NAMESPACE_MARK, "1", 1);
		// unshare makes a user namespace with the caller mapped to root, which permits a new
		// network namespace without privileges. The runner's words come after it, so that the
		// runner too runs inside.
		std::vector<std::string> words = {"unshare", "-rn"};
		for (const std::string &w : runnerWords())
			words.push_back(w);
		words.push_back(selfPath());
		for (int i = 1; i < argc; i++)
			words.push_back(argv[i]);
		execWords(words);
	}
	// Loopback is down in a new network namespace, and nothing could be sent over it before this.
	if (system("ip link set lo up") != 0)
		fprintf(stderr, "cannot bring loopback up\n");
}

bool multicastRoute(bool present)
{
	if (present)
		return system("ip route replace 224.0.0.0/4 dev lo") == 0;
	// The exit status of the delete is ignored, because it also fails when there is no route. The
	// result comes from the second command, which succeeds only if no such route is listed.
	return system("ip route del 224.0.0.0/4 dev lo 2>/dev/null; "
	              "! ip route show 224.0.0.0/4 | grep -q .") == 0;
}

TraceFile TraceFile::create()
{
	TraceFile t;
	t.folder = TempFolder("streamcheck-e2e");
	// Only names the file; it comes into being when something writes it. Without a folder the name
	// stays empty.
	if (!t.folder.path().empty())
		t.file = t.folder.path() + "/trace";
	return t;
}

void TraceFile::clear() const
{
	unlink(file.c_str());
}

// A file that is missing, as after clear, gives no lines.
std::vector<std::string> TraceFile::lines() const
{
	std::vector<std::string> lines;
	std::ifstream in(file);
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// Starts the program with both outputs captured. beforeExec runs in the child only, after the
// redirection and the trace variable are set, so it can still change either, and nothing it does
// reaches the test process. The pipes close on exec, so no program started later inherits a write
// end and holds off the end of file; the copies made by dup2 stay open.
Program Program::start(const std::string &path, const std::vector<std::string> &args,
                       const std::string &tracePath, const char *outputFile,
                       const std::function<void()> &beforeExec)
{
	Program p;
	int outPipe[2], errPipe[2];
	if (pipe2(errPipe, O_CLOEXEC) < 0)
		return p;
	if (outputFile) {
		// With a file there is nothing to read back: the descriptor of -1 makes readSome pass over
		// it, and the captured output stays empty.
		outPipe[0] = -1;
		outPipe[1] = open(outputFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	} else if (pipe2(outPipe, O_CLOEXEC) < 0) {
		return p;
	}
	std::vector<std::string> words = runnerWords();
	words.push_back(path);
	words.insert(words.end(), args.begin(), args.end());
	// Emptied before the fork, so that the child holds no copy of pending text that could be
	// written twice.
	fflush(nullptr);
	p.pid = fork();
	if (p.pid == 0) {
		dup2(outPipe[1], STDOUT_FILENO);
		dup2(errPipe[1], STDERR_FILENO);
		setenv(TRACE_VARIABLE, tracePath.c_str(), 1);
		if (beforeExec)
			beforeExec();
		execWords(words);
	}
	// The parent must give up its write ends, or the pipes would never report their end.
	close(outPipe[1]);
	close(errPipe[1]);
	p.outFd = outPipe[0];
	p.errFd = errPipe[0];
	return p;
}

Program::Program(Program &&other) noexcept
    : pid(other.pid), outFd(other.outFd), errFd(other.errFd), out(std::move(other.out)),
      err(std::move(other.err)), reaped(other.reaped), status(other.status),
      cpuSeconds(other.cpuSeconds)
{
	// The emptied source must neither kill the child nor close the pipes when it is destroyed.
	other.pid = -1;
	other.outFd = other.errFd = -1;
}

Program::~Program()
{
	// A program still running is killed first, so the blocking reap that follows comes to an end
	// and leaves no zombie.
	if (pid > 0 && !hasExited()) {
		kill(pid, SIGKILL);
		reap(0);
	}
	if (outFd >= 0)
		close(outFd);
	if (errFd >= 0)
		close(errFd);
}

// One poll over both pipes; false once both have ended.
bool Program::readSome(int timeoutMs)
{
	pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
	std::string *into[2] = {&out, &err};
	if (outFd < 0 && errFd < 0)
		return false;
	// A timeout falls through with no events and returns true, as does an interrupted poll: both
	// mean "call again".
	if (poll(fds, 2, timeoutMs) < 0)
		return errno == EINTR;
	for (int i = 0; i < 2; i++) {
		// A hang-up counts as readable, because data may still lie in the pipe; read hands that
		// over first and reports the end afterwards. poll itself ignores the negative descriptors.
		if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
			continue;
		char buffer[4096];
		ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
		if (n > 0) {
			into[i]->append(buffer, static_cast<size_t>(n));
		} else {
			close(fds[i].fd);
			(i == 0 ? outFd : errFd) = -1;
		}
	}
	return true;
}

// Searches everything captured so far, so text that was already there matches at once. Errors are
// read along with the output, which keeps the program from blocking on a full error pipe.
bool Program::readUntil(const std::string &text)
{
	for (auto end = Clock::now() + GUARD; Clock::now() < end;) {
		if (out.find(text) != std::string::npos)
			return true;
		if (!readSome(100))
			break;
	}
	return out.find(text) != std::string::npos;
}

bool Program::reap(int options)
{
	rusage usage = {};
	// Waits successfully at most once; later calls return the stored result. With WNOHANG a
	// running child gives false. The times of user and system mode are added: 1.2 s and 0.05 s
	// give 1.25.
	if (!reaped && pid > 0 && wait4(pid, &status, options, &usage) == pid) {
		reaped = true;
		cpuSeconds =
		        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
		        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
	}
	return reaped;
}

bool Program::hasExited()
{
	return reap(WNOHANG);
}

void Program::interrupt() const
{
	sendSignal(SIGINT);
}

void Program::sendSignal(int signalNumber) const
{
	// Once reaped, the process number may belong to another process, and kill takes zero and
	// negative numbers as groups of processes.
	if (pid > 0 && !reaped)
		kill(pid, signalNumber);
}

// From here on the program writes its output into a pipe without a reader. The -1 keeps readSome
// and the destructor off the closed descriptor.
void Program::closeOutput()
{
	if (outFd >= 0)
		close(outFd);
	outFd = -1;
}

Outcome Program::finish()
{
	// Drains both pipes before asking for the exit, since a program blocked on a full pipe would
	// never get there.
	for (auto end = Clock::now() + GUARD; Clock::now() < end;) {
		if (readSome(100))
			continue;
		if (hasExited())
			break;
		std::this_thread::sleep_for(POLL_STEP);
	}
	if (!hasExited()) {
		kill(pid, SIGKILL); // hung: the guard ran out
		reap(0);
	}
	return {out, err, status, cpuSeconds};
}

HeldConsole::HeldConsole()
{
	if (folder.path().empty())
		return;
	fifo = folder.path() + "/console";
	if (mkfifo(fifo.c_str(), 0600) != 0)
		return;
	// Opened for reading first, so that the program's open for writing does not block.
	fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	// The kernel may round the size up. Any other capacity would move the point at which the
	// program's writes block, so the fifo is then given up.
	if (fd >= 0 && fcntl(fd, F_SETPIPE_SZ, CAPACITY) != CAPACITY) {
		close(fd);
		fd = -1;
	}
}

// Counts the unread bytes without taking them; -1 means that there is no usable fifo, as opposed
// to 0 for an empty one.
int HeldConsole::waiting() const
{
	int count = -1;
	if (fd < 0 || ioctl(fd, FIONREAD, &count) != 0)
		return -1;
	return count;
}

bool HeldConsole::waitUntilWaiting(int count) const
{
	return waitFor([&] { return waiting() >= count; });
}

std::string HeldConsole::release()
{
	std::string text;
	// Reads until the writer closes. With the writer open but silent, the non-blocking read fails
	// and the loop goes on. A fifo nobody has opened for writing also reads as ended, so the
	// program must have it open by now.
	for (auto end = Clock::now() + GUARD; fd >= 0 && Clock::now() < end;) {
		pollfd p = {fd, POLLIN, 0};
		if (poll(&p, 1, 100) < 0 && errno != EINTR)
			break;
		char buffer[4096];
		ssize_t n = read(fd, buffer, sizeof(buffer));
		if (n == 0)
			break; // the writer has closed its end
		if (n > 0)
			text.append(buffer, static_cast<size_t>(n));
	}
	return text;
}

HeldConsole::~HeldConsole()
{
	if (fd >= 0)
		close(fd);
}

// A program ended by a signal matches no code, not even 0.
bool exitedWith(int status, int code)
{
	return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

bool isMember(const char *group)
{
	std::ifstream in("/proc/net/igmp");
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	return text.find(groupHex(group)) != std::string::npos;
}

// An exit ends the wait early, and the second check turns it into a failure even if the group was
// seen.
bool waitForMembership(const char *group, Program &program)
{
	return waitFor([&] { return isMember(group) || program.hasExited(); }) &&
	       !program.hasExited();
}

// Counts for the whole namespace, not for one port. The file has two "Udp: " lines, names and then
// values, which are walked in step until the wanted column.
uint64_t udpDatagramsRead()
{
	std::ifstream in("/proc/net/snmp");
	std::string names, values;
	for (std::string line; std::getline(in, line);) {
		if (line.rfind("Udp: ", 0) != 0)
			continue;
		if (names.empty())
			names = line;
		else
			values = line;
	}
	std::istringstream n(names), v(values);
	for (std::string name, value; n >> name && v >> value;)
		if (name == "InDatagrams")
			return std::stoull(value);
	return 0;
}

namespace
{
// Ports appear as four hexadecimal digits after the address, so 5000 is looked up as ":1388". The
// fifth field holds the send and receive queues; the part after the colon is the receive queue,
// summed over all sockets on the port.
unsigned long queuedOn(uint16_t port)
{
	std::ifstream in("/proc/net/udp");
	char local[16];
	snprintf(local, sizeof(local), ":%04X", static_cast<unsigned>(port));
	unsigned long queued = 0;
	std::string line;
	std::getline(in, line);
	while (std::getline(in, line)) {
		std::istringstream fields(line);
		std::string slot, localAddress, remote, state, queues;
		fields >> slot >> localAddress >> remote >> state >> queues;
		if (localAddress.size() < 5 ||
		    localAddress.substr(localAddress.size() - 5) != local)
			continue;
		queued += std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
	}
	return queued;
}
} // namespace

// The count is the namespace's total since its start, not an increase. Both conditions are needed:
// a queue is also empty before anything has arrived.
bool waitUntilRead(uint64_t count, uint16_t port)
{
	return waitFor([&] { return udpDatagramsRead() >= count && queuedOn(port) == 0; });
}

bool waitUntilQueued(uint16_t port)
{
	return waitFor([&] { return queuedOn(port) > 0; });
}

MulticastSender::MulticastSender(const char *group_, uint16_t port_)
    : fd(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)), group(group_), port(port_)
{
}

MulticastSender::~MulticastSender()
{
	close(fd);
}

// True means that the kernel took the whole datagram, not that anyone received it. No interface is
// chosen here, so the route decides where it goes.
bool MulticastSender::send(const std::vector<unsigned char> &bytes) const
{
	sockaddr_in to = socketAddress(inet_addr(group.c_str()), port);
	return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to),
	              sizeof(to)) == static_cast<ssize_t>(bytes.size());
}

MulticastReceiver::MulticastReceiver(const char *group, uint16_t port)
    : fd(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
{
	int on = 1;
	// Has to be set before the bind, so that the port can be shared with another socket that sets
	// it too.
	setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
	setsockopt(fd, IPPROTO_IP, IP_RECVTTL, &on, sizeof(on));
	bindTo(fd, port);
	// Joined on loopback by its address, so that the join needs no route.
	ip_mreq membership = {};
	membership.imr_multiaddr.s_addr = inet_addr(group);
	membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
	if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) < 0)
		perror("test join");
}

MulticastReceiver::~MulticastReceiver()
{
	close(fd);
}

Received MulticastReceiver::receive() const
{
	Received r;
	pollfd p = {fd, POLLIN, 0};
	if (poll(&p, 1, static_cast<int>(std::chrono::milliseconds(GUARD).count())) != 1)
		return r;
	unsigned char buffer[2048]; // larger than the datagram, to see one too long
	alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int)) * 4];
	iovec io = {buffer, sizeof(buffer)};
	msghdr message = {};
	message.msg_iov = &io;
	message.msg_iovlen = 1;
	message.msg_control = control;
	message.msg_controllen = sizeof(control);
	ssize_t n = recvmsg(fd, &message, 0);
	if (n < 0)
		return r;
	r.ok = true;
	r.bytes.assign(buffer, buffer + n);
	// The TTL is not part of the datagram's bytes; it comes as a control message because the
	// constructor asked for it.
	for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
		if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
			memcpy(&r.ttl, CMSG_DATA(c), sizeof(r.ttl));
	return r;
}

// Binds without SO_REUSEADDR, so for as long as this object lives another socket cannot bind the
// same port.
BlockingSocket::BlockingSocket(uint16_t port) : fd(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))
{
	bindTo(fd, port);
}

BlockingSocket::~BlockingSocket()
{
	close(fd);
}
