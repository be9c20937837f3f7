// libmoriba stand-in: the call and stream status calls, and the call trace.
#include "standins/platform/trace.h"

#include "platform/call_trace.h"
#include "platform/stream_status.h"

#include <cstdarg>

namespace
{
constexpr char TRACE_VARIABLE[] = "PLATFORM_STANDIN_TRACE";
} // namespace

extern "C" void standin_trace(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	appendTraceLine(TRACE_VARIABLE, format, args);
	va_end(args);
}

#define STATUS_CALL(name)                                                                          \
	extern "C" int name(int status)                                                            \
	{                                                                                          \
		standin_trace(#name "(%d)", status);                                               \
		return 0;                                                                          \
	}

PLATFORM_STATUS_CALLS(STATUS_CALL)
