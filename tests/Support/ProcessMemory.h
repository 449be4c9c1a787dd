#pragma once
// The process's working set for benchmarks, in MiB.

#include <windows.h>

#include <psapi.h>

struct ProcessMemory
{
    double fWorkingSetMB = 0.0;
    // The largest since the process began, whatever ran before.
    double fPeakWorkingSetMB = 0.0;
};

inline ProcessMemory GetProcessMemory()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    constexpr double kMB = 1024.0 * 1024.0;
    return {double(counters.WorkingSetSize) / kMB, double(counters.PeakWorkingSetSize) / kMB};
}
