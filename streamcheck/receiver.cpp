// The receiver: joins the group, marks and accounts every datagram, and prints the loss
// statistics when interrupted.
#include "streamcheck/receiver.h"

#include "common/standard_output.h"
#include "platform/stream_status.h"
#include "streamcheck/group_address.h"
#include "streamcheck/loss_account.h"
#include "streamcheck/mode_shared.h"
#include "streamcheck/stream_datagram.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

volatile sig_atomic_t stopRequested;

namespace
{
constexpr char END_LINE[] = "-------------------------------------------------\n";
// A closed terminal or ssh session (SIGHUP) and a plain kill (SIGTERM) end the run as Ctrl-C
// does, so that the statuses are reset; an inherited SIG_IGN of those two is kept (nohup).
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr nfds_t SOCKET_WAIT = 0;
constexpr nfds_t WAKE_WAIT = 1;
constexpr nfds_t WAITS = 2;
constexpr int WAKE_READER = 0;
constexpr int WAKE_WRITER = 1;

LossAccount account;
sigset_t stopSignals;
// The handler writes a byte here, which the wait polls beside the socket.
int wakePipe[2] = {-1, -1};

bool ignoredAtStart(int signalNumber)
{
	struct sigaction inherited = {};
	return sigaction(signalNumber, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
}

// The stop signals are blocked while the receiver sets up and finishes, so that no platform call
// sees one, and open in the receive loop. There a signal runs onInterrupt at once, also under a
// steady stream, and the loop test after the datagram at hand ends the loop; one that comes
// between the loop test and the wait leaves a byte in the wake pipe, which ends that wait at
// once, and the loop test after it. No pass makes a system call for signals. SA_RESTART lets a
// write to the console that a signal interrupts go on; the wait is never restarted.
void installStopSignals()
{
	if (pipe(wakePipe) != 0)
		failWith("pipe() failed");
	for (int fd : wakePipe) {
		fcntl(fd, F_SETFL, O_NONBLOCK);
		fcntl(fd, F_SETFD, FD_CLOEXEC);
	}
	sigemptyset(&stopSignals);
	for (int s : STOP_SIGNALS)
		if (s == SIGINT || !ignoredAtStart(s))
			sigaddset(&stopSignals, s);
	sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
	struct sigaction action = {};
	action.sa_handler = onInterrupt;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	for (int s : STOP_SIGNALS)
		if (sigismember(&stopSignals, s) == 1)
			sigaction(s, &action, nullptr);
	// A reader of the marks that goes away costs the marks, not the end.
	signal(SIGPIPE, SIG_IGN);
}

void setMembership(int option, const ip_mreq &membership)
{
	if (setsockopt(streamSocket, IPPROTO_IP, option, &membership, sizeof(membership)) < 0)
		failWith("setsockopt() failed");
}

// Takes one queued datagram, without waiting, and accounts it unless it is empty; false when
// none was queued (or a pending socket error was taken instead).
bool receiveQueued()
{
	TestDatagram datagram = {};
	sockaddr_in from = {};
	socklen_t fromLength = sizeof(from);
	ssize_t length = recvfrom(streamSocket, &datagram, sizeof(datagram), MSG_DONTWAIT,
	                          reinterpret_cast<sockaddr *>(&from), &fromLength);
	if (length < 0)
		return false;
	if (length > 0) {
		printMarks(stdout,
		           accountDatagram(account, reinterpret_cast<const uint8_t *>(&datagram),
		                           static_cast<size_t>(length)));
		noteStandardOutput();
	}
	return true;
}

// Waits until the socket is readable or has an error, or a stop signal came.
void waitForDatagram()
{
	pollfd waits[WAITS] = {};
	waits[SOCKET_WAIT] = {streamSocket, POLLIN, 0};
	waits[WAKE_WAIT] = {wakePipe[WAKE_READER], POLLIN, 0};
	poll(waits, WAITS, -1);
}
} // namespace

void onInterrupt(int)
{
	stopRequested = 1;
	const int saved = errno;
	const char wake = 0;
	if (write(wakePipe[WAKE_WRITER], &wake, sizeof(wake)) < 0) {
		// Full already, or before the pipe: either way no wait is left to end.
	}
	errno = saved;
}

int runReceiver(const char *group, const char *port)
{
	account = {};
	stopRequested = 0;
	installStopSignals();

	uint16_t portNumber = portFromText(port);
	groupToMac(group);

	streamSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	if (streamSocket < 0)
		failWith("socket() failed");
	int reuse = 1;
	if (setsockopt(streamSocket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) < 0)
		failWith("setsockopt() failed");

	WLAN_SetRxMulticastAddress(groupMac);
	printf("- %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x- sent to filter \n", groupMac[0], groupMac[1],
	       groupMac[2], groupMac[3], groupMac[4], groupMac[5]);
	noteStandardOutput();

	setCallStateStatus(1);
	setMulticastStatus(1);
	setRTPInStatus(4);
	setRTPStreamsStatus(2);
	setDSPChannelsStatus(2);

	sockaddr_in local = {};
	local.sin_family = AF_INET;
	local.sin_addr.s_addr = htonl(INADDR_ANY);
	local.sin_port = htons(portNumber);
	if (bind(streamSocket, reinterpret_cast<const sockaddr *>(&local), sizeof(local)) < 0)
		failWith("bind() failed");

	ip_mreq membership = {};
	membership.imr_multiaddr.s_addr = inet_addr(group);
	membership.imr_interface.s_addr = htonl(INADDR_ANY);
	setMembership(IP_ADD_MEMBERSHIP, membership);

	sigprocmask(SIG_UNBLOCK, &stopSignals, nullptr); // one that came in the set-up runs here
	// What is queued is taken without a wait: a saturated stream costs one receive a datagram.
	while (!stopRequested)
		if (!receiveQueued())
			waitForDatagram();
	sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

	printf("\n");
	noteStandardOutput();
	printf("%s", END_LINE);
	noteStandardOutput();
	setMembership(IP_DROP_MEMBERSHIP, membership);
	printLossStatistics(stdout, account);
	noteStandardOutput();

	setMulticastStatus(0);
	setCallStateStatus(0);
	setRTPStreamsStatus(0);
	setDSPChannelsStatus(0);
	close(streamSocket);
	return 0;
}
