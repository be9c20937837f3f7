// Console listing of one access point record: identity, signal, warnings, rates, WMM, channels,
// ciphers. Every printer writes to the stream it is given (stdout in the program).
#ifndef SURVEYREP_CONSOLE_LISTING_H
#define SURVEYREP_CONSOLE_LISTING_H

#include "platform/survey_records.h"

#include <cstdint>
#include <cstdio>

void printApRecord(FILE *out, const SS_BssRecord *record);
void printRates(FILE *out, uint16_t rateMap);
void printWarnings(FILE *out, uint32_t warningFlags);
void printWmm(FILE *out, const SS_BssRecord *record);
void printAcParams(FILE *out, const AcParamRecord &ac);
void printChannelPower(FILE *out, const uint8_t *channelPower, unsigned count);
void printSecurity(FILE *out, const SS_BssRecord *record);

#endif
