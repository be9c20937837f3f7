// Command line of streamcheck: mode dispatch, group and port texts, the group's Ethernet address.
#include "streamcheck/command_line.h"
#include "streamcheck/group_address.h"
#include "streamcheck/mode_shared.h"
#include "streamcheck/stream_datagram.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

// Checks how the program understands its arguments and its data: the choice of mode, the reading
// of group and port texts, the mapping of a group to its Ethernet address, and the sequence
// numbers in datagrams. Tables of inputs and expected results cover the limits of each, and
// buffers without a terminator or with a guard byte show whether a function stays within its
// bounds.
constexpr char GROUP[] = "239.1.1.1";
constexpr char PORT[] = "900";

// Only the character after the dash selects the mode, in either case, so -send sends while --s
// does not. Fewer than three arguments mean usage, whatever they say, and extra ones are ignored.
// A group can fail in two ways: malformed text is BAD_GROUP, a proper address outside the
// multicast range NOT_MULTICAST.
TEST(CommandLine, ModeOf)
{
	const struct {
		std::vector<const char *> args;
		StreamMode mode;
	} cases[] = {
	        {{}, StreamMode::USAGE},
	        {{"-s", GROUP, PORT}, StreamMode::SENDER},
	        {{"-S", GROUP, PORT}, StreamMode::SENDER},
	        {{"-send", GROUP, PORT}, StreamMode::SENDER},
	        {{"-r", GROUP, PORT}, StreamMode::RECEIVER},
	        {{"-R", GROUP, PORT}, StreamMode::RECEIVER},
	        {{"-Rx", GROUP, PORT}, StreamMode::RECEIVER},
	        {{"-r", GROUP, PORT, "extra"}, StreamMode::RECEIVER},
	        {{"s", GROUP, PORT}, StreamMode::USAGE},
	        {{"-x", GROUP, PORT}, StreamMode::USAGE},
	        {{"-", GROUP, PORT}, StreamMode::USAGE},
	        {{"", GROUP, PORT}, StreamMode::USAGE},
	        {{"--s", GROUP, PORT}, StreamMode::USAGE},
	        {{"-s"}, StreamMode::USAGE},
	        {{"-r", GROUP}, StreamMode::USAGE},
	        {{"-x", "not a group"}, StreamMode::USAGE},
	        {{"-s", "239.1.2", PORT}, StreamMode::BAD_GROUP},
	        {{"-r", "239.100.100.1000", PORT}, StreamMode::BAD_GROUP},
	        {{"-r", "10.1.2.3", PORT}, StreamMode::NOT_MULTICAST},
	        {{"-s", "240.0.0.1", PORT}, StreamMode::NOT_MULTICAST},
	        {{"-r", "239.1.2.3", "abc"}, StreamMode::BAD_PORT},
	};
	for (const auto &c : cases) {
		std::vector<const char *> argv = {"streamcheck"};
		argv.insert(argv.end(), c.args.begin(), c.args.end());
		std::string trace;
		for (const char *a : argv)
			trace += std::string(a) + " ";
		SCOPED_TRACE(trace);
		// Taken before the closing null is added, so argc leaves it out as it does for main.
		int argc = static_cast<int>(argv.size());
		argv.push_back(nullptr);
		EXPECT_EQ(modeOf(argc, argv.data()), c.mode);
	}
}

TEST(GroupAddress, IsGroupTextAndMulticast)
{
	const struct {
		const char *text;
		bool wellFormed;
		bool multicast;
	} cases[] = {
	        {"239.1.2.3", true, true},
	        {"224.0.0.0", true, true},       // the first multicast address
	        {"239.255.255.255", true, true}, // and the last
	        {"223.255.255.255", true, false},
	        {"240.0.0.0", true, false},
	        {"255.255.255.255", true, false}, // the longest, 15 characters
	        {"10.1.2.3", true, false},
	        {"0.0.0.0", true, false},
	        {"239.1.2", false, false},
	        {"239", false, false},
	        {"", false, false},
	        {"239.1.2.3.4", false, false},
	        {"239.100.100.1000", false, false},
	        {"239.1.2.256", false, false},
	        {"239.01.2.3", false, false}, // inet_addr would read 01 as octal
	        {"239.0x1.2.3", false, false},
	        {" 239.1.2.3", false, false},
	        {"239.1.2.3 ", false, false},
	        {"239..2.3", false, false},
	        {"a.b.c.d", false, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(isGroupText(c.text), c.wellFormed);
		// Called for malformed texts too, which must come out as not multicast.
		EXPECT_EQ(isMulticastGroup(c.text), c.multicast);
	}
}

// The text is looked at within 16 characters: an unterminated one is refused without reading on
// (the sanitizer build catches a read past the buffer).
TEST(GroupAddress, LongTextReadWithinBound)
{
	// One character more than the longest group text, and no terminating zero.
	std::vector<char> unterminated(GROUP_TEXT_MAX + 1, '1');
	EXPECT_FALSE(isGroupText(unterminated.data()));
	unsigned char mac[ETHER_ADDRESS_SIZE + 1];
	// A guard behind the six address bytes: a write past them changes it.
	mac[ETHER_ADDRESS_SIZE] = 0xa5;
	// The full permitted length, again without a terminator; the address that results is not
	// examined.
	std::vector<char> fifteen(GROUP_TEXT_MAX, '7');
	macOfGroup(fifteen.data(), mac);
	EXPECT_EQ(mac[ETHER_ADDRESS_SIZE], 0xa5);
}

std::string macText(const unsigned char mac[ETHER_ADDRESS_SIZE])
{
	// Six pairs of digits, five colons and the terminating zero.
	char text[18];
	snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
	         mac[3], mac[4], mac[5]);
	return text;
}

TEST(GroupAddress, MacOfGroup)
{
	const struct {
		const char *group;
		const char *mac;
	} cases[] = {
	        {"239.1.2.3", "01:00:5e:01:02:03"},       {"239.0.0.1", "01:00:5e:00:00:01"},
	        {"224.129.2.3", "01:00:5e:01:02:03"},     {"225.1.2.3", "01:00:5e:01:02:03"},
	        {"239.255.255.255", "01:00:5e:7f:ff:ff"}, {"224.128.0.0", "01:00:5e:00:00:00"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.group);
		unsigned char mac[ETHER_ADDRESS_SIZE] = {};
		macOfGroup(c.group, mac);
		EXPECT_EQ(macText(mac), c.mac);
	}
}

// Leading blanks and a sign are accepted, reading stops at the first other character, and the low
// 16 bits are kept: 70536 gives 5000 and -1 gives 65535. A result of 0 does not tell 65536 from
// text without a number.
TEST(CommandLine, PortFromText)
{
	const struct {
		const char *text;
		uint16_t port;
	} cases[] = {
	        {"900", 900},
	        {"5000", 5000},
	        {"70536", 5000}, // 65536 above 5000
	        {"65535", 65535},
	        {"65536", 0},
	        {"abc", 0},
	        {"", 0},
	        {"  42x", 42},
	        {"+7", 7},
	        {"-1", 65535},
	        {"99999999999999999999", 65535}, // 10^20 - 1 has the low 16 bits 0xffff
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(portFromText(c.text), c.port);
	}
}

// Sequence numbers wrap modulo 2^32. Plain signed arithmetic would overflow here, which C++ leaves
// undefined; INT_MIN minus INT_MAX has to be 1, the step from one number to the next across the
// wrap.
TEST(TestDatagram, SequenceArithmeticWraps)
{
	EXPECT_EQ(nextSequence(0), 1);
	EXPECT_EQ(nextSequence(-1), 0);
	EXPECT_EQ(nextSequence(INT_MAX), INT_MIN);
	EXPECT_EQ(sequenceDifference(INT_MIN, INT_MAX), 1);
	EXPECT_EQ(sequenceDifference(INT_MAX, INT_MIN), -1);
	EXPECT_EQ(sequenceDifference(INT_MAX, -1), INT_MIN);
	EXPECT_EQ(sequenceDifference(INT_MIN, 1), INT_MAX);
}

// The number is read from the wire's bytes 4 to 7, little-endian; a short datagram's missing bytes
// read as zeros, and nothing past its end is read.
TEST(TestDatagram, SequenceOfWireBytes)
{
	// The 0xee bytes on both sides of the number would show up in the result if the read were off
	// by one.
	const uint8_t wire[TEST_DATAGRAM_SIZE] = {0xee, 0xee, 0xee, 0xee, 0x01,
	                                          0x02, 0x03, 0x04, 0xee};
	const struct {
		size_t length;
		int32_t sequence;
	} cases[] = {
	        {TEST_DATAGRAM_SIZE, 0x04030201},
	        {8, 0x04030201},
	        {7, 0x030201},
	        {5, 0x01},
	        {4, 0},
	        {0, 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.length);
		// A copy of exactly the datagram's length, so that a read past it shows under asan.
		std::vector<uint8_t> datagram(wire, wire + c.length);
		// At length 0 the vector's data pointer may be null, so the length must be respected
		// before any byte is read.
		EXPECT_EQ(sequenceOf(datagram.data(), datagram.size()), c.sequence);
	}
}

} // namespace
