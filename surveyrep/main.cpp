// surveyrep: runs a WLAN site survey, lists the access points and writes the HTML report.
#include "common/standard_descriptors.h"
#include "surveyrep/survey_run.h"

int main(int argc, char **argv)
{
	// Before the platform library or the report opens anything on descriptors 0 to 2.
	if (openStandardDescriptors() != 0)
		return 1;
	return runSurvey(argc, argv);
}
