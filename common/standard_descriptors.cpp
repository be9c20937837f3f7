// Descriptors 0, 1 and 2 held open before a program makes any descriptor of its own.
#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace
{
constexpr char NULL_DEVICE[] = "/dev/null";
constexpr int STANDARD_DESCRIPTORS = 3;
} // namespace

int openStandardDescriptors()
{
	for (int fd = 0; fd < STANDARD_DESCRIPTORS; fd++) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		// The lowest free descriptor is fd itself, since those below it are open.
		const int opened = open(NULL_DEVICE, O_RDWR);
		if (opened < 0)
			return -1;
		if (opened != fd) {
			close(opened);
			errno = EBADF;
			return -1;
		}
	}
	return 0;
}
