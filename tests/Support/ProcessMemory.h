#pragma once
// The process's working set for benchmarks, in MiB, and its private bytes;
// the bytes in use in its heaps and its handles, for leak checks.

#include <windows.h>

#include <psapi.h>

struct ProcessMemory
{
    double fWorkingSetMB = 0.0;
    // The largest since the process began, whatever ran before.
    double fPeakWorkingSetMB = 0.0;
    // 0 under Wine.
    size_t nPrivateBytes = 0;
};

// The bytes of the busy blocks of every heap of the process.
inline size_t GetHeapBytesInUse()
{
    HANDLE heaps[256];
    const DWORD nHeaps = GetProcessHeaps(256, heaps);
    size_t nBytes = 0;
    for (DWORD i = 0; i < nHeaps && i < 256; ++i)
    {
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                nBytes += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return nBytes;
}

// The open handles of the process; where the system gives no count, the
// handle values that answer, up to 2^18.
inline DWORD GetHandleCount()
{
    DWORD nHandles = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &nHandles) && nHandles > 0)
        return nHandles;
    for (uintptr_t nValue = 4; nValue < (1u << 18); nValue += 4)
    {
        DWORD dwFlags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(nValue), &dwFlags))
            ++nHandles;
    }
    return nHandles;
}

inline ProcessMemory GetProcessMemory()
{
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof(counters));
    constexpr double kMB = 1024.0 * 1024.0;
    return {double(counters.WorkingSetSize) / kMB, double(counters.PeakWorkingSetSize) / kMB,
            size_t(counters.PrivateUsage)};
}
