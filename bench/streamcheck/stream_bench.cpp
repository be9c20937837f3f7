// streamcheck benchmarks, in a network namespace of their own: the receiver's CPU time per
// datagram beside the limit, a bare loop of one blocking recvfrom a datagram, and beside a bare
// poll-and-recvfrom loop, saturated and paced; and the sender's pacing beside a bare loop of the
// same uncorrected 20 ms wait and send.
#include "tests/streamcheck/netns_harness.h"
#include "tests/streamcheck/wire_datagrams.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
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

// Measures what a multicast receiver costs per datagram and how evenly a sender paces, each beside
// a minimal loop that this same program provides when it starts itself with --bare-receiver or
// --bare-sender. Without those words it enters its own network namespace, starts the measured
// programs as children and acts as their peer. For receivers it sends numbered datagrams,
// throttled by the kernel's count of datagrams read, then interrupts the child and takes its CPU
// time. For senders it joins the group itself and collects arrival timestamps. Receivers must have
// joined before the first datagram goes out, and reading must have ended before the interrupt.
constexpr char GROUP[] = "239.1.2.3";
constexpr uint16_t RECEIVER_PORT = 5000;
// Both senders use the same group at the same time, so the port alone tells their datagrams apart.
constexpr uint16_t PROGRAM_SENDER_PORT = 5001;
constexpr uint16_t BARE_SENDER_PORT = 5002;
// Datagrams sent ahead of what the receiver has read, checked once a batch: a steady high rate
// that never overflows the receive buffer.
constexpr uint64_t IN_FLIGHT = 96;
// The counter is consulted at n = 1, 33, 65 and so on, so that reading it does not weigh on each
// send.
constexpr uint64_t BATCH = 32;
constexpr int ROUNDS = 3;
constexpr int PACING_INTERVALS = 500;
constexpr long PERIOD_MICROSECONDS = 20000;

volatile sig_atomic_t interrupted;

void onSignal(int)
{
	interrupted = 1;
}

// The caller owns the returned descriptor, and the membership lasts as long as it is open. The
// local address stays the wildcard, and the interface is left for the kernel to choose.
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

// The receive loops with nothing around them, which SIGINT ends (the handler is not restarted):
// the least a receiver costs, one blocking recvfrom a datagram, and a poll before each.
int bareReceiver(const char *group, uint16_t port, bool pollFirst)
{
	struct sigaction action = {};
	action.sa_handler = onSignal;
	sigaction(SIGINT, &action, nullptr);
	int fd = joinedSocket(group, port);
	unsigned char buffer[TEST_DATAGRAM_SIZE];
	unsigned long count = 0;
	while (!interrupted) {
		pollfd wait = {fd, POLLIN, 0};
		if (pollFirst && poll(&wait, 1, -1) <= 0)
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
	// Never returns: this mode installs no handler, so the interrupt's default action ends the
	// process. Numbering starts at 1, as in the receiver's feed.
	for (int32_t n = 1;; n++) {
		// Linux writes the remaining time back into the timeval, so a reused one would hold zero
		// after the first wait. Building and sending the datagram come on top of the 20 ms, as
		// nothing corrects for them.
		timeval wait = {0, PERIOD_MICROSECONDS};
		select(0, nullptr, nullptr, nullptr, &wait);
		const std::vector<uint8_t> datagram = wireBytes({n, TEST_DATAGRAM_SIZE});
		sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr *>(&to),
		       sizeof(to));
	}
}

// Paced: a burst of PACED_BURST datagrams every PACED_PERIOD_NS, 50,000 a second.
constexpr unsigned PACED_BURST = 10;
constexpr long PACED_PERIOD_NS = 200000;

// QUEUED: IN_FLIGHT datagrams queued while the receiver is stopped, then taken, again and again:
// the receiver never finds its socket empty, as when the stream outpaces it (saturated).
// AS_FAST_AS_READ: sent as fast as the receiver reads them, at most IN_FLIGHT ahead; here the
// sender is the slower, so the receiver mostly waits for the next one. PACED: as above.
enum class Feed { QUEUED, AS_FAST_AS_READ, PACED };

const char *feedName(Feed feed)
{
	switch (feed) {
	case Feed::QUEUED:
		return "queued (the socket never empty)";
	case Feed::AS_FAST_AS_READ:
		return "as fast as read";
	case Feed::PACED:
		return "paced (bursts of 10, 50,000/s)";
	}
	return "";
}

struct Cost {
	double cpu, wall; // seconds: the receiver's user and system time, and the feed's duration
};

// Monotonic, so that a change of the wall clock cannot distort a duration.
double secondsNow()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Advances the caller's deadline by step nanoseconds and sleeps until then. As the deadline moves
// by fixed steps and not from the current time, a late wake-up does not shift later bursts: an
// overdue deadline returns at once and the feed catches up. The loop carries whole seconds over,
// because clock_nanosleep rejects a tv_nsec of 1000000000 or more.
void sleepUntil(timespec &deadline, long step)
{
	deadline.tv_nsec += step;
	while (deadline.tv_nsec >= 1000000000L) {
		deadline.tv_nsec -= 1000000000L;
		deadline.tv_sec++;
	}
	// With an absolute deadline, an interrupted sleep can be repeated with the same arguments.
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
	}
}

// The program that strace started, or 0.
pid_t traceeOf(pid_t tracer)
{
	const std::string children =
	        "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
	FILE *in = fopen(children.c_str(), "r");
	int tracee = 0;
	if (!in || fscanf(in, "%d", &tracee) != 1)
		tracee = 0;
	if (in)
		fclose(in);
	return tracee;
}

// strace keeps fatal signals blocked while it writes to a file: the program it started gets the
// interrupt instead, and strace ends with it.
void interruptTracee(pid_t tracer)
{
	if (pid_t tracee = traceeOf(tracer))
		kill(tracee, SIGINT);
}

// Stops a process and waits until it is stopped.
void stopProcess(pid_t pid)
{
	kill(pid, SIGSTOP);
	const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
	for (;;) {
		FILE *in = fopen(stat.c_str(), "r");
		char state = 0;
		const bool read = in && fscanf(in, "%*d (%*[^)]) %c", &state) == 1;
		if (in)
			fclose(in);
		if (!read || state == 'T' || state == 't')
			return;
		sched_yield();
	}
}

// Sends count numbered datagrams, as fast as the receiver reads them or paced, to a receiver
// started as program with args; what the receiver cost.
Cost receiverCost(const std::string &program, const std::vector<std::string> &args, uint64_t count,
                  Feed feed, const std::string &outputFile, bool traced = false)
{
	TraceFile trace = TraceFile::create();
	Program receiver = Program::start(program, args, trace.path(), outputFile.c_str());
	if (!waitForMembership(GROUP, receiver)) {
		fprintf(stderr, "receiver did not start: %s\n", receiver.finish().err.c_str());
		exit(1);
	}
	MulticastSender sender(GROUP, RECEIVER_PORT);
	uint64_t base = udpDatagramsRead();
	timespec deadline;
	clock_gettime(CLOCK_MONOTONIC, &deadline);
	const double started = secondsNow();
	const pid_t runner = traced ? traceeOf(receiver.id()) : receiver.id();
	for (uint64_t n = 1; feed == Feed::QUEUED && n <= count;) {
		stopProcess(runner);
		const uint64_t last = std::min(count, n + IN_FLIGHT - 1);
		for (; n <= last; n++)
			sender.send(wireBytes({static_cast<int32_t>(n), TEST_DATAGRAM_SIZE}));
		kill(runner, SIGCONT);
		while (udpDatagramsRead() - base < last) {
			if (receiver.hasExited()) {
				fprintf(stderr, "the receiver ended: %s\n",
				        receiver.finish().err.c_str());
				exit(1);
			}
			sched_yield();
		}
	}
	for (uint64_t n = 1; feed != Feed::QUEUED && n <= count; n++) {
		const std::vector<uint8_t> datagram =
		        wireBytes({static_cast<int32_t>(n), TEST_DATAGRAM_SIZE});
		if (feed == Feed::PACED && n % PACED_BURST == 1)
			sleepUntil(deadline, PACED_PERIOD_NS);
		while (n % BATCH == 1 && n + BATCH > IN_FLIGHT + 1 &&
		       udpDatagramsRead() - base + IN_FLIGHT < n + BATCH - 1)
			sched_yield();
		sender.send(datagram);
	}
	waitUntilRead(base + count, RECEIVER_PORT);
	const double wall = secondsNow() - started;
	uint64_t read = udpDatagramsRead() - base;
	if (traced)
		interruptTracee(receiver.id());
	else
		receiver.interrupt();
	Outcome outcome = receiver.finish();
	if (read != count)
		fprintf(stderr, "only %llu of %llu read\n", static_cast<unsigned long long>(read),
		        static_cast<unsigned long long>(count));
	return {outcome.cpuSeconds, wall};
}

// System calls of a receiver run counted by strace -c: the total of the whole run.
double systemCallsOf(const std::vector<std::string> &receiver, uint64_t count, Feed feed,
                     const std::string &outputDir)
{
	const std::string summary = outputDir + "/strace.txt";
	// The "--" ends strace's own options, so that the receiver's arguments such as -r are not
	// taken for them.
	std::vector<std::string> args = {"-f", "-c", "-o", summary, "--"};
	args.insert(args.end(), receiver.begin(), receiver.end());
	receiverCost("strace", args, count, feed, outputDir + "/strace.out", true);
	FILE *in = fopen(summary.c_str(), "r");
	double calls = -1;
	char line[256];
	while (in && fgets(line, sizeof(line), in)) {
		// "100.00    0.123456           1    200123      12 total", the errors column
		// optional
		char name[32] = "";
		double share, seconds, perCall, total;
		// The format with the errors column has to be tried first. The shorter one would also
		// match such a line, but take the error count 12 for the name and miss "total". Without
		// that column %*d fails on the name, and the second format applies. The fourth number is
		// the calls column.
		if (sscanf(line, "%lf %lf %lf %lf %*d %31s", &share, &seconds, &perCall, &total,
		           name) == 5 ||
		    sscanf(line, "%lf %lf %lf %lf %31s", &share, &seconds, &perCall, &total,
		           name) == 5) {
			if (strcmp(name, "total") == 0)
				calls = total;
		}
	}
	if (in)
		fclose(in);
	unlink(summary.c_str());
	unlink((outputDir + "/strace.out").c_str());
	return calls;
}

// The system calls that count datagrams add to a run without any, per datagram; -1 without
// strace.
double systemCallsPerDatagram(const std::vector<std::string> &receiver, uint64_t count, Feed feed,
                              const std::string &outputDir)
{
	if (system("command -v strace >/dev/null") != 0)
		return -1;
	// The run without datagrams holds the calls of starting, joining and ending, which the
	// subtraction removes. With 50 calls idle and 40,050 for 20,000 datagrams, the result is 2,
	// one select and one recvfrom each.
	const double idle = systemCallsOf(receiver, 0, feed, outputDir);
	const double busy = systemCallsOf(receiver, count, feed, outputDir);
	if (idle < 0 || busy < 0)
		return -1;
	return (busy - idle) / static_cast<double>(count);
}

void benchReceiver(const std::string &streamcheck, uint64_t count, const std::string &outputDir)
{
	const std::string port = std::to_string(RECEIVER_PORT);
	constexpr int RECEIVERS = 3;
	const std::vector<std::string> receivers[RECEIVERS] = {
	        {streamcheck, "-r", GROUP, port},
	        {selfPath(), "--bare-recvfrom", GROUP, port},
	        {selfPath(), "--bare-poll", GROUP, port}};
	const char *const names[RECEIVERS] = {"streamcheck -r", "bare recvfrom (limit)",
	                                      "bare poll+recvfrom"};
	const char *const outputs[RECEIVERS] = {"/receiver.out", "/bare.out", "/bare-poll.out"};
	for (Feed feed : {Feed::QUEUED, Feed::AS_FAST_AS_READ, Feed::PACED}) {
		Cost best[RECEIVERS] = {{1e9, 0}, {1e9, 0}, {1e9, 0}};
		for (int round = 0; round < ROUNDS; round++) {
			for (int r = 0; r < RECEIVERS; r++) {
				const std::vector<std::string> args(receivers[r].begin() + 1,
				                                    receivers[r].end());
				Cost c = receiverCost(receivers[r][0], args, count, feed,
				                      outputDir + outputs[r]);
				if (c.cpu < best[r].cpu)
					best[r] = c;
			}
		}
		printf("receiver, %llu datagrams %s, best of %d rounds by CPU time\n",
		       static_cast<unsigned long long>(count), feedName(feed), ROUNDS);
		const double perDatagram = 1e6 / static_cast<double>(count);
		for (int r = 0; r < RECEIVERS; r++) {
			const double calls =
			        systemCallsPerDatagram(receivers[r], count / 10, feed, outputDir);
			printf("  %-22s CPU %7.3f us  wall %7.3f us  system calls %5.3f\n",
			       names[r], best[r].cpu * perDatagram, best[r].wall * perDatagram,
			       calls);
		}
		printf("  CPU ratio to the limit %7.3f\n", best[0].cpu / best[1].cpu);
		printf("  CPU ratio to poll loop %7.3f\n", best[0].cpu / best[2].cpu);
	}
}

struct Intervals {
	double mean, p99;
};

// Takes arrival times in order, at least two of them, and returns figures in the same unit.
Intervals intervalsOf(std::vector<double> arrivals)
{
	std::vector<double> gaps;
	for (size_t i = 1; i < arrivals.size(); i++)
		gaps.push_back(arrivals[i] - arrivals[i - 1]);
	double sum = 0;
	for (double g : gaps)
		sum += g;
	std::sort(gaps.begin(), gaps.end());
	// The rank is 99 % of the number of gaps, rounded up, less one for the index: 500 gaps give
	// 49599 / 100 = 495, hence gaps[494], with five larger gaps after it.
	size_t p99 = (gaps.size() * 99 + 99) / 100 - 1;
	return {sum / static_cast<double>(gaps.size()), gaps[p99]};
}

// Arrival times from the kernel's receive timestamps, on both ports at once.
void benchSender(const std::string &streamcheck, const std::string &outputDir)
{
	// Both sockets join before either sender starts, so that the first datagrams are not missed.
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
	// 500 intervals lie between 501 arrivals.
	const size_t wanted = PACING_INTERVALS + 1;
	// Runs until the slower sender has enough arrivals. The other socket is still drained
	// meanwhile, but its surplus is dropped below, so both figures rest on 501 arrivals.
	while (arrivals[0].size() < wanted || arrivals[1].size() < wanted) {
		pollfd fds[2] = {{sockets[0], POLLIN, 0}, {sockets[1], POLLIN, 0}};
		// Five seconds is 250 periods; the timeout strikes only when both sockets stay silent.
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
			// recvmsg overwrites the header's lengths with what it received, so the header is set
			// up afresh for each datagram.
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
				// Copied out because the control data is plain bytes with no promise of a
				// timespec's alignment. The time is kept in milliseconds.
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
	// Above zero, streamcheck's mean interval is the longer: 20.2 ms against 20.0 ms prints +1.000
	// %.
	printf("  mean difference     %+8.3f %%\n", (seen[0].mean / seen[1].mean - 1) * 100);
}

} // namespace

int main(int argc, char **argv)
{
	if (argc == 4 && strcmp(argv[1], "--bare-recvfrom") == 0)
		return bareReceiver(argv[2], static_cast<uint16_t>(atoi(argv[3])), false);
	if (argc == 4 && strcmp(argv[1], "--bare-poll") == 0)
		return bareReceiver(argv[2], static_cast<uint16_t>(atoi(argv[3])), true);
	if (argc == 4 && strcmp(argv[1], "--bare-sender") == 0)
		return bareSender(argv[2], static_cast<uint16_t>(atoi(argv[3])));
	if (argc < 2) {
		fprintf(stderr, "usage: %s path/to/streamcheck [datagrams] [receiver|sender]\n",
		        argv[0]);
		return 2;
	}
	enterOwnNetworkNamespace(argc, argv);
	// The paced feed's 200 us deadlines, kept to the microsecond.
	prctl(PR_SET_TIMERSLACK, 1UL);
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
	for (const char *name :
	     {"/receiver.out", "/bare.out", "/bare-poll.out", "/sender.out", "/bare-sender.out"})
		unlink((outputDir + name).c_str());
	return 0;
}
