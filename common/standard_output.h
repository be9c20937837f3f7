// The exit status of a program whose standard output may have failed.
#ifndef COMMON_STANDARD_OUTPUT_H
#define COMMON_STANDARD_OUTPUT_H

// Flushes standard output and returns status; when a write to it failed, now or earlier, writes
// "<program>: standard output: <reason>" on standard error (the reason "write error" when the
// failed write is past) and returns 1 in place of 0. A reader that went away (a pipe or socket
// whose other end is closed, a terminal hung up) is no failure of the program's.
int finishStandardOutput(const char *program, int status);

#endif
