// The command line of streamcheck: mode, group and port, and the dispatch to the mode.
#ifndef STREAMCHECK_COMMAND_LINE_H
#define STREAMCHECK_COMMAND_LINE_H

enum class StreamMode { USAGE, SENDER, RECEIVER, BAD_GROUP, NOT_MULTICAST, BAD_PORT };

// Only the first two characters of the mode count: -s, -S, -send select the sender, -r, -R, -Rx
// the receiver. A mode without both group and port falls back to the usage line; a group that is
// not four dotted decimal parts, one outside 224.0.0.0/4, or a port text that reads as port 0 is
// refused.
StreamMode modeOf(int argc, const char *const argv[]);

int runCommandLine(int argc, const char *const argv[]);

#endif
