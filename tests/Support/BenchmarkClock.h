#pragma once
// Wall-clock seconds for benchmarks, from an arbitrary origin.

#include <algorithm>
#include <chrono>
#include <functional>

inline double BenchmarkSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The shortest of the runs' wall-clock times, seconds.
inline double BestSeconds(const std::function<void()>& run, int nRepeats)
{
    double fBest = 1e30;
    for (int i = 0; i < nRepeats; ++i)
    {
        const double fStart = BenchmarkSeconds();
        run();
        fBest = std::min(fBest, BenchmarkSeconds() - fStart);
    }
    return fBest;
}
