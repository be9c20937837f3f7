// The command line of streamcheck: mode, group and port.
#ifndef STREAMCHECK_COMMAND_LINE_H
#define STREAMCHECK_COMMAND_LINE_H

enum class StreamMode { usage, sender, receiver, badGroup };

extern const char USAGE_LINE[];

// Only the first two characters of the mode count: -s, -S, -send select the sender, -r, -R, -Rx
// the receiver. A mode without both group and port falls back to the usage line.
StreamMode modeOf(int argc, const char *const argv[]);

int runCommandLine(int argc, const char *const argv[]);

#endif
