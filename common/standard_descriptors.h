// Descriptors 0, 1 and 2 held open before a program makes any descriptor of its own.
#ifndef COMMON_STANDARD_DESCRIPTORS_H
#define COMMON_STANDARD_DESCRIPTORS_H

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that no socket or file of
// the program lands there: 0 would be taken for "no socket", and 1 or 2 would receive the
// program's output. Open descriptors are left as they are. Returns 0; or, when /dev/null cannot be
// opened, writes "<program>: cannot open /dev/null for closed descriptor <n>: <reason>" on
// standard error (where that is open) and returns -1 with errno.
int openStandardDescriptors(const char *program);

#endif
