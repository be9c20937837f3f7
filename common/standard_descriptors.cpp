// Descriptors 0, 1 and 2 held open before a program makes any descriptor of its own.
#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
constexpr char NULL_DEVICE[] = "/dev/null";
constexpr int STANDARD_DESCRIPTORS = 3;

int refuse(const char *program, int fd, int error)
{
	fprintf(stderr, "%s: cannot open %s for closed descriptor %d: %s\n", program, NULL_DEVICE,
	        fd, strerror(error));
	errno = error;
	return -1;
}
} // namespace

int openStandardDescriptors(const char *program)
{
	for (int fd = 0; fd < STANDARD_DESCRIPTORS; fd++) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		// The lowest free descriptor is fd itself, since those below it are open.
		const int opened = open(NULL_DEVICE, O_RDWR);
		if (opened < 0)
			return refuse(program, fd, errno);
		if (opened != fd) {
			close(opened);
			return refuse(program, fd, EBADF);
		}
	}
	return 0;
}
