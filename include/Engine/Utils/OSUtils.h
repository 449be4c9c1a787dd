#pragma once
// Operating-system queries shared by both programs. Failures show only in
// the result; nothing here logs.

#include <windows.h>

#include <cstdint>
#include <string>

// The export of a loaded module as its own function type; null when the
// module is null or lacks it (an older Windows, or Wine).
template <class Fn>
Fn FindSystemFunction(HMODULE hModule, const char* pszName)
{
    if (!hModule)
        return nullptr;
    // Through void*: a direct cast from FARPROC warns under -Wcast-function-type.
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
}

// The full path of the running program, of any length; empty when it
// cannot be read.
std::string GetProgramPath();
// Its folder with the closing backslash; empty when unknown.
std::string GetProgramFolder();

// True on 64-bit Windows. A 64-bit build knows it at compile time.
bool Is64BitWindows();

// The running Windows version as RtlGetVersion tells it, whatever the
// program's manifest claims; false when it cannot be read.
bool GetWindowsVersion(OSVERSIONINFOEXA& version);
// Whether Windows NT of at least that version runs; false when unknown.
bool IsWindowsVersionOrLater(DWORD dwMajor, DWORD dwMinor);
bool IsWindows7OrLater();
bool IsWindows8OrLater();

// The file's length in bytes, or 0 when it cannot be opened; the flag, when
// given, says which.
int32_t GetFileLength(const char* pszPath, bool* pbSuccess = nullptr);

// The processor clock in MHz, measured over a 50 ms busy wait.
int32_t GetCpuClockMHz();

// The processor clock, measured once on construction.
class CCpuClock
{
public:
    CCpuClock();

    int32_t GetClockMHz() const { return m_nClockMHz; }

private:
    int32_t m_nClockMHz = -1;
};

// Whether the user's locale shows times on a 24-hour clock.
bool Uses24HourClock();
// False only when the user's location is the United States or Belize.
bool IsGeoOutsideUsAndBelize();
// Whether the calling thread's token is in the local Administrators group.
bool IsUserAdmin();

// The angle in radians brought into [0, 2π).
float WrapAngle(float fAngle);
