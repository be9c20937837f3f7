// The multicast group and port of the stream, and the group's Ethernet multicast address.
#include "streamcheck/group_address.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdio>
#include <cstring>

unsigned char groupMac[ETHER_ADDRESS_SIZE];

namespace
{
const unsigned char MULTICAST_OUI[] = {0x01, 0x00, 0x5e};
const unsigned char GROUP_MAC_MASK = 0x7f;
enum { GROUP_PARTS = 4 };

// atoi's reading (blanks, a sign, leading digits) in wrapping unsigned arithmetic, so that no
// text can overflow; callers keep only the low bits.
uint32_t atoiBits(const char *text)
{
	while (std::isspace(static_cast<unsigned char>(*text)))
		text++;
	bool negative = *text == '-';
	if (*text == '-' || *text == '+')
		text++;
	uint32_t value = 0;
	while (std::isdigit(static_cast<unsigned char>(*text)))
		value = value * 10u + uint32_t(*text++ - '0');
	return negative ? 0u - value : value;
}
} // namespace

bool isGroupText(const char *text)
{
	if (strnlen(text, GROUP_TEXT_MAX + 1) > GROUP_TEXT_MAX)
		return false;
	in_addr address;
	return inet_pton(AF_INET, text, &address) == 1;
}

uint16_t portFromText(const char *text)
{
	return uint16_t(atoiBits(text));
}

void macOfGroup(const char *group, unsigned char mac[ETHER_ADDRESS_SIZE])
{
	char copy[GROUP_TEXT_MAX + 1] = {};
	std::memcpy(copy, group, strnlen(group, GROUP_TEXT_MAX));
	unsigned char parts[GROUP_PARTS] = {};
	char *rest = nullptr;
	char *part = strtok_r(copy, ".", &rest);
	for (int i = 0; i < GROUP_PARTS && part; i++, part = strtok_r(nullptr, ".", &rest))
		parts[i] = uint8_t(atoiBits(part));
	std::memcpy(mac, MULTICAST_OUI, sizeof(MULTICAST_OUI));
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
