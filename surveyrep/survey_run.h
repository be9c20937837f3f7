// The survey run: options, survey start, waiting for the network name, listings, report, stop.
#ifndef SURVEYREP_SURVEY_RUN_H
#define SURVEYREP_SURVEY_RUN_H

constexpr int SURVEY_DEFAULT_LISTINGS = 3;

// Reads "-c count" into *count (last one wins); any other option, or -c without a value, prints
// the usage text and ends the process with status 0.
void parseOptions(int argc, char **argv, int *count);

// One console listing of the access point records on stdout, bracketed by an update.
void listAccessPoints();

// The whole run; its result is the exit status: 1 when the survey did not start or the report
// could not be written whole, 0 otherwise.
int runSurvey(int argc, char **argv);

#endif
