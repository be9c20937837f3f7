// libhalyx stand-in: the site survey calls, serving the survey file that PLATFORM_STANDIN_SURVEY
// names, or the built-in sample survey.
#include "platform/site_survey.h"
#include "platform/survey_records.h"
#include "standins/platform/survey_file.h"
#include "standins/platform/trace.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

constexpr char SURVEY_VARIABLE[] = "PLATFORM_STANDIN_SURVEY";

constexpr int START_BAD_SURVEY = -1;
constexpr int START_ALREADY_RUNNING = -16;
constexpr int NOT_RUNNING = -1;

struct RunningSurvey {
	StandinSurvey survey;
	// The table, with the network name right after it.
	SS_SurveyTable *table = nullptr;
	// What SS_GetSSID hands out: empty until the name filler has run.
	char *name = nullptr;
	// The records of the open update; a fresh copy per update, released by SS_EndUpdate, so
	// that a caller who keeps a record past its update reads freed memory.
	SS_BssRecord *walk = nullptr;
	std::thread nameFiller;
	std::mutex lock;
	std::condition_variable stopping;
	bool stop = false;

	~RunningSurvey()
	{
		delete[] walk;
		free(table);
		free(name);
	}
};

RunningSurvey *running;

bool readFile(const char *path, std::string *text, std::string *error)
{
	FILE *file = fopen(path, "r");
	if (!file) {
		*error = strerror(errno);
		return false;
	}
	char chunk[4096];
	size_t got;
	while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0)
		text->append(chunk, got);
	const bool failed = ferror(file);
	fclose(file);
	if (failed)
		*error = "read error";
	return !failed;
}

bool loadSurvey(StandinSurvey *survey)
{
	const char *path = getenv(SURVEY_VARIABLE);
	std::string text = SAMPLE_SURVEY_JSON;
	std::string error;
	if (path && *path) {
		text.clear();
		if (!readFile(path, &text, &error)) {
			fprintf(stderr, "libhalyx stand-in: survey file %s: %s\n", path,
			        error.c_str());
			return false;
		}
	}
	if (!parseSurvey(text, survey, &error)) {
		fprintf(stderr, "libhalyx stand-in: survey file %s: %s\n",
		        path && *path ? path : "(built-in sample)", error.c_str());
		return false;
	}
	return true;
}

SS_SurveyTable *layOutTable(const StandinSurvey &survey)
{
	const size_t nameSize = survey.ssid.size() + 1;
	auto *table = static_cast<SS_SurveyTable *>(calloc(1, sizeof(SS_SurveyTable) + nameSize));
	if (!table)
		return nullptr;
	table->sweepTotal = survey.sweepTotal;
	table->recordCount = survey.recordCount;
	for (size_t i = 0; i < survey.records.size() && i < SS_MAX_RECORDS; i++)
		table->records[i] = survey.records[i];
	memcpy(reinterpret_cast<char *>(table) + SS_SURVEY_SSID_OFFSET, survey.ssid.data(),
	       survey.ssid.size());
	return table;
}

// Writes the name as the platform library does once it has learnt it: the first byte last, so
// that a reader polling the first byte never sees half a name.
void fillName(RunningSurvey *s)
{
	std::unique_lock<std::mutex> hold(s->lock);
	if (s->stopping.wait_for(hold, std::chrono::milliseconds(s->survey.ssidDelayMs),
	                         [s] { return s->stop; }))
		return;
	const std::string &ssid = s->survey.ssid;
	if (ssid.empty())
		return;
	memcpy(s->name + 1, ssid.data() + 1, ssid.size() - 1);
	__atomic_store_n(s->name, ssid[0], __ATOMIC_RELEASE);
}

void endWalk(RunningSurvey *s)
{
	delete[] s->walk;
	s->walk = nullptr;
}

int start()
{
	if (running)
		return START_ALREADY_RUNNING;
	std::unique_ptr<RunningSurvey> s(new RunningSurvey);
	if (!loadSurvey(&s->survey))
		return START_BAD_SURVEY;
	if (s->survey.startResult != 0)
		return s->survey.startResult;
	s->table = layOutTable(s->survey);
	s->name = static_cast<char *>(calloc(1, s->survey.ssid.size() + 1));
	if (!s->table || !s->name) {
		fprintf(stderr, "libhalyx stand-in: out of memory\n");
		return START_BAD_SURVEY;
	}
	s->nameFiller = std::thread(fillName, s.get());
	running = s.release();
	return 0;
}

} // namespace

// Exceptions stay inside the library: a C caller cannot take them.
extern "C" int SS_Start(void)
{
	standin_trace("SS_Start()");
	try {
		return start();
	} catch (const std::exception &e) {
		fprintf(stderr, "libhalyx stand-in: cannot start the survey: %s\n", e.what());
	} catch (...) {
		fprintf(stderr, "libhalyx stand-in: cannot start the survey\n");
	}
	return START_BAD_SURVEY;
}

extern "C" char *SS_GetSSID(void)
{
	standin_trace("SS_GetSSID()");
	if (!running || running->survey.nullSsid)
		return nullptr;
	return running->name;
}

extern "C" int SS_BeginUpdate(void)
{
	standin_trace("SS_BeginUpdate()");
	if (!running)
		return NOT_RUNNING;
	endWalk(running);
	const std::vector<SS_BssRecord> &records = running->survey.records;
	running->walk = new (std::nothrow) SS_BssRecord[records.size() + 1];
	if (!running->walk)
		return NOT_RUNNING;
	if (!records.empty())
		memcpy(running->walk, records.data(), records.size() * sizeof(SS_BssRecord));
	return 0;
}

extern "C" SS_BssRecord *SS_GetBSSID(int index)
{
	standin_trace("SS_GetBSSID(%d)", index);
	if (!running || !running->walk || index < 0 ||
	    static_cast<size_t>(index) >= running->survey.records.size())
		return nullptr;
	return &running->walk[index];
}

extern "C" int SS_EndUpdate(void)
{
	standin_trace("SS_EndUpdate()");
	if (!running)
		return NOT_RUNNING;
	endWalk(running);
	return 0;
}

extern "C" SS_SurveyTable *SS_GetSiteSurvey(void)
{
	standin_trace("SS_GetSiteSurvey()");
	if (!running || running->survey.nullSurvey)
		return nullptr;
	return running->table;
}

extern "C" int SS_Stop(void)
{
	standin_trace("SS_Stop()");
	RunningSurvey *s = running;
	if (!s)
		return NOT_RUNNING;
	{
		std::lock_guard<std::mutex> hold(s->lock);
		s->stop = true;
	}
	s->stopping.notify_all();
	try {
		s->nameFiller.join();
	} catch (...) {
		// The filler may still write the name: keep everything it could touch.
		return NOT_RUNNING;
	}
	delete s;
	running = nullptr;
	return 0;
}
