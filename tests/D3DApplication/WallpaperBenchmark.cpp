// What the wallpaper costs the processor: a wallpaper process behind the
// stand-in shell's worker, its CPU time while drawing (at most 25 frames a
// second; the device draws on the processor here) and while paused for a
// screensaver (goal: under 0.5 % of one core), with the frames drawn
// meanwhile; and the cost of one idle pass of the application, the
// once-a-second pause check included. Process times step by the clock's
// tick (10 ms under Wine, 0.33 % of the short run): 3 s each, and 10 s
// with ASHGROVE_LONG_BENCHMARKS=1.

#include <gtest/gtest.h>

#include "Support/BenchmarkClock.h"
#include "WallpaperProcess.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// The processor time the wallpaper process shows, seconds.
double ProcessorSeconds(const WallpaperProcess& wallpaper)
{
    TestScreensaverCounters counters = {};
    return ReadCounters(wallpaper.Id(), counters) ? counters.nProcessorTime * 1e-7 : 0.0;
}

std::vector<DWORD> Durations()
{
    std::vector<DWORD> durations = {3000};
    if (const char* pszLong = std::getenv("ASHGROVE_LONG_BENCHMARKS"); pszLong && *pszLong == '1')
        durations.push_back(10000);
    return durations;
}

// Prints the process's share of one core and the frames drawn over the time.
void MeasureProcess(const char* pszState, const WallpaperProcess& wallpaper, DWORD dwMilliseconds)
{
    const double fStartCpu = ProcessorSeconds(wallpaper);
    const LONG nStartFrames = wallpaper.Frames();
    const double fStart = BenchmarkSeconds();
    Sleep(dwMilliseconds);
    const double fSeconds = BenchmarkSeconds() - fStart;
    const double fCpu = ProcessorSeconds(wallpaper) - fStartCpu;
    const LONG nFrames = wallpaper.Frames() - nStartFrames;
    std::printf("wallpaper %s over %.1f s: %.3f %% of one core, %ld frames (%.1f fps)\n", pszState, fSeconds,
                100.0 * fCpu / fSeconds, static_cast<long>(nFrames), nFrames / fSeconds);
}

TEST(WallpaperBenchmark, ProcessorWhileDrawingAndPaused)
{
    WallpaperSetting setting("WallpaperBenchmark");
    ASSERT_TRUE(setting.IsReady());
    WallpaperProcess wallpaper(setting);
    ASSERT_NE(nullptr, wallpaper.Window()) << setting.Log();
    const HANDLE hPause = OpenEventA(EVENT_MODIFY_STATE, FALSE, D3DApp::kWallpaperPauseEvent);
    ASSERT_NE(nullptr, hPause);

    for (const DWORD dwMilliseconds : Durations())
    {
        ASSERT_TRUE(wallpaper.Draws());
        MeasureProcess("drawing", wallpaper, dwMilliseconds);
        // A screensaver as the wallpaper sees one: its mutex and the event.
        const HANDLE hScreensaver = CreateMutexA(nullptr, FALSE, D3DApp::kScreensaverRunningMutex);
        SetEvent(hPause);
        EXPECT_TRUE(wallpaper.StopsDrawing());
        MeasureProcess("paused (goal < 0.5 %)", wallpaper, dwMilliseconds);
        CloseHandle(hScreensaver);
        ASSERT_TRUE(wallpaper.Draws(10000)) << "resumed after the screensaver";
    }
    CloseHandle(hPause);
    wallpaper.Command(D3DApp::kCommandExit);
    EXPECT_EQ(0, wallpaper.WaitForExit(30000));
}

class IdleApp : public CTestScreensaverApp
{
public:
    IdleApp() : CTestScreensaverApp("/w")
    {
        m_hQuitEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        m_hPauseEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    ~IdleApp() override
    {
        CloseHandle(m_hQuitEvent);
        CloseHandle(m_hPauseEvent);
        m_hQuitEvent = nullptr;
        m_hPauseEvent = nullptr;
    }
    // Drawing, or paused for a screensaver that still runs.
    void SetPaused(bool bPaused)
    {
        m_bActive = !bPaused;
        m_bPausedForScreensaver = bPaused ? 1 : 0;
    }
    // One idle pass; with bCheck, one whose pause check is due.
    void Pass(bool bCheck)
    {
        if (bCheck)
            m_dwLastPauseCheck = timeGetTime() - 2000;
        OnIdle();
    }
};

TEST(WallpaperBenchmark, IdlePass)
{
    const HANDLE hScreensaver = CreateMutexA(nullptr, FALSE, D3DApp::kScreensaverRunningMutex);
    IdleApp app;
    app.Pass(false); // starts the once-a-second clock
    const struct
    {
        const char* pszName;
        bool bPaused, bCheck;
    } cases[] = {
        {"drawing", false, false},
        {"drawing, the pause check due", false, true},
        {"paused, the check for the screensaver's end due", true, true},
    };
    for (const auto& c : cases)
    {
        app.SetPaused(c.bPaused);
        for (const unsigned nPasses : {1000u, 10000u})
        {
            const double fStart = BenchmarkSeconds();
            for (unsigned i = 0; i < nPasses; ++i)
                app.Pass(c.bCheck);
            const double fSeconds = BenchmarkSeconds() - fStart;
            // A paused wallpaper makes about ten passes a second.
            std::printf(
                "wallpaper idle pass, %s, %u passes: %.1f ns per pass, %.4f %% of one core made 10 times a second\n",
                c.pszName, nPasses, fSeconds * 1e9 / nPasses, fSeconds * 10.0 * 100.0 / nPasses);
        }
    }
    CloseHandle(hScreensaver);
}
} // namespace
