// What the sender and the receiver share: the stream socket, its port and the end after a failure.
#ifndef STREAMCHECK_MODE_SHARED_H
#define STREAMCHECK_MODE_SHARED_H

#include <cstdint>

constexpr int EXIT_FAILURE_MESSAGE = 1;

// The UDP socket of the mode, sender or receiver.
extern int streamSocket;

// The low 16 bits of the number that text reads as (atoi's reading, saturated to int's range, so
// "70536" is 5000 and "99999999999" is 65535). 0 is no port: the command line refuses it.
uint16_t portFromText(const char *text);

// Reports what failed through perror and ends the process with EXIT_FAILURE_MESSAGE.
[[noreturn]] void failWith(const char *what);

#endif
