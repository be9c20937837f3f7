// The report of a full survey (256 access points, ten neighbour entries each) written through
// the markup formatter, against the same bytes written with one fwrite; prints their ratio.
#include "survey_fixture.h"
#include "surveyrep/html_format.h"
#include "surveyrep/survey_report.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace
{

const char WRITE_REPORT[] = "WriteReport";
const char WRITE_BYTES[] = "WriteSameBytes";

struct Setup {
	SurveyFixture survey = makeFullSurvey(SS_MAX_RECORDS);
	std::string bytes;
	std::string folder;
	std::string path;

	Setup()
	{
		char pattern[] = "/tmp/surveyrep-bench-XXXXXX";
		const char *made = mkdtemp(pattern);
		if (!made) {
			perror("mkdtemp");
			exit(1);
		}
		folder = made;
		const std::string sample = folder + "/sitesurvey.html";
		path = sample;
		writeFile();
		FILE *file = fopen(path.c_str(), "r");
		char chunk[65536];
		size_t n;
		while ((n = fread(chunk, 1, sizeof(chunk), file)) > 0)
			bytes.append(chunk, n);
		fclose(file);
		unlink(sample.c_str());
		// SURVEY_BENCH_OUTPUT (e.g. /dev/null) leaves the file system out of both.
		const char *output = getenv("SURVEY_BENCH_OUTPUT");
		if (output && *output)
			path = output;
	}
	~Setup()
	{
		if (path.compare(0, folder.size(), folder) == 0)
			unlink(path.c_str());
		rmdir(folder.c_str());
	}

	// As the program writes it: created or emptied, written, closed. The filter starts afresh
	// each time so that every pass writes the same bytes.
	void writeFile()
	{
		tag_state = TEXT;
		tag_depth = 0;
		FILE *file = openReportFile(path.c_str());
		writeReportDocument(file, survey.table());
		fclose(file);
	}
};

Setup *setup;

void writeReport(benchmark::State &state)
{
	for (auto _ : state)
		setup->writeFile();
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup->bytes.size()));
}

void writeSameBytes(benchmark::State &state)
{
	for (auto _ : state) {
		FILE *file = fopen(setup->path.c_str(), "w+");
		fwrite(setup->bytes.data(), 1, setup->bytes.size(), file);
		fclose(file);
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup->bytes.size()));
}

// Keeps the time per pass of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		// With repetitions the median stands for the benchmark, else its one run.
		for (const Run &run : runs) {
			const std::string &name = run.run_name.function_name;
			if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
				medians[name] = run.GetAdjustedRealTime();
			else if (run.run_type == Run::RT_Iteration)
				times[name] = run.GetAdjustedRealTime();
		}
	}
	double time(const std::string &name) const
	{
		auto median = medians.find(name);
		if (median != medians.end())
			return median->second;
		auto run = times.find(name);
		return run == times.end() ? 0 : run->second;
	}

private:
	std::map<std::string, double> times;
	std::map<std::string, double> medians;
};

} // namespace

BENCHMARK(writeReport)->Name(WRITE_REPORT)->Unit(benchmark::kMillisecond);
BENCHMARK(writeSameBytes)->Name(WRITE_BYTES)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
	benchmark::Initialize(&argc, argv);
	Setup shared;
	setup = &shared;
	printf("report of %u access points: %zu bytes, written to %s\n", SS_MAX_RECORDS,
	       shared.bytes.size(), shared.path.c_str());
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	const double report = reporter.time(WRITE_REPORT);
	const double bytes = reporter.time(WRITE_BYTES);
	if (report > 0 && bytes > 0)
		printf("report / one fwrite: %.2f ms / %.2f ms = %.2f\n", report, bytes,
		       report / bytes);
	benchmark::Shutdown();
	return 0;
}
