// streamcheck end to end: the built program against our own test sender and test receiver, over
// loopback multicast in a network namespace that this test makes for itself.
#include "tests/streamcheck/netns_harness.h"
#include "tests/streamcheck/wire_datagrams.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The low 23 bits of the group make the hardware address: 1.2.3 gives 01:00:5e:01:02:03. HEADER,
// FILTER_LINE and the first entry of RECEIVER_TRACE spell that address out, so a change of group
// has to reach all three.
constexpr char GROUP[] = "239.1.2.3";
constexpr char PORT[] = "5000";
// The same port as PORT, as a number for the harness's own sockets; the two must stay equal.
constexpr uint16_t PORT_NUMBER = 5000;
constexpr char HEADER[] = "Multicast address 01:00:5e:01:02:03\n";
constexpr char FILTER_LINE[] = "- 01:00:5e:01:02:03- sent to filter \n";
constexpr char END_LINE[] = "-------------------------------------------------\n";
constexpr char RULE[] = "---------------------------------------------------------------\n";
constexpr char RUNS_HEADING[] = "runs: \t 1 \t 2 \t 3 \t 4 \t 5 \t 6 \t 7 \t 8 \t 9+ \n";
constexpr char USAGE[] = " Please use use format streamcheck [-s or -r] [mc IP] [port #]\n";

// The first six calls are made at the start, before the socket is bound, and the last four reset
// the statuses at the end. ReceiverFailuresEndWithStatusOne relies on that split.
const std::vector<std::string> RECEIVER_TRACE = {
        "WLAN_SetRxMulticastAddress(01:00:5e:01:02:03)",
        "setCallStateStatus(1)",
        "setMulticastStatus(1)",
        "setRTPInStatus(4)",
        "setRTPStreamsStatus(2)",
        "setDSPChannelsStatus(2)",
        "setMulticastStatus(0)",
        "setCallStateStatus(0)",
        "setRTPStreamsStatus(0)",
        "setDSPChannelsStatus(0)",
};
// Copied from RECEIVER_TRACE during static initialisation, so it must stay below it in this file.
// The 6 is the number of start calls and changes with them.
const std::vector<std::string> RECEIVER_START_TRACE(RECEIVER_TRACE.begin(),
                                                    RECEIVER_TRACE.begin() + 6);
// There are no resetting calls here, because the sender ends by the signal's default action and
// runs no code of its own afterwards.
const std::vector<std::string> SENDER_TRACE = {
        "setCallStateStatus(1)",
        "setRTPOutStatus(2)",
        "setRTPStreamsStatus(2)",
        "setDSPChannelsStatus(2)",
};

// The counts text must end in a line end, since RULE follows it directly. The runs text brings its
// own second rule and the percentages.
std::string statistics(const char *counts, const char *runs)
{
	return std::string(counts) + RULE + RUNS_HEADING + runs;
}

constexpr char NOTHING_LOST_RUNS[] =
        "occur: \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \n"
        "total: \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0+ \n"
        "---------------------------------------------------------------\n"
        "% : \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \n";

// With no datagram accounted, each percentage is expected as 0.00 although there is no total to
// divide by.
const std::string NOTHING_RECEIVED = statistics("Total packets sent = 0\n"
                                                "Total packets received = 0\n"
                                                "Total packets dropped = 0\n"
                                                "Total # of late or repeats = 0\n"
                                                "Percentage received = 0.00 % \n"
                                                "Percentage dropped= 0.00 % \n",
                                                NOTHING_LOST_RUNS);

// One line end follows the marks whatever they are: empty marks give an empty line, and marks that
// already end a full line of 50 are followed by a blank one.
std::string receiverOutput(const std::string &marks, const std::string &block)
{
	return std::string(HEADER) + FILTER_LINE + marks + "\n" + END_LINE + block;
}

class EndToEnd : public ::testing::Test
{
protected:
	// Some tests take the route away and leave it so; adding it here makes each test independent
	// of the one before. The new trace file likewise starts without old calls.
	void SetUp() override
	{
		ASSERT_TRUE(multicastRoute(true));
		trace = TraceFile::create();
	}

	Program start(std::vector<std::string> args)
	{
		return Program::start(STREAMCHECK_PROGRAM, std::move(args), trace.path());
	}

	TraceFile trace;
};

struct CraftedStream {
	const char *name;
	const char *mode;
	// Each entry is a sequence number and the count of bytes to send, which may cut the datagram
	// short of its number.
	std::vector<Datagram> datagrams;
	std::string marks;
	// In the "total" line the last class counts nine numbers for each run, however long. The run
	// of eleven therefore shows as 9+, and its percentage is 9 of 12 lost, 75.00; two huge runs
	// show as 18+.
	std::string block;
};

// What is sent of a datagram: its first length bytes.
std::vector<unsigned char> sentBytes(const Datagram &d)
{
	// The number lies at offset 4, low byte first. Cut to 6 bytes, 0x12340007 keeps only 07 00,
	// and the missing upper bytes count as zero, so it is accounted as 7. A length of 0 gives an
	// empty datagram.
	std::vector<unsigned char> bytes = wireBytes(d);
	bytes.resize(d.length);
	return bytes;
}

// In the case of huge gaps, going from 1 to INT_MAX loses 2147483645 numbers: 50 are shown as
// marks and 2147483595 are left for the text. Going back to 1 is late, but moves the reference
// back, so the same loss is counted again. The stream from 10 shows that the first number sets the
// start and nothing before it is lost.
TEST_F(EndToEnd, ReceiverMarksAndCountsCraftedStreams)
{
	// In the first case 5 after 3 loses one number, the short datagram counts as 7, the empty one
	// leaves no mark, and the second 7 is late. That is 6 received plus 1 dropped, 7 sent. In the
	// second, INT_MIN follows INT_MAX in order. INT_MIN + 1 is late and becomes the new reference,
	// so INT_MIN + 13 comes after eleven lost numbers; with the one lost earlier, 12 are dropped.
	const CraftedStream cases[] = {
	        {"losses, a short datagram, an empty one and a repeat",
	         "-r",
	         {{1, 176},
	          {2, 176},
	          {3, 176},
	          {5, 176},
	          {6, 176},
	          {0x12340007, 6},
	          {99, 0},
	          {7, 176}},
	         "rrrDrrrL",
	         statistics(
	                 "Total packets sent = 7\n"
	                 "Total packets received = 6\n"
	                 "Total packets dropped = 1\n"
	                 "Total # of late or repeats = 1\n"
	                 "Percentage received = 85.71 % \n"
	                 "Percentage dropped= 14.29 % \n",
	                 "occur: \t 1 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \n"
	                 "total: \t 1 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0+ \n"
	                 "---------------------------------------------------------------\n"
	                 "% : \t 100.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t "
	                 "0.00 \n")},
	        {"numbers wrapping past INT_MAX, a late one and a run of eleven",
	         "-Rx",
	         {{INT_MAX - 1, 176},
	          {INT_MAX, 176},
	          {INT_MIN, 176},
	          {INT_MIN + 2, 176},
	          {INT_MIN + 1, 176},
	          {INT_MIN + 13, 176}},
	         "rrrDrL" + std::string(11, 'D') + "r",
	         statistics(
	                 "Total packets sent = 17\n"
	                 "Total packets received = 5\n"
	                 "Total packets dropped = 12\n"
	                 "Total # of late or repeats = 1\n"
	                 "Percentage received = 29.41 % \n"
	                 "Percentage dropped= 70.59 % \n",
	                 "occur: \t 1 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 1 \n"
	                 "total: \t 1 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 9+ \n"
	                 "---------------------------------------------------------------\n"
	                 "% : \t 8.33 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t "
	                 "75.00 \n")},
	        {"gaps of two thousand million numbers, from any sender",
	         "-r",
	         {{1, 176}, {INT_MAX, 176}, {1, 176}, {INT_MAX, 176}},
	         "r" + std::string(50, 'D') + "\n(2147483595 more dropped)\nrL" +
	                 std::string(50, 'D') + "\n(2147483595 more dropped)\nr",
	         statistics(
	                 "Total packets sent = 4294967293\n"
	                 "Total packets received = 3\n"
	                 "Total packets dropped = 4294967290\n"
	                 "Total # of late or repeats = 1\n"
	                 "Percentage received = 0.00 % \n"
	                 "Percentage dropped= 100.00 % \n",
	                 "occur: \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 2 \n"
	                 "total: \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 18+ \n"
	                 "---------------------------------------------------------------\n"
	                 "% : \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t "
	                 "0.00 \n")},
	        {"sixty in order from 10", "-R", inOrder(10, 60),
	         std::string(50, 'r') + "\n" + std::string(10, 'r'),
	         statistics(
	                 "Total packets sent = 60\n"
	                 "Total packets received = 60\n"
	                 "Total packets dropped = 0\n"
	                 "Total # of late or repeats = 0\n"
	                 "Percentage received = 100.00 % \n"
	                 "Percentage dropped= 0.00 % \n",
	                 "occur: \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \n"
	                 "total: \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0 \t 0+ \n"
	                 "---------------------------------------------------------------\n"
	                 "% : \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t 0.00 \t "
	                 "0.00 \n")},
	};
	for (const CraftedStream &c : cases) {
		SCOPED_TRACE(c.name);
		trace.clear();
		Program receiver = start({c.mode, GROUP, PORT});
		// Datagrams sent before the group is joined would not reach the receiver, and the marks
		// would then start at a later number.
		ASSERT_TRUE(waitForMembership(GROUP, receiver)) << receiver.finish().err;

		MulticastSender sender(GROUP, PORT_NUMBER);
		// The counter covers the whole namespace and keeps what earlier cases read, so only its
		// growth from here counts. It must be taken before the first send.
		uint64_t before = udpDatagramsRead();
		for (const Datagram &d : c.datagrams)
			ASSERT_TRUE(sender.send(sentBytes(d)));
		// The empty datagram counts as a read as well. Interrupting before all are read would
		// leave some unaccounted, as a stop signal ends the loop with datagrams still queued.
		ASSERT_TRUE(waitUntilRead(before + c.datagrams.size(), PORT_NUMBER));

		receiver.interrupt();
		Outcome outcome = receiver.finish();
		EXPECT_EQ(outcome.out, receiverOutput(c.marks, c.block));
		EXPECT_EQ(outcome.err, "");
		EXPECT_TRUE(exitedWith(outcome.status, 0)) << outcome.status;
		EXPECT_EQ(trace.lines(), RECEIVER_TRACE);
	}
}

// The wait for data is not restarted after the signal: the receiver ends without another
// datagram. A hang-up (a dropped ssh session) and a kill end it alike, statuses reset.
TEST_F(EndToEnd, StopSignalWhileWaitingEndsTheReceiver)
{
	for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
		SCOPED_TRACE(strsignal(signalNumber));
		trace.clear();
		Program receiver = start({"-r", GROUP, PORT});
		ASSERT_TRUE(waitForMembership(GROUP, receiver)) << receiver.finish().err;
		receiver.sendSignal(signalNumber);
		Outcome outcome = receiver.finish();
		// No datagram was sent, so the marks are empty and every count is zero.
		EXPECT_EQ(outcome.out, receiverOutput("", NOTHING_RECEIVED));
		EXPECT_EQ(outcome.err, "");
		EXPECT_TRUE(exitedWith(outcome.status, 0)) << outcome.status;
		EXPECT_EQ(trace.lines(), RECEIVER_TRACE);
		EXPECT_FALSE(isMember(GROUP)) << "the receiver left the group";
	}
}

// Started under nohup, the receiver keeps the hang-up ignored and goes on receiving.
TEST_F(EndToEnd, HangUpIgnoredAtStartStaysIgnored)
{
	struct sigaction ignore = {}, before = {};
	ignore.sa_handler = SIG_IGN;
	// An ignored signal stays ignored across fork and exec, so the program starts with SIGHUP
	// ignored. The old disposition is put back right after the start, so that only the child is
	// affected.
	sigaction(SIGHUP, &ignore, &before);
	Program receiver = start({"-r", GROUP, PORT});
	sigaction(SIGHUP, &before, nullptr);
	ASSERT_TRUE(waitForMembership(GROUP, receiver)) << receiver.finish().err;
	receiver.sendSignal(SIGHUP);
	MulticastSender sender(GROUP, PORT_NUMBER);
	const uint64_t readBefore = udpDatagramsRead();
	// This goes out after the hang-up, so its mark in the output proves that the receiver outlived
	// the signal.
	ASSERT_TRUE(sender.send(sentBytes({1, TEST_DATAGRAM_SIZE})));
	ASSERT_TRUE(waitUntilRead(readBefore + 1, PORT_NUMBER));
	receiver.interrupt();
	Outcome outcome = receiver.finish();
	// The 2 covers the single mark and the line end after it; the statistics that follow are not
	// compared here.
	EXPECT_EQ(outcome.out.substr(0, strlen(HEADER) + strlen(FILTER_LINE) + 2),
	          std::string(HEADER) + FILTER_LINE + "r\n");
	EXPECT_TRUE(exitedWith(outcome.status, 0)) << outcome.status;
}

// A reader of the marks that goes away costs the marks, not the end: the group is left and the
// statuses reset, and that is no failure.
TEST_F(EndToEnd, ReaderGoneStillEndsCleanly)
{
	Program receiver = start({"-r", GROUP, PORT});
	ASSERT_TRUE(waitForMembership(GROUP, receiver)) << receiver.finish().err;
	// Wait for the opening lines first, so that the output is closed on a receiver that is already
	// running and what fails is its later writing.
	ASSERT_TRUE(receiver.readUntil(FILTER_LINE));
	receiver.closeOutput();
	receiver.interrupt();
	Outcome outcome = receiver.finish();
	EXPECT_EQ(outcome.err, "");
	EXPECT_TRUE(exitedWith(outcome.status, 0)) << outcome.status;
	EXPECT_EQ(trace.lines(), RECEIVER_TRACE);
	EXPECT_FALSE(isMember(GROUP));
}

// In the child before exec: every descriptor from 3 to upTo on /dev/null, inherited, so that
// the program's first own descriptor is upTo + 1.
void takeDescriptorsUpTo(int upTo)
{
	rlimit limit = {};
	getrlimit(RLIMIT_NOFILE, &limit);
	// The soft limit must lie above the highest descriptor taken, with some room for the program's
	// own: 1100 asks for at least 1164. If the hard limit does not allow it, the child ends with
	// 98.
	limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(upTo) + 64);
	const int null = open("/dev/null", O_RDONLY);
	if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || null < 0)
		_exit(98);
	// dup2 replaces whatever is open at a number, and its copies are not close-on-exec, so they
	// pass to the program. The number that open itself returned is already on /dev/null.
	for (int fd = 3; fd <= upTo; fd++)
		if (fd != null && dup2(null, fd) != fd)
			_exit(98);
	// When the lower numbers were all in use, open returned one past the range; left open, it
	// would take a number meant for the program.
	if (null > upTo)
		close(null);
}

// Past FD_SETSIZE (1024) a select set cannot name the socket; the wait must still see it.
TEST_F(EndToEnd, ReceiverWithSocketPastDescriptor1023)
{
	// With 3 to 1100 taken, the lowest number that the socket can get is 1101.
	Program receiver = Program::start(STREAMCHECK_PROGRAM, {"-r", GROUP, PORT}, trace.path(),
	                                  nullptr, [] { takeDescriptorsUpTo(1100); });
	ASSERT_TRUE(waitForMembership(GROUP, receiver)) << receiver.finish().err;
	MulticastSender sender(GROUP, PORT_NUMBER);
	const uint64_t before = udpDatagramsRead();
	for (const Datagram &d : inOrder(1, 3))
		ASSERT_TRUE(sender.send(sentBytes(d)));
	ASSERT_TRUE(waitUntilRead(before + 3, PORT_NUMBER));
	receiver.interrupt();
	Outcome outcome = receiver.finish();
	EXPECT_EQ(outcome.out.substr(0, strlen(HEADER) + strlen(FILTER_LINE) + 4),
	          std::string(HEADER) + FILTER_LINE + "rrr\n");
	EXPECT_EQ(outcome.err, "");
	EXPECT_TRUE(exitedWith(outcome.status, 0)) << outcome.status;
}

// An interrupt that comes while datagrams are queued ends the receiver at the next loop test:
// the wait, which finds a datagram ready, does not take it. The receiver is held at a known
// datagram by a console that takes nothing (its write blocks with SIGINT blocked), more datagrams
// are queued behind it, and then SIGINT comes: none of those may be accounted.
TEST_F(EndToEnd, InterruptWithDatagramsQueuedEndsAtTheNextLoopTest)
{
	// The console must exist before the program starts, which gets the FIFO's path as its output
	// file.
	HeldConsole console;
	Program receiver = Program::start(STREAMCHECK_PROGRAM, {"-r", GROUP, PORT}, trace.path(),
	                                  console.path().c_str());
	ASSERT_TRUE(waitForMembership(GROUP, receiver));

	constexpr int LINE = 51; // 50 marks and the line end
	const int opening = static_cast<int>(strlen(HEADER) + strlen(FILTER_LINE));
	// The opening lines are 36 + 37 = 73 bytes, so (4096 - 73) / 51 gives 78 full lines. They fill
	// 73 + 3978 = 4051 bytes, and the 45 left cannot take another line of 51.
	const int fullLines = (HeldConsole::CAPACITY - opening) / LINE;
	// With 78 full lines this is 79 * 50 = 3950 datagrams. The last 50 are read and accounted, but
	// their line does not fit. A pipe takes a write of this size whole or not at all, so none of
	// it shows up in the waiting bytes.
	const int accounted = (fullLines + 1) * 50; // the next line's write blocks
	MulticastSender sender(GROUP, PORT_NUMBER);
	const uint64_t before = udpDatagramsRead();
	for (int sequence = 1; sequence <= accounted; sequence++) {
		ASSERT_TRUE(sender.send(sentBytes({sequence, TEST_DATAGRAM_SIZE})));
		// Sending in steps of 50 keeps the socket's receive queue short; a datagram dropped from a
		// full queue would appear as a loss and spoil the expected marks.
		if (sequence % 50 == 0) {
			ASSERT_TRUE(waitUntilRead(before + static_cast<uint64_t>(sequence),
			                          PORT_NUMBER));
		}
	}
	// Exactly the lines that fit are in the FIFO, so the receiver is at, or about to enter, the
	// write that blocks.
	ASSERT_TRUE(console.waitUntilWaiting(opening + fullLines * LINE));

	constexpr int QUEUED = 40;
	// The numbers go on from the last one accounted, so any of these taken by mistake would add an
	// "r" and raise both counts.
	for (int i = 1; i <= QUEUED; i++)
		ASSERT_TRUE(sender.send(sentBytes({accounted + i, TEST_DATAGRAM_SIZE})));
	ASSERT_TRUE(waitUntilQueued(PORT_NUMBER));
	// The signal must be sent while the write is still held. After the release the receiver could
	// take queued datagrams before the signal arrived.
	receiver.interrupt();
	// The release comes before finish: the receiver cannot end while its write is blocked, and the
	// rest of its output also goes through the FIFO.
	const std::string out = console.release();
	Outcome outcome = receiver.finish();

	std::string marks;
	// One line more than fits, for the line whose write was held and completes on release.
	// receiverOutput adds another line end, which leaves a blank line.
	for (int i = 0; i <= fullLines; i++)
		marks += std::string(50, 'r') + "\n";
	const std::string sent = std::to_string(accounted);
	EXPECT_EQ(out, receiverOutput(marks, statistics(("Total packets sent = " + sent +
	                                                 "\nTotal packets received = " + sent +
	                                                 "\n"
	                                                 "Total packets dropped = 0\n"
	                                                 "Total # of late or repeats = 0\n"
	                                                 "Percentage received = 100.00 % \n"
	                                                 "Percentage dropped= 0.00 % \n")
	                                                        .c_str(),
	                                                NOTHING_LOST_RUNS)));
	EXPECT_TRUE(exitedWith(outcome.status, 0)) << outcome.status;
	EXPECT_EQ(trace.lines(), RECEIVER_TRACE);
}

TEST_F(EndToEnd, ReceiverFailuresEndWithStatusOne)
{
	// Held for the whole test. The second case uses port 5001, so that its bind succeeds and the
	// join is what fails.
	BlockingSocket portTaken(PORT_NUMBER);
	const struct {
		const char *name;
		const char *port;
		bool multicastRoute;
		const char *err;
	} cases[] = {
	        {"port taken without address reuse", PORT, true,
	         "bind() failed: Address already in use\n"},
	        {"no route for the group, so no interface to join it on", "5001", false,
	         "setsockopt() failed: No such device\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		trace.clear();
		// SetUp has already added the route, so the first case needs a repeated add to report
		// success. The second case leaves the route removed, which the next SetUp makes good.
		ASSERT_TRUE(multicastRoute(c.multicastRoute));
		Outcome outcome = start({"-r", GROUP, c.port}).finish();
		// Both opening lines are written before the socket is set up, so they appear even when
		// that fails; no statistics follow.
		EXPECT_EQ(outcome.out, std::string(HEADER) + FILTER_LINE);
		EXPECT_EQ(outcome.err, c.err);
		EXPECT_TRUE(exitedWith(outcome.status, 1)) << outcome.status;
		EXPECT_EQ(trace.lines(), RECEIVER_START_TRACE) << "statuses are left as set";
	}
}

// Output that could not be written is a failure, reported once at the end; the run itself
// ends as it would have (the receiver's statuses reset).
TEST_F(EndToEnd, OutputThatFailedEndsWithStatusOne)
{
	const struct {
		std::vector<std::string> args;
		std::vector<std::string> trace;
	} cases[] = {
	        {{}, {}},
	        {{"-r", GROUP, PORT}, RECEIVER_TRACE},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.args.empty() ? "usage" : "receiver");
		trace.clear();
		// /dev/full can be opened like any file, but every write to it fails with "No space left
		// on device".
		Program program =
		        Program::start(STREAMCHECK_PROGRAM, c.args, trace.path(), "/dev/full");
		// Only the receiver has to be stopped; without arguments the program prints its usage and
		// ends by itself.
		if (!c.args.empty()) {
			ASSERT_TRUE(waitForMembership(GROUP, program)) << program.finish().err;
			program.interrupt();
		}
		Outcome outcome = program.finish();
		EXPECT_EQ(outcome.err, "streamcheck: standard output: No space left on device\n");
		EXPECT_TRUE(exitedWith(outcome.status, 1)) << outcome.status;
		EXPECT_EQ(trace.lines(), c.trace);
	}
}

// A closed standard output with no /dev/null to put there: one line that says so, nothing done.
TEST_F(EndToEnd, NullDeviceThatCannotBeOpenedIsNamed)
{
	Program program =
	        Program::start(STREAMCHECK_PROGRAM, {"-r", GROUP, PORT}, trace.path(), nullptr, [] {
		        // A mount namespace of the child's own, made private first so that the mount does
		        // not spread to the test's namespace. The empty tmpfs then hides /dev/null from
		        // the program alone.
		        if (unshare(CLONE_NEWNS) != 0 ||
		            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
		            mount("none", "/dev", "tmpfs", 0, nullptr) != 0)
			        _exit(99);
		        close(STDOUT_FILENO);
	        });
	Outcome outcome = program.finish();
	// Status 99 comes from the child's own preparation, before the program ran; it must not pass
	// for the program's failure.
	ASSERT_FALSE(exitedWith(outcome.status, 99)) << "no mount namespace for the test";
	EXPECT_EQ(outcome.err,
	          "streamcheck: cannot open /dev/null for closed descriptor 1: No such "
	          "file or directory\n");
	EXPECT_TRUE(exitedWith(outcome.status, 1)) << outcome.status;
	EXPECT_TRUE(trace.lines().empty());
}

TEST_F(EndToEnd, UsageAndRefusedGroups)
{
	const struct {
		std::vector<std::string> args;
		const char *out;
		const char *err;
		int status;
	} cases[] = {
	        {{}, USAGE, "", 0},
	        {{"s", "239.1.1.1", "900"}, USAGE, "", 0},
	        {{"-x", "239.1.1.1", "900"}, USAGE, "", 0},
	        {{"-s"}, USAGE, "", 0},
	        {{"-r", "239.1.1.1"}, USAGE, "", 0},
	        {{"-s", "239.1.1", "900"},
	         "",
	         "streamcheck: 239.1.1 is not a multicast group (a.b.c.d, at most 15 characters)\n",
	         1},
	        {{"-r", "239.100.100.1000", "900"},
	         "",
	         "streamcheck: 239.100.100.100... is not a multicast group (a.b.c.d, at most 15 "
	         "characters)\n",
	         1},
	        {{"-r", "10.1.2.3", "900"},
	         "",
	         "streamcheck: 10.1.2.3 is not a multicast group (224.0.0.0 to 239.255.255.255)\n",
	         1},
	        {{"-s", "240.0.0.1", "900"},
	         "",
	         "streamcheck: 240.0.0.1 is not a multicast group (224.0.0.0 to "
	         "239.255.255.255)\n",
	         1},
	};
	for (const auto &c : cases) {
		std::string name;
		for (const std::string &a : c.args)
			name += a + " ";
		SCOPED_TRACE(name);
		trace.clear();
		Outcome outcome = start(c.args).finish();
		EXPECT_EQ(outcome.out, c.out);
		EXPECT_EQ(outcome.err, c.err);
		EXPECT_TRUE(exitedWith(outcome.status, c.status)) << outcome.status;
		EXPECT_TRUE(trace.lines().empty())
		        << "no platform call before the group is checked";
	}
}

// A port text that reads as 0 would bind a random port or send where nothing can be sent.
TEST_F(EndToEnd, PortsThatReadAsZeroAreRefused)
{
	// Digits are read as decimal up to the first other character, so 0x10 gives 0, and the low 16
	// bits are what counts: 65536 and 131072 leave 0. The last one is out of the range of an int;
	// its own low 16 bits would be 6145, so it is not simply cut to 16 bits.
	const char *const ports[] = {"",  "abc",    "0x10",      "65536",
	                             "0", "-65536", "131072abc", "-99999999999"};
	for (const char *mode : {"-s", "-r"}) {
		for (const char *port : ports) {
			SCOPED_TRACE(std::string(mode) + " port '" + port + "'");
			trace.clear();
			Outcome outcome = start({mode, GROUP, port}).finish();
			EXPECT_EQ(outcome.out, "");
			EXPECT_EQ(outcome.err,
			          "streamcheck: port \"" + std::string(port) + "\" reads as 0\n");
			EXPECT_TRUE(exitedWith(outcome.status, 1)) << outcome.status;
			EXPECT_TRUE(trace.lines().empty())
			        << "no platform call before the port is checked";
		}
	}
	// A long port text is cut in the message and ended with three dots.
	Outcome outcome = start({"-r", GROUP, "000000000000000000000000000000"}).finish();
	EXPECT_EQ(outcome.err, "streamcheck: port \"000000000000000000000000...\" reads as 0\n");
	EXPECT_TRUE(exitedWith(outcome.status, 1)) << outcome.status;
}

// Compares the whole datagram, filler included, and the time to live with which it arrived.
void expectTestDatagram(const Received &r, int32_t sequence)
{
	EXPECT_EQ(r.bytes, wireBytes({sequence, TEST_DATAGRAM_SIZE}));
	EXPECT_EQ(r.ttl, 30);
}

TEST_F(EndToEnd, SenderStreamAsAnIndependentReceiverSeesIt)
{
	const struct {
		const char *mode;
		const char *port;
		// 70536 is 65536 + 5000, so its low 16 bits name the port that the listener holds. The
		// modes show that the letter's case and anything after it do not matter.
		int datagrams;
	} cases[] = {
	        {"-s", PORT, 52}, // past the first line of 50 marks
	        {"-S", "70536", 3},
	        {"-send", PORT, 3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.mode) + " " + c.port);
		trace.clear();
		// The listener joins before the sender starts; otherwise number 1 could be gone before
		// anyone listens.
		MulticastReceiver listener(GROUP, PORT_NUMBER);
		Program sender = start({c.mode, GROUP, c.port});
		for (int i = 1; i <= c.datagrams; i++) {
			SCOPED_TRACE(i);
			Received r = listener.receive();
			ASSERT_TRUE(r.ok) << sender.finish().err;
			expectTestDatagram(r, i);
		}
		std::string firstLine = std::string(HEADER) + std::string(50, 's') + "\n";
		// The short cases are interrupted after three datagrams, perhaps before a line of marks is
		// complete, so their output is not compared.
		if (c.datagrams > 50) {
			// Read the line before the interrupt: a program killed by a signal does not flush what
			// its standard output still holds.
			EXPECT_TRUE(sender.readUntil(firstLine)) << sender.output();
		}
		sender.interrupt();
		Outcome outcome = sender.finish();
		EXPECT_TRUE(WIFSIGNALED(outcome.status) && WTERMSIG(outcome.status) == SIGINT)
		        << "the sender ends only by the signal's default action";
		if (c.datagrams > 50) {
			EXPECT_EQ(outcome.out.substr(0, firstLine.size()), firstLine);
		}
		EXPECT_EQ(outcome.err, "");
		EXPECT_EQ(trace.lines(), SENDER_TRACE);
	}
}

// Without a route for the group every send fails.
TEST_F(EndToEnd, SendFailureMarks)
{
	ASSERT_TRUE(multicastRoute(false));
	Program sender = start({"-s", GROUP, PORT});
	std::string firstLines = std::string(HEADER);
	// Each try writes "s" and, on failure, "X" after it. The line ends after the 50th "s", before
	// that try's "X", so the first line has 50 "s" and 49 "X", and the next begins with the 50th
	// "X".
	for (int i = 1; i < 50; i++)
		firstLines += "sX";
	firstLines += "s\nX";
	EXPECT_TRUE(sender.readUntil(firstLines + "s")) << sender.output();
	sender.interrupt();
	EXPECT_EQ(sender.finish().out.substr(0, firstLines.size()), firstLines);
}

// Without a route for the group every send fails; once the route is back the stream goes on with
// the numbers that the failed datagrams did not use up.
TEST_F(EndToEnd, FailedSendsKeepTheirNumbers)
{
	// Joining the group needs the route too, so the listener must be made before the route is
	// removed.
	MulticastReceiver listener(GROUP, PORT_NUMBER);
	ASSERT_TRUE(multicastRoute(false));
	Program sender = start({"-s", GROUP, PORT});
	// At least one send must have failed before the route returns, or the check on the first
	// number below would not hold.
	EXPECT_TRUE(sender.readUntil("sX")) << sender.output();
	ASSERT_TRUE(multicastRoute(true));
	Received first = listener.receive();
	ASSERT_TRUE(first.ok);
	int32_t firstNumber = 0;
	// The number is at offset 4, after the first four bytes. How many sends failed depends on
	// timing, so the test takes the number from the datagram and requires only that it is above 1.
	memcpy(&firstNumber, first.bytes.data() + 4, sizeof(firstNumber));
	EXPECT_GT(firstNumber, 1);
	expectTestDatagram(first, firstNumber);
	Received next = listener.receive();
	ASSERT_TRUE(next.ok);
	// Once sends succeed again, the numbers go up by one without a gap.
	expectTestDatagram(next, firstNumber + 1);
	sender.interrupt();
	Outcome outcome = sender.finish();
	EXPECT_NE(outcome.out.find("sX"), std::string::npos);
}

} // namespace

int main(int argc, char **argv)
{
	// This comes before InitGoogleTest, which removes its own flags from argv; the program run
	// again in the namespace needs them, a test filter for example.
	enterOwnNetworkNamespace(argc, argv);
	::testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
