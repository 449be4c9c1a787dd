#pragma once
// Texts that describe the computer in the renderer's log: the Windows
// version and the processor. Each text is built from a plain record, which
// the Read* functions fill from the system.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// What the Windows version text is made of.
struct WindowsVersionRecord
{
    bool bValid = false; // the version could be read
    OSVERSIONINFOEXA Version = {};
    WORD wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    DWORD dwProductType = 0; // GetProductInfo; 0 when not asked
    bool bServerR2 = false;  // GetSystemMetrics(SM_SERVERR2)
};

WindowsVersionRecord ReadWindowsVersion();

// "Microsoft Windows 11 Pro (build 22621), 64-bit" and the like, or
// "Unsupported Windows version" before Windows 2000 and outside NT.
std::string GetWindowsVersionName(const WindowsVersionRecord& record);
std::string GetWindowsVersionName();

struct CpuidRegisters
{
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

// The registers one cpuid leaf reports.
using CpuidQuery = std::function<CpuidRegisters(uint32_t nLeaf)>;
CpuidRegisters ReadCpuid(uint32_t nLeaf);

// The processor's log lines: "CPU: <brand> (<vendor>)\n" (the vendor alone
// when the processor has no brand text), then " features: ...\n" when it
// reports any of the known features.
std::string DescribeProcessor(const CpuidQuery& query);
