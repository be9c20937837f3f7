// libmoriba for Linux hosts: the call and stream status calls, which a host has no use for and
// accepts, and the call trace of both libraries.
#include "linux_platform/trace.h"
#include "platform/stream_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr char TRACE_VARIABLE[] = "PLATFORM_LINUX_TRACE";
constexpr int TRACE_LINE_MAX = 256;
} // namespace

extern "C" void linux_platform_trace(const char *format, ...)
{
	const char *path = getenv(TRACE_VARIABLE);
	if (!path || !*path)
		return;
	char line[TRACE_LINE_MAX];
	va_list args;
	va_start(args, format);
	int len = vsnprintf(line, sizeof(line) - 1, format, args);
	va_end(args);
	if (len < 0)
		return;
	if (len > static_cast<int>(sizeof(line)) - 2)
		len = sizeof(line) - 2;
	line[len++] = '\n';
	// One write per line on an O_APPEND descriptor keeps lines whole across processes.
	int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
	if (fd < 0)
		return;
	ssize_t written = write(fd, line, len);
	(void)written;
	close(fd);
}

#define STATUS_CALL(name)                                                                          \
	extern "C" int name(int status)                                                            \
	{                                                                                          \
		linux_platform_trace(#name "(%d)", status);                                        \
		return 0;                                                                          \
	}

PLATFORM_STATUS_CALLS(STATUS_CALL)
