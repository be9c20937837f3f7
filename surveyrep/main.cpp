// surveyrep: runs a WLAN site survey, lists the access points and writes the HTML report.
#include "surveyrep/survey_run.h"

int main(int argc, char **argv)
{
	return runSurvey(argc, argv);
}
