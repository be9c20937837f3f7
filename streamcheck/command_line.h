// The command line of streamcheck: mode, group and port.
#ifndef STREAMCHECK_COMMAND_LINE_H
#define STREAMCHECK_COMMAND_LINE_H

enum class StreamMode { usage, sender, receiver, badGroup, badPort };

extern const char USAGE_LINE[];

// Only the first two characters of the mode count: -s, -S, -send select the sender, -r, -R, -Rx
// the receiver. A mode without both group and port falls back to the usage line; a group that is
// not four dotted decimal parts, or a port text that reads as port 0, is refused.
StreamMode modeOf(int argc, const char *const argv[]);

int runCommandLine(int argc, const char *const argv[]);

#endif
