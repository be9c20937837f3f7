// The exit status of a program whose standard output may have failed.
#include "common/standard_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int OUTPUT_FAILED = 1;

// A pipe without a reader reports POLLERR, a closed socket or hung-up terminal POLLHUP.
bool readerGone(int fd)
{
	pollfd p = {fd, 0, 0};
	return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}
} // namespace

int finishStandardOutput(const char *program, int status)
{
	errno = 0;
	const int flushError = fflush(stdout) != 0 ? errno : 0;
	if (!ferror(stdout) || flushError == EPIPE || readerGone(STDOUT_FILENO))
		return status;
	// stdio keeps no record of why an earlier write failed.
	fprintf(stderr, "%s: standard output: %s\n", program,
	        flushError != 0 ? strerror(flushError) : "write error");
	return status != 0 ? status : OUTPUT_FAILED;
}
