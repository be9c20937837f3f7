// Reads the survey file that PLATFORM_STANDIN_SURVEY names as the libhalyx stand-in serves it:
// status 0 when the stand-in starts the survey, 1 (after the stand-in's message) when it refuses.
#include "platform/site_survey.h"

int main()
{
	if (SS_Start() != 0)
		return 1;
	SS_Stop();
	return 0;
}
