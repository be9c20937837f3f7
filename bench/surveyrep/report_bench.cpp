// The report of a full survey (256 access points, ten neighbour entries each) against writing its
// bytes with one fwrite: in this process (CPU time beside wall time), and as whole processes
// (`surveyrep -c 0` against a program that makes the same platform calls and writes the same
// bytes at once, their CPU taken from the kernel's accounting of each child). Each on a file in
// /tmp and on /dev/shm; prints the ratios.
#include "surveyrep/html_format.h"
#include "surveyrep/report_file.h"
#include "tests/surveyrep/survey_fixture.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const char *const FOLDERS[] = {"/tmp", "/dev/shm"};
const char REPORT_NAME[] = "sitesurvey.html";
const int PROCESS_RUNS = 5;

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
			if (e.apIndex != UNUSED_NEIGHBOR)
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

struct Setup {
	SurveyFixture survey = makeFullSurvey(SS_MAX_RECORDS);
	std::string bytes;
	std::string programDir;
	std::vector<std::string> folders; // one temporary folder under each of FOLDERS
	std::string surveyFile;
	std::string processBytes; // the report as the program writes it, for the one-fwrite program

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
	}
	~Setup()
	{
		for (const std::string &folder : folders) {
			unlink((folder + "/" + REPORT_NAME).c_str());
			unlink((folder + "/report-bytes.html").c_str());
			unlink((folder + "/survey.json").c_str());
			rmdir(folder.c_str());
		}
	}

	std::string reportPath(size_t folder) const { return folders[folder] + "/" + REPORT_NAME; }

	// As the program writes it: a new file written, flushed to the disk and renamed over the
	// old. The filter starts afresh each time so that every pass writes the same bytes.
	void writeFile(const std::string &path)
	{
		tag_state = TEXT;
		tag_depth = 0;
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

// Runs a program with /var/log bound to a folder, in a user and mount namespace of its own;
// returns the child's CPU seconds (user and system) and sets *wall.
double runInSandbox(const std::vector<std::string> &command, const std::string &varLog,
                    double *wall)
{
	const auto started = std::chrono::steady_clock::now();
	const uid_t uid = getuid();
	const gid_t gid = getgid();
	const pid_t pid = fork();
	if (pid == 0) {
		if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
			perror("unshare");
			_exit(126);
		}
		const std::string uidMap = "0 " + std::to_string(uid) + " 1\n";
		const std::string gidMap = "0 " + std::to_string(gid) + " 1\n";
		std::ofstream("/proc/self/setgroups") << "deny";
		std::ofstream("/proc/self/uid_map") << uidMap;
		std::ofstream("/proc/self/gid_map") << gidMap;
		if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
		    mount(varLog.c_str(), "/var/log", nullptr, MS_BIND, nullptr) != 0) {
			perror("mount /var/log");
			_exit(126);
		}
		const int null = open("/dev/null", O_WRONLY);
		dup2(null, STDOUT_FILENO);
		setenv("PLATFORM_STANDIN_SURVEY", setup->surveyFile.c_str(), 1);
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
	*wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	const auto seconds = [](const timeval &t) { return t.tv_sec + t.tv_usec / 1e6; };
	return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Whole processes: the wall time is mostly the program's one-second wait for the network name,
// so the figure that counts is the CPU of the child.
void processBenchmark(benchmark::State &state, bool report)
{
	const size_t folder = static_cast<size_t>(state.range(0));
	std::vector<std::string> command;
	if (report) {
		command = {setup->programDir + "../../surveyrep/surveyrep", "-c", "0"};
	} else {
		const std::string bytesFile = setup->folders[folder] + "/report-bytes.html";
		std::ofstream(bytesFile, std::ios::binary) << setup->processBytes;
		command = {setup->programDir + "surveyrep_same_platform_calls", bytesFile};
	}
	double cpu = 0;
	for (auto _ : state) {
		double wall = 0;
		cpu += runInSandbox(command, setup->folders[folder], &wall);
		state.SetIterationTime(wall);
	}
	state.counters["child_cpu_ms"] = 1e3 * cpu / static_cast<double>(state.iterations());
	state.SetLabel(FOLDERS[folder]);
}

void processReport(benchmark::State &state)
{
	processBenchmark(state, true);
}

void processSameBytes(benchmark::State &state)
{
	processBenchmark(state, false);
}

// Keeps the times per pass of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
	struct Figures {
		double wall = 0;
		double cpu = 0;
		double childCpu = 0;
	};

	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		// With repetitions the median stands for the benchmark, else its one run.
		for (const Run &run : runs) {
			const bool median =
			        run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
			const std::string key = run.run_name.function_name + "/" + run.report_label;
			if (!median && (run.run_type != Run::RT_Iteration || figures.count(key)))
				continue;
			Figures f;
			f.wall = run.GetAdjustedRealTime();
			f.cpu = run.GetAdjustedCPUTime();
			const auto child = run.counters.find("child_cpu_ms");
			if (child != run.counters.end())
				f.childCpu = child->second.value;
			figures[key] = f;
		}
	}

	std::map<std::string, Figures> figures;
};

} // namespace

BENCHMARK(writeReport)->Name("WriteReport")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(writeSameBytes)->Name("WriteSameBytes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(processReport)
        ->Name("ProcessReport")
        ->Arg(0)
        ->Arg(1)
        ->Iterations(PROCESS_RUNS)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
BENCHMARK(processSameBytes)
        ->Name("ProcessSameBytes")
        ->Arg(0)
        ->Arg(1)
        ->Iterations(PROCESS_RUNS)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	Setup shared(argv[0]);
	setup = &shared;
	// The bytes that the program itself writes (its table lies elsewhere, so its cell ids
	// differ from this process's).
	double wall = 0;
	runInSandbox({shared.programDir + "../../surveyrep/surveyrep", "-c", "0"},
	             shared.folders[0], &wall);
	shared.processBytes = readAll(shared.reportPath(0));
	printf("report of %u access points: %zu bytes (the program's: %zu), in %s and %s\n",
	       SS_MAX_RECORDS, shared.bytes.size(), shared.processBytes.size(),
	       shared.folders[0].c_str(), shared.folders[1].c_str());
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	for (const char *folder : FOLDERS) {
		const auto get = [&](const char *name) {
			auto at = reporter.figures.find(std::string(name) + "/" + folder);
			return at == reporter.figures.end() ? RatioReporter::Figures{} : at->second;
		};
		const RatioReporter::Figures report = get("WriteReport"),
		                             bytes = get("WriteSameBytes");
		const RatioReporter::Figures process = get("ProcessReport"),
		                             processBytes = get("ProcessSameBytes");
		if (report.wall > 0 && bytes.wall > 0)
			printf("%s: report / one fwrite: wall %.2f / %.2f ms = %.2f, CPU %.2f / "
			       "%.2f ms "
			       "= %.2f\n",
			       folder, report.wall, bytes.wall, report.wall / bytes.wall,
			       report.cpu, bytes.cpu, report.cpu / bytes.cpu);
		if (process.childCpu > 0 && processBytes.childCpu > 0)
			printf("%s: surveyrep -c 0 / same calls and one fwrite, process CPU: %.2f "
			       "/ %.2f "
			       "ms = %.2f\n",
			       folder, process.childCpu, processBytes.childCpu,
			       process.childCpu / processBytes.childCpu);
	}
	benchmark::Shutdown();
	return 0;
}
