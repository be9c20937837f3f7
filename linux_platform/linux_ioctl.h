// Interface requests of the platform library, one request each: 0, or -1 with errno.
#ifndef LINUX_PLATFORM_LINUX_IOCTL_H
#define LINUX_PLATFORM_LINUX_IOCTL_H

#include <cstdint>

// *up: whether the interface is administratively up (SIOCGIFFLAGS).
int linuxIfaceUp(const char *ifname, bool *up);
// Puts an Ethernet group address into the interface's receive filter until the process ends:
// the membership of a packet socket of the process (PACKET_ADD_MEMBERSHIP), which the kernel
// counts with every other user of the address and drops when the socket closes, so that an
// entry that an administrator or another process made stays. EINVAL for an interface without
// multicast (IFF_MULTICAST), ENODEV for none of that name.
int linuxIfaceJoinMulticast(const char *ifname, const uint8_t mac[6]);

#endif
