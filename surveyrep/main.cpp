// surveyrep: runs a WLAN site survey, lists the access points and writes the HTML report.
#include "common/standard_descriptors.h"
#include "common/standard_output.h"
#include "surveyrep/survey_run.h"

namespace
{
constexpr char PROGRAM[] = "surveyrep";
} // namespace

int main(int argc, char **argv)
{
	// Before the platform library or the report opens anything on descriptors 0 to 2.
	if (openStandardDescriptors(PROGRAM) != 0)
		return 1;
	return finishStandardOutput(PROGRAM, runSurvey(argc, argv));
}
