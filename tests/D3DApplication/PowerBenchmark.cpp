// What the power and keep-alive steps cost one idle pass of the main loop,
// in both modes: the countdowns of the screensaver, the polled monitor of a
// wallpaper without notifications, and the keep-alive check. Prints ns per
// pass at two run lengths.

#include <gtest/gtest.h>

#include <cstdio>

#include "D3DApplication/D3DAppServices.h"
#include "Engine/D3DApplication/d3dapp.h"
#include "FakePowerSystem.h"
#include "Support/BenchmarkClock.h"

namespace
{
// Answers as the fake does, without recording: the recording would be most
// of the cost.
class QuietPowerSystem : public FakePowerSystem
{
public:
    bool GetDevicePowerState(HANDLE, bool& bOn) override
    {
        bOn = true;
        return true;
    }
};

class QuietUsageEvent : public D3DApp::IUsageEvent
{
public:
    bool IsDisabledByUser() override { return false; }
    void SendStartupEvent(CD3DApplication&) override {}
    void SendKeepAlive(bool) override {}
};

class BenchmarkApp : public CD3DApplication
{
public:
    BenchmarkApp(QuietPowerSystem& power, bool bWallpaper) : CD3DApplication(std::string())
    {
        m_bWallpaperMode = bWallpaper;
        SetPowerSystem(&power);
    }
    using CD3DApplication::SetUpPower;

    // The power and keep-alive steps of one idle pass at that time.
    void IdlePass(double fSeconds)
    {
        CheckMonitorPower();
        SendUsageKeepAlive(static_cast<float>(fSeconds));
        AdvanceMonitorCountdown(fSeconds);
        AdvanceIdleCountdown(static_cast<DWORD>(fSeconds * 1000.0));
    }
};

double NanosecondsPerPass(bool bWallpaper, unsigned nPasses)
{
    QuietPowerSystem power;
    power.nMonitorTimeout = 1000000;
    power.bPolicies = true;
    power.Policy.user.VideoTimeoutAc = 1000000;
    power.Policy.user.IdleTimeoutAc = 1000000;
    power.bRegistration = false;
    QuietUsageEvent usage;
    BenchmarkApp app(power, bWallpaper);
    app.SetUsageEvent(&usage);
    app.SetUpPower();
    const double fStart = BenchmarkSeconds();
    for (unsigned i = 0; i < nPasses; ++i)
        app.IdlePass(i * 0.01);
    const double fSeconds = BenchmarkSeconds() - fStart;
    return fSeconds * 1e9 / nPasses;
}

TEST(PowerBenchmark, IdlePassInBothModes)
{
    for (const bool bWallpaper : {false, true})
    {
        for (const unsigned nPasses : {10000u, 100000u})
            std::printf("power and keep-alive of one idle pass, %s, %u passes: %.1f ns per pass\n",
                        bWallpaper ? "wallpaper" : "screensaver", nPasses, NanosecondsPerPass(bWallpaper, nPasses));
    }
}
} // namespace
