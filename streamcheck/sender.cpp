// The sender: one numbered test datagram to the group every 20 ms.
#include "streamcheck/sender.h"

#include "platform/stream_status.h"
#include "streamcheck/group_address.h"
#include "streamcheck/loss_account.h"
#include "streamcheck/mode_shared.h"
#include "streamcheck/stream_datagram.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <cstdio>

// Sends an endless run of numbered datagrams to a multicast group. runSender resets the counter,
// opens the socket and fills in the destination before its loop; sendTestDatagram takes all three
// from shared variables, so it needs that setup first. A socket or TTL failure ends the process,
// while a failed send is only marked.
int32_t sequenceCounter;

namespace
{
constexpr unsigned char MULTICAST_TTL = 30;
constexpr long PERIOD_MICROSECONDS = 20000;
constexpr char SENT_MARK = 's';
constexpr char SEND_FAILED_MARK = 'X';

sockaddr_in destination;
} // namespace

void sendTestDatagram()
{
	// The counter moves before the send, so the first number is 1 and a failed send still uses one
	// up.
	sequenceCounter = nextSequence(sequenceCounter);
	TestDatagram datagram = {};
	datagram.sequenceNumber = sequenceCounter;

	putchar(SENT_MARK);
	if (sequenceCounter % static_cast<int32_t>(MARKS_PER_LINE) == 0)
		putchar('\n');
	if (sendto(streamSocket, &datagram, sizeof(datagram), 0,
	           reinterpret_cast<const sockaddr *>(&destination), sizeof(destination)) < 0)
		putchar(SEND_FAILED_MARK);
}

void runSender(const char *group, const char *port)
{
	sequenceCounter = 0;
	uint16_t portNumber = portFromText(port);
	groupToMac(group);

	setCallStateStatus(1);
	setRTPOutStatus(2);
	setRTPStreamsStatus(2);
	setDSPChannelsStatus(2);

	streamSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
	if (streamSocket < 0)
		failWith("Socket Problem");
	if (setsockopt(streamSocket, IPPROTO_IP, IP_MULTICAST_TTL, &MULTICAST_TTL,
	               sizeof(MULTICAST_TTL)) < 0)
		failWith("TTL initialization failed");

	destination = {};
	destination.sin_family = AF_INET;
	destination.sin_addr.s_addr = inet_addr(group);
	destination.sin_port = htons(portNumber);

	for (;;) {
		// Deliberately uncorrected: the period is this wait plus printing and sending.
		timeval wait = {0, PERIOD_MICROSECONDS};
		// Linux writes the time left into the timeval, so each pass needs a fresh one; a reused
		// one would stay at zero and end the pacing.
		select(0, nullptr, nullptr, nullptr, &wait);
		sendTestDatagram();
	}
}
