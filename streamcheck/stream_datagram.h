// The numbered multicast test datagram that the sender sends and the receiver accounts.
#ifndef STREAMCHECK_STREAM_DATAGRAM_H
#define STREAMCHECK_STREAM_DATAGRAM_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the stream carries its numbers in the handset's own byte order, little-endian"
#endif

struct TestDatagram {
	uint8_t unused0[4];
	int32_t sequenceNumber; // little-endian
	uint8_t unused8[168];
};

static_assert(sizeof(TestDatagram) == 176, "TestDatagram size");
static_assert(offsetof(TestDatagram, sequenceNumber) == 4, "sequenceNumber offset");

constexpr size_t TEST_DATAGRAM_SIZE = sizeof(TestDatagram);
constexpr size_t SEQUENCE_OFFSET = offsetof(TestDatagram, sequenceNumber);
constexpr size_t SEQUENCE_SIZE = sizeof(TestDatagram::sequenceNumber);

// The number of a received datagram of length bytes; bytes that a short datagram did not fill
// read as zeros. Nothing at or past data + length is read.
inline int32_t sequenceOf(const uint8_t *data, size_t length)
{
	uint8_t field[SEQUENCE_SIZE] = {};
	if (length > SEQUENCE_OFFSET) {
		size_t filled = length - SEQUENCE_OFFSET;
		memcpy(field, data + SEQUENCE_OFFSET,
		       filled < SEQUENCE_SIZE ? filled : static_cast<size_t>(SEQUENCE_SIZE));
	}
	int32_t sequence;
	memcpy(&sequence, field, sizeof(sequence));
	return sequence;
}

// Two's complement conversion without relying on implementation-defined narrowing.
inline int32_t toSigned32(uint32_t value)
{
	if (value <= static_cast<uint32_t>(INT32_MAX))
		return static_cast<int32_t>(value);
	return -static_cast<int32_t>(~value) - 1;
}

// a - b and a + 1 as the stream's 32-bit numbers wrap: 2147483647 + 1 is -2147483648.
inline int32_t sequenceDifference(int32_t a, int32_t b)
{
	return toSigned32(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t nextSequence(int32_t sequence)
{
	return toSigned32(static_cast<uint32_t>(sequence) + 1u);
}

#endif
