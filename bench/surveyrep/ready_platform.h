// The benchmark's own libhalyx: where it finds the survey table it serves.
#ifndef BENCH_SURVEYREP_READY_PLATFORM_H
#define BENCH_SURVEYREP_READY_PLATFORM_H

#include <cstdint>

// Names the file that holds an SS_SurveyTable followed by the network name.
constexpr char READY_TABLE_VARIABLE[] = "READY_PLATFORM_TABLE";
// Where the file is mapped: free in every process of a 64-bit host.
constexpr uintptr_t READY_TABLE_ADDRESS = sizeof(void *) == 8 ? 0x3f0000000000u : 0x5f000000u;

#endif
