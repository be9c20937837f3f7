// openStandardDescriptors: closed descriptors 0 to 2 come back on /dev/null, open ones stay, and
// a /dev/null that cannot be opened is named.
#include "common/standard_descriptors.h"
#include "tests/common/child_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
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
		if (openStandardDescriptors("tool") != 0)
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

constexpr int CANNOT_HIDE = 77;

bool writeFile(const char *path, const std::string &text)
{
	FILE *f = fopen(path, "w");
	if (f == nullptr)
		return false;
	const bool written = fputs(text.c_str(), f) >= 0;
	return fclose(f) == 0 && written;
}

// In a child: a user and mount namespace of its own whose /dev is an empty tmpfs.
bool hideDevices()
{
	const std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
	return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
	       writeFile("/proc/self/setgroups", "deny") &&
	       writeFile("/proc/self/uid_map", "0 " + uid + " 1") &&
	       writeFile("/proc/self/gid_map", "0 " + gid + " 1") &&
	       mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
	       mount("none", "/dev", "tmpfs", 0, nullptr) == 0;
}

TEST(StandardDescriptors, NullDeviceThatCannotBeOpenedIsNamed)
{
	ChildRun run = runInChild([] {
		if (!hideDevices())
			return static_cast<int>(CANNOT_HIDE);
		close(STDOUT_FILENO);
		return openStandardDescriptors("tool") == -1 && errno == ENOENT ? 0 : 1;
	});
	if (run.status == CANNOT_HIDE)
		GTEST_SKIP() << "no user namespace here to hide /dev in";
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(
	        run.err,
	        "tool: cannot open /dev/null for closed descriptor 1: No such file or directory\n");
}

} // namespace
