// surveyrep end to end: the built program against the libhalyx stand-in and small survey files,
// run in a private mount namespace whose /var/log is a folder of the test.
#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr char REPORT_NAME[] = "sitesurvey.html";

std::string environment(const char *name)
{
	const char *value = getenv(name);
	// A std::string must not be built from a null pointer, so an unset variable reads as empty.
	return value ? value : "";
}

// How to run the program: its path, after the emulator's words in a cross build.
std::vector<std::string> programCommand()
{
	std::vector<std::string> words;
	// Splits at white space and knows no quoting, so a path in the variable must not contain a
	// space. "emulator -L /root /build/prog" becomes four words.
	std::istringstream command(environment("SURVEYREP_COMMAND"));
	for (std::string word; command >> word;)
		words.push_back(word);
	return words;
}

std::string programPath()
{
	// The last word is the program itself, with or without an emulator in front. Error messages
	// that begin with the program's name are matched against this path.
	const std::vector<std::string> command = programCommand();
	return command.empty() ? "" : command.back();
}

std::string readFile(const fs::path &path)
{
	// A file that cannot be opened gives empty text, the same as an empty file. Where the
	// difference matters, existence has to be checked separately.
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// What one run left behind, read after the process ended.
struct RunResult {
	// The exit code, 128 plus the signal number if a signal ended the process, or -1 if it could
	// not be started or waited for.
	int status = -1;
	std::string out;
	std::string err;
	std::string trace;
	bool reportCreated = false; // a regular file at the report's path after the run
	// Empty both for an empty report and for none; reportCreated tells the two apart.
	std::string report;
	// Wall time from just before the fork, so it includes setting up the namespace.
	double seconds = 0;
};

// A survey file to serve, none (the built-in sample), or a path that does not exist.
struct Survey {
	// FILE_TEXT writes text to a file first; the other two kinds ignore text.
	enum Kind { FILE_TEXT, BUILT_IN, MISSING_FILE } kind;
	std::string text;
};

// Use a new one for each run. The copied report and the trace stay in the folder, so a second run
// could be credited with files of the first.
class Sandbox
{
public:
	Sandbox()
	{
		// With an empty path the folder would be created in the current directory instead.
		if (!dir.empty())
			fs::create_directory(dir / "var-log");
	}
	fs::path surveyPath() const { return dir / "survey.json"; }

	// setup: shell commands run in the namespace before the program, with $D the sandbox's
	// folder, for example to mount another /var/log. A program still running after a minute is
	// ended, with status 124. stdoutPipe: where standard output goes instead of a file.
	RunResult run(const Survey &survey, const std::vector<std::string> &args,
	              const std::string &setup = "", int stdoutPipe = -1)
	{
		// Suits runs whose output goes to files. A test that reads a pipe must do so between start
		// and finish.
		const pid_t pid = start(survey, args, setup, stdoutPipe);
		return finish(pid);
	}

	// Returns the child's pid without waiting, or -1 when fork failed, which finish accepts. A
	// descriptor given as stdoutPipe remains the caller's to close.
	pid_t start(const Survey &survey, const std::vector<std::string> &args,
	            const std::string &setup = "", int stdoutPipe = -1)
	{
		// The temporary stream is destroyed at the end of the statement, so the file is complete
		// before the child can read it.
		if (survey.kind == Survey::FILE_TEXT)
			std::ofstream(surveyPath(), std::ios::binary) << survey.text;
		// unshare's user namespace maps us to root there, which may mount over /var/log.
		// What /var/log then holds at the report's path is copied out for the test.
		std::vector<std::string> command = {
		        "unshare",
		        "-rm",
		        "sh",
		        "-c",
		        "D=$0; mount --bind \"$D/var-log\" /var/log && eval \"$1\" && shift &&"
		        " { timeout 60 \"$@\"; s=$?; r=/var/log/sitesurvey.html;"
		        " if [ -f \"$r\" ] && [ ! -L \"$r\" ]; then cat \"$r\" >\"$D/report\"; fi;"
		        " exit $s; }",
		        dir.string(),
		        setup.empty() ? ":" : setup};
		// sh takes the folder as $0 and the setup as $1; after shift, "$@" is the program and its
		// arguments, kept whole by the quotes. The && chain means a failed mount or setup ends the
		// run without starting the program. The report is copied before the shell exits because
		// its mounts disappear with the namespace, and the -L test is needed because -f follows
		// links.
		const std::vector<std::string> program = programCommand();
		command.insert(command.end(), program.begin(), program.end());
		command.insert(command.end(), args.begin(), args.end());

		started_ = std::chrono::steady_clock::now();
		const pid_t pid = fork();
		// execChild does not return, so just the parent goes on to the return below.
		if (pid == 0)
			execChild(survey, command, stdoutPipe);
		return pid;
	}

	RunResult finish(pid_t pid) const
	{
		RunResult result;
		int status = 0;
		// A pid of -1 must not reach waitpid, where it means any child. The signal form follows
		// the shell's convention, so signal 9 gives 137.
		if (pid > 0 && waitpid(pid, &status, 0) == pid)
			result.status =
			        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
		result.seconds =
		        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_)
		                .count();
		// When standard output went to a pipe or device this file does not exist, and out stays
		// empty.
		result.out = readFile(dir / "stdout");
		result.err = readFile(dir / "stderr");
		result.trace = readFile(dir / "trace");
		// The script makes this copy just for a regular file, so its presence answers the
		// question.
		result.reportCreated = fs::exists(dir / "report");
		result.report = readFile(dir / "report");
		return result;
	}

	TempFolder folder{"surveyrep-e2e"};
	// Declared after folder, because its initialiser asks folder for the path.
	fs::path dir = folder.path();

private:
	// Set by start and read by finish, so one Sandbox can time one run at a time.
	std::chrono::steady_clock::time_point started_;

	// Runs in the forked child: redirects output, sets the environment and replaces the process.
	[[noreturn]] void execChild(const Survey &survey, const std::vector<std::string> &command,
	                            int stdoutPipe) const
	{
		const int out = stdoutPipe >= 0 ? stdoutPipe
		                                : open((dir / "stdout").c_str(),
		                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
		const int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		// The copy made by dup2 stays open across exec even if the original descriptor was opened
		// with O_CLOEXEC.
		dup2(out, STDOUT_FILENO);
		dup2(err, STDERR_FILENO);
		// Changes the child's environment alone. The variable is inherited through unshare, sh and
		// timeout down to the program.
		setenv("PLATFORM_STANDIN_TRACE", (dir / "trace").c_str(), 1);
		// The test process may itself have the variable set, so the built-in sample needs it
		// removed.
		if (survey.kind == Survey::BUILT_IN)
			unsetenv("PLATFORM_STANDIN_SURVEY");
		else if (survey.kind == Survey::MISSING_FILE)
			setenv("PLATFORM_STANDIN_SURVEY", (dir / "absent.json").c_str(), 1);
		else
			setenv("PLATFORM_STANDIN_SURVEY", surveyPath().c_str(), 1);
		std::vector<char *> argv;
		// execvp takes pointers to non-const characters but does not change them.
		for (const std::string &word : command)
			argv.push_back(const_cast<char *>(word.c_str()));
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		// Reached if exec failed. _exit skips the exit handlers and stream buffers copied from the
		// test process, which exit would run and flush a second time; 127 is the shell's status
		// for a command that was not found.
		_exit(127);
	}
};

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
	// The search goes on after the inserted text, so a replacement that contains from is not
	// replaced again: "a" to "aa" turns "aba" into "aabaa" and ends. from must not be empty, as an
	// empty text is found at every position.
	for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
		text.replace(at, from.size(), to);
	return text;
}

// Ends each call with a newline, the form in which the trace file holds them.
std::string lines(std::initializer_list<const char *> calls)
{
	std::string text;
	for (const char *call : calls)
		text += std::string(call) + "\n";
	return text;
}

// What one listing of n records asks of the platform library.
std::string walkTrace(int records, bool endsWithNull = true)
{
	std::string text = "SS_BeginUpdate()\n";
	// A walk normally finds its end by asking for one record too many, so one record takes
	// SS_GetBSSID(0) and SS_GetBSSID(1). A walk stopped by the record limit makes no such extra
	// call.
	for (int i = 0; i < records + (endsWithNull ? 1 : 0); i++)
		text += "SS_GetBSSID(" + std::to_string(i) + ")\n";
	return text + "SS_EndUpdate()\n";
}

// Built at start-up and used by CASES further down. Objects in one source file are initialised
// from top to bottom, so these two must stay above it.
const std::string START = lines({"SS_Start()", "SS_GetSSID()"});
const std::string FINISH = lines({"SS_GetSiteSurvey()", "SS_Stop()"});

// Goes to standard output, while the line naming the bad option goes to standard error.
constexpr char USAGE[] = "Usage:\n\t-c <count> - # of interations to run Site Survey App\n";

// One command line with one survey, and what the run must leave behind.
struct Case {
	// Becomes part of the test's name, so it has to be unique and consist of letters, digits or
	// underscores.
	const char *name;
	Survey survey;
	std::vector<std::string> args;
	std::string out;
	// Exact, or only a part of what standard error shows; %BIN% and %FILE% stand for the
	// program's and the survey file's path.
	std::string err;
	// For a message whose tail is worded by the JSON library and is not pinned here.
	bool errIsPart;
	std::string trace;
	// Whether a regular file is at the report's path afterwards. An empty file counts as well.
	bool report;
	// An empty text is found in any report, so the default makes this check pass.
	std::string reportHas = ""; // a part of the report, when it is to be checked
	int status = 0;
};

// A delay of 0 makes the name available at once, and the one access point gives each listing a
// single record.
constexpr char SMALL[] = R"({"ssid": "Small", "ssidDelayMs": 0, "accessPoints": [{"name": "ap"}]})";

// The block for a record that has nothing but a name. Lines that depend on flags, such as channel
// utilisation, and the unicast cipher and AKM lines are absent, while labels with empty values
// still appear.
constexpr char MINIMAL_BLOCK[] = "%NAME%  00:00:00:00:00:00  channel:0\n"
                                 "RSSI current:0  highest:0  lowest:0\n"
                                 "Reference AP:FALSE Warning Flags 0\n"
                                 "CFIE Present: FALSE\n"
                                 "IBSS Present: FALSE\n"
                                 "Freq Hopping: FALSE\n"
                                 "Beacon Interval:0  DTIM Period:0\n"
                                 "Country \n"
                                 "Proxy Arp support:FALSE\n"
                                 "Basic Rates \n"
                                 "Optional Rates \n"
                                 "WMM Supported:FALSE\n"
                                 "Channels and Power\n"
                                 "Multicast Cipher:None\n"
                                 "bssLostCount=0\n"
                                 "\n";

// The printed form of the long name: 63 digits, then a two-byte letter whose first byte is the
// 64th, so a cut at 64 bytes would split it. The letter stays as it is. The backslash is escaped
// too, so a name cannot imitate an escape, and the control characters and the zero-width space
// appear byte by byte.
constexpr char LONG_NAME_SHOWN[] =
        "012345678901234567890123456789012345678901234567890123456789012\xc3\xa9"
        "\\x5c\\xc2\\x9b\\xe2\\x80\\x8b\\x1b[2J0123456789012345678901234567890123456789"
        "\\x07\\x7f!";

// A count of zero or less skips the listings but still prints the name and writes the report.
// Usage errors end before the library is touched, so their trace is empty. After a failed start
// the trace holds SS_Start alone: nothing is stopped and no report is made. Without a network name
// the run asks for no survey results but still stops the survey, and a report file is left.
const Case CASES[] = {
        {"CountZero",
         {Survey::FILE_TEXT, SMALL},
         {"-c", "0"},
         "SSID = Small\n",
         "",
         false,
         START + FINISH,
         true},
        {"CountNegative",
         {Survey::FILE_TEXT, SMALL},
         {"-c", "-2"},
         "SSID = Small\n",
         "",
         false,
         START + FINISH,
         true},
        {"CountWithoutDigits",
         {Survey::FILE_TEXT, SMALL},
         {"-c", "abc"},
         "SSID = Small\n",
         "",
         false,
         START + FINISH,
         true},
        {"UnknownOption",
         {Survey::FILE_TEXT, SMALL},
         {"-x"},
         USAGE,
         "%BIN%: invalid option -- 'x'\n",
         false,
         "",
         false},
        {"CountWithoutValue",
         {Survey::FILE_TEXT, SMALL},
         {"-c"},
         USAGE,
         "%BIN%: option requires an argument -- 'c'\n",
         false,
         "",
         false},
        {"FailedStart",
         {Survey::FILE_TEXT, R"({"ssid": "S", "startResult": -1})"},
         {},
         "SiteSurvey unable to start properly -1\n",
         "",
         false,
         "SS_Start()\n",
         false,
         "",
         1},
        {"FailedStartOtherCode",
         {Survey::FILE_TEXT, R"({"ssid": "S", "startResult": 7})"},
         {},
         "SiteSurvey unable to start properly 7\n",
         "",
         false,
         "SS_Start()\n",
         false,
         "",
         1},
        {"MissingSurveyFile",
         {Survey::MISSING_FILE, ""},
         {},
         "SiteSurvey unable to start properly -1\n",
         "libhalyx stand-in: survey file %FILE%: No such file or directory\n",
         false,
         "SS_Start()\n",
         false,
         "",
         1},
        {"MalformedSurveyFile",
         {Survey::FILE_TEXT, R"({"ssid": "S", "accessPoints": [}")"},
         {},
         "SiteSurvey unable to start properly -1\n",
         "libhalyx stand-in: survey file %FILE%: [json.exception.parse_error",
         true,
         "SS_Start()\n",
         false,
         "",
         1},
        {"WrongType",
         {Survey::FILE_TEXT, R"({"ssid": "S", "accessPoints": [{}, {"channel": "six"}]})"},
         {},
         "SiteSurvey unable to start properly -1\n",
         "libhalyx stand-in: survey file %FILE%: accessPoints[1].channel: \"six\" is neither a "
         "number nor a 0x hexadecimal text\n",
         false,
         "SS_Start()\n",
         false,
         "",
         1},
        {"OutOfRange",
         {Survey::FILE_TEXT, R"({"ssid": "S", "accessPoints": [{"rssiLowest": -129}]})"},
         {},
         "SiteSurvey unable to start properly -1\n",
         "libhalyx stand-in: survey file %FILE%: accessPoints[0].rssiLowest: -129 is out of range "
         "-128..127\n",
         false,
         "SS_Start()\n",
         false,
         "",
         1},
        {"UnknownField",
         {Survey::FILE_TEXT, R"({"ssid": "S", "acessPoints": []})"},
         {},
         "SiteSurvey unable to start properly -1\n",
         "libhalyx stand-in: survey file %FILE%: survey.acessPoints: unknown field\n",
         false,
         "SS_Start()\n",
         false,
         "",
         1},
        {"EmptySurvey",
         {Survey::FILE_TEXT, R"({"ssid": "Empty", "accessPoints": []})"},
         {"-c", "2"},
         "SSID = Empty\n------ Display 0 -------\n------ Display 1 -------\n",
         "",
         false,
         START + walkTrace(0) + walkTrace(0) + FINISH,
         true},
        // The name has no bound: a sequence across 64 bytes, where the old escaping cut it.
        {"LongHostileNetworkName",
         {Survey::FILE_TEXT,
          R"({"ssid": "012345678901234567890123456789012345678901234567890123456789012\u00e9)"
          R"(\\\u009b\u200b\u001b[2J0123456789012345678901234567890123456789\u0007\u007f!"})"},
         {"-c", "0"},
         "SSID = " + std::string(LONG_NAME_SHOWN) + "\n",
         "",
         false,
         START + FINISH,
         true,
         std::string("Halyx Site Survey Report SSID:") + LONG_NAME_SHOWN + " </th>"},
        {"NoNetworkName",
         {Survey::FILE_TEXT, R"({"ssid": "S", "nullSsid": true})"},
         {},
         "",
         "surveyrep: the platform library gave no network name\n",
         false,
         START + "SS_Stop()\n",
         true},
        {"NoSurveyResults",
         {Survey::FILE_TEXT, R"({"ssid": "S", "nullSurvey": true})"},
         {"-c", "1"},
         "SSID = S\n------ Display 0 -------\n",
         "surveyrep: the platform library gave no survey results\n",
         false,
         START + walkTrace(0) + FINISH,
         true},
};

// GoogleTest finds this by argument type and prints the name in failure messages; without it the
// parameter would be shown as raw bytes.
void PrintTo(const Case &c, std::ostream *os)
{
	*os << c.name;
}

// Holds no state: each case creates its own Sandbox inside the test body.
class Listing : public testing::TestWithParam<Case>
{
};

TEST_P(Listing, ListsAsTheSurveySays)
{
	const Case &c = GetParam();
	Sandbox box;
	const RunResult run = box.run(c.survey, c.args);
	EXPECT_EQ(c.status, run.status);
	EXPECT_EQ(c.out, run.out);
	// The file name has to agree with the one execChild passes: absent.json for the missing file,
	// survey.json otherwise.
	const std::string err = replaceAll(
	        replaceAll(c.err, "%BIN%", programPath()), "%FILE%",
	        (box.dir / (c.survey.kind == Survey::MISSING_FILE ? "absent.json" : "survey.json"))
	                .string());
	if (c.errIsPart)
		EXPECT_NE(std::string::npos, run.err.find(err)) << run.err;
	else
		EXPECT_EQ(err, run.err);
	EXPECT_EQ(c.trace, run.trace);
	EXPECT_EQ(c.report, run.reportCreated);
	// This looks in the copied report, so a case with its own reportHas also needs the report to
	// exist.
	EXPECT_NE(std::string::npos, run.report.find(c.reportHas));
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, Listing, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case> &param) {
	                         // Gives names such as
	                         // EndToEnd/Listing.ListsAsTheSurveySays/CountZero, so a single case
	                         // can be run by filter.
	                         return param.param.name;
                         });

// A survey whose report runs to hundreds of kilobytes.
std::string fullSurvey(const char *ssid, int accessPoints)
{
	// The neighbour table grows with the square of the number: 60 access points give 3600 cells,
	// far more than the small disk and the file size limit below can hold. The index is also the
	// last byte of the bssid, so accessPoints must not exceed 256.
	std::string survey = std::string(R"({"ssid": ")") + ssid + R"(", "accessPoints": [)";
	for (int i = 0; i < accessPoints; i++) {
		const std::string n = std::to_string(i);
		// The separator goes before each entry but the first, since JSON allows no trailing comma.
		survey += std::string(i ? ", " : "") + R"({"name": "ap)" + n +
		          R"(", "bssid": [0, 1, 2, 3, 4, )" + n +
		          R"(], "neighbors": [{"apIndex": )" + n + R"(, "seenCount": 1}]})";
	}
	return survey + "]}";
}

// Each failure to write the report is one line: this prefix and then the reason.
constexpr char REPORT_PATH_IN_MESSAGE[] = "surveyrep: /var/log/sitesurvey.html: ";
// Marks a link target that must not have been created. An empty targetAfter could not say this, as
// it means the case has no link.
constexpr char ABSENT[] = "(absent)";

// What lies at the report's path, or what the platform library gives, when the report cannot or
// must not be written. Standard output stays as in any run, and the survey is still stopped.
struct ReportFault {
	const char *name;
	// Shell text evaluated after the sandbox's own mount, so it may cover /var/log with another
	// file system or put something at the report's path.
	const char *setup;
	std::string survey;
	int status;
	const char *out;
	std::string err;
	std::string trace;
	// True with an empty reportAfter means that the file is there but holds nothing.
	bool reportCreated;
	std::string targetAfter; // the link's target, or ABSENT; empty: no link
	std::string reportAfter =
	        ""; // what the path holds after: an old report, a hard link's other name
};

// No access points, for cases where the size of the report does not matter.
constexpr char PLAIN[] = R"({"ssid": "Full", "ssidDelayMs": 0})";
// Puts earlier content in place, so a test can tell whether the file was kept, emptied or
// replaced.
constexpr char OLD_REPORT[] = "printf '<html>old</html>' >/var/log/sitesurvey.html";

TEST(EndToEnd, ReportFileFaults)
{
	// The large survey is used where writing has to fail midway: the disk and size limit cases
	// must end with an empty file, not half a report. Going over ulimit -f raises a signal that
	// kills by default, so status 1 with a message shows that the program outlived it. Opening a
	// FIFO nobody reads can block, which would show as status 124. An old report survives a failed
	// start, but is emptied once the survey started and gave no name or no results.
	const ReportFault faults[] = {
	        {"disk full during a full survey's report",
	         "mount -t tmpfs -o size=16k none /var/log", fullSurvey("Full", 60), 1,
	         "SSID = Full\n", std::string(REPORT_PATH_IN_MESSAGE) + "No space left on device\n",
	         START + FINISH, true, ""},
	        {"read-only /var/log", "mount -t tmpfs -o ro none /var/log", PLAIN, 1,
	         "SSID = Full\n", std::string(REPORT_PATH_IN_MESSAGE) + "Read-only file system\n",
	         START + FINISH, false, ""},
	        {"a directory in the report's place", "mkdir /var/log/sitesurvey.html", PLAIN, 1,
	         "SSID = Full\n", std::string(REPORT_PATH_IN_MESSAGE) + "Is a directory\n",
	         START + FINISH, false, ""},
	        {"a dangling symbolic link", "ln -s \"$D/target\" /var/log/sitesurvey.html", PLAIN,
	         1, "SSID = Full\n",
	         std::string(REPORT_PATH_IN_MESSAGE) + "is a symbolic link; not followed\n",
	         START + FINISH, false, ABSENT},
	        {"a symbolic link to a file",
	         "printf precious >\"$D/target\" && ln -s \"$D/target\" /var/log/sitesurvey.html",
	         PLAIN, 1, "SSID = Full\n",
	         std::string(REPORT_PATH_IN_MESSAGE) + "is a symbolic link; not followed\n",
	         START + FINISH, false, "precious"},
	        {"a hard link to a file",
	         "printf precious >/var/log/other && ln /var/log/other /var/log/sitesurvey.html",
	         PLAIN, 1, "SSID = Full\n",
	         std::string(REPORT_PATH_IN_MESSAGE) + "Too many links\n", START + FINISH, true, "",
	         "precious"},
	        {"a FIFO, which nobody reads", "mkfifo /var/log/sitesurvey.html",
	         fullSurvey("Full", 60), 1, "SSID = Full\n",
	         std::string(REPORT_PATH_IN_MESSAGE) + "not a regular file\n", START + FINISH,
	         false, ""},
	        {"a limit on the size of files", "ulimit -f 20", fullSurvey("Full", 60), 1,
	         "SSID = Full\n", std::string(REPORT_PATH_IN_MESSAGE) + "File too large\n",
	         START + FINISH, true, ""},
	        {"an old report, and a survey that does not start", OLD_REPORT,
	         R"({"ssid": "Full", "startResult": -1})", 1,
	         "SiteSurvey unable to start properly -1\n", "", "SS_Start()\n", true, "",
	         "<html>old</html>"},
	        {"an old report, and no survey results", OLD_REPORT,
	         R"({"ssid": "Full", "ssidDelayMs": 0, "nullSurvey": true})", 0, "SSID = Full\n",
	         "surveyrep: the platform library gave no survey results\n", START + FINISH, true,
	         ""},
	        {"an old report, and no network name", OLD_REPORT,
	         R"({"ssid": "Full", "nullSsid": true})", 0, "",
	         "surveyrep: the platform library gave no network name\n", START + "SS_Stop()\n",
	         true, ""},
	};
	for (const ReportFault &f : faults) {
		SCOPED_TRACE(f.name);
		// A new folder for each case, or the link target and report of one would show up in the
		// next.
		Sandbox box;
		// No listings are asked for, so the trace of a started survey is START and FINISH with no
		// walk between.
		const RunResult run = box.run({Survey::FILE_TEXT, f.survey}, {"-c", "0"}, f.setup);
		EXPECT_EQ(f.status, run.status);
		EXPECT_EQ(f.err, run.err);
		EXPECT_EQ(f.out, run.out);
		EXPECT_EQ(f.trace, run.trace);
		EXPECT_EQ(f.reportCreated, run.reportCreated);
		// For the hard link this reads the content shared with the other name, which must be
		// untouched.
		EXPECT_EQ(f.reportAfter, run.report) << "no partial or old report";
		if (f.targetAfter == ABSENT) {
			// symlink_status does not follow links, so even a dangling link left at this path
			// would count as existing.
			EXPECT_FALSE(fs::exists(fs::symlink_status(box.dir / "target")));
		} else if (!f.targetAfter.empty()) {
			EXPECT_EQ(f.targetAfter, readFile(box.dir / "target"));
		}
	}
}

// Through a pipe each line arrives as it is printed: the network name's line alone, a second
// before the first listing.
// A reader that goes away does not end the run: the report is still written and the survey
// stopped.
TEST(EndToEnd, AReaderThatClosesEndsNothing)
{
	int fds[2];
	ASSERT_EQ(0, pipe(fds));
	// Closed before the program starts, so its first write already meets a pipe without a reader.
	close(fds[0]);
	Sandbox box;
	const pid_t pid = box.start({Survey::FILE_TEXT, SMALL}, {"-c", "2"}, OLD_REPORT, fds[1]);
	close(fds[1]);
	const RunResult run = box.finish(pid);
	// Neither the signal nor the write error of a closed pipe counts as a failure, unlike the full
	// device in the next test.
	EXPECT_EQ(0, run.status);
	// Both listings are walked in full although nobody receives them.
	EXPECT_EQ(START + walkTrace(1) + walkTrace(1) + FINISH, run.trace);
	// The closing tag is the last thing written, so finding it shows a complete report in place of
	// the old one.
	EXPECT_NE(std::string::npos, run.report.find("</html>")) << run.report;
}

// Output that could not be written fails the run once its work is done: the report is written
// and the survey stopped, then one line says what was lost.
TEST(EndToEnd, OutputThatFailedEndsWithStatusOne)
{
	// The device accepts an open but fails writes with "No space left on device".
	const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
	ASSERT_GE(full, 0);
	Sandbox box;
	const pid_t pid = box.start({Survey::FILE_TEXT, SMALL}, {"-c", "1"}, OLD_REPORT, full);
	// The child has its own copy, so the parent can release this one at once.
	close(full);
	const RunResult run = box.finish(pid);
	EXPECT_EQ(1, run.status);
	// One line in total, however many writes failed.
	EXPECT_EQ("surveyrep: standard output: write error\n", run.err);
	// SS_Stop is still in the trace, so the failure did not cut the run short.
	EXPECT_EQ(START + walkTrace(1) + FINISH, run.trace);
	EXPECT_NE(std::string::npos, run.report.find("</html>")) << run.report;
}

TEST(EndToEnd, LinesArriveThroughAPipeAsPrinted)
{
	int fds[2];
	ASSERT_EQ(0, pipe(fds));
	Sandbox box;
	const pid_t pid = box.start({Survey::FILE_TEXT, SMALL}, {"-c", "2"}, "", fds[1]);
	// The loop below ends when no writer is left, and a copy kept open here would keep it waiting
	// for ever.
	close(fds[1]);
	char first[4096];
	// A single read returns what has arrived so far. Output held back in a buffer would come as
	// one block with the listings and fail the comparison below.
	const ssize_t n = read(fds[0], first, sizeof first);
	std::string rest;
	char buffer[4096];
	// Reads until the program has exited and its end of the pipe is closed.
	for (ssize_t more; (more = read(fds[0], buffer, sizeof buffer)) > 0;)
		rest.append(buffer, static_cast<size_t>(more));
	close(fds[0]);
	// Must come after the pipe is drained: a program blocked on a full pipe would not exit while
	// the test waits for it.
	const RunResult run = box.finish(pid);
	EXPECT_EQ(0, run.status);
	// Stops before n is used as a length, since -1 would turn into a huge size.
	ASSERT_GT(n, 0);
	EXPECT_EQ("SSID = Small\n", std::string(first, static_cast<size_t>(n)));
	// Position 0 means that nothing was lost or added between the two reads.
	EXPECT_EQ(0u, rest.find("------ Display 0 -------\n")) << rest;
}

// A hand-written survey in the documented format, readable and raw fields, hostile bytes
// included; listed three times by default.
constexpr char HAND_WRITTEN[] = R"({
  "ssid": "Ward\u0007Voice",
  "sweepTotal": 10,
  "accessPoints": [
    {
      "name": "Ward \u001b[31mRed", "bssid": "00:1a:2b:3c:4d:5e", "channel": 11,
      "reference": true, "rssiCurrent": -40, "rssiHighest": -35, "rssiLowest": -71,
      "flags": ["qbssLoad", "country", "cfParameters"],
      "channelUtilization": 12, "stationCount": 3, "admissionCapacity": 23437,
      "warningFlags": ["lowRate", "dtimPeriod", "rateBitMap", "basicRateMap"],
      "beaconInterval": 100, "dtimPeriod": 2, "countryString": "DE", "proxyArp": true,
      "basicRateMap": [1, 2, 5.5, 11], "optionalRateMap": [6, 9, 12, 18, 24, 36, 48, 54],
      "wmmSupported": true, "uapsdSupported": false,
      "acParams": [
        {"ac": "Best Effort", "aifsn": 3, "ecwMin": 4, "ecwMax": 10, "txopLimit": 0},
        {"ac": "Background", "aifsn": 7, "ecwMin": 4, "ecwMax": 10},
        {"ac": "Video", "aifsn": 2, "ecwMin": 3, "ecwMax": 4, "txopLimit": 94},
        {"ac": "Voice", "admissionControl": true, "aifsn": 2, "ecwMin": 2, "ecwMax": 3,
         "txopLimit": 47}
      ],
      "channelPower": [[1, 20], [6, 17], [11, 14], [13, 10]],
      "security": {"multicast": "TKIP", "unicast": ["CCMP", "TKIP"], "unicastWep": ["WEP40"],
                   "akm": ["WPA2_PSK", "WPA_PSK"]},
      "bssLostCount": 4,
      "neighbors": [{"apIndex": 0, "figureA": -40, "figureB": -71, "seenCount": 10}]
    },
    {
      "name": [72, 1, 255, 127, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78],
      "bssid": [255, 0, 94, 1, 2, 3], "channel": 255, "notReference": 0,
      "rssiCurrent": -128, "rssiHighest": 127, "rssiLowest": -1,
      "flags": 127, "channelUtilization": 255, "stationCount": 65535,
      "admissionCapacity": "0xffff", "warningFlags": "0xffe00001",
      "beaconInterval": 65535, "dtimPeriod": 255, "countryString": [88, 89, 90, 7],
      "proxyArpFlags": 64, "basicRateMap": "0xf801", "optionalRateMap": 0,
      "wmmSupported": 2, "uapsdSupported": 1,
      "acParams": [{"aciAifsn": "0xff", "ecw": "0xff", "txopLimit": 65535}],
      "channelPower": [[180, 224], [2, 101]],
      "security": "0xffffffff", "bssLostCount": 4294967295
    }
  ]
})";

// Values are listed in the program's order, not the survey's. Warning Flags 10001a has bits 1, 3,
// 4 and 20 set, and the warnings follow in that order although the survey names lowRate first;
// likewise TKIP comes before CCMP. The rate 5.5 prints as 5. Channels are sorted and set three to
// a line, so 13:10 starts a second line, and in the second record 2 comes before 180.
constexpr char HAND_WRITTEN_LISTING[] = "Ward \\x1b[31mRed  00:1a:2b:3c:4d:5e  channel:11\n"
                                        "RSSI current:-40  highest:-35  lowest:-71\n"
                                        "Channel Utilization: 12\n"
                                        "station count: 3\n"
                                        "available Admission Capacity: 23437\n"
                                        "Reference AP:TRUE Warning Flags 10001a\n"
                                        "Warning dtimPeriod\n"
                                        "Warning rateBitMap\n"
                                        "Warning basicRateMap\n"
                                        "Warning lowRate\n"
                                        "CFIE Present: TRUE\n"
                                        "IBSS Present: FALSE\n"
                                        "Freq Hopping: FALSE\n"
                                        "Beacon Interval:100  DTIM Period:2\n"
                                        "Country DE\n"
                                        "Proxy Arp support:TRUE\n"
                                        "Basic Rates 1 2 5 11 \n"
                                        "Optional Rates 6 9 12 18 24 36 48 54 \n"
                                        "WMM Supported:TRUE\n"
                                        "U-APSD Supported:FALSE\n"
                                        "AC:Best Effort(0)\n"
                                        "Admission Control: FALSE\n"
                                        "AIFSN:3  ECWMin:4  ECWMax:10  TXOpLimit:0\n"
                                        "AC:Background(1)\n"
                                        "Admission Control: FALSE\n"
                                        "AIFSN:7  ECWMin:4  ECWMax:10  TXOpLimit:0\n"
                                        "AC:Video(2)\n"
                                        "Admission Control: FALSE\n"
                                        "AIFSN:2  ECWMin:3  ECWMax:4  TXOpLimit:94\n"
                                        "AC:Voice(3)\n"
                                        "Admission Control: TRUE\n"
                                        "AIFSN:2  ECWMin:2  ECWMax:3  TXOpLimit:47\n"
                                        "Channels and Power\n"
                                        "\t1:20\t6:17\t11:14\n"
                                        "\t13:10\n"
                                        "Multicast Cipher:TKIP\n"
                                        "Unicast Cipher:TKIP\n"
                                        "Unicast Cipher:CCMP\n"
                                        "Unicast Cipher:WEP_WEP40\n"
                                        "AKM:WPA_PSK\n"
                                        "AKM:WPA2_PSK\n"
                                        "bssLostCount=4\n"
                                        "\n"
                                        "H\\x01\\xff\\x7f"
                                        "ABCDEFGHIJKLMN  ff:00:5e:01:02:03  channel:255\n"
                                        "RSSI current:-128  highest:127  lowest:-1\n"
                                        "Channel Utilization: 255\n"
                                        "station count: 65535\n"
                                        "available Admission Capacity: 65535\n"
                                        "Reference AP:TRUE Warning Flags ffe00001\n"
                                        "Warning beaconInterval\n"
                                        "CFIE Present: TRUE\n"
                                        "IBSS Present: TRUE\n"
                                        "Freq Hopping: TRUE\n"
                                        "Beacon Interval:65535  DTIM Period:255\n"
                                        "Country XYZ\\x07\n"
                                        "Proxy Arp support:TRUE\n"
                                        "Basic Rates 1 54 \n"
                                        "Optional Rates \n"
                                        "WMM Supported:TRUE\n"
                                        "U-APSD Supported:TRUE\n"
                                        "AC:Voice(3)\n"
                                        "Admission Control: TRUE\n"
                                        "AIFSN:15  ECWMin:15  ECWMax:15  TXOpLimit:65535\n"
                                        "AC:Best Effort(0)\n"
                                        "Admission Control: FALSE\n"
                                        "AIFSN:0  ECWMin:0  ECWMax:0  TXOpLimit:0\n"
                                        "AC:Best Effort(0)\n"
                                        "Admission Control: FALSE\n"
                                        "AIFSN:0  ECWMin:0  ECWMax:0  TXOpLimit:0\n"
                                        "AC:Best Effort(0)\n"
                                        "Admission Control: FALSE\n"
                                        "AIFSN:0  ECWMin:0  ECWMax:0  TXOpLimit:0\n"
                                        "Channels and Power\n"
                                        "\t2:5\t180:0\n"
                                        "Multicast Cipher:Unknown(15)\n"
                                        "Unicast Cipher:None\n"
                                        "Unicast Cipher:WEP40\n"
                                        "Unicast Cipher:WEP104\n"
                                        "Unicast Cipher:TKIP\n"
                                        "Unicast Cipher:CCMP\n"
                                        "Unicast Cipher:TOVIK_ALMER\n"
                                        "Unicast Cipher:TOVIK\n"
                                        "Unicast Cipher:ALMER\n"
                                        "Unicast Cipher:WEP_None\n"
                                        "Unicast Cipher:WEP_WEP40\n"
                                        "Unicast Cipher:WEP_WEP104\n"
                                        "Unicast Cipher:WEP_TKIP\n"
                                        "Unicast Cipher:WEP_CCMP\n"
                                        "Unicast Cipher:WEP_TOVIK_ALMER\n"
                                        "Unicast Cipher:WEP_TOVIK\n"
                                        "AKM:WPA1_1X\n"
                                        "AKM:WPA_PSK\n"
                                        "AKM:WPA2_1X\n"
                                        "AKM:WPA2_PSK\n"
                                        "AKM:WPA1_ZOREV\n"
                                        "AKM:WPA2_ZOREV\n"
                                        "bssLostCount=-1\n"
                                        "\n";

// The second record fills its fields to their limits. Rate map 0xf801 has bits 0 and 11 for 1 and
// 54, and its higher bits name no rate. In 0xffe00001 bit 0 alone has a warning line. Powers 224
// and 101 print as 0 and 5, their low five bits. The one access category given comes out as 3, and
// the three left out as zeros. The lost count 4294967295 prints as -1, and all 18 bytes of the
// name are used.
TEST(EndToEnd, HandWrittenSurveyListedThreeTimesByDefault)
{
	Sandbox box;
	// No arguments, so the default count applies.
	const RunResult run = box.run({Survey::FILE_TEXT, HAND_WRITTEN}, {});
	EXPECT_EQ(0, run.status);
	std::string expected = "SSID = Ward\\x07Voice\n";
	// The blocks differ in the display number alone, because the survey does not change between
	// listings.
	for (int i = 0; i < 3; i++)
		expected +=
		        "------ Display " + std::to_string(i) + " -------\n" + HAND_WRITTEN_LISTING;
	EXPECT_EQ(expected, run.out);
	EXPECT_EQ("", run.err);
	// One start and one stop enclose the three walks; each walk asks for both records and then for
	// the missing third.
	EXPECT_EQ(START + walkTrace(2) + walkTrace(2) + walkTrace(2) + FINISH, run.trace);
	EXPECT_TRUE(run.reportCreated);
}

TEST(EndToEnd, MoreThan256RecordsListsTheFirst256)
{
	// 44 more than the 256 that may be listed.
	const int total = 300;
	std::string survey = R"({"ssid": "Crowd", "ssidDelayMs": 0, "accessPoints": [)";
	std::string expected = "SSID = Crowd\n------ Display 0 -------\n";
	for (int i = 0; i < total; i++) {
		char name[8];
		// Three padded digits keep each name at five characters, which fits the buffer with its
		// terminator.
		snprintf(name, sizeof(name), "ap%03d", i);
		survey += std::string(i ? ", " : "") + "{\"name\": \"" + name + "\"}";
		// The survey receives all 300, the expected output the first 256.
		if (i < 256)
			expected += replaceAll(MINIMAL_BLOCK, "%NAME%", name);
	}
	survey += "]}";
	Sandbox box;
	const RunResult run = box.run({Survey::FILE_TEXT, survey}, {"-c", "1"});
	EXPECT_EQ(0, run.status);
	EXPECT_EQ(expected, run.out);
	// The last request is for index 255. The walk stops at the limit, so there is no request for
	// 256 and no closing null.
	EXPECT_EQ(START + walkTrace(256, false) + FINISH, run.trace);
	EXPECT_TRUE(run.reportCreated);
}

TEST(EndToEnd, WaitsForANameThatAppearsLate)
{
	Sandbox box;
	const RunResult run = box.run(
	        {Survey::FILE_TEXT, R"({"ssid": "Late", "ssidDelayMs": 2500})"}, {"-c", "0"});
	EXPECT_EQ(0, run.status);
	EXPECT_EQ("SSID = Late\n", run.out);
	// A lower bound alone, since start-up time varies between machines and emulators.
	EXPECT_GE(run.seconds, 2.5);
	// However long the wait, the trace holds a single SS_GetSSID.
	EXPECT_EQ(START + FINISH, run.trace);
}

TEST(EndToEnd, BuiltInSampleSurvey)
{
	Sandbox box;
	const RunResult run = box.run({Survey::BUILT_IN, ""}, {"-c", "1"});
	EXPECT_EQ(0, run.status);
	// rfind limited to position 0 tests for a prefix without searching the rest of the output.
	EXPECT_EQ(0u, run.out.rfind("SSID = WardVoice\n------ Display 0 -------\nLobby-1  ", 0))
	        << run.out;
	size_t records = 0;
	// Each record's block has one such line, so the matches count the records. Moving on by one
	// character is enough to pass the match just found.
	for (size_t at = 0; (at = run.out.find("bssLostCount=", at)) != std::string::npos; at++)
		records++;
	EXPECT_EQ(8u, records);
	EXPECT_EQ(START + walkTrace(8) + FINISH, run.trace);
	EXPECT_TRUE(run.reportCreated);
}

} // namespace
