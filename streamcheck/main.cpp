// streamcheck: multicast test stream sender (-s) and receiver (-r).
#include "common/standard_descriptors.h"
#include "common/standard_output.h"
#include "streamcheck/command_line.h"

#include <cstdio>

namespace
{
constexpr char PROGRAM[] = "streamcheck";
} // namespace

int main(int argc, char **argv)
{
	// Before the stream socket: it must not land on descriptor 0, 1 or 2.
	if (openStandardDescriptors(PROGRAM) != 0)
		return 1;
	// Marks appear line by line also when the output goes to a pipe or a file.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	return finishStandardOutput(PROGRAM, runCommandLine(argc, argv));
}
