// finishStandardOutput: a standard output that failed turns success into status 1, with one line.
#include "common/standard_output.h"
#include "tests/common/child_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace
{

// Checks which exit status and which message finishStandardOutput gives after standard output
// worked, filled up or lost its reader. Each table row runs printThenFinish in a child process,
// since it replaces descriptor 1 and the SIGPIPE handling, and runInChild brings back the status
// and the standard error text to compare.
enum class Output { PIPE_READ, PIPE_WITHOUT_READER, FULL_DEVICE };

// In the child: standard output on the given target with the given buffering, SIGPIPE ignored
// as the tools that outlive their reader have it.
int printThenFinish(Output output, int buffering, int status, bool noted)
{
	// With the default action, writing to a pipe without a reader would kill the child, and
	// runInChild would report -1.
	signal(SIGPIPE, SIG_IGN);
	int ends[2];
	if (output == Output::FULL_DEVICE) {
		const int full = open("/dev/full", O_WRONLY);
		if (full < 0 || dup2(full, STDOUT_FILENO) < 0)
			return 100;
	} else {
		if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0)
			return 100;
		// The pipe was made in this process, so this closes its one read end; otherwise that end
		// stays open and the short text waits unread in the pipe.
		if (output == Output::PIPE_WITHOUT_READER)
			close(ends[0]);
	}
	// The mode decides when a failure shows: unbuffered at the first printf, fully buffered only
	// at the final flush.
	setvbuf(stdout, nullptr, buffering, 0);
	printf("a line\n");
	if (noted)
		noteStandardOutput();
	errno = EINVAL; // what later calls may leave
	// Without a newline this text stays in a line buffer until the final flush.
	printf("and the rest");
	// The child leaves through _exit, which flushes nothing, so buffered text gets out only if
	// this call flushes it.
	return finishStandardOutput("tool", status);
}

TEST(StandardOutput, FailedOutputEndsWithStatusOneAndItsReason)
{
	const struct {
		const char *name;
		Output output;
		int buffering;
		int status;
		int expectedStatus;
		const char *err;
		bool noted = false;
	} cases[] = {
	        {"written whole", Output::PIPE_READ, _IOFBF, 0, 0, ""},
	        {"written whole, the status kept", Output::PIPE_READ, _IOLBF, 2, 2, ""},
	        {"full device, the flush at the end fails", Output::FULL_DEVICE, _IOFBF, 0, 1,
	         "tool: standard output: No space left on device\n"},
	        {"full device, a line written before failed", Output::FULL_DEVICE, _IONBF, 0, 1,
	         "tool: standard output: write error\n"},
	        {"full device, a line written before failed, noted", Output::FULL_DEVICE, _IONBF, 0,
	         1, "tool: standard output: No space left on device\n", true},
	        {"full device, a failure status kept", Output::FULL_DEVICE, _IOLBF, 3, 3,
	         "tool: standard output: No space left on device\n"},
	        {"reader gone, at the flush", Output::PIPE_WITHOUT_READER, _IOFBF, 0, 0, ""},
	        {"reader gone, before", Output::PIPE_WITHOUT_READER, _IONBF, 0, 0, ""},
	        {"reader gone, before, noted", Output::PIPE_WITHOUT_READER, _IONBF, 0, 0, "", true},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		ChildRun run = runInChild(
		        [&] { return printThenFinish(c.output, c.buffering, c.status, c.noted); });
		// A failed setup returns 100, which no row expects.
		EXPECT_EQ(run.status, c.expectedStatus);
		EXPECT_EQ(run.err, c.err);
	}
}

} // namespace
