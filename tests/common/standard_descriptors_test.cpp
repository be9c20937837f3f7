// openStandardDescriptors: closed descriptors 0 to 2 come back on /dev/null, open ones stay.
#include "common/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace
{

// In a child: closes the given descriptors, keeps a pipe on the others, calls the helper, and
// exits with one bit per descriptor that is then /dev/null, and bit 3 when a pipe was replaced.
int childOutcome(const std::vector<int> &closed)
{
	struct stat null = {};
	if (stat("/dev/null", &null) != 0)
		return -1;
	const pid_t pid = fork();
	if (pid == 0) {
		int ends[2];
		if (pipe(ends) != 0)
			_exit(100);
		for (int fd = 0; fd < 3; fd++)
			dup2(ends[1], fd);
		for (int fd : closed)
			close(fd);
		if (openStandardDescriptors() != 0)
			_exit(101);
		int bits = 0;
		for (int fd = 0; fd < 3; fd++) {
			struct stat s = {};
			if (fstat(fd, &s) != 0)
				_exit(102);
			if (S_ISCHR(s.st_mode) && s.st_rdev == null.st_rdev)
				bits |= 1 << fd;
			else if (!S_ISFIFO(s.st_mode))
				bits |= 1 << 3;
		}
		_exit(bits);
	}
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

TEST(StandardDescriptors, ClosedOnesOpenOnDevNull)
{
	const struct {
		std::vector<int> closed;
		int nullBits;
	} cases[] = {
	        {{}, 0},         {{0}, 0b001},    {{1}, 0b010},       {{2}, 0b100},
	        {{0, 2}, 0b101}, {{1, 2}, 0b110}, {{0, 1, 2}, 0b111},
	};
	for (const auto &c : cases) {
		std::string name = "closed:";
		for (int fd : c.closed)
			name += " " + std::to_string(fd);
		SCOPED_TRACE(name);
		EXPECT_EQ(childOutcome(c.closed), c.nullBits);
	}
}

} // namespace
