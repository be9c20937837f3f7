// The report of a full survey (256 access points, ten neighbour entries each) against writing its
// bytes: in this process (CPU time beside wall time), and as whole processes (`surveyrep -c 0`
// against a program that makes the same platform calls and writes the same bytes, their CPU
// taken from the kernel's accounting of each child), each on a file in /tmp and on /dev/shm;
// prints the ratios. Two ways of writing the bytes are measured beside the report: the limit,
// 64 KiB write calls from one filled buffer into a new file, and one fwrite into the report
// emptied in place (from a file mapping, for the whole processes), which costs more. The whole
// processes run against a platform library that serves a ready table at no cost, and against the
// survey-file stand-in, whose JSON parse is part of both figures. Where valgrind is installed,
// callgrind counts the instructions of one empty neighbour cell and of the whole report.
#include "bench/surveyrep/ready_platform.h"
#include "surveyrep/html_format.h"
#include "surveyrep/report_file.h"
#include "surveyrep/report_parts.h"
#include "surveyrep/survey_report.h"
#include "tests/support/markup_filter.h"
#include "tests/surveyrep/survey_fixture.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char *FOLDERS[] = {"/tmp", "/dev/shm"};
constexpr char REPORT_NAME[] = "sitesurvey.html";
constexpr int PROCESS_PAIRS = 5;
constexpr char COUNT_CELLS[] = "--count-empty-cells";
constexpr char COUNT_REPORT[] = "--count-report";
constexpr int COUNTED_CELLS = 100000;
// The depth of the neighbour table's cells in the report.
constexpr int CELL_DEPTH = 5;
constexpr size_t REPORT_BUFFER = 64 * 1024;
constexpr size_t WRITE_SIZE = 64 * 1024;

std::string readAll(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// The table in the stand-in's survey file format, every field in its raw form.
std::string surveyJson(const SS_SurveyTable *table)
{
	using nlohmann::json;
	json aps = json::array();
	for (unsigned i = 0; i < table->recordCount; i++) {
		const SS_BssRecord &r = table->records[i];
		json neighbors = json::array();
		for (const NeighborEntry &e : r.neighbors)
			if (e.apIndex != SS_NO_AP_INDEX)
				neighbors.push_back({{"apIndex", e.apIndex},
				                     {"figureA", e.figureA},
				                     {"figureB", e.figureB},
				                     {"seenCount", e.seenCount}});
		json power = json::array();
		for (unsigned k = 0; k < SS_CHANNEL_POWER_COUNT; k++)
			if (r.channelPower[k])
				power.push_back({k + 1, r.channelPower[k]});
		json ac = json::array();
		for (const AcParamRecord &a : r.acParams)
			ac.push_back({{"aciAifsn", a.aciAifsn},
			              {"ecw", a.ecw},
			              {"txopLimit", a.txopLimit}});
		aps.push_back({
		        {"name", std::vector<uint8_t>(
		                         r.apName, r.apName + strnlen(r.apName, sizeof r.apName))},
		        {"bssid", std::vector<uint8_t>(r.bssid, r.bssid + sizeof r.bssid)},
		        {"channel", r.channel},
		        {"frequency", r.frequency},
		        {"flags", r.flags},
		        {"notReference", r.notReference},
		        {"rssiCurrent", r.rssiCurrent},
		        {"rssiHighest", r.rssiHighest},
		        {"rssiLowest", r.rssiLowest},
		        {"beaconInterval", r.beaconInterval},
		        {"dtimPeriod", r.dtimPeriod},
		        {"basicRateMap", r.basicRateMap},
		        {"optionalRateMap", r.optionalRateMap},
		        {"countryString",
		         std::vector<uint8_t>(r.countryString,
		                              r.countryString + strnlen(r.countryString,
		                                                        sizeof r.countryString))},
		        {"channelPower", power},
		        {"powerConstraint", r.powerConstraint},
		        {"quorlPower", r.quorlPower},
		        {"channelUtilization", r.channelUtilization},
		        {"stationCount", r.stationCount},
		        {"admissionCapacity", r.admissionCapacity},
		        {"wmmSupported", r.wmmSupported},
		        {"uapsdSupported", r.uapsdSupported},
		        {"acParams", ac},
		        {"proxyArp", r.proxyArp},
		        {"proxyArpFlags", r.proxyArpFlags},
		        {"security", r.security},
		        {"warningFlags", r.warningFlags},
		        {"acWarningFlags", r.acWarningFlags},
		        {"bssLostCount", r.bssLostCount},
		        {"quorlVersion", r.quorlVersion},
		        {"observationCount", r.observationCount},
		        {"neighbors", neighbors},
		});
	}
	const json survey = {{"ssid", surveySsid(table)},
	                     {"ssidDelayMs", 0},
	                     {"sweepTotal", table->sweepTotal},
	                     {"accessPoints", aps}};
	return survey.dump();
}

// The platform library of a pair of whole processes.
enum Platform { READY, JSON_STANDIN };
constexpr const char *PLATFORM_NAMES[] = {"ready table", "JSON stand-in"};

struct Setup {
	SurveyFixture survey = makeFullSurvey(SS_MAX_RECORDS);
	std::string bytes;
	std::string programDir;
	std::vector<std::string> folders; // one temporary folder under each of FOLDERS
	std::string surveyFile;
	std::string tableFile;
	// The report as the program writes it on each platform, for the one-fwrite program.
	std::string bytesFiles[2];

	explicit Setup(const char *argv0)
	{
		const std::string self = argv0;
		programDir = self.substr(0, self.rfind('/') + 1);
		for (const char *base : FOLDERS) {
			std::string pattern = std::string(base) + "/surveyrep-bench-XXXXXX";
			if (!mkdtemp(&pattern[0])) {
				perror(pattern.c_str());
				exit(1);
			}
			folders.push_back(pattern);
		}
		writeFile(reportPath(0));
		bytes = readAll(reportPath(0));
		surveyFile = folders[0] + "/survey.json";
		std::ofstream(surveyFile) << surveyJson(survey.table());
		tableFile = folders[0] + "/survey.table";
		const char *table = reinterpret_cast<const char *>(survey.table());
		std::ofstream(tableFile, std::ios::binary)
		        .write(table, static_cast<std::streamsize>(
		                              SS_SURVEY_SSID_OFFSET +
		                              strlen(surveySsid(survey.table())) + 1));
		for (int p = READY; p <= JSON_STANDIN; p++)
			bytesFiles[p] = folders[0] + "/report-bytes-" + std::to_string(p) + ".html";
	}
	~Setup()
	{
		for (const std::string &folder : folders) {
			for (const char *name : {REPORT_NAME, "survey.json", "survey.table",
			                         "report-bytes-0.html", "report-bytes-1.html"})
				unlink((folder + "/" + name).c_str());
			rmdir(folder.c_str());
		}
	}

	std::string reportPath(size_t folder) const { return folders[folder] + "/" + REPORT_NAME; }

	// As the program writes it: a new file written, flushed to the disk and renamed over the
	// old, each pass from the filter's start so that every pass writes the same bytes.
	void writeFile(const std::string &path)
	{
		restartMarkupFilter();
		writeReportFile(path.c_str(), survey.table());
	}
};

Setup *setup;

void writeReport(benchmark::State &state)
{
	const std::string path = setup->reportPath(static_cast<size_t>(state.range(0)));
	for (auto _ : state)
		setup->writeFile(path);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup->bytes.size()));
	state.SetLabel(FOLDERS[state.range(0)]);
}

void writeSameBytes(benchmark::State &state)
{
	const std::string path = setup->reportPath(static_cast<size_t>(state.range(0)));
	for (auto _ : state) {
		FILE *file = fopen(path.c_str(), "w+");
		fwrite(setup->bytes.data(), 1, setup->bytes.size(), file);
		fclose(file);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup->bytes.size()));
	state.SetLabel(FOLDERS[state.range(0)]);
}

// The limit: a new file put at the path, written from one buffer in 64 KiB write calls.
void writeBufferBytes(benchmark::State &state)
{
	const std::string path = setup->reportPath(static_cast<size_t>(state.range(0)));
	for (auto _ : state) {
		unlink(path.c_str());
		const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
		for (size_t at = 0; out >= 0 && at < setup->bytes.size(); at += WRITE_SIZE)
			if (write(out, setup->bytes.data() + at,
			          std::min(WRITE_SIZE, setup->bytes.size() - at)) < 0)
				break;
		close(out);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup->bytes.size()));
	state.SetLabel(FOLDERS[state.range(0)]);
}

// The benchmark itself enters a user and mount namespace of its own, once, so that the
// children it times are started alike: a fork and an exec each, /var/log bound to a folder.
void enterSandbox()
{
	const uid_t uid = getuid();
	const gid_t gid = getgid();
	if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
		perror("unshare");
		exit(1);
	}
	std::ofstream("/proc/self/setgroups") << "deny";
	std::ofstream("/proc/self/uid_map") << "0 " + std::to_string(uid) + " 1\n";
	std::ofstream("/proc/self/gid_map") << "0 " + std::to_string(gid) + " 1\n";
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
		perror("mount --make-rprivate /");
		exit(1);
	}
}

void bindVarLog(const std::string &folder)
{
	umount2("/var/log", MNT_DETACH); // the folder bound before, if any
	if (mount(folder.c_str(), "/var/log", nullptr, MS_BIND, nullptr) != 0) {
		perror("mount /var/log");
		exit(1);
	}
}

struct Usage {
	double cpu = 0;  // user and system, seconds
	double wall = 0; // seconds
};

// Runs a program with its standard output on /dev/null and the platform library chosen; exits
// the benchmark when it fails.
Usage runChild(const std::vector<std::string> &command, Platform platform)
{
	const auto started = std::chrono::steady_clock::now();
	const pid_t pid = fork();
	if (pid == 0) {
		const int null = open("/dev/null", O_WRONLY);
		dup2(null, STDOUT_FILENO);
		if (platform == READY) {
			setenv("LD_LIBRARY_PATH", (setup->programDir + "ready_platform").c_str(),
			       1);
			setenv(READY_TABLE_VARIABLE, setup->tableFile.c_str(), 1);
		} else {
			setenv("PLATFORM_STANDIN_SURVEY", setup->surveyFile.c_str(), 1);
		}
		std::vector<char *> argv;
		for (const std::string &word : command)
			argv.push_back(const_cast<char *>(word.c_str()));
		argv.push_back(nullptr);
		execv(argv[0], argv.data());
		perror(argv[0]);
		_exit(127);
	}
	int status = 0;
	rusage usage{};
	if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
	    WEXITSTATUS(status) != 0) {
		fprintf(stderr, "%s failed\n", command[0].c_str());
		exit(1);
	}
	const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
	Usage u;
	u.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
	u.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	return u;
}

std::vector<std::string> surveyrepCommand()
{
	return {setup->programDir + "../../surveyrep/surveyrep", "-c", "0"};
}

// The two ways of the program that writes the same bytes: the limit first.
constexpr const char *BASELINES[] = {"buffer-writes", "mapped-fwrite"};
constexpr const char *BASELINE_NAMES[] = {"64 KiB writes from one buffer (the limit)",
                                          "one fwrite from a mapping, emptied in place"};

std::vector<std::string> baselineCommand(size_t baseline, Platform platform)
{
	return {setup->programDir + "surveyrep_same_platform_calls", BASELINES[baseline],
	        setup->bytesFiles[platform]};
}

// Whole processes, surveyrep and the programs that write the same bytes by turns. Their wall
// time is mostly the program's one-second wait for the network name: the figure that counts is
// their CPU.
void processPair(benchmark::State &state)
{
	const Platform platform = static_cast<Platform>(state.range(0));
	const size_t folder = static_cast<size_t>(state.range(1));
	bindVarLog(setup->folders[folder]);
	Usage report, baseline[2];
	for (auto _ : state) {
		const Usage a = runChild(surveyrepCommand(), platform);
		double wall = a.wall;
		report.cpu += a.cpu;
		report.wall += a.wall;
		for (size_t b = 0; b < 2; b++) {
			const Usage u = runChild(baselineCommand(b, platform), platform);
			baseline[b].cpu += u.cpu;
			baseline[b].wall += u.wall;
			wall += u.wall;
		}
		state.SetIterationTime(wall);
	}
	const double n = static_cast<double>(state.iterations());
	state.counters["surveyrep_cpu_ms"] = 1e3 * report.cpu / n;
	state.counters["surveyrep_wall_ms"] = 1e3 * report.wall / n;
	for (size_t b = 0; b < 2; b++) {
		const std::string name = BASELINES[b];
		state.counters[name + "_cpu_ms"] = 1e3 * baseline[b].cpu / n;
		state.counters[name + "_wall_ms"] = 1e3 * baseline[b].wall / n;
		state.counters[name + "_cpu_ratio"] = report.cpu / baseline[b].cpu;
	}
	state.SetLabel(std::string(PLATFORM_NAMES[platform]) + ", " + FOLDERS[folder]);
}

// Keeps each run of each benchmark, by name and label, for the summary.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
	struct Figures {
		double wall = 0;
		double cpu = 0;
		std::map<std::string, double> counters;
	};

	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run &run : runs) {
			if (run.run_type != Run::RT_Iteration)
				continue;
			Figures f;
			f.wall = run.GetAdjustedRealTime();
			f.cpu = run.GetAdjustedCPUTime();
			for (const auto &counter : run.counters)
				f.counters[counter.first] = counter.second.value;
			figures[run.run_name.function_name + "/" + run.report_label].push_back(f);
		}
	}

	std::map<std::string, std::vector<Figures>> figures;
};

// "low-high" of the values with the given decimals, or the one value.
std::string range(std::vector<double> values, int decimals)
{
	if (values.empty())
		return "-";
	std::sort(values.begin(), values.end());
	char text[64];
	if (values.front() == values.back())
		snprintf(text, sizeof text, "%.*f", decimals, values.front());
	else
		snprintf(text, sizeof text, "%.*f-%.*f", decimals, values.front(), decimals,
		         values.back());
	return text;
}

// Counted under callgrind (the benchmark runs itself so, with one of these words).
extern "C" __attribute__((noinline)) void emptyCells(FILE *file, int n)
{
	for (int i = 0; i < n; i++)
		html_fprintf(file, "<td %C>*</td>", className(CLASS_COLUMN_DATA));
}

extern "C" __attribute__((noinline)) void wholeReport(FILE *file)
{
	writeReportDocument(file, setup->survey.table());
}

int counted(const char *what)
{
	FILE *file = fopen("/dev/null", "w");
	static char buffer[REPORT_BUFFER];
	setvbuf(file, buffer, _IOFBF, sizeof buffer);
	restartMarkupFilter();
	if (strcmp(what, COUNT_CELLS) == 0) {
		tag_depth = CELL_DEPTH;
		emptyCells(file, COUNTED_CELLS);
	} else {
		wholeReport(file);
	}
	fclose(file);
	return 0;
}

// Instructions that callgrind counts in `function` when this program runs with `word`; 0 where
// valgrind cannot be run.
double callgrindCount(const char *argv0, const char *word, const char *function)
{
	const std::string out = setup->folders[1] + "/callgrind.out";
	const pid_t pid = fork();
	if (pid == 0) {
		const int null = open("/dev/null", O_WRONLY);
		dup2(null, STDOUT_FILENO);
		dup2(null, STDERR_FILENO);
		const std::string outFile = "--callgrind-out-file=" + out;
		const std::string toggle = std::string("--toggle-collect=") + function;
		execlp("valgrind", "valgrind", "--tool=callgrind", "--collect-atstart=no",
		       toggle.c_str(), outFile.c_str(), argv0, word, nullptr);
		_exit(127);
	}
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
	    WEXITSTATUS(status) != 0)
		return 0;
	std::ifstream in(out);
	std::string line;
	double total = 0;
	while (std::getline(in, line))
		if (line.compare(0, 9, "summary: ") == 0)
			total = atof(line.c_str() + 9);
	unlink(out.c_str());
	return total;
}

} // namespace

BENCHMARK(writeReport)->Name("WriteReport")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(writeBufferBytes)
        ->Name("WriteBufferBytes")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
BENCHMARK(writeSameBytes)->Name("WriteSameBytes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(processPair)
        ->Name("ProcessPair")
        ->ArgsProduct({{READY, JSON_STANDIN}, {0, 1}})
        ->Iterations(PROCESS_PAIRS)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
	if (argc == 2 &&
	    (strcmp(argv[1], COUNT_CELLS) == 0 || strcmp(argv[1], COUNT_REPORT) == 0)) {
		Setup shared(argv[0]);
		setup = &shared;
		return counted(argv[1]);
	}
	benchmark::Initialize(&argc, argv);
	Setup shared(argv[0]);
	setup = &shared;
	const double cells = callgrindCount(argv[0], COUNT_CELLS, "emptyCells");
	const double report = callgrindCount(argv[0], COUNT_REPORT, "wholeReport");

	enterSandbox();
	// The bytes that the program itself writes on each platform, for the one-fwrite program.
	bindVarLog(shared.folders[0]);
	for (int p = READY; p <= JSON_STANDIN; p++) {
		runChild(surveyrepCommand(), static_cast<Platform>(p));
		std::ofstream(shared.bytesFiles[p], std::ios::binary)
		        << readAll(shared.reportPath(0));
	}
	printf("report of %u access points: %zu bytes (the program's: %zu), in %s and %s\n",
	       SS_MAX_RECORDS, shared.bytes.size(), readAll(shared.bytesFiles[READY]).size(),
	       shared.folders[0].c_str(), shared.folders[1].c_str());
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);

	const auto values = [&](const std::string &key, const char *counter) {
		std::vector<double> v;
		for (const RatioReporter::Figures &f : reporter.figures[key])
			v.push_back(f.counters.at(counter));
		return v;
	};
	const std::pair<const char *, const char *> inProcess[] = {
	        {"WriteBufferBytes", "64 KiB writes from one buffer (the limit)"},
	        {"WriteSameBytes", "one fwrite, emptied in place"}};
	for (const char *folder : FOLDERS)
		for (const auto &limit : inProcess) {
			std::vector<double> wall, cpu;
			const auto &formatted =
			        reporter.figures[std::string("WriteReport/") + folder];
			const auto &bytes =
			        reporter.figures[std::string(limit.first) + "/" + folder];
			for (size_t i = 0; i < formatted.size() && i < bytes.size(); i++) {
				wall.push_back(formatted[i].wall / bytes[i].wall);
				cpu.push_back(formatted[i].cpu / bytes[i].cpu);
			}
			if (!cpu.empty())
				printf("%s: report in this process / %s: wall %s, CPU %s\n", folder,
				       limit.second, range(wall, 2).c_str(), range(cpu, 2).c_str());
		}
	for (int p = READY; p <= JSON_STANDIN; p++)
		for (const char *folder : FOLDERS)
			for (size_t b = 0; b < 2; b++) {
				const std::string key = std::string("ProcessPair/") +
				                        PLATFORM_NAMES[p] + ", " + folder;
				if (reporter.figures[key].empty())
					continue;
				const std::string name = BASELINES[b];
				printf("%s, %s: surveyrep -c 0 / %s, process CPU: %s (%s / %s ms; "
				       "wall %s / %s ms)\n",
				       PLATFORM_NAMES[p], folder, BASELINE_NAMES[b],
				       range(values(key, (name + "_cpu_ratio").c_str()), 2).c_str(),
				       range(values(key, "surveyrep_cpu_ms"), 1).c_str(),
				       range(values(key, (name + "_cpu_ms").c_str()), 1).c_str(),
				       range(values(key, "surveyrep_wall_ms"), 0).c_str(),
				       range(values(key, (name + "_wall_ms").c_str()), 0).c_str());
			}
	if (cells > 0)
		printf("callgrind: <td %%C>*</td> %.0f instructions a call; the whole report %.1f "
		       "million\n",
		       cells / COUNTED_CELLS, report / 1e6);
	else
		printf("callgrind: not counted (no valgrind)\n");
	benchmark::Shutdown();
	return 0;
}
