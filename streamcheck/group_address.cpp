// The multicast group of the stream and its Ethernet multicast address.
#include "streamcheck/group_address.h"

#include "common/decimal_number.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

// Checks a group's text with inet_pton, and builds the Ethernet address by splitting that text at
// its dots. The split itself refuses nothing, so the text has to pass the checks first.
unsigned char groupMac[ETHER_ADDRESS_SIZE];

namespace
{
constexpr unsigned char MULTICAST_OUI[] = {0x01, 0x00, 0x5e};
constexpr unsigned char GROUP_MAC_MASK = 0x7f;
constexpr int GROUP_PARTS = 4;
} // namespace

bool isGroupText(const char *text)
{
	if (strnlen(text, GROUP_TEXT_MAX + 1) > GROUP_TEXT_MAX)
		return false;
	in_addr address;
	return inet_pton(AF_INET, text, &address) == 1;
}

bool isMulticastGroup(const char *text)
{
	in_addr address;
	return isGroupText(text) && inet_pton(AF_INET, text, &address) == 1 &&
	       IN_MULTICAST(ntohl(address.s_addr));
}

void macOfGroup(const char *group, unsigned char mac[ETHER_ADDRESS_SIZE])
{
	// strtok_r overwrites the dots, so it gets a copy; the zero fill ends the copy even at full
	// length.
	char copy[GROUP_TEXT_MAX + 1] = {};
	memcpy(copy, group, strnlen(group, GROUP_TEXT_MAX));
	unsigned char parts[GROUP_PARTS] = {};
	char *rest = nullptr;
	char *part = strtok_r(copy, ".", &rest);
	for (int i = 0; i < GROUP_PARTS && part; i++, part = strtok_r(nullptr, ".", &rest))
		parts[i] = static_cast<uint8_t>(decimalNumber(part));
	memcpy(mac, MULTICAST_OUI, sizeof(MULTICAST_OUI));
	mac[3] = parts[1] & GROUP_MAC_MASK;
	mac[4] = parts[2];
	mac[5] = parts[3];
}

void groupToMac(const char *group)
{
	macOfGroup(group, groupMac);
	printf("Multicast address %2.2x:%2.2x:%2.2x:%2.2x:%2.2x:%2.2x\n", groupMac[0], groupMac[1],
	       groupMac[2], groupMac[3], groupMac[4], groupMac[5]);
}
