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
int firstFailure = 0; // errno of the first failed write that noteStandardOutput saw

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
	const int reason = firstFailure != 0 ? firstFailure : flushError;
	fprintf(stderr, "%s: standard output: %s\n", program,
	        reason != 0 ? strerror(reason) : "write error");
	return status != 0 ? status : OUTPUT_FAILED;
}

void noteStandardOutput()
{
	if (firstFailure == 0 && ferror(stdout))
		firstFailure = errno;
}
