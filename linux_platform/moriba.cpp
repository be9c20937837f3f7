// libmoriba for Linux hosts: the call and stream status calls, which a host has no use for and
// accepts, and the call trace of both libraries.
#include "linux_platform/trace.h"

#include "platform/call_trace.h"
#include "platform/stream_status.h"

#include <cstdarg>

namespace
{
constexpr char TRACE_VARIABLE[] = "PLATFORM_LINUX_TRACE";
} // namespace

extern "C" void linux_platform_trace(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	appendTraceLine(TRACE_VARIABLE, format, args);
	va_end(args);
}

#define STATUS_CALL(name)                                                                          \
	extern "C" int name(int status)                                                            \
	{                                                                                          \
		linux_platform_trace(#name "(%d)", status);                                        \
		return 0;                                                                          \
	}

PLATFORM_STATUS_CALLS(STATUS_CALL)
