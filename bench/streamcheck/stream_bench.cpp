// streamcheck benchmarks, in a network namespace of their own: the receiver's CPU time per
// datagram beside a bare select-and-recvfrom loop, and the sender's pacing beside a bare loop of
// the same uncorrected 20 ms wait and send.
#include "tests/streamcheck/netns_harness.h"
#include "tests/streamcheck/test_datagrams.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace
{

constexpr char GROUP[] = "239.1.2.3";
constexpr uint16_t RECEIVER_PORT = 5000;
constexpr uint16_t PROGRAM_SENDER_PORT = 5001;
constexpr uint16_t BARE_SENDER_PORT = 5002;
// Datagrams sent ahead of what the receiver has read, checked once a batch: a steady high rate
// that never overflows the receive buffer.
constexpr uint64_t IN_FLIGHT = 96;
constexpr uint64_t BATCH = 32;
constexpr int ROUNDS = 3;
constexpr int PACING_INTERVALS = 500;
constexpr long PERIOD_MICROSECONDS = 20000;

volatile sig_atomic_t interrupted;

void onSignal(int)
{
	interrupted = 1;
}

int joinedSocket(const char *group, uint16_t port)
{
	int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	int on = 1;
	setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
	sockaddr_in local = {};
	local.sin_family = AF_INET;
	local.sin_port = htons(port);
	bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local));
	ip_mreq membership = {};
	membership.imr_multiaddr.s_addr = inet_addr(group);
	setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership));
	return fd;
}

// The receive loop with nothing around it: wait, receive, count.
int bareReceiver(const char *group, uint16_t port)
{
	struct sigaction action = {};
	action.sa_handler = onSignal;
	sigaction(SIGINT, &action, nullptr);
	int fd = joinedSocket(group, port);
	unsigned char buffer[TEST_DATAGRAM_SIZE];
	unsigned long count = 0;
	while (!interrupted) {
		fd_set readable;
		FD_ZERO(&readable);
		FD_SET(fd, &readable);
		if (select(fd + 1, &readable, nullptr, nullptr, nullptr) <= 0)
			continue;
		sockaddr_in from;
		socklen_t fromLength = sizeof(from);
		if (recvfrom(fd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&from),
		             &fromLength) > 0)
			count++;
	}
	printf("%lu\n", count);
	return 0;
}

// The sender's period with nothing around it: the same uncorrected wait, then one send.
int bareSender(const char *group, uint16_t port)
{
	int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	unsigned char ttl = 30;
	setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
	sockaddr_in to = {};
	to.sin_family = AF_INET;
	to.sin_addr.s_addr = inet_addr(group);
	to.sin_port = htons(port);
	for (int32_t n = 1;; n++) {
		timeval wait = {0, PERIOD_MICROSECONDS};
		select(0, nullptr, nullptr, nullptr, &wait);
		const std::vector<uint8_t> datagram = wireBytes({n, TEST_DATAGRAM_SIZE});
		sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to),
		       sizeof(to));
	}
}

// Sends count numbered datagrams as fast as the receiver reads them; returns its CPU seconds.
double receiverCpu(const std::string &program, const std::vector<std::string> &args, uint64_t count,
                   const std::string &outputFile)
{
	TraceFile trace = TraceFile::create();
	Program receiver = Program::start(program, args, trace.path(), outputFile.c_str());
	if (!waitForMembership(GROUP, receiver)) {
		fprintf(stderr, "receiver did not start\n");
		exit(1);
	}
	MulticastSender sender(GROUP, RECEIVER_PORT);
	uint64_t base = udpDatagramsRead();
	for (uint64_t n = 1; n <= count; n++) {
		const std::vector<uint8_t> datagram =
		        wireBytes({static_cast<int32_t>(n), TEST_DATAGRAM_SIZE});
		while (n % BATCH == 1 && n + BATCH > IN_FLIGHT + 1 &&
		       udpDatagramsRead() - base + IN_FLIGHT < n + BATCH - 1)
			sched_yield();
		sender.send(datagram);
	}
	waitUntilRead(base + count, RECEIVER_PORT);
	uint64_t read = udpDatagramsRead() - base;
	receiver.interrupt();
	Outcome outcome = receiver.finish();
	if (read != count)
		fprintf(stderr, "only %llu of %llu read\n", static_cast<unsigned long long>(read),
		        static_cast<unsigned long long>(count));
	return outcome.cpuSeconds;
}

void benchReceiver(const std::string &streamcheck, uint64_t count, const std::string &outputDir)
{
	double best[2] = {1e9, 1e9};
	const std::string port = std::to_string(RECEIVER_PORT);
	for (int round = 0; round < ROUNDS; round++) {
		best[0] = std::min(best[0], receiverCpu(streamcheck, {"-r", GROUP, port}, count,
		                                        outputDir + "/receiver.out"));
		best[1] =
		        std::min(best[1], receiverCpu(selfPath(), {"--bare-receiver", GROUP, port},
		                                      count, outputDir + "/bare.out"));
	}
	double perDatagram[2] = {best[0] / static_cast<double>(count) * 1e6,
	                         best[1] / static_cast<double>(count) * 1e6};
	printf("receiver CPU per datagram, %llu datagrams, best of %d rounds\n",
	       static_cast<unsigned long long>(count), ROUNDS);
	printf("  streamcheck -r      %8.3f us\n", perDatagram[0]);
	printf("  bare select+recv    %8.3f us\n", perDatagram[1]);
	printf("  ratio               %8.3f\n", perDatagram[0] / perDatagram[1]);
}

struct Intervals {
	double mean, p99;
};

Intervals intervalsOf(std::vector<double> arrivals)
{
	std::vector<double> gaps;
	for (size_t i = 1; i < arrivals.size(); i++)
		gaps.push_back(arrivals[i] - arrivals[i - 1]);
	double sum = 0;
	for (double g : gaps)
		sum += g;
	std::sort(gaps.begin(), gaps.end());
	size_t p99 = (gaps.size() * 99 + 99) / 100 - 1;
	return {sum / static_cast<double>(gaps.size()), gaps[p99]};
}

// Arrival times from the kernel's receive timestamps, on both ports at once.
void benchSender(const std::string &streamcheck, const std::string &outputDir)
{
	int sockets[2] = {joinedSocket(GROUP, PROGRAM_SENDER_PORT),
	                  joinedSocket(GROUP, BARE_SENDER_PORT)};
	for (int fd : sockets) {
		int on = 1;
		setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof(on));
	}
	TraceFile trace = TraceFile::create();
	Program program =
	        Program::start(streamcheck, {"-s", GROUP, std::to_string(PROGRAM_SENDER_PORT)},
	                       trace.path(), (outputDir + "/sender.out").c_str());
	Program bare = Program::start(selfPath(),
	                              {"--bare-sender", GROUP, std::to_string(BARE_SENDER_PORT)},
	                              trace.path(), (outputDir + "/bare-sender.out").c_str());
	std::vector<double> arrivals[2];
	const size_t wanted = PACING_INTERVALS + 1;
	while (arrivals[0].size() < wanted || arrivals[1].size() < wanted) {
		pollfd fds[2] = {{sockets[0], POLLIN, 0}, {sockets[1], POLLIN, 0}};
		if (poll(fds, 2, 5000) <= 0) {
			fprintf(stderr, "a sender stopped sending\n");
			exit(1);
		}
		for (int i = 0; i < 2; i++) {
			if (!(fds[i].revents & POLLIN))
				continue;
			unsigned char buffer[TEST_DATAGRAM_SIZE];
			alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(timespec))];
			iovec io = {buffer, sizeof(buffer)};
			msghdr message = {};
			message.msg_iov = &io;
			message.msg_iovlen = 1;
			message.msg_control = control;
			message.msg_controllen = sizeof(control);
			if (recvmsg(sockets[i], &message, 0) < 0)
				continue;
			for (cmsghdr *c = CMSG_FIRSTHDR(&message); c;
			     c = CMSG_NXTHDR(&message, c)) {
				if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS)
					continue;
				timespec at;
				memcpy(&at, CMSG_DATA(c), sizeof(at));
				if (arrivals[i].size() < wanted)
					arrivals[i].push_back(static_cast<double>(at.tv_sec) * 1e3 +
					                      static_cast<double>(at.tv_nsec) *
					                              1e-6);
			}
		}
	}
	program.interrupt();
	bare.interrupt();
	program.finish();
	bare.finish();
	Intervals seen[2] = {intervalsOf(arrivals[0]), intervalsOf(arrivals[1])};
	printf("sender interval over %d datagrams, both senders at once\n", PACING_INTERVALS);
	printf("  streamcheck -s      mean %8.4f ms   p99 %8.4f ms\n", seen[0].mean, seen[0].p99);
	printf("  bare wait+send      mean %8.4f ms   p99 %8.4f ms\n", seen[1].mean, seen[1].p99);
	printf("  mean difference     %+8.3f %%\n", (seen[0].mean / seen[1].mean - 1) * 100);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 4 && strcmp(argv[1], "--bare-receiver") == 0)
		return bareReceiver(argv[2], static_cast<uint16_t>(atoi(argv[3])));
	if (argc == 4 && strcmp(argv[1], "--bare-sender") == 0)
		return bareSender(argv[2], static_cast<uint16_t>(atoi(argv[3])));
	if (argc < 2) {
		fprintf(stderr, "usage: %s path/to/streamcheck [datagrams] [receiver|sender]\n",
		        argv[0]);
		return 2;
	}
	enterOwnNetworkNamespace(argc, argv);
	multicastRoute(true);
	std::string streamcheck = argv[1];
	uint64_t count = argc > 2 ? strtoull(argv[2], nullptr, 10) : 200000;
	std::string only = argc > 3 ? argv[3] : "";
	TraceFile scratch = TraceFile::create();
	std::string outputDir = scratch.path().substr(0, scratch.path().rfind('/'));
	if (only.empty() || only == "receiver")
		benchReceiver(streamcheck, count, outputDir);
	if (only.empty() || only == "sender")
		benchSender(streamcheck, outputDir);
	for (const char *name : {"/receiver.out", "/bare.out", "/sender.out", "/bare-sender.out"})
		unlink((outputDir + name).c_str());
	return 0;
}
