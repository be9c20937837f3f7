// Interface requests of the platform library over a datagram socket.
#include "linux_platform/linux_ioctl.h"

#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace
{

// Asks the kernel about an interface by name and adds group addresses to its receive filter. The
// flag queries go through request, whose short-lived datagram socket serves only to carry the
// ioctl. linuxIfaceJoinMulticast checks the flags that way first, then adds the membership to a
// single packet socket that later calls share.
int request(const char *ifname, unsigned long command, ifreq *ifr)
{
	if (strlen(ifname) >= sizeof(ifr->ifr_name)) {
		errno = ENODEV;
		return -1;
	}
	// The callers zero ifr, so the last byte, which is not copied, ends the name.
	strncpy(ifr->ifr_name, ifname, sizeof(ifr->ifr_name) - 1);
	const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (sock < 0)
		return -1;
	const int result = ioctl(sock, command, ifr);
	// close may change errno, which callers read as the ioctl's.
	const int saved = errno;
	close(sock);
	errno = saved;
	return result < 0 ? -1 : 0;
}

} // namespace

int linuxIfaceUp(const char *ifname, bool *up)
{
	ifreq ifr{};
	if (request(ifname, SIOCGIFFLAGS, &ifr) < 0)
		return -1;
	*up = ifr.ifr_flags & IFF_UP;
	return 0;
}

int linuxIfaceJoinMulticast(const char *ifname, const uint8_t mac[6])
{
	ifreq ifr{};
	if (request(ifname, SIOCGIFFLAGS, &ifr) < 0)
		return -1;
	if (!(ifr.ifr_flags & IFF_MULTICAST)) {
		errno = EINVAL;
		return -1;
	}
	const unsigned index = if_nametoindex(ifname);
	if (index == 0)
		return -1;
	// Protocol 0: the socket receives no frames. It stays open for the process's life.
	static std::mutex made;
	static int sock = -1;
	std::lock_guard<std::mutex> hold(made);
	// A failed open leaves sock at -1, so the next call tries again.
	if (sock < 0 && (sock = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0)) < 0)
		return -1;
	packet_mreq membership{};
	membership.mr_ifindex = static_cast<int>(index);
	membership.mr_type = PACKET_MR_MULTICAST;
	membership.mr_alen = 6;
	memcpy(membership.mr_address, mac, 6);
	return setsockopt(sock, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership, sizeof(membership));
}
