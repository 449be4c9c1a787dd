/*
 * Answers questions about the running program, Windows and its user, and measures the processor
 * clock. The functions keep no state between calls, and most turn a failed system call into a
 * plain default instead of an error. Program folder builds on program path, the named Windows
 * checks build on one version query, and the clock measurement combines a timed wait with a second
 * run that measures its overhead.
 */
#include "Engine/Utils/OSUtils.h"

#include "Engine/Utils/TextConversion.h"

#include <windows.h>

#include <intrin.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr unsigned kClockWaitMs = 50;
constexpr float kTwoPi = 6.2831855f;
constexpr DWORD kGeoBelize = 24;
constexpr DWORD kGeoUnitedStates = 244;

using WaitFunction = void (*)(unsigned nMilliseconds);

// Cycles spent in the call. RDTSC is always allowed in user mode on
// Windows and the counter calls cannot raise, so no exception guard is
// needed here.
uint64_t MeasureCycles(WaitFunction pfnWait, unsigned nMilliseconds)
{
    const uint64_t nStart = __rdtsc();
    pfnWait(nMilliseconds);
    return __rdtsc() - nStart;
}

// Reads the performance counter until the ticks since the first reading
// stop satisfying the test against the target of the given milliseconds.
template <class TKeepReading>
void SpinOnCounter(unsigned nMilliseconds, TKeepReading keepReading)
{
    LARGE_INTEGER frequency;
    if (!QueryPerformanceFrequency(&frequency))
        return;
    // Dividing first keeps the product small: 10,000,000 ticks a second and 50 ms give 10,000 * 50
    // = 500,000 ticks.
    const LONGLONG nTarget = frequency.QuadPart / 1000 * nMilliseconds;
    LARGE_INTEGER start;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&start);
    // The loop body runs before the test, so a wait and a probe both make at least one reading
    // after the start.
    do
        QueryPerformanceCounter(&now);
    while (keepReading(now.QuadPart - start.QuadPart, nTarget));
}

void BusyWaitMs(unsigned nMilliseconds)
{
    SpinOnCounter(nMilliseconds, [](LONGLONG nElapsed, LONGLONG nTarget) { return nElapsed < nTarget; });
}

// The same calls as BusyWaitMs without the wait (it stops after one more
// reading): their cost, subtracted from the measurement.
void ProbeCounterOverhead(unsigned nMilliseconds)
{
    SpinOnCounter(nMilliseconds, [](LONGLONG nElapsed, LONGLONG nTarget) { return nElapsed == nTarget; });
}
} // namespace

std::string GetProgramPath()
{
    // Tries 261, 1044, 4176 and 16704 bytes. A returned length equal to the buffer size means the
    // path was cut, so the next size is tried; if none is enough the result is empty.
    for (DWORD nSize = MAX_PATH + 1; nSize <= 65536; nSize *= 4)
    {
        std::vector<char> path(nSize);
        const DWORD nLength = GetModuleFileNameA(nullptr, path.data(), nSize);
        if (nLength == 0)
            return std::string();
        if (nLength < nSize)
            return std::string(path.data(), nLength);
    }
    return std::string();
}

std::string GetProgramFolder()
{
    const std::string program = GetProgramPath();
    const size_t nSlash = program.find_last_of('\\');
    // The final backslash is kept, so a file name can be appended directly: "C:\Game\App.exe"
    // gives "C:\Game\".
    return nSlash == std::string::npos ? std::string() : program.substr(0, nSlash + 1);
}

bool Is64BitWindows()
{
#if defined(_WIN64)
    return true;
#else
    using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    const HMODULE hKernel = GetModuleHandleA("kernel32");
    const auto pfnGetNativeSystemInfo = FindSystemFunction<GetNativeSystemInfoFn>(hKernel, "GetNativeSystemInfo");
    const auto pfnIsWow64Process = FindSystemFunction<IsWow64ProcessFn>(hKernel, "IsWow64Process");
    if (!pfnGetNativeSystemInfo || !pfnIsWow64Process)
        return false;
    SYSTEM_INFO info;
    pfnGetNativeSystemInfo(&info);
    BOOL bWow64 = FALSE;
    // This branch is built for 32-bit programs, and such a program runs under WOW64 just when
    // Windows itself is 64-bit.
    return pfnIsWow64Process(GetCurrentProcess(), &bWow64) && bWow64;
#endif
}

bool GetWindowsVersion(OSVERSIONINFOEXA& version)
{
    version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // RtlGetVersion reports the real system version, while GetVersionExA may report an older one
    // depending on the program's manifest. The latter serves as the fallback.
    const auto pfnRtlGetVersion = FindSystemFunction<RtlGetVersionFn>(GetModuleHandleA("ntdll.dll"), "RtlGetVersion");
    if (!pfnRtlGetVersion)
        return GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version)) != FALSE;

    OSVERSIONINFOEXW wide = {};
    wide.dwOSVersionInfoSize = sizeof(wide);
    if (pfnRtlGetVersion(&wide) != 0)
        return false;
    version.dwMajorVersion = wide.dwMajorVersion;
    version.dwMinorVersion = wide.dwMinorVersion;
    version.dwBuildNumber = wide.dwBuildNumber;
    version.dwPlatformId = wide.dwPlatformId;
    const std::string servicePack = FromWide(BoundedText(wide.szCSDVersion));
    // std::string::copy writes no terminating zero. The structure was cleared at the start and the
    // last byte is left out of the copy, so the text stays terminated even when cut.
    servicePack.copy(version.szCSDVersion, sizeof(version.szCSDVersion) - 1);
    version.wServicePackMajor = wide.wServicePackMajor;
    version.wServicePackMinor = wide.wServicePackMinor;
    version.wSuiteMask = wide.wSuiteMask;
    version.wProductType = wide.wProductType;
    return true;
}

bool IsWindowsVersionOrLater(DWORD dwMajor, DWORD dwMinor)
{
    OSVERSIONINFOEXA version;
    // A failed version query counts as an older system.
    if (!GetWindowsVersion(version) || version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return false;
    // The minor number matters only when the major numbers are equal: asked for 6.1, version 6.0
    // fails, while 6.1 and 10.0 pass.
    return version.dwMajorVersion > dwMajor || (version.dwMajorVersion == dwMajor && version.dwMinorVersion >= dwMinor);
}

bool IsWindows7OrLater()
{
    // Windows 7 is version 6.1 of the NT line and Windows 8 is 6.2.
    return IsWindowsVersionOrLater(6, 1);
}

bool IsWindows8OrLater()
{
    return IsWindowsVersionOrLater(6, 2);
}

// The optional flag tells a file that cannot be opened from an empty one, since both give 0.
int32_t GetFileLength(const char* pszPath, bool* pbSuccess)
{
    std::FILE* pFile = std::fopen(pszPath, "rb");
    if (!pFile)
    {
        if (pbSuccess)
            *pbSuccess = false;
        return 0;
    }
    std::fseek(pFile, 0, SEEK_END);
    const long nLength = std::ftell(pFile);
    std::fclose(pFile);
    if (pbSuccess)
        *pbSuccess = true;
    return static_cast<int32_t>(nLength);
}

// Blocks the caller for about 50 ms. Cycles divided by microseconds are megahertz: 150,000,000
// cycles over 50,000 microseconds give 3000. The difference is made signed before the division, so
// an overhead above the wait gives a negative number and not a huge one.
int32_t GetCpuClockMHz()
{
    const uint64_t nWait = MeasureCycles(&BusyWaitMs, kClockWaitMs);
    const uint64_t nOverhead = MeasureCycles(&ProbeCounterOverhead, kClockWaitMs);
    return static_cast<int32_t>(static_cast<int64_t>(nWait - nOverhead) / (kClockWaitMs * 1000));
}

CCpuClock::CCpuClock() : m_nClockMHz(GetCpuClockMHz()) {}

bool Uses24HourClock()
{
    // Room for one digit and its terminating zero.
    char format[2] = {};
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_ITIME, format, sizeof(format)))
        return false;
    return format[0] == '1';
}

bool IsGeoOutsideUsAndBelize()
{
    DWORD nGeoId = 0;
    // With LOCALE_RETURN_NUMBER the call writes a binary DWORD into the buffer, whose size is
    // still given in characters, here 4. A failed query counts as being outside both regions.
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IGEOID | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&nGeoId),
                        sizeof(nGeoId) / sizeof(char)))
        return true;
    return nGeoId != kGeoBelize && nGeoId != kGeoUnitedStates;
}

bool IsUserAdmin()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID pAdministrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                  0, &pAdministrators))
        return false;
    BOOL bMember = FALSE;
    // The null token means the caller's own. Under User Account Control an administrator's program
    // that is not elevated gives false, because the group is then present for denying access only.
    // The answer is stored first so that the SID is freed on either outcome.
    const bool bChecked = CheckTokenMembership(nullptr, pAdministrators, &bMember) != FALSE;
    FreeSid(pAdministrators);
    return bChecked && bMember;
}

float WrapAngle(float fAngle)
{
    // fmod keeps the sign of its input, so -1.0 stays -1.0 and needs one full turn added, giving
    // about 5.283; 7.0 gives about 0.717. The result lies between 0 and kTwoPi, both included.
    float fWrapped = std::fmod(fAngle, kTwoPi);
    if (fWrapped < 0.0f)
        fWrapped += kTwoPi;
    return fWrapped;
}
