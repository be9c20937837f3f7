// A piece of a program run in a child process, with what it wrote on standard error and its status.
#ifndef TESTS_COMMON_CHILD_RUN_H
#define TESTS_COMMON_CHILD_RUN_H

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

struct ChildRun {
	int status = -1; // the child's exit status, or -1 when it did not exit
	std::string err;
};

// Runs body in a child whose standard error is a pipe to this process; the child exits with
// body's result.
inline ChildRun runInChild(const std::function<int()> &body)
{
	ChildRun run;
	int ends[2];
	if (pipe(ends) != 0)
		return run;
	const pid_t pid = fork();
	if (pid == 0) {
		close(ends[0]);
		dup2(ends[1], STDERR_FILENO);
		close(ends[1]);
		_exit(body());
	}
	close(ends[1]);
	char buffer[512];
	for (ssize_t n; (n = read(ends[0], buffer, sizeof(buffer))) > 0;)
		run.err.append(buffer, static_cast<size_t>(n));
	close(ends[0]);
	int status = 0;
	if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
		run.status = WEXITSTATUS(status);
	return run;
}

#endif
