#include "Engine/Utils/Timer.h"

#include <mmsystem.h>

#include <atomic>
#include <ctime>
#include <time.h>

namespace
{
constexpr int64_t kDebugFrequency = 1000;
constexpr uint64_t kFileTimeUnitsPerSecond = 10000000;

constexpr HardwareClock kPlatformClock = {&timeGetTime, &QueryPerformanceCounter, &QueryPerformanceFrequency};
HardwareClock s_Clock = kPlatformClock;

std::atomic<int> s_nTimerMode{kTimerModeReal};
// Kept apart for the unknown modes, which get the real clock if it exists.
std::atomic<CTimer*> s_pRealTimer{nullptr};

bool IsDebugMode()
{
    return s_nTimerMode.load() == kTimerModeDebug;
}

// The debug clock's time in whole milliseconds.
int64_t DebugMilliseconds()
{
    return static_cast<int64_t>(GetGlobalTimer()->GetTime() * 1000.0);
}

CTimer* CreateRealTimer()
{
    LARGE_INTEGER frequency;
    if (s_Clock.pfnQueryPerformanceFrequency(&frequency))
        return new CGlobalRealTimer<CQueryPerformanceTimer>;
    return new CGlobalRealTimer<CMultimediaTimer>;
}

// The debug clock's date: 2022-08-01 01:35:25 plus the global time.
void DebugSystemTime(SYSTEMTIME* pTime)
{
    const SYSTEMTIME start = {2022, 8, 1, 1, 1, 35, 25, 0};
    FILETIME fileTime;
    SystemTimeToFileTime(&start, &fileTime);
    ULARGE_INTEGER units;
    units.LowPart = fileTime.dwLowDateTime;
    units.HighPart = fileTime.dwHighDateTime;
    units.QuadPart += static_cast<int64_t>(GetGlobalTimer()->GetTime() * kFileTimeUnitsPerSecond);
    fileTime.dwLowDateTime = units.LowPart;
    fileTime.dwHighDateTime = units.HighPart;
    FileTimeToSystemTime(&fileTime, pTime);
}
} // namespace

// --- CMultimediaTimer --------------------------------------------------------

CTimerPeriod::CTimerPeriod(uint32_t nPeriod) : m_nPeriod(nPeriod)
{
    if (m_nPeriod)
        timeBeginPeriod(m_nPeriod);
}

CTimerPeriod::~CTimerPeriod()
{
    if (m_nPeriod)
        timeEndPeriod(m_nPeriod);
}

CMultimediaTimer::CMultimediaTimer()
{
    TIMECAPS caps = {};
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR)
        m_nPeriod = caps.wPeriodMin;
    m_nStart = ReadNow();
}

void CMultimediaTimer::SetSpeed(float fSpeed)
{
    Reset(static_cast<float>(GetTime()));
    m_fSpeed = fSpeed;
}

double CMultimediaTimer::GetTime()
{
    const int32_t nElapsed = static_cast<int32_t>(ReadNow() - m_nStart);
    return nElapsed * 0.001 * m_fSpeed + m_fOffset;
}

void CMultimediaTimer::Reset(float fTime)
{
    m_nStart = ReadNow();
    m_fOffset = fTime;
}

uint32_t CMultimediaTimer::ReadNow() const
{
    const CTimerPeriod period(m_nPeriod);
    return TimerGetTime();
}

// --- CQueryPerformanceTimer --------------------------------------------------

CQueryPerformanceTimer::CQueryPerformanceTimer()
{
    LARGE_INTEGER value = {};
    TimerQueryPerformanceFrequency(&value);
    m_nFrequency = value.QuadPart;
    m_fSecondsPerCount = 1.0 / static_cast<double>(m_nFrequency);
    TimerQueryPerformanceCounter(&value);
    m_nStart = value.QuadPart;
}

double CQueryPerformanceTimer::GetTime()
{
    LARGE_INTEGER now;
    TimerQueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - m_nStart) * m_fSecondsPerCount + m_fOffset;
}

void CQueryPerformanceTimer::Reset(float fTime)
{
    LARGE_INTEGER now;
    TimerQueryPerformanceCounter(&now);
    m_nStart = now.QuadPart;
    m_fOffset = fTime;
}

// --- CLocalTimer -------------------------------------------------------------

CLocalTimer::CLocalTimer(CTimer* pParent, float fSpeed, float fTime)
    : m_fSpeed(fSpeed), m_fTime(fTime), m_fParentTime(pParent->GetTime()), m_pParent(pParent)
{
}

void CLocalTimer::SetSpeed(float fSpeed)
{
    GetTime();
    m_fSpeed = fSpeed;
}

double CLocalTimer::GetTime()
{
    const double fParentTime = m_pParent->GetTime();
    m_fTime += (fParentTime - m_fParentTime) * m_fSpeed;
    m_fParentTime = fParentTime;
    return m_fTime;
}

void CLocalTimer::Reset(float fTime)
{
    m_fTime = fTime;
    m_fParentTime = m_pParent->GetTime();
}

double CLocalTimer::GetFrameTime()
{
    return m_pParent->GetFrameTime() * m_fSpeed;
}

double CLocalTimer::GetAverageFrameTime()
{
    return m_pParent->GetAverageFrameTime() * m_fSpeed;
}

// --- The global clock --------------------------------------------------------

CTimer* GetGlobalTimer()
{
    switch (s_nTimerMode.load())
    {
    case kTimerModeReal:
    {
        static CTimer* const s_pTimer = s_pRealTimer = CreateRealTimer();
        return s_pTimer;
    }
    case kTimerModeDebug:
    {
        static CTimer* const s_pTimer = new CGlobalDebugTimer;
        return s_pTimer;
    }
    default: return s_pRealTimer;
    }
}

void SetGlobalTimerMode(int nMode)
{
    s_nTimerMode = nMode;
}

int GetGlobalTimerMode()
{
    return s_nTimerMode;
}

// --- Clocks that follow the mode ---------------------------------------------

void TimerGetLocalTime(SYSTEMTIME* pTime)
{
    if (IsDebugMode())
        DebugSystemTime(pTime);
    else
        GetLocalTime(pTime);
}

void TimerGetSystemTime(SYSTEMTIME* pTime)
{
    if (IsDebugMode())
        DebugSystemTime(pTime);
    else
        GetSystemTime(pTime);
}

int64_t TimerTime64()
{
    if (!IsDebugMode())
        return _time64(nullptr);
    std::tm start = {};
    start.tm_sec = 25;
    start.tm_min = 35;
    start.tm_hour = 1;
    start.tm_mday = 1;
    start.tm_mon = 7;
    start.tm_year = 122;
    start.tm_yday = 212;
    const int64_t nStart = _mktime64(&start);
    const int64_t nMilliseconds = static_cast<int32_t>(GetGlobalTimer()->GetTime() * 1000.0);
    return (nStart * 10000000 + nMilliseconds * 10000) / 10000000;
}

DWORD TimerGetTime()
{
    if (IsDebugMode())
        return static_cast<DWORD>(DebugMilliseconds());
    return s_Clock.pfnTimeGetTime();
}

void TimerGetSystemTimeAsFileTime(FILETIME* pTime)
{
    if (!IsDebugMode())
    {
        GetSystemTimeAsFileTime(pTime);
        return;
    }
    SYSTEMTIME time;
    TimerGetLocalTime(&time);
    SystemTimeToFileTime(&time, pTime);
}

BOOL TimerQueryPerformanceCounter(LARGE_INTEGER* pCount)
{
    if (!IsDebugMode())
        return s_Clock.pfnQueryPerformanceCounter(pCount);
    pCount->QuadPart = DebugMilliseconds();
    return TRUE;
}

BOOL TimerQueryPerformanceFrequency(LARGE_INTEGER* pFrequency)
{
    if (!IsDebugMode())
        return s_Clock.pfnQueryPerformanceFrequency(pFrequency);
    pFrequency->QuadPart = kDebugFrequency;
    return TRUE;
}

void SetHardwareClock(const HardwareClock* pClock)
{
    s_Clock = pClock ? *pClock : kPlatformClock;
}
