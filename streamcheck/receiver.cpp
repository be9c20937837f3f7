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
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

volatile sig_atomic_t stopRequested;

namespace
{
const char END_LINE[] = "-------------------------------------------------\n";

LossAccount account;

// SIGINT stays blocked except inside the wait, which unblocks it atomically: an interrupt that
// comes just before the wait then ends that wait instead of being noticed only after the next
// datagram. Returns the mask to wait with.
sigset_t installInterruptHandler()
{
	struct sigaction action = {};
	action.sa_handler = onInterrupt;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0; // no SA_RESTART: the wait must end on the signal
	sigaction(SIGINT, &action, nullptr);

	sigset_t interrupt, waitMask;
	sigemptyset(&interrupt);
	sigaddset(&interrupt, SIGINT);
	sigprocmask(SIG_BLOCK, &interrupt, &waitMask);
	sigdelset(&waitMask, SIGINT);
	return waitMask;
}

// The loop test. A wait that finds a datagram ready returns without taking a pending interrupt
// (the blocking mask is back before it could be delivered), so under a steady stream the
// interrupt would wait for a pause in the stream: a pending one is taken here, after the
// datagram before it has been accounted.
bool interruptRequested(const sigset_t &waitMask)
{
	if (stopRequested)
		return true;
	sigset_t pending;
	if (sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1) {
		sigset_t blocked;
		sigprocmask(SIG_SETMASK, &waitMask, &blocked); // onInterrupt runs here
		sigprocmask(SIG_SETMASK, &blocked, nullptr);
	}
	return stopRequested;
}

void setMembership(int option, const ip_mreq &membership)
{
	if (setsockopt(streamSocket, IPPROTO_IP, option, &membership, sizeof(membership)) < 0)
		failWith("setsockopt() failed");
}

void receiveOne(const sigset_t &waitMask)
{
	TestDatagram datagram = {};
	sockaddr_in from = {};
	socklen_t fromLength = sizeof(from);

	fd_set readable;
	FD_ZERO(&readable);
	FD_SET(streamSocket, &readable);
	if (pselect(streamSocket + 1, &readable, nullptr, nullptr, nullptr, &waitMask) <= 0 ||
	    !FD_ISSET(streamSocket, &readable))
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
	sigset_t waitMask = installInterruptHandler();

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

	while (!interruptRequested(waitMask))
		receiveOne(waitMask);

	printf("\n");
	printf("%s", END_LINE);
	setMembership(IP_DROP_MEMBERSHIP, membership);
	printLossStatistics(stdout, account);

	setMulticastStatus(0);
	setCallStateStatus(0);
	setRTPStreamsStatus(0);
	setDSPChannelsStatus(0);
	close(streamSocket);
	return 0;
}
