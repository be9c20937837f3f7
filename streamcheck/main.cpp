// streamcheck: multicast test stream sender (-s) and receiver (-r).
#include "streamcheck/command_line.h"

#include <cstdio>

int main(int argc, char **argv)
{
	// Marks appear line by line also when the output goes to a pipe or a file.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	return runCommandLine(argc, argv);
}
