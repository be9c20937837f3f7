// The report file: replaced whole by one rename whatever is put at its path meanwhile, emptied
// when it cannot be written whole, one run's whole report after runs at once, and the files of
// killed runs removed.
#include "surveyrep/html_format.h"
#include "surveyrep/report_file.h"
#include "surveyrep/survey_report.h"
#include "tests/common/child_run.h"
#include "tests/support/capture.h"
#include "tests/surveyrep/survey_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr char REPORT[] = "sitesurvey.html";
constexpr char OLD_REPORT[] = "<html>old</html>";

std::function<void()> beforeRename;
int failingErrno;

int renameAfterSwap(int dirFd, const char *from, const char *to)
{
	beforeRename();
	return renameat(dirFd, from, dirFd, to);
}

int failingSync(int)
{
	errno = failingErrno;
	return -1;
}

int failingClose(FILE *file)
{
	fclose(file);
	errno = failingErrno;
	return EOF;
}

int failingRename(int, const char *, const char *)
{
	errno = failingErrno;
	return -1;
}

int refusedRename(int, const char *, const char *)
{
	errno = EBUSY;
	return -1;
}

// The first close, the new file's, succeeds; the next, the write in place's, fails.
int closes;
int secondCloseFails(FILE *file)
{
	return ++closes == 1 ? fclose(file) : failingClose(file);
}

std::string readFile(const fs::path &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

void writeFile(const fs::path &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

std::string render(const SS_SurveyTable *table)
{
	tag_state = TEXT;
	tag_depth = 0;
	return capture([table](FILE *file) { writeReportDocument(file, table); });
}

class ReportFile : public testing::Test
{
protected:
	void SetUp() override
	{
		std::string templ = (fs::temp_directory_path() / "report-file-XXXXXX").string();
		ASSERT_NE(nullptr, mkdtemp(&templ[0]));
		dir = templ;
		path = dir / REPORT;
	}
	void TearDown() override
	{
		reportSync = fsync;
		reportClose = fclose;
		reportRename = savedRename;
		std::error_code ignored;
		fs::remove_all(dir, ignored);
	}

	// writeReportFile at the folder's report, its message kept in err.
	int write(const SS_SurveyTable *table)
	{
		tag_state = TEXT;
		tag_depth = 0;
		testing::internal::CaptureStderr();
		const int result = writeReportFile(path.c_str(), table);
		err = testing::internal::GetCapturedStderr();
		return result;
	}

	std::set<std::string> entries() const
	{
		std::set<std::string> names;
		for (const auto &entry : fs::directory_iterator(dir))
			names.insert(entry.path().filename().string());
		return names;
	}

	fs::path dir;
	fs::path path;
	std::string err;
	const ReportRenameHook savedRename = reportRename;
};

// Whatever is put at the path while the report is written, the rename replaces that name alone:
// the file it named is never written.
TEST_F(ReportFile, WhatIsPutAtThePathMeanwhileIsReplacedNeverWritten)
{
	SurveyFixture survey = makeSampleSurvey();
	const std::string expected = render(survey.table());
	const fs::path victim = dir / "victim";
	const struct {
		const char *name;
		std::function<void()> swap;
	} swaps[] = {
	        {"a hard link to another file",
	         [&] {
		         fs::remove(path);
		         fs::create_hard_link(victim, path);
	         }},
	        {"a symbolic link to another file",
	         [&] {
		         fs::remove(path);
		         fs::create_symlink(victim, path);
	         }},
	        {"a FIFO",
	         [&] {
		         fs::remove(path);
		         ASSERT_EQ(0, mkfifo(path.c_str(), 0644));
	         }},
	};
	for (const auto &s : swaps) {
		SCOPED_TRACE(s.name);
		writeFile(path, OLD_REPORT);
		writeFile(victim, "precious");
		beforeRename = s.swap;
		reportRename = renameAfterSwap;
		EXPECT_EQ(0, write(survey.table()));
		EXPECT_EQ("", err);
		EXPECT_EQ("precious", readFile(victim));
		EXPECT_EQ(1u, fs::hard_link_count(victim));
		EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
		EXPECT_EQ(expected, readFile(path));
		EXPECT_EQ((std::set<std::string>{REPORT, "victim"}), entries());
	}
}

// A failure that the disk, or a file system that defers its errors, reports only at the flush or
// the close leaves an empty report in the old one's place, with its mode, also where the rename
// or the write in place that follows a refused rename fails. No new file stays behind.
TEST_F(ReportFile, AFailureAfterTheWritesLeavesNoReportThatPassesForThisRuns)
{
	SurveyFixture survey = makeSampleSurvey();
	const struct {
		const char *name;
		ReportSyncHook sync;
		ReportCloseHook close;
		ReportRenameHook rename;
		int error;
		const char *message;
		std::string after;
	} failures[] = {
	        {"flush to the disk", failingSync, fclose, savedRename, EIO, "Input/output error",
	         ""},
	        {"close", fsync, failingClose, savedRename, EDQUOT, "Disk quota exceeded", ""},
	        {"rename, the new file's write failed", fsync, failingClose, failingRename, EDQUOT,
	         "Disk quota exceeded", ""},
	        {"rename refused, then the write in place", fsync, secondCloseFails, refusedRename,
	         ENOSPC, "No space left on device", ""},
	};
	for (const auto &f : failures) {
		SCOPED_TRACE(f.name);
		writeFile(path, OLD_REPORT);
		ASSERT_EQ(0, chmod(path.c_str(), 0640));
		reportSync = f.sync;
		reportClose = f.close;
		reportRename = f.rename;
		failingErrno = f.error;
		closes = 0;
		EXPECT_EQ(-1, write(survey.table()));
		EXPECT_EQ("surveyrep: " + path.string() + ": " + f.message + "\n", err);
		EXPECT_EQ(f.after, readFile(path));
		EXPECT_EQ(static_cast<fs::perms>(0640), fs::status(path).permissions());
		EXPECT_EQ(std::set<std::string>{REPORT}, entries());
	}
}

// The body in a user namespace of its own without a mapping: no capability over the files here,
// so that a folder of mode 0555 refuses new files also to root.
int withoutCapabilities(const std::function<int()> &body)
{
	return unshare(CLONE_NEWUSER) == 0 ? body() : 100;
}

// Where no new file can take the old report's place, this run's report goes into the old one
// where it stands, keeping its mode; with no old report, nothing is written.
TEST_F(ReportFile, WhereNoNewFileCanTakeItsPlaceTheReportIsWrittenInPlace)
{
	SurveyFixture survey = makeSampleSurvey();
	const std::string expected = render(survey.table());

	writeFile(path, OLD_REPORT);
	ASSERT_EQ(0, chmod(path.c_str(), 0640));
	reportRename = refusedRename;
	EXPECT_EQ(0, write(survey.table()));
	EXPECT_EQ("", err);
	EXPECT_EQ(expected, readFile(path));
	EXPECT_EQ(static_cast<fs::perms>(0640), fs::status(path).permissions());
	EXPECT_EQ(std::set<std::string>{REPORT}, entries());
	reportRename = savedRename;

	// A writable report in a folder that the user cannot write.
	if (runInChild([] { return withoutCapabilities([] { return 0; }); }).status != 0)
		GTEST_SKIP() << "no user namespace can be made here (as under qemu-arm)";
	writeFile(path, OLD_REPORT);
	ASSERT_EQ(0, chmod(path.c_str(), 0666));
	ASSERT_EQ(0, chmod(dir.c_str(), 0555));
	const auto writeWithout = [&] {
		tag_state = TEXT;
		tag_depth = 0;
		return runInChild([&] {
			return withoutCapabilities(
			        [&] { return writeReportFile(path.c_str(), survey.table()) + 1; });
		});
	};
	ChildRun run = writeWithout();
	EXPECT_EQ(1, run.status);
	EXPECT_EQ("", run.err);
	EXPECT_EQ(expected, readFile(path));
	EXPECT_EQ(static_cast<fs::perms>(0666), fs::status(path).permissions());
	EXPECT_EQ(std::set<std::string>{REPORT}, entries());

	ASSERT_EQ(0, chmod(dir.c_str(), 0755));
	fs::remove(path);
	ASSERT_EQ(0, chmod(dir.c_str(), 0555));
	run = writeWithout();
	EXPECT_EQ(0, run.status);
	EXPECT_EQ("surveyrep: " + path.string() +
	                  ": Permission denied (it needs write permission on its folder: run it as "
	                  "root)\n",
	          run.err);
	EXPECT_TRUE(entries().empty());
	ASSERT_EQ(0, chmod(dir.c_str(), 0755));
}

// A run's new file is locked until its rename: one of this user's that nobody locks was left by a
// killed run and goes; a locked one is a running run's, another user's is theirs, and what merely
// looks alike is not ours.
TEST_F(ReportFile, FilesOfKilledRunsGoThoseOfRunningRunsStay)
{
	std::vector<std::string> kept = {".sitesurvey.html.bbbbbb", ".sitesurvey.html.cc",
	                                 ".other.html.dddddd", ".sitesurvey.html.eeeeee",
	                                 "sitesurvey.html.ffffff"};
	writeFile(dir / ".sitesurvey.html.aaaaaa", "<html>half");
	writeFile(dir / ".sitesurvey.html.bbbbbb", "<html>being written");
	writeFile(dir / ".sitesurvey.html.cc", "x");
	writeFile(dir / ".other.html.dddddd", "x");
	fs::create_symlink(dir / "victim", dir / ".sitesurvey.html.eeeeee");
	writeFile(dir / "sitesurvey.html.ffffff", "x");
	// Another user's, which only root can make here.
	if (geteuid() == 0) {
		writeFile(dir / ".sitesurvey.html.gggggg", "<html>another user's");
		ASSERT_EQ(0, chown((dir / ".sitesurvey.html.gggggg").c_str(), 65534, 65534));
		kept.push_back(".sitesurvey.html.gggggg");
	}
	const int running = open((dir / ".sitesurvey.html.bbbbbb").c_str(), O_RDONLY);
	ASSERT_EQ(0, flock(running, LOCK_EX));
	SurveyFixture survey = makeSampleSurvey();
	EXPECT_EQ(0, write(survey.table()));
	close(running);
	std::set<std::string> expected(kept.begin(), kept.end());
	expected.insert(REPORT);
	EXPECT_EQ(expected, entries());
	EXPECT_EQ("<html>being written", readFile(dir / ".sitesurvey.html.bbbbbb"));
}

// A run killed before its rename leaves the old report at the path and its new file beside it,
// which the next run removes.
TEST_F(ReportFile, AKilledRunLeavesTheOldReportAndTheNextRunItsFile)
{
	SurveyFixture survey = makeSampleSurvey();
	writeFile(path, OLD_REPORT);
	const pid_t pid = fork();
	if (pid == 0) {
		reportSync = [](int) { return raise(SIGKILL); };
		_exit(writeReportFile(path.c_str(), survey.table()) == 0 ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(pid, waitpid(pid, &status, 0));
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(OLD_REPORT, readFile(path));
	EXPECT_EQ(2u, entries().size());
	EXPECT_EQ(0, write(survey.table()));
	EXPECT_EQ(render(survey.table()), readFile(path));
	EXPECT_EQ(std::set<std::string>{REPORT}, entries());
}

// Runs at once, each with a report of its own length: the report after them is one run's whole.
TEST_F(ReportFile, RunsAtOnceLeaveOneRunsWholeReport)
{
	constexpr int RUNS = 3;
	constexpr int ROUNDS = 8;
	constexpr unsigned ACCESS_POINTS = 64;
	SurveyFixture survey = makeFullSurvey(ACCESS_POINTS);
	std::set<std::string> documents;
	const auto networkName = [](int run) { return "Ward" + std::string(run * 7, 'x'); };
	for (int run = 0; run < RUNS; run++) {
		survey.setSsid(networkName(run).c_str());
		documents.insert(render(survey.table()));
	}
	for (int round = 0; round < ROUNDS; round++) {
		SCOPED_TRACE("round " + std::to_string(round));
		std::vector<pid_t> runs;
		for (int run = 0; run < RUNS; run++) {
			const pid_t pid = fork();
			if (pid == 0) {
				survey.setSsid(networkName(run).c_str());
				tag_state = TEXT;
				tag_depth = 0;
				_exit(writeReportFile(path.c_str(), survey.table()) == 0 ? 0 : 1);
			}
			runs.push_back(pid);
		}
		for (const pid_t pid : runs) {
			int status = -1;
			ASSERT_EQ(pid, waitpid(pid, &status, 0));
			EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
		}
		EXPECT_EQ(1u, documents.count(readFile(path))) << "no run's whole report";
		EXPECT_EQ(std::set<std::string>{REPORT}, entries());
	}
}

} // namespace
