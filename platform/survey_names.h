// Names of the survey records' codes and bits, for the listing, the report and survey files.
#ifndef PLATFORM_SURVEY_NAMES_H
#define PLATFORM_SURVEY_NAMES_H

#include "platform/survey_records.h"

extern const char *const cipherNames[SS_CIPHER_COUNT];
extern const char *const akmNames[SS_AKM_COUNT];
extern const char *const accessCategoryNames[SS_AC_COUNT];
extern const char *const warningNames[SS_WARNING_COUNT];

#endif
