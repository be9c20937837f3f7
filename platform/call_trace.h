// The platform libraries' call trace: one line per call, appended to the file that a variable
// names, for the tests that check which calls a program made; silent where it names none.
#ifndef PLATFORM_CALL_TRACE_H
#define PLATFORM_CALL_TRACE_H

#include <cstdarg>

// Appends format's line and a line end, cut at 254 bytes, in one write to variable's file.
void appendTraceLine(const char *variable, const char *format, va_list args)
        __attribute__((format(printf, 2, 0)));

#endif
