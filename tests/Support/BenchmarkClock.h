#pragma once
// Wall-clock seconds for benchmarks, from an arbitrary origin.

#include <chrono>

inline double BenchmarkSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
