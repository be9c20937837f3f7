// Interface requests of the platform library over a datagram socket.
#include "linux_platform/linux_ioctl.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{

// Sends single interface ioctls through a short-lived datagram socket, which serves only as a
// handle to the kernel's network code. The public calls prepare a zeroed ifreq, and one shared
// helper adds the name, issues the command and closes the socket again, so no state remains
// between calls.
int request(const char *ifname, unsigned long command, ifreq *ifr)
{
	// The name must leave room for its terminator: with a 16-byte field, 15 characters pass and 16
	// are refused. The copy below relies on the caller's zeroed ifreq for the final null.
	if (strlen(ifname) >= sizeof(ifr->ifr_name)) {
		errno = ENODEV;
		return -1;
	}
	strncpy(ifr->ifr_name, ifname, sizeof(ifr->ifr_name) - 1);
	const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (sock < 0)
		return -1;
	const int result = ioctl(sock, command, ifr);
	// close may overwrite errno, so the ioctl's value is put back for the caller.
	const int saved = errno;
	close(sock);
	errno = saved;
	return result < 0 ? -1 : 0;
}

int multicast(const char *ifname, unsigned long command, const uint8_t mac[6])
{
	ifreq ifr{};
	// The kernel takes the group address for these two commands only with this family.
	ifr.ifr_hwaddr.sa_family = AF_UNSPEC;
	memcpy(ifr.ifr_hwaddr.sa_data, mac, 6);
	return request(ifname, command, &ifr);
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

int linuxIfaceAddMulticast(const char *ifname, const uint8_t mac[6])
{
	return multicast(ifname, SIOCADDMULTI, mac);
}

int linuxIfaceDelMulticast(const char *ifname, const uint8_t mac[6])
{
	return multicast(ifname, SIOCDELMULTI, mac);
}
