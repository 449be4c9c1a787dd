// Power and monitor management through a made-up power system: the
// countdowns run with made-up time, nothing is suspended or switched off.

#include "Engine/D3DApplication/d3dapp.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Utils/Timer.h"

#include "DesktopTestSupport.h"
#include "FakePowerSystem.h"
#include "ProbeApp.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The framework's power state at hand, with what it tells its window and
// the application.
class PowerProbe : public ProbeApp
{
public:
    explicit PowerProbe(FakePowerSystem& power) { SetPowerSystem(&power); }
    // A wallpaper gives the desktop back.
    ~PowerProbe() override { TearDownRenderToDesktop(); }

    using CD3DApplication::AdvanceIdleCountdown;
    using CD3DApplication::AdvanceMonitorCountdown;
    using CD3DApplication::SetUpPower;

    void SetIdleAtStart(double fSeconds) { m_fIdleSecondsAtStart = fSeconds; }
    void SetDisableMonitorSleep(bool bDisable) { m_bDisableMonitorSleep = bDisable; }
    void SetActive(bool bActive) { m_bActive = bActive; }
    int32_t MonitorTimeout() const { return m_nMonitorPowerOffTimeout; }
    float MonitorCountdown() const { return m_fMonitorPowerOffCountdown; }
    int32_t IdleTimeout() const { return m_nIdleTimeout; }
    float IdleCountdown() const { return m_fIdleCountdown; }
    bool Blanked() const { return m_bMonitorsBlanked; }
    bool MonitorOn() const { return m_bMonitorOn; }
    bool Active() const { return m_bActive; }

    LRESULT HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override
    {
        if (uMsg == WM_USER)
            UserMessages.push_back(static_cast<int>(wParam));
        return ProbeApp::HandleMessage(hWnd, uMsg, wParam, lParam);
    }
    void OnMonitorPowerChanged(bool bOn) override { PowerChanges.push_back(bOn); }

    std::vector<int> UserMessages;
    std::vector<bool> PowerChanges;

protected:
    // A wallpaper hands its frames to the desktop through this one.
    std::unique_ptr<DesktopRenderer> CreateDesktopRenderer(UINT, UINT nHeight, HRESULT& hr) override
    {
        hr = S_OK;
        auto pRenderer = std::make_unique<RecordingDesktopRenderer>();
        pRenderer->nHeight = nHeight;
        return pRenderer;
    }
};

POWER_POLICY Policy(ULONG nVideoAc, ULONG nVideoDc, ULONG nIdleAc, ULONG nIdleDc)
{
    POWER_POLICY policy = {};
    policy.user.VideoTimeoutAc = nVideoAc;
    policy.user.VideoTimeoutDc = nVideoDc;
    policy.user.IdleTimeoutAc = nIdleAc;
    policy.user.IdleTimeoutDc = nIdleDc;
    return policy;
}

class PowerTest : public FakeDeviceTest
{
protected:
    ~PowerTest() override
    {
        // The clocks are the process's: leave them running.
        DXUtil::IntervalTimer(DXUtil::TIMER_START);
        GetGlobalTimer()->Resume();
    }
    void Start(PowerProbe& app) { ASSERT_EQ(app.StartOn(m_D3D), S_OK); }

    FakePowerSystem m_Power;
};

TEST_F(PowerTest, TheSetUpTakesThePlansTimeOuts)
{
    const struct
    {
        const char* name;
        bool bTimeoutKnown;
        int32_t nScreenSaverTimeout;
        bool bPolicies;
        bool bPowerStatus;
        BYTE nLineStatus;
        bool bDisableSleep;
        int32_t nMonitorTimeout;
        float fMonitorCountdown;
        int32_t nIdleTimeout;
        float fIdleCountdown;
    } rows[] = {
        {"on AC", true, 900, true, true, 1, false, 600, 480.0f, 1200, 1080.0f},
        {"on battery", true, 900, true, true, 0, false, 300, 180.0f, 700, 580.0f},
        {"no power status", true, 900, true, false, 0, false, 600, 480.0f, 1200, 1080.0f},
        {"no policies", true, 900, false, true, 1, false, 900, 780.0f, 0, 0.0f},
        {"no time-out known (Wine)", false, 900, false, true, 1, false, 0, 0.0f, 0, 0.0f},
        {"monitor sleep disabled", true, 900, true, true, 1, true, 0, 0.0f, 1200, 1080.0f},
        {"no monitor time-out", true, 900, false, true, 1, false, 900, 780.0f, 0, 0.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        FakePowerSystem power;
        power.bTimeoutKnown = row.bTimeoutKnown;
        power.nMonitorTimeout = row.nScreenSaverTimeout;
        power.bPolicies = row.bPolicies;
        power.Policy = Policy(600, 300, 1200, 700);
        power.bPowerStatus = row.bPowerStatus;
        power.nLineStatus = row.nLineStatus;
        PowerProbe app(power);
        Start(app);
        app.SetIdleAtStart(120.0);
        app.SetDisableMonitorSleep(row.bDisableSleep);
        LogCapture log;
        app.SetUpPower();
        EXPECT_EQ(row.nMonitorTimeout, app.MonitorTimeout());
        EXPECT_FLOAT_EQ(row.fMonitorCountdown, app.MonitorCountdown());
        EXPECT_EQ(row.nIdleTimeout, app.IdleTimeout());
        EXPECT_FLOAT_EQ(row.fIdleCountdown, app.IdleCountdown());
        EXPECT_EQ(1u, power.Count("SetScreensaverRunning(1)"));
        EXPECT_EQ(1u, log.Count("PM: current idle timeout: 120.000000\n"));
        EXPECT_EQ(1u, log.Count("PM: MonitorPowerOffTimeOut: " +
                                std::to_string(row.bTimeoutKnown ? row.nScreenSaverTimeout : 0) + "\n"));
        EXPECT_EQ(row.bPolicies ? 1u : 0u, log.Count("PM: VideoTimeoutDc: 300\n"));
        EXPECT_EQ(row.bPolicies ? 0u : 1u, log.Count("PM: GetCurrentPowerPolicies call failed! Error code: 1168\n"));
        EXPECT_EQ(row.bPolicies && !row.bPowerStatus ? 1u : 0u,
                  log.Count("PM: GetSystemPowerStatus call failed! Error code: 50\n"));
        EXPECT_EQ(row.bDisableSleep ? 1u : 0u, log.Count("PM: Disabling monitor sleep mode\n"));
        EXPECT_EQ(0u, log.Count("PM: Found"));
        // A run ending without its window closing gives the state back.
        EXPECT_EQ(0u, power.Count("SetScreensaverRunning(0)"));
        app.ReleaseAtExit();
        EXPECT_EQ(1u, power.Count("SetScreensaverRunning(0)"));
    }
}

TEST_F(PowerTest, TheMonitorsBlankWhenTheCountdownRunsOut)
{
    m_Power.nMonitorTimeout = 600;
    PowerProbe app(m_Power);
    Start(app);
    app.SetIdleAtStart(120.0);
    app.SetUpPower();
    app.AdvanceMonitorCountdown(1000.0);
    app.AdvanceMonitorCountdown(1479.5);
    EXPECT_FALSE(app.Blanked());
    EXPECT_NEAR(0.5f, app.MonitorCountdown(), 1e-3f);
    app.AdvanceMonitorCountdown(1480.5);
    EXPECT_TRUE(app.Blanked());
    EXPECT_FALSE(app.Active());
    EXPECT_EQ(1u, m_Power.Count("BroadcastMonitorPowerOff"));
    app.AdvanceMonitorCountdown(1600.0);
    EXPECT_EQ(1u, m_Power.Count("BroadcastMonitorPowerOff")) << "blanked once";
}

TEST_F(PowerTest, MonitorPowerCommandsBlankOnlyWithATimeOut)
{
    const struct
    {
        const char* name;
        int32_t nTimeout;
        bool bDisableSleep;
        LPARAM command;
        bool bBlanks;
    } rows[] = {
        {"off", 600, false, 2, true},
        {"low power", 600, false, 1, true},
        {"on", 600, false, -1, false},
        {"no time-out", 0, false, 2, false},
        {"monitor sleep disabled", 600, true, 2, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        FakePowerSystem power;
        power.nMonitorTimeout = row.nTimeout;
        PowerProbe app(power);
        Start(app);
        app.SetDisableMonitorSleep(row.bDisableSleep);
        app.SetUpPower();
        app.AdvanceMonitorCountdown(10.0);
        LogCapture log;
        app.HandleMessage(app.MainWindow(), WM_SYSCOMMAND, SC_MONITORPOWER, row.command);
        EXPECT_EQ(1u, log.Count("SC_MONITORPOWER received.\n"));
        app.AdvanceMonitorCountdown(10.1);
        EXPECT_EQ(row.bBlanks, app.Blanked());
        EXPECT_EQ(row.bBlanks ? 1u : 0u, power.Count("BroadcastMonitorPowerOff"));
    }
}

TEST_F(PowerTest, OnlyARealCursorMoveCountsAsActivity)
{
    m_Power.nMonitorTimeout = 600;
    m_Power.bPolicies = true;
    m_Power.Policy = Policy(600, 600, 1200, 1200);
    PowerProbe app(m_Power);
    Start(app);
    app.SetUpPower();
    app.AdvanceMonitorCountdown(0.0);
    app.AdvanceIdleCountdown(0);
    const auto pass = [&app](double fSeconds)
    {
        app.AdvanceMonitorCountdown(fSeconds);
        app.AdvanceIdleCountdown(static_cast<DWORD>(fSeconds * 1000));
    };
    const HWND hWnd = app.MainWindow();
    const struct
    {
        const char* name;
        UINT uMsg;
        LPARAM position;
        bool bResets;
    } rows[] = {
        {"the first move only tells the position", WM_MOUSEMOVE, MAKELPARAM(100, 100), false},
        {"a move to the same place", WM_MOUSEMOVE, MAKELPARAM(100, 100), false},
        {"one pixel away", WM_MOUSEMOVE, MAKELPARAM(101, 100), true},
        {"a key", WM_KEYDOWN, 0, true},
        {"a click", WM_RBUTTONDOWN, 0, true},
    };
    double fNow = 0.0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        fNow += 100.0;
        pass(fNow);
        ASSERT_LT(app.MonitorCountdown(), 600.0f);
        app.HandleMessage(hWnd, row.uMsg, 0, row.position);
        EXPECT_EQ(row.bResets, app.MonitorCountdown() == 600.0f);
        EXPECT_EQ(row.bResets, app.IdleCountdown() == 1200.0f);
    }
}

TEST_F(PowerTest, ASuspendThatFailsTwiceStillClosesAndIsNotRetried)
{
    m_Power.bPolicies = true;
    m_Power.Policy = Policy(0, 0, 60, 60);
    m_Power.bSuspendWorks = false;
    m_Power.bSystemPowerStateWorks = false;
    PowerProbe app(m_Power);
    Start(app);
    app.SetUpPower();
    LogCapture log;
    app.AdvanceIdleCountdown(5000);
    app.AdvanceIdleCountdown(64000);
    EXPECT_EQ(0u, m_Power.Count("SetSuspendState")) << "a second is left";
    app.AdvanceIdleCountdown(65500);
    EXPECT_EQ(1u, m_Power.Count("SetSuspendState"));
    EXPECT_EQ(1u, m_Power.Count("SetSystemPowerState"));
    EXPECT_EQ(0, app.IdleTimeout());
    EXPECT_FALSE(app.Active());
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, app.MainWindow(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "the close was posted";
    EXPECT_EQ(1u, log.Count("PM: executing SetSuspendState\n"));
    EXPECT_EQ(1u, log.Count("PM: SetSuspendState call failed! Error code: 5\n"));
    EXPECT_EQ(1u, log.Count("PM: SetSystemPowerState call failed! Error code: 1\n"));
    app.AdvanceIdleCountdown(200000);
    EXPECT_EQ(1u, m_Power.Count("SetSuspendState"));
}

TEST_F(PowerTest, BlankingPresentsBlackStopsTheClocksAndActivityUndoesIt)
{
    m_Power.nMonitorTimeout = 60;
    PowerProbe app(m_Power);
    Start(app);
    app.SetUpPower();
    app.AdvanceMonitorCountdown(0.0);
    m_Device.ClearCalls();
    m_Device.SetResultsOnce("SwapChain::Present", {D3DERR_WASSTILLDRAWING, D3DERR_WASSTILLDRAWING});

    app.AdvanceMonitorCountdown(61.0);

    ASSERT_TRUE(app.Blanked());
    // Black, the whole target, z 1.
    EXPECT_EQ(std::vector<std::string>{"Clear(0, 0, 1, 0, 0)"}, m_Device.CallTexts("Clear"));
    for (const RecordedCall& call : m_Device.Calls())
    {
        if (std::string(call.pszMethod) == "Clear")
        {
            EXPECT_EQ(std::vector<float>{1.0f}, call.data);
        }
    }
    // Swap chain 0 with D3DPRESENT_DONOTWAIT, again while still drawing.
    EXPECT_EQ(std::vector<std::string>(3, "SwapChain::Present(0, 0, 0, 0, 1)"),
              m_Device.CallTexts("SwapChain::Present"));
    EXPECT_EQ(0u, m_Device.CountOf("Present"));
    EXPECT_EQ(std::vector<int>{1}, app.UserMessages);
    EXPECT_EQ(std::vector<bool>{false}, app.PowerChanges);
    EXPECT_EQ(1u, m_Power.Count("BroadcastMonitorPowerOff"));
    const float fAppTime = DXUtil::IntervalTimer(DXUtil::TIMER_GETAPPTIME);
    const double fGlobalTime = GetGlobalTimer()->GetTime();
    Sleep(30);
    EXPECT_EQ(fAppTime, DXUtil::IntervalTimer(DXUtil::TIMER_GETAPPTIME)) << "the application clock stopped";
    EXPECT_EQ(fGlobalTime, GetGlobalTimer()->GetTime()) << "the global clock paused";

    app.HandleMessage(app.MainWindow(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(app.Blanked());
    EXPECT_TRUE(app.Active());
    EXPECT_EQ((std::vector<int>{1, 0}), app.UserMessages);
    Sleep(30);
    EXPECT_LT(fAppTime, DXUtil::IntervalTimer(DXUtil::TIMER_GETAPPTIME)) << "the application clock runs again";
}

// The screensaver manager's events, made by the test as the manager would.
class ManagerEvents
{
public:
    ManagerEvents()
    {
        for (size_t i = 0; i < 4; ++i)
            m_hEvents[i] = CreateEventA(nullptr, TRUE, FALSE, kNames[i]);
    }
    ~ManagerEvents()
    {
        for (HANDLE hEvent : m_hEvents)
            CloseHandle(hEvent);
    }
    ManagerEvents(const ManagerEvents&) = delete;
    ManagerEvents& operator=(const ManagerEvents&) = delete;

    HANDLE Stop() const { return m_hEvents[0]; }
    HANDLE Start() const { return m_hEvents[1]; }
    HANDLE Restart() const { return m_hEvents[2]; }
    HANDLE PowerOff() const { return m_hEvents[3]; }
    static bool IsSet(HANDLE hEvent) { return WaitForSingleObject(hEvent, 0) == WAIT_OBJECT_0; }

private:
    static constexpr const char* kNames[4] = {
        "Brindlecot screensaver manager event stop timer",
        "Brindlecot screensaver manager event start timer",
        "Brindlecot screensaver manager event restart timer",
        "Brindlecot screensaver manager event monitor power off",
    };
    HANDLE m_hEvents[4] = {};
};

TEST_F(PowerTest, TheScreensaverManagerDecidesWhenTheMonitorsGoOff)
{
    const ManagerEvents manager;
    m_Power.nMonitorTimeout = 60;
    PowerProbe app(m_Power);
    Start(app);
    LogCapture log;
    app.SetUpPower();
    for (const char* pszName : {"m_hMonitorPowerTimerStopEvent", "m_hMonitorPowerTimerStartEvent",
                                "m_hMonitorPowerTimerRestartEvent", "m_hMonitorPowerOffEvent"})
        EXPECT_EQ(1u, log.Count(std::string("PM: Found ") + pszName + "\n")) << pszName;

    app.AdvanceMonitorCountdown(0.0);
    app.AdvanceMonitorCountdown(5000.0);
    EXPECT_FLOAT_EQ(1.0f, app.MonitorCountdown()) << "a silent manager holds the countdown";
    EXPECT_FALSE(app.Blanked());

    app.HandleMessage(app.MainWindow(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_TRUE(ManagerEvents::IsSet(manager.Restart())) << "activity while on";
    EXPECT_FALSE(ManagerEvents::IsSet(manager.Start()));

    SetEvent(manager.PowerOff());
    app.AdvanceMonitorCountdown(5000.1);
    EXPECT_TRUE(app.Blanked());
    EXPECT_EQ(1u, log.Count("PM: m_hMonitorPowerOffEvent is signaling\n"));
    EXPECT_TRUE(ManagerEvents::IsSet(manager.Stop()));

    app.HandleMessage(app.MainWindow(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_FALSE(app.Blanked());
    EXPECT_TRUE(ManagerEvents::IsSet(manager.Start()));
    EXPECT_EQ(1u, log.Count("PM: monitor power on\n"));
}

// A made-up notification of the monitor's power state.
struct MonitorPowerSetting
{
    POWERBROADCAST_SETTING header;
    BYTE rest[sizeof(DWORD)];

    MonitorPowerSetting(const GUID& setting, DWORD dwState)
    {
        header.PowerSetting = setting;
        header.DataLength = sizeof(DWORD);
        memcpy(header.Data, &dwState, sizeof(dwState));
    }
    LPARAM Param() const { return reinterpret_cast<LPARAM>(&header); }
};

// Runs the loop for a while and tells how many frames it presented or, as
// a wallpaper, handed to the desktop.
size_t PresentsDuringRun(PowerProbe& app, RecordingDevice& device)
{
    device.ClearCalls();
    SetTimer(app.MainWindow(), 1, 300, [](HWND hWnd, UINT, UINT_PTR, DWORD) { PostMessageA(hWnd, WM_CLOSE, 0, 0); });
    app.Run();
    return device.CountOf("Present") + device.CountOf("GetRenderTargetData");
}

TEST_F(PowerTest, AWallpaperRestsWhileItsMonitorIsOff)
{
    const GUID kOtherSetting = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    // A window behind the desktop icons (every composited desktop) and the
    // render-to-desktop wallpaper.
    const struct
    {
        const char* name;
        bool bRegistration;
        bool bDesktopChild;
    } kRows[] = {
        {"notifications, render to desktop", true, false},
        {"notifications, desktop child", true, true},
        {"polling, render to desktop", false, false},
        {"polling, desktop child", false, true},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.name);
        const bool bRegistration = row.bRegistration;
        FakePowerSystem power;
        power.bRegistration = bRegistration;
        PowerProbe app(power);
        app.SetWallpaperMode(true);
        Start(app);
        // Its messages as a child of the desktop gets them (a real parent is
        // the desktop-parent tests' matter).
        app.SetDesktopChildMode(row.bDesktopChild);
        LogCapture log;
        app.SetUpPower();
        app.SetActive(true);
        EXPECT_EQ(bRegistration ? 1u : 0u, log.Count("Register power setting notifications SUCCESSFUL\n"));
        EXPECT_EQ(bRegistration ? 0u : 1u, log.Count("Get monitor device handle SUCCESSFUL\n"));
        EXPECT_EQ(0u, power.Count("SetScreensaverRunning(1)"));

        const HWND hWnd = app.MainWindow();
        if (bRegistration)
        {
            const MonitorPowerSetting other(kOtherSetting, 0);
            app.HandleMessage(hWnd, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, other.Param());
            EXPECT_TRUE(app.MonitorOn()) << "another setting";
            const MonitorPowerSetting off(GUID_MONITOR_POWER_ON, 0);
            app.HandleMessage(hWnd, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, off.Param());
        }
        else
        {
            power.bMonitorPowered = false;
            app.CheckMonitorPower();
        }
        EXPECT_FALSE(app.MonitorOn());
        EXPECT_FALSE(app.Active());
        EXPECT_FALSE(app.CanRender());
        EXPECT_EQ(0u, PresentsDuringRun(app, m_Device)) << "no frame while off";

        // The loop ended the first device with the window: start again.
        PowerProbe again(power);
        again.SetWallpaperMode(true);
        Start(again);
        again.SetDesktopChildMode(row.bDesktopChild);
        again.SetUpPower();
        again.SetActive(true);
        if (bRegistration)
        {
            const MonitorPowerSetting off(GUID_MONITOR_POWER_ON, 0);
            const MonitorPowerSetting on(GUID_MONITOR_POWER_ON, 1);
            again.HandleMessage(again.MainWindow(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, off.Param());
            again.HandleMessage(again.MainWindow(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, on.Param());
        }
        else
        {
            power.bMonitorPowered = false;
            again.CheckMonitorPower();
            power.bMonitorPowered = true;
            again.CheckMonitorPower();
        }
        EXPECT_TRUE(again.MonitorOn());
        EXPECT_TRUE(again.Active());
        EXPECT_EQ((std::vector<bool>{false, true}), again.PowerChanges);
        const char* pszSource = bRegistration ? "PBT_POWERSETTINGCHANGE received: " : "GetDevicePowerState: ";
        EXPECT_EQ(2u, log.Count(std::string(pszSource) + "Monitor Off\n"));
        EXPECT_EQ(1u, log.Count(std::string(pszSource) + "Monitor On\n"));
        EXPECT_LT(0u, PresentsDuringRun(again, m_Device)) << "frames again once on";
    }
}

// The monitor coming on gives drawing back only where its going off took
// it away: a wallpaper stopped or paused meanwhile stays so.
TEST_F(PowerTest, TheMonitorComingOnGivesBackOnlyTheDrawingItsGoingOffTook)
{
    const struct
    {
        const char* name;
        bool bActiveAtOff, bActivatedWhileOff, bActiveAtOn;
    } kRows[] = {
        {"drawing", true, false, true},
        {"not drawing", false, false, false},
        {"drawing again while off", false, true, true},
    };
    for (const bool bRegistration : {true, false})
    {
        for (const auto& row : kRows)
        {
            SCOPED_TRACE(testing::Message() << row.name << (bRegistration ? ", notifications" : ", polling"));
            FakePowerSystem power;
            power.bRegistration = bRegistration;
            PowerProbe app(power);
            app.SetWallpaperMode(true);
            app.SetUpPower();
            app.SetActive(row.bActiveAtOff);
            const MonitorPowerSetting off(GUID_MONITOR_POWER_ON, 0);
            const MonitorPowerSetting on(GUID_MONITOR_POWER_ON, 1);
            const auto switchMonitor = [&](bool bOn)
            {
                if (bRegistration)
                    app.HandleMessage(app.MainWindow(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE,
                                      (bOn ? on : off).Param());
                power.bMonitorPowered = bOn;
                app.CheckMonitorPower();
            };
            switchMonitor(false);
            EXPECT_FALSE(app.Active());
            if (row.bActivatedWhileOff)
                app.SetActive(true);
            switchMonitor(true);
            EXPECT_TRUE(app.MonitorOn());
            EXPECT_EQ(row.bActiveAtOn, app.Active());
        }
    }
}

// The seam may be a member of the derived application, gone before the
// framework's destructor runs: the exit gives everything back first.
TEST_F(PowerTest, TheExitGivesTheMonitorWatchBackBeforeTheSeamGoes)
{
    for (const bool bRegistration : {true, false})
    {
        SCOPED_TRACE(bRegistration ? "notifications" : "polling");
        FakePowerSystem power;
        power.bRegistration = bRegistration;
        {
            PowerProbe app(power);
            app.SetWallpaperMode(true);
            Start(app);
            app.SetUpPower();
            app.ReleaseAtExit();
            EXPECT_EQ(bRegistration ? 1u : 0u, power.Count("UnregisterPowerNotification"));
            EXPECT_EQ(bRegistration ? 0u : 1u, power.Count("CloseMonitorDevice"));
            power.Calls.clear();
        }
        EXPECT_TRUE(power.Calls.empty()) << power.Calls.front() << " from the destructor";
    }
}

TEST_F(PowerTest, SuspendQueriesAreAllowedAndResumeIsPassedOn)
{
    for (const bool bDesktopChild : {false, true})
    {
        SCOPED_TRACE(bDesktopChild ? "desktop child" : "own window");
        PowerProbe app(m_Power);
        app.SetWallpaperMode(bDesktopChild);
        Start(app);
        app.SetDesktopChildMode(bDesktopChild);
        EXPECT_EQ(TRUE, app.HandleMessage(app.MainWindow(), WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0));
        EXPECT_EQ(TRUE, app.HandleMessage(app.MainWindow(), WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0));
    }
}
} // namespace
