// Test datagrams in their wire form, for the tests and benchmarks that send or account them.
#ifndef TESTS_STREAMCHECK_WIRE_DATAGRAMS_H
#define TESTS_STREAMCHECK_WIRE_DATAGRAMS_H

#include "streamcheck/stream_datagram.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Datagram {
	int32_t sequence;
	size_t length; // the bytes sent of the full datagram
};

// The full datagram, its number written byte by byte in the stream's order; the bytes from its
// length on hold pastEnd, so that a reader that looks past the length reads them.
inline std::vector<uint8_t> wireBytes(const Datagram &d, uint8_t pastEnd = 0)
{
	std::vector<uint8_t> bytes(TEST_DATAGRAM_SIZE, 0);
	const uint32_t value = static_cast<uint32_t>(d.sequence);
	for (size_t i = 0; i < SEQUENCE_SIZE; i++)
		bytes[SEQUENCE_OFFSET + i] = static_cast<uint8_t>(value >> (8 * i));
	for (size_t i = d.length; i < TEST_DATAGRAM_SIZE; i++)
		bytes[i] = pastEnd;
	return bytes;
}

// count full datagrams numbered from first.
inline std::vector<Datagram> inOrder(int32_t first, int count)
{
	std::vector<Datagram> datagrams;
	for (int i = 0; i < count; i++)
		datagrams.push_back({first + i, TEST_DATAGRAM_SIZE});
	return datagrams;
}

#endif
