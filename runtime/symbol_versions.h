// The glibc symbol versions that the ARM handset builds ask for: the oldest of ARM EABI (2.4).
#ifndef RUNTIME_SYMBOL_VERSIONS_H
#define RUNTIME_SYMBOL_VERSIONS_H

// Compiled into every object of the handset programs and the stand-ins on ARM (-include), so
// that programs built with a newer toolchain load on every glibc from 2.4: a reference binds to
// the version named here, which newer glibcs keep as a compatibility symbol of the same ABI.
// With the headers of an older glibc the references take that glibc's versions and nothing here
// applies. scripts/checks/handset-deps holds the floor.
#if defined(__arm__) && defined(__linux__)
#include <sys/stat.h>

#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 28)
// 2.28's fcntl differs only in the record lock commands, which nothing here uses.
__asm__(".symver fcntl,fcntl@GLIBC_2.4");
#endif

#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
// These moved into libc.so.6 in 2.34, which keeps them as the same functions; before, they are
// in libpthread.so.0 and libdl.so.2, so a program calling them names those libraries.
__asm__(".symver __libc_start_main,__libc_start_main@GLIBC_2.4");
__asm__(".symver pthread_create,pthread_create@GLIBC_2.4");
__asm__(".symver dlsym,dlsym@GLIBC_2.4");
// Reached from libstdc++'s condition_variable in the stand-ins; libpthread.so.0 has it from 2.30.
__asm__(".symver pthread_cond_clockwait,pthread_cond_clockwait@GLIBC_2.30");
#endif

#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
#ifdef __USE_FILE_OFFSET64
#error "the fstat pin below is for a 32-bit off_t"
#endif
// Before 2.33 fstat was an inline call of __fxstat with the layout's version, 3 on ARM.
#ifdef __cplusplus
extern "C" {
#endif
#define HANDSET_STAT_VERSION_LINUX 3
int __fxstat(int version, int fd, struct stat *buf);
__asm__(".symver __fxstat,__fxstat@GLIBC_2.4");
static inline int handsetFstat(int fd, struct stat *buf)
{
	return __fxstat(HANDSET_STAT_VERSION_LINUX, fd, buf);
}
#ifdef __cplusplus
}
#endif
#define fstat handsetFstat
#ifdef __USE_LARGEFILE64
// The 64-bit forms, which the report's file code calls, alike.
#ifdef __cplusplus
extern "C" {
#endif
int __fxstat64(int version, int fd, struct stat64 *buf);
int __fxstatat64(int version, int dirFd, const char *path, struct stat64 *buf, int flags);
__asm__(".symver __fxstat64,__fxstat64@GLIBC_2.4");
__asm__(".symver __fxstatat64,__fxstatat64@GLIBC_2.4");
static inline int handsetFstat64(int fd, struct stat64 *buf)
{
	return __fxstat64(HANDSET_STAT_VERSION_LINUX, fd, buf);
}
static inline int handsetFstatat64(int dirFd, const char *path, struct stat64 *buf, int flags)
{
	return __fxstatat64(HANDSET_STAT_VERSION_LINUX, dirFd, path, buf, flags);
}
#ifdef __cplusplus
}
#endif
#define fstat64 handsetFstat64
#define fstatat64 handsetFstatat64
#endif
#endif
#endif

#endif
