// The exit status of a program whose standard output may have failed.
#ifndef COMMON_STANDARD_OUTPUT_H
#define COMMON_STANDARD_OUTPUT_H

// Flushes standard output and returns status; when a write to it failed, now or earlier, writes
// "<program>: standard output: <reason>" on standard error (the system's text of the failed
// write where the flush or noteStandardOutput knew it, else "write error") and returns 1 in
// place of 0. A reader that went away (a pipe or socket whose other end is closed, a terminal
// hung up) is no failure of the program's.
int finishStandardOutput(const char *program, int status);

// Keeps the reason of standard output's first failed write, for finishStandardOutput: called
// right after a write to standard output, while errno is still that write's (stdio keeps no
// record of why a write failed).
void noteStandardOutput();

#endif
