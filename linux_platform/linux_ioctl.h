// Interface requests of the platform library, one ioctl each: 0, or -1 with errno.
#ifndef LINUX_PLATFORM_LINUX_IOCTL_H
#define LINUX_PLATFORM_LINUX_IOCTL_H

#include <cstdint>

// *up: whether the interface is administratively up (SIOCGIFFLAGS).
int linuxIfaceUp(const char *ifname, bool *up);
// Adds or removes an Ethernet group address in the interface's receive filter.
int linuxIfaceAddMulticast(const char *ifname, const uint8_t mac[6]);
int linuxIfaceDelMulticast(const char *ifname, const uint8_t mac[6]);

#endif
