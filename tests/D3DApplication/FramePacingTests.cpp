// The frame decisions of the main loop: the frame limiter over a made-up
// multimedia clock, the frame rate of a monitor, the splash fade and the
// crop for another monitor.

#include "Engine/D3DApplication/FramePacing.h"
#include "Engine/Utils/Timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Drives the frame limiter with a clock that moves only when a test adds milliseconds to this
// variable, so the number of frames let through can be worked out exactly. FakeMultimediaClock
// installs the fake time source for one scope, and a test creates it before the limiter that reads
// it. The refresh-rate, fade and crop functions need no clock and are checked as tables of inputs
// and results.
DWORD g_nFakeMilliseconds = 0;

DWORD WINAPI FakeTimeGetTime()
{
    return g_nFakeMilliseconds;
}

// The multimedia clock reads g_nFakeMilliseconds while it lives.
class FakeMultimediaClock
{
public:
    // Time restarts at 5000 ms for each instance, so no test depends on how far an earlier one
    // moved it. Only the millisecond source is replaced; the performance counter stays the real
    // one.
    FakeMultimediaClock()
    {
        g_nFakeMilliseconds = 5000;
        const HardwareClock clock = {&FakeTimeGetTime, &QueryPerformanceCounter, &QueryPerformanceFrequency};
        SetHardwareClock(&clock);
    }
    ~FakeMultimediaClock() { SetHardwareClock(nullptr); }
    // The destructor of a copy would uninstall the clock while the first object still relies on
    // it.
    FakeMultimediaClock(const FakeMultimediaClock&) = delete;
    FakeMultimediaClock& operator=(const FakeMultimediaClock&) = delete;
};

TEST(FrameRateOfMonitor, TwentyFiveForMultiplesOfTwentyFiveElseThirty)
{
    // 75 and 100 divide by 25 and give 25 frames per second; 60 does not and gives 30. A refresh
    // rate of 0 means unknown and is taken as 60.
    const struct
    {
        uint32_t nRefreshRate;
        float fMaxFrameRate;
        uint32_t nKnownRate;
    } rows[] = {{60, 30.0f, 60}, {75, 25.0f, 75}, {100, 25.0f, 100}, {0, 30.0f, 60}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.nRefreshRate);
        EXPECT_EQ(MaxFrameRateForRefreshRate(row.nRefreshRate), row.fMaxFrameRate);
        EXPECT_EQ(KnownRefreshRate(row.nRefreshRate), row.nKnownRate);
    }
}

TEST(FrameLimiter, LatePassesKeepTheAverage)
{
    FakeMultimediaClock clock;
    CFrameLimiter limiter;
    // The first call only starts the measurement, so it is never due.
    EXPECT_FALSE(limiter.IsDue(30.0f));

    // Passes 7 ms apart, every fifth one 20 ms late, for ten seconds.
    const DWORD nEnd = g_nFakeMilliseconds + 10000;
    int nFrames = 0;
    DWORD nLastFrame = g_nFakeMilliseconds;
    DWORD nShortestGap = 10000;
    // Five passes take 4 × 7 + 27 = 55 ms, so a frame can rarely fall exactly on its 33.3 ms mark.
    // Ten seconds still have to give 10 × 30 = 300 frames, which works only if the lateness of one
    // frame is taken off the wait for the next.
    for (int nPass = 1; g_nFakeMilliseconds < nEnd; ++nPass)
    {
        g_nFakeMilliseconds += nPass % 5 == 0 ? 27 : 7;
        if (limiter.IsDue(30.0f))
        {
            ++nFrames;
            nShortestGap = std::min<DWORD>(nShortestGap, g_nFakeMilliseconds - nLastFrame);
            nLastFrame = g_nFakeMilliseconds;
        }
    }
    EXPECT_NEAR(nFrames, 300, 1);
    // The carry lets a frame follow a late one early, never at once.
    EXPECT_GE(nShortestGap, 7u);
}

TEST(FrameLimiter, RatesOfZeroAndBelowCountAsThirty)
{
    // NaN compares false with everything, so a plain test for zero or less would let it through;
    // it gets its own row.
    for (const float fRate : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(fRate);
        FakeMultimediaClock clock;
        CFrameLimiter limiter;
        EXPECT_FALSE(limiter.IsDue(fRate));
        g_nFakeMilliseconds += 30;
        // One frame at 30 per second lasts 33.3 ms: 30 ms is too early, and 34 ms is due.
        EXPECT_FALSE(limiter.IsDue(fRate));
        g_nFakeMilliseconds += 4;
        EXPECT_TRUE(limiter.IsDue(fRate));
    }
}

TEST(FrameLimiter, AHugeRateLetsOneFrameThroughAndLeavesLaterRatesAlone)
{
    for (const float fRate : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max()})
    {
        SCOPED_TRACE(fRate);
        FakeMultimediaClock clock;
        CFrameLimiter limiter;
        EXPECT_FALSE(limiter.IsDue(30.0f));
        g_nFakeMilliseconds += 5;
        // 5 ms would be far too early at 30 frames per second, but the period of a huge rate is
        // practically zero.
        EXPECT_TRUE(limiter.IsDue(fRate));

        // A second of passes 1 ms apart at 30 frames per second.
        int nFrames = 0;
        for (int i = 0; i < 1000; ++i)
        {
            ++g_nFakeMilliseconds;
            nFrames += limiter.IsDue(30.0f) ? 1 : 0;
        }
        // 1000 ms at 33.3 ms each make 30 frames. Time carried over wrongly from the huge rate
        // would show here as a burst of frames or as none at all.
        EXPECT_NEAR(nFrames, 30, 1);
    }
}

TEST(SplashFade, DrawsTheRemainingAlpha)
{
    // The alpha drawn is 1 minus the level, and a level of 254/255 already counts as faded in. The
    // splash is drawn only when it exists and is ready, otherwise a plain quad is. Its byte alpha
    // is truncated: 0.5 × 255 = 127.5 gives 127. Levels below 0 and NaN count as dark, levels
    // above 1 as faded in.
    const struct
    {
        const char* pszName;
        float fLevel;
        bool bSplash;
        bool bSplashReady;
        FadeDecision::Action action;
        float fAlpha;
        BYTE nSplashAlpha;
    } rows[] = {
        {"faded in", 1.0f, false, false, FadeDecision::None, 0.0f, 0},
        {"faded in far enough", 254.0f / 255.0f, false, false, FadeDecision::None, 0.0f, 0},
        {"faded in, splash left", 1.0f, true, true, FadeDecision::DeleteSplash, 0.0f, 0},
        {"half, no splash", 0.5f, false, false, FadeDecision::DrawQuad, 0.5f, 0},
        {"half, splash not ready", 0.5f, true, false, FadeDecision::DrawQuad, 0.5f, 0},
        {"half, splash", 0.5f, true, true, FadeDecision::DrawSplash, 0.5f, 127},
        {"dark, splash", 0.0f, true, true, FadeDecision::DrawSplash, 1.0f, 255},
        {"below dark, splash", -0.5f, true, true, FadeDecision::DrawSplash, 1.0f, 255},
        {"not a number, splash", std::numeric_limits<float>::quiet_NaN(), true, true, FadeDecision::DrawSplash, 1.0f,
         255},
        {"beyond faded in", 3.0f, true, true, FadeDecision::DeleteSplash, 0.0f, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        const FadeDecision decision = DecideFade(row.fLevel, row.bSplash, row.bSplashReady);
        EXPECT_EQ(decision.action, row.action);
        // The float alpha has a meaning only when something is drawn, so the other actions leave
        // it unchecked.
        if (row.action == FadeDecision::DrawQuad || row.action == FadeDecision::DrawSplash)
        {
            EXPECT_FLOAT_EQ(decision.fAlpha, row.fAlpha);
        }
        EXPECT_EQ(decision.nSplashAlpha, row.nSplashAlpha);
    }
}

TEST(MonitorCrop, KeepsTheDestinationAspectCentred)
{
    // The source is 1600 × 900. For 1280 × 1024 (1.25) the full height is kept and the width
    // becomes 900 × 1.25 = 1125; the left edge is 475 / 2 = 237.5, cut to 237, and the right one
    // 237 + 1125 = 1362. For 2560 × 1080 the full width is kept, the height becomes 675 and the
    // top 225 / 2, cut to 112.
    const struct
    {
        const char* pszName;
        UINT nDestWidth;
        UINT nDestHeight;
        RECT expected;
    } rows[] = {
        {"narrower", 1280, 1024, {237, 0, 1362, 900}},
        {"equal", 1920, 1080, {0, 0, 1600, 900}},
        {"wider", 2560, 1080, {0, 112, 1600, 787}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        const RECT rect = CropToAspect(1600, 900, row.nDestWidth, row.nDestHeight);
        EXPECT_EQ(rect.left, row.expected.left);
        EXPECT_EQ(rect.top, row.expected.top);
        EXPECT_EQ(rect.right, row.expected.right);
        EXPECT_EQ(rect.bottom, row.expected.bottom);
    }
}
} // namespace
