// Call trace of the Linux platform libraries: one line per platform call, appended to the file
// that PLATFORM_LINUX_TRACE names; off without it.
#ifndef LINUX_PLATFORM_TRACE_H
#define LINUX_PLATFORM_TRACE_H

extern "C" void linux_platform_trace(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
