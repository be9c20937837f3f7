// The receiver: joins the group, marks and accounts every datagram, and prints the loss
// statistics when interrupted.
#include "streamcheck/receiver.h"

#include "platform/stream_status.h"
#include "streamcheck/group_address.h"
#include "streamcheck/loss_account.h"
#include "streamcheck/mode_shared.h"
#include "streamcheck/stream_datagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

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
constexpr nfds_t SIGNAL_WAIT = 1;
constexpr nfds_t WAITS = 2;

LossAccount account;
int stopSignals = -1;

bool ignoredAtStart(int signalNumber)
{
	struct sigaction inherited = {};
	return sigaction(signalNumber, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
}

// The stop signals stay blocked from here to the end and arrive through a signalfd that the
// wait polls beside the socket. A wait that finds datagrams ready reports a pending signal in the
// same call, so under a steady stream it is taken at the next loop test without a system call of
// its own, and no signal ever interrupts a write to the console. onInterrupt is installed as
// their handler all the same; with the signals blocked throughout, it is the wait that calls it.
void openStopSignals()
{
	struct sigaction action = {};
	action.sa_handler = onInterrupt;
	sigemptyset(&action.sa_mask);
	sigset_t stop;
	sigemptyset(&stop);
	for (int s : STOP_SIGNALS) {
		if (s != SIGINT && ignoredAtStart(s))
			continue;
		sigaction(s, &action, nullptr);
		sigaddset(&stop, s);
	}
	sigprocmask(SIG_BLOCK, &stop, nullptr);
	// A reader of the marks that goes away costs the marks, not the end.
	signal(SIGPIPE, SIG_IGN);
	stopSignals = signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC);
	if (stopSignals < 0)
		failWith("signalfd() failed");
}

void takeStopSignal()
{
	signalfd_siginfo taken = {};
	if (read(stopSignals, &taken, sizeof(taken)) == static_cast<ssize_t>(sizeof(taken)))
		onInterrupt(static_cast<int>(taken.ssi_signo));
}

void setMembership(int option, const ip_mreq &membership)
{
	if (setsockopt(streamSocket, IPPROTO_IP, option, &membership, sizeof(membership)) < 0)
		failWith("setsockopt() failed");
}

void receiveOne()
{
	TestDatagram datagram = {};
	sockaddr_in from = {};
	socklen_t fromLength = sizeof(from);

	pollfd waits[WAITS] = {{streamSocket, POLLIN, 0}, {stopSignals, POLLIN, 0}};
	if (poll(waits, WAITS, -1) <= 0)
		return;
	if (waits[SIGNAL_WAIT].revents != 0) {
		takeStopSignal();
		return;
	}
	// What select reports as readable: a pending socket error is taken by the receive.
	if ((waits[SOCKET_WAIT].revents & (POLLIN | POLLERR)) == 0)
		return;
	ssize_t length = recvfrom(streamSocket, &datagram, sizeof(datagram), 0,
	                          reinterpret_cast<sockaddr *>(&from), &fromLength);
	if (length <= 0)
		return;
	printMarks(stdout, accountDatagram(account, reinterpret_cast<const uint8_t *>(&datagram),
	                                   static_cast<size_t>(length)));
}
} // namespace

void onInterrupt(int)
{
	stopRequested = 1;
}

int runReceiver(const char *group, const char *port)
{
	account = {};
	stopRequested = 0;
	openStopSignals();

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

	while (!stopRequested)
		receiveOne();

	printf("\n");
	printf("%s", END_LINE);
	setMembership(IP_DROP_MEMBERSHIP, membership);
	printLossStatistics(stdout, account);

	setMulticastStatus(0);
	setCallStateStatus(0);
	setRTPStreamsStatus(0);
	setDSPChannelsStatus(0);
	close(streamSocket);
	close(stopSignals);
	return 0;
}
