// The multicast group of the stream and its Ethernet multicast address.
#ifndef STREAMCHECK_GROUP_ADDRESS_H
#define STREAMCHECK_GROUP_ADDRESS_H

#include <cstddef>
#include <cstdint>

constexpr size_t GROUP_TEXT_MAX = 15; // strlen("255.255.255.255")
constexpr size_t ETHER_ADDRESS_SIZE = 6;

extern unsigned char groupMac[ETHER_ADDRESS_SIZE];

// A group written as four dotted decimal parts of 0 to 255, without leading zeros or blanks, in at
// most GROUP_TEXT_MAX characters: the texts on which the Ethernet mapping and inet_addr agree.
bool isGroupText(const char *text);
// A group text whose address lies in 224.0.0.0/4, the multicast addresses.
bool isMulticastGroup(const char *text);

// RFC 1112 host-group mapping: 01:00:5e and the low 23 bits of the group.
void macOfGroup(const char *group, unsigned char mac[ETHER_ADDRESS_SIZE]);

// Fills groupMac from group and prints its "Multicast address" line.
void groupToMac(const char *group);

#endif
