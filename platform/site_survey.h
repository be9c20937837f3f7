// Site survey calls of the handset platform libraries (libhalyx, libmoriba).
#ifndef PLATFORM_SITE_SURVEY_H
#define PLATFORM_SITE_SURVEY_H

// Laid out by the platform library; platform/survey_records.h gives the layouts.
struct SS_BssRecord;
struct SS_SurveyTable;

extern "C" {
int SS_Start(void);
char *SS_GetSSID(void);
int SS_BeginUpdate(void);
SS_BssRecord *SS_GetBSSID(int index);
int SS_EndUpdate(void);
SS_SurveyTable *SS_GetSiteSurvey(void);
int SS_Stop(void);
}

#endif
