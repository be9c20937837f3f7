// The index check of fortified FD_SET and FD_ISSET, which glibc has only from 2.15.
#include <sys/select.h>

void __chk_fail(void) __attribute__((noreturn));
long int __fdelt_chk(long int fd);

long int __fdelt_chk(long int fd)
{
	if (fd < 0 || fd >= FD_SETSIZE)
		__chk_fail();
	return fd / __NFDBITS;
}
