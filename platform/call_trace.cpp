// The platform libraries' call trace.
#include "platform/call_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int TRACE_LINE_MAX = 256;
} // namespace

void appendTraceLine(const char *variable, const char *format, va_list args)
{
	const char *path = getenv(variable);
	if (!path || !*path)
		return;
	char line[TRACE_LINE_MAX];
	int len = vsnprintf(line, sizeof(line) - 1, format, args);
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
