#include <gtest/gtest.h>

#include <cstring>

#include "Engine/Utils/Timer.h"

namespace
{
// The float 0.01 widened to double: the debug clock's step.
constexpr double kDebugStep = 0.009999999776482582;
// Millisecond counts a few seconds apart do not subtract exactly.
constexpr double kTolerance = 1e-9;

// A hand-driven parent for the local timers.
class FakeTimer : public CTimer
{
public:
    double GetTime() override { return fTime; }
    double GetFrameTime() override { return fFrameTime; }
    double GetAverageFrameTime() override { return fAverageFrameTime; }

    double fTime = 0.0;
    double fFrameTime = 0.0;
    double fAverageFrameTime = 0.0;
};

// The hardware counters, in milliseconds, moved only by the test.
int64_t s_nFakeCounter = 0;
DWORD s_nFakeMilliseconds = 0;

DWORD WINAPI FakeTimeGetTime()
{
    return s_nFakeMilliseconds;
}

BOOL WINAPI FakeQueryPerformanceCounter(LARGE_INTEGER* pCount)
{
    pCount->QuadPart = s_nFakeCounter;
    return TRUE;
}

BOOL WINAPI FakeQueryPerformanceFrequency(LARGE_INTEGER* pFrequency)
{
    pFrequency->QuadPart = 1000;
    return TRUE;
}

class FakeClockTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_nFakeCounter = 0;
        s_nFakeMilliseconds = 0;
        const HardwareClock fake = {&FakeTimeGetTime, &FakeQueryPerformanceCounter, &FakeQueryPerformanceFrequency};
        SetHardwareClock(&fake);
    }
    void TearDown() override { SetHardwareClock(nullptr); }

    static void Advance(int64_t nMilliseconds)
    {
        s_nFakeCounter += nMilliseconds;
        s_nFakeMilliseconds += static_cast<DWORD>(nMilliseconds);
    }
};

class DebugModeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGlobalTimerMode(kTimerModeDebug);
        GetGlobalTimer()->Reset(0.0f);
    }
    void TearDown() override { SetGlobalTimerMode(kTimerModeReal); }
};
} // namespace

TEST(DebugTimerTest, TenFramesAreTenFixedSteps)
{
    CGlobalDebugTimer timer;
    for (int i = 0; i < 10; ++i)
        timer.UpdateFrame();
    EXPECT_EQ(timer.GetTime(), 10 * kDebugStep);
    EXPECT_EQ(timer.GetFrameTime(), kDebugStep);

    timer.Pause();
    timer.UpdateFrame();
    EXPECT_EQ(timer.GetTime(), 11 * kDebugStep) << "the debug clock does not pause";
    timer.SetSpeed(0.5f);
    timer.Reset(2.0f);
    timer.UpdateFrame();
    EXPECT_EQ(timer.GetTime(), 2.5);
    EXPECT_EQ(timer.GetSpeed(), 0.0);
    EXPECT_EQ(timer.GetAverageFrameTime(), 0.0);
}

TEST_F(DebugModeTest, HardwareTimersAndClocksFollowTheDebugClock)
{
    CTimer* pGlobal = GetGlobalTimer();
    EXPECT_EQ(GetGlobalTimer(), pGlobal);
    CQueryPerformanceTimer counter;
    CMultimediaTimer multimedia;
    const int64_t nStartSeconds = TimerTime64();
    for (int i = 0; i < 10; ++i)
        pGlobal->UpdateFrame();
    EXPECT_EQ(pGlobal->GetTime(), 10 * kDebugStep);
    EXPECT_NEAR(counter.GetTime(), pGlobal->GetTime(), 0.001);
    EXPECT_NEAR(multimedia.GetTime(), pGlobal->GetTime(), 0.001);

    EXPECT_EQ(TimerGetTime(), 99u);
    LARGE_INTEGER value;
    EXPECT_TRUE(TimerQueryPerformanceCounter(&value));
    EXPECT_EQ(value.QuadPart, 99);
    EXPECT_TRUE(TimerQueryPerformanceFrequency(&value));
    EXPECT_EQ(value.QuadPart, 1000);

    SYSTEMTIME local;
    SYSTEMTIME system;
    TimerGetLocalTime(&local);
    TimerGetSystemTime(&system);
    EXPECT_EQ(local.wYear, 2022);
    EXPECT_EQ(local.wMonth, 8);
    EXPECT_EQ(local.wDay, 1);
    EXPECT_EQ(local.wDayOfWeek, 1);
    EXPECT_EQ(local.wHour, 1);
    EXPECT_EQ(local.wMinute, 35);
    EXPECT_EQ(local.wSecond, 25);
    EXPECT_EQ(local.wMilliseconds, 99);
    EXPECT_EQ(std::memcmp(&local, &system, sizeof(local)), 0);

    FILETIME fileTime;
    TimerGetSystemTimeAsFileTime(&fileTime);
    SYSTEMTIME fromFileTime;
    FileTimeToSystemTime(&fileTime, &fromFileTime);
    EXPECT_EQ(std::memcmp(&local, &fromFileTime, sizeof(local)), 0);

    // Whole seconds only; the start depends on the time zone.
    EXPECT_EQ(TimerTime64(), nStartSeconds);
    pGlobal->Reset(61.5f);
    EXPECT_EQ(TimerTime64(), nStartSeconds + 61);
}

TEST(GlobalTimerTest, OneClockPerMode)
{
    CTimer* pReal = GetGlobalTimer();
    ASSERT_NE(pReal, nullptr);
    EXPECT_EQ(GetGlobalTimer(), pReal);

    SetGlobalTimerMode(kTimerModeDebug);
    CTimer* pDebug = GetGlobalTimer();
    EXPECT_NE(pDebug, pReal);
    SetGlobalTimerMode(2);
    EXPECT_EQ(GetGlobalTimer(), pReal) << "an unknown mode gets the real clock";
    SetGlobalTimerMode(kTimerModeReal);
    EXPECT_EQ(GetGlobalTimer(), pReal);
    EXPECT_EQ(GetGlobalTimerMode(), kTimerModeReal);
}

TEST_F(FakeClockTest, RealClockMovesOnlyOncePerFrame)
{
    CGlobalRealTimer<CQueryPerformanceTimer> timer;
    timer.Reset(0.0f);
    EXPECT_EQ(timer.GetAverageFrameTime(), 0.0);
    Advance(16);
    EXPECT_EQ(timer.GetTime(), 0.0) << "reads between frames do not touch the hardware";
    timer.UpdateFrame();
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.016);
    EXPECT_DOUBLE_EQ(timer.GetFrameTime(), 0.016);

    timer.SetSpeed(2.0f);
    EXPECT_EQ(timer.GetSpeed(), 2.0);
    Advance(10);
    timer.UpdateFrame();
    EXPECT_DOUBLE_EQ(timer.GetFrameTime(), 0.020);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.036);
    EXPECT_DOUBLE_EQ(timer.GetAverageFrameTime(), 0.018);

    timer.SetFrameTime(0.5f);
    EXPECT_EQ(timer.GetFrameTime(), 0.5);
    timer.Reset(3.0f);
    EXPECT_EQ(timer.GetTime(), 3.0);
    EXPECT_EQ(timer.GetFrameTime(), 0.0);
    EXPECT_EQ(timer.GetAverageFrameTime(), 0.0);
}

TEST_F(FakeClockTest, PauseKeepsTheTimeAndResumeCountsOnlyWhatFollows)
{
    CGlobalRealTimer<CQueryPerformanceTimer> timer;
    timer.Reset(0.0f);
    for (int i = 0; i < 2; ++i)
    {
        Advance(10);
        timer.UpdateFrame();
    }
    timer.Pause();
    EXPECT_EQ(timer.GetFrameTime(), 0.0);
    Advance(5000);
    timer.UpdateFrame();
    EXPECT_NEAR(timer.GetTime(), 0.020, kTolerance);
    EXPECT_EQ(timer.GetFrameTime(), 0.0);

    timer.Resume();
    Advance(10);
    timer.UpdateFrame();
    EXPECT_NEAR(timer.GetFrameTime(), 0.010, kTolerance) << "only the time since Resume";
    EXPECT_NEAR(timer.GetTime(), 0.030, kTolerance);
    EXPECT_NEAR(timer.GetAverageFrameTime(), 0.010, kTolerance) << "the pause is not in the average";

    // A reset while paused keeps the pause; the average stays that of the
    // frames drawn.
    Advance(100);
    timer.Pause();
    timer.Reset(1.0f);
    Advance(3000);
    timer.UpdateFrame();
    EXPECT_EQ(timer.GetTime(), 1.0);
    timer.Resume();
    Advance(20);
    timer.UpdateFrame();
    EXPECT_NEAR(timer.GetTime(), 1.020, kTolerance);
    EXPECT_NEAR(timer.GetAverageFrameTime(), 0.020, kTolerance);
}

TEST_F(FakeClockTest, HardwareTimers)
{
    s_nFakeCounter = 7000;
    CQueryPerformanceTimer counter;
    Advance(250);
    EXPECT_DOUBLE_EQ(counter.GetTime(), 0.25);
    counter.Reset(3.0f);
    Advance(500);
    EXPECT_DOUBLE_EQ(counter.GetTime(), 3.5);
    counter.SetSpeed(2.0f);
    EXPECT_EQ(counter.GetSpeed(), 0.0) << "the counter has no speed";
    Advance(500);
    EXPECT_DOUBLE_EQ(counter.GetTime(), 4.0);

    // Starts just before the millisecond count wraps.
    s_nFakeMilliseconds = 0xFFFFFF00u;
    CMultimediaTimer multimedia;
    Advance(0x200);
    EXPECT_NEAR(multimedia.GetTime(), 0.512, 1e-9) << "across the wrap";
    Advance(988);
    const double fBefore = multimedia.GetTime();
    multimedia.SetSpeed(2.0f);
    EXPECT_NEAR(multimedia.GetTime(), fBefore, 1e-6) << "no jump at a speed change";
    EXPECT_EQ(multimedia.GetSpeed(), 2.0);
    Advance(500);
    EXPECT_NEAR(multimedia.GetTime(), 2.5, 1e-6);
    multimedia.Reset(10.0f);
    Advance(250);
    EXPECT_NEAR(multimedia.GetTime(), 10.5, 1e-6);
}

TEST(LocalTimerTest, RunsAtItsSpeedAndStopsAtZero)
{
    FakeTimer parent;
    parent.fTime = 10.0;
    CLocalTimer timer(&parent, 2.0f);
    EXPECT_EQ(timer.GetTime(), 0.0);
    parent.fTime = 13.0;
    EXPECT_EQ(timer.GetTime(), 6.0);
    EXPECT_EQ(timer.GetTime(), 6.0) << "a second read without the parent moving";

    parent.fFrameTime = 0.02;
    parent.fAverageFrameTime = 0.015;
    EXPECT_EQ(timer.GetFrameTime(), 0.04);
    EXPECT_EQ(timer.GetAverageFrameTime(), 0.03);

    timer.SetSpeed(0.0f);
    parent.fTime = 20.0;
    EXPECT_EQ(timer.GetTime(), 6.0);
    EXPECT_EQ(timer.GetSpeed(), 0.0);

    timer.SetSpeed(1.0f);
    timer.Reset(5.0f);
    parent.fTime = 21.0;
    EXPECT_EQ(timer.GetTime(), 6.0);

    CLocalTimer started(&parent, 1.0f, 7.0f);
    EXPECT_EQ(started.GetTime(), 7.0);
}

TEST(LocalTimerTest, SpeedChangeCountsFromTheLastReadOnlyOnTheAdjustableTimer)
{
    FakeTimer parent;
    CLocalTimer local(&parent);
    CAdjustableLocalTimer adjustable(&parent);

    parent.fTime = 1.0;
    local.SetSpeed(3.0f);
    adjustable.SetSpeed(3.0f);
    parent.fTime = 2.0;
    EXPECT_EQ(local.GetTime(), 4.0);
    EXPECT_EQ(adjustable.GetTime(), 6.0);
    EXPECT_EQ(adjustable.GetSpeed(), 3.0);

    adjustable.AdjustTime(-2.5f);
    EXPECT_EQ(adjustable.GetTime(), 3.5);
    parent.fTime = 3.0;
    EXPECT_EQ(adjustable.GetTime(), 6.5);
}
