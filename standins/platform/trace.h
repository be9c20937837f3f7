// Call trace of the platform stand-ins: one line per call, appended to the file that
// PLATFORM_STANDIN_TRACE names; silent without it.
#ifndef STANDINS_PLATFORM_TRACE_H
#define STANDINS_PLATFORM_TRACE_H

extern "C" void standin_trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
