// Name tables of the survey records' codes and bits.
#include "platform/survey_names.h"

const char *const cipherNames[SS_CIPHER_COUNT] = {
        "None", "WEP40", "WEP104", "TKIP", "CCMP", "TOVIK_ALMER", "TOVIK", "ALMER",
};

const char *const akmNames[SS_AKM_COUNT] = {
        "WPA1_1X", "WPA_PSK", "WPA2_1X", "WPA2_PSK", "WPA1_ZOREV", "WPA2_ZOREV",
};

const char *const accessCategoryNames[SS_AC_COUNT] = {
        "Best Effort",
        "Background",
        "Video",
        "Voice",
};

const char *const warningNames[SS_WARNING_COUNT] = {
        "beaconInterval",
        "dtimPeriod",
        "capability",
        "basicRateMap",
        "rateBitMap",
        "frequencyHopping",
        "cfie",
        "ibss",
        "countryString",
        "regulatoryDomain",
        "wmm",
        "uapsd",
        "proxyArp",
        "security",
        "dot11d_disabled",
        "noSpectrumMgmt",
        "channelUnsupported",
        "channelProfile",
        "qbss",
        "privacy",
        "lowRate",
};
