// The command line of streamcheck: mode, group and port; the mode's socket, and the end after a
// failure.
#ifndef STREAMCHECK_COMMAND_LINE_H
#define STREAMCHECK_COMMAND_LINE_H

#include <cstdint>

enum { EXIT_FAILURE_MESSAGE = 1 };

enum class StreamMode { USAGE, SENDER, RECEIVER, BAD_GROUP, BAD_PORT };

// Only the first two characters of the mode count: -s, -S, -send select the sender, -r, -R, -Rx
// the receiver. A mode without both group and port falls back to the usage line; a group that is
// not four dotted decimal parts, or a port text that reads as port 0, is refused.
StreamMode modeOf(int argc, const char *const argv[]);

int runCommandLine(int argc, const char *const argv[]);

// The low 16 bits of the number that text reads as (atoi's reading, saturated to int's range, so
// "70536" is 5000 and "99999999999" is 65535). 0 is no port: the command line refuses it.
uint16_t portFromText(const char *text);

// The UDP socket of the mode, sender or receiver.
extern int streamSocket;

// Reports what failed through perror and ends the process with EXIT_FAILURE_MESSAGE.
[[noreturn]] void failWith(const char *what);

#endif
