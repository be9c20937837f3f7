// The command line of streamcheck: mode, group and port, and the dispatch to the mode.
#include "streamcheck/command_line.h"

#include "common/standard_output.h"
#include "streamcheck/group_address.h"
#include "streamcheck/mode_shared.h"
#include "streamcheck/receiver.h"
#include "streamcheck/sender.h"

#include <cstdio>
#include <cstring>

namespace
{
// Sorts the arguments into a mode or a reason to refuse them, then acts on the result. modeOf only
// classifies and prints nothing; runCommandLine starts the mode or prints the message, and it
// indexes argv without checks of its own because modeOf has already tested the count. Refusals go
// to stderr with EXIT_FAILURE_MESSAGE, while the usage line goes to stdout with status 0.
constexpr char USAGE_LINE[] = " Please use use format streamcheck [-s or -r] [mc IP] [port #]\n";
constexpr int MODE_ARG = 1;
constexpr int GROUP_ARG = 2;
constexpr int PORT_ARG = 3;
constexpr int ARG_COUNT = 4;
// A refused text is shown up to this many characters, then "...".
constexpr int SHOWN_TEXT_MAX = 24;

const char *ellipsisPast(const char *text, int shown)
{
	// strnlen looks at no more than shown + 1 characters, enough to tell whether text was cut:
	// with 24, a text of 24 gives "" and one of 25 gives "...".
	return strnlen(text, static_cast<size_t>(shown) + 1) > static_cast<size_t>(shown) ? "..."
	                                                                                  : "";
}
} // namespace

StreamMode modeOf(int argc, const char *const argv[])
{
	// An empty mode text stops here, before its second character is read; a lone "-" has the
	// terminator there and reaches the default case.
	if (argc <= MODE_ARG || argv[MODE_ARG][0] != '-')
		return StreamMode::USAGE;
	StreamMode mode;
	switch (argv[MODE_ARG][1]) {
	case 's':
	case 'S':
		mode = StreamMode::SENDER;
		break;
	case 'r':
	case 'R':
		mode = StreamMode::RECEIVER;
		break;
	default:
		return StreamMode::USAGE;
	}
	// Must precede the reads of group and port below. Arguments after the port are ignored.
	if (argc < ARG_COUNT)
		return StreamMode::USAGE;
	if (!isGroupText(argv[GROUP_ARG]))
		return StreamMode::BAD_GROUP;
	// Tested after the form, so NOT_MULTICAST implies a well-formed group, whose length its
	// message relies on.
	if (!isMulticastGroup(argv[GROUP_ARG]))
		return StreamMode::NOT_MULTICAST;
	// Only the low 16 bits count, so "65536" is refused just like "0".
	if (portFromText(argv[PORT_ARG]) == 0)
		return StreamMode::BAD_PORT;
	return mode;
}

int runCommandLine(int argc, const char *const argv[])
{
	switch (modeOf(argc, argv)) {
	case StreamMode::SENDER:
		runSender(argv[GROUP_ARG], argv[PORT_ARG]); // never returns
	case StreamMode::RECEIVER:
		return runReceiver(argv[GROUP_ARG], argv[PORT_ARG]);
	case StreamMode::BAD_GROUP:
		fprintf(stderr,
		        "streamcheck: %.*s%s is not a multicast group (a.b.c.d, at most %u "
		        "characters)\n",
		        static_cast<int>(GROUP_TEXT_MAX), argv[GROUP_ARG],
		        ellipsisPast(argv[GROUP_ARG], static_cast<int>(GROUP_TEXT_MAX)),
		        static_cast<unsigned>(GROUP_TEXT_MAX));
		return EXIT_FAILURE_MESSAGE;
	case StreamMode::NOT_MULTICAST:
		// Well formed, so at most GROUP_TEXT_MAX characters.
		fprintf(stderr,
		        "streamcheck: %s is not a multicast group (224.0.0.0 to "
		        "239.255.255.255)\n",
		        argv[GROUP_ARG]);
		return EXIT_FAILURE_MESSAGE;
	case StreamMode::BAD_PORT:
		// Port 0 would bind a random port, or send where nothing can be sent.
		fprintf(stderr, "streamcheck: port \"%.*s%s\" reads as 0\n", SHOWN_TEXT_MAX,
		        argv[PORT_ARG], ellipsisPast(argv[PORT_ARG], SHOWN_TEXT_MAX));
		return EXIT_FAILURE_MESSAGE;
	case StreamMode::USAGE:
		break;
	}
	printf("%s", USAGE_LINE);
	noteStandardOutput();
	return 0;
}
