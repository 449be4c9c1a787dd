// Monitors, windows and device creation over a made-up Direct3D object whose
// CreateDevice fails as scripted and hands out a recording device.

#include "Engine/Utils/Format.h"
#include "Engine/D3DApplication/d3dapp.h"

#include "FakePowerSystem.h"
#include "ProbeApp.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// One creation attempt in a line: its mode, interval, antialiasing, swap
// effect and flags.
std::string Describe(const FakeDirect3D9::CreateAttempt& attempt)
{
    // Only the first head's parameters are described, so a group attempt still gives one line. An
    // attempt recorded without parameters makes at(0) throw instead of reading past the end.
    const D3DPRESENT_PARAMETERS& pp = attempt.Parameters.at(0);
    // The enumeration value of a masked sample type equals its sample count, so
    // D3DMULTISAMPLE_4_SAMPLES prints as "4x".
    const std::string multisample = pp.MultiSampleType == D3DMULTISAMPLE_NONE
                                        ? "no-ms"
                                        : FormatString("%ux", static_cast<unsigned>(pp.MultiSampleType));
    // The last three parts bring their own leading space, so an absent flag leaves no gap and the
    // expected strings can be compared exactly. Any interval other than ONE reads "immediate", and
    // any swap effect other than COPY reads "discard".
    return FormatString("%s %ux%u %s %s %s%s%s", pp.Windowed ? "windowed" : "full", pp.BackBufferWidth,
                        pp.BackBufferHeight, pp.PresentationInterval == D3DPRESENT_INTERVAL_ONE ? "one" : "immediate",
                        multisample.c_str(), pp.SwapEffect == D3DSWAPEFFECT_COPY ? "copy" : "discard",
                        (attempt.dwBehavior & D3DCREATE_MULTITHREADED) ? " mt" : "",
                        (attempt.dwBehavior & D3DCREATE_ADAPTERGROUP_DEVICE) ? " group" : "");
}

// Keeps the order in which the attempts were made, so comparing the result with a list checks the
// order of the fallbacks as well as their content.
std::vector<std::string> DescribeAll(const FakeDirect3D9& d3d)
{
    std::vector<std::string> lines;
    for (const FakeDirect3D9::CreateAttempt& attempt : d3d.Attempts)
        lines.push_back(Describe(attempt));
    return lines;
}

// Makes the entry of one display device. The top edge is 0 and the height 1024 for each of them,
// so tests vary only the name, state flags, left edge, width and frequency.
DisplayDeviceEntry Display(const char* pszName, DWORD dwFlags, LONG nX, uint32_t nWidth, uint32_t nFrequency)
{
    DisplayDeviceEntry entry;
    entry.Device.cb = sizeof(entry.Device);
    std::snprintf(entry.Device.DeviceName, sizeof(entry.Device.DeviceName), "%s", pszName);
    std::snprintf(entry.Device.DeviceString, sizeof(entry.Device.DeviceString), "Card of %s", pszName);
    entry.Device.StateFlags = dwFlags;
    entry.MonitorDescription = "Generic monitor";
    entry.Position = {nX, 0};
    entry.nWidth = nWidth;
    entry.nHeight = 1024;
    entry.nFrequency = nFrequency;
    return entry;
}

TEST(MonitorRecords, AttachedDevicesWithoutMirrorsUpToNine)
{
    constexpr DWORD kAttached = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    // The primary device is given a left edge of 500 to show that its record starts at 0 all the
    // same. The mirroring driver and DISPLAY3, which isn't attached to the desktop, must leave no
    // record.
    std::vector<DisplayDeviceEntry> devices = {
        Display("\\\\.\\DISPLAY1", kAttached | DISPLAY_DEVICE_PRIMARY_DEVICE, 500, 1920, 60),
        Display("\\\\.\\MIRROR", kAttached | DISPLAY_DEVICE_MIRRORING_DRIVER, 0, 1920, 60),
        Display("\\\\.\\DISPLAY3", 0, 0, 1024, 60),
        Display("\\\\.\\DISPLAY2", kAttached, 1920, 1280, 75),
    };
    // Adds nine attached devices, DISPLAY4 to DISPLAY12. With DISPLAY1 and DISPLAY2 that makes
    // eleven candidates, two more than the limit of nine.
    for (int nMore = 4; nMore <= 12; ++nMore)
        devices.push_back(Display(FormatString("\\\\.\\DISPLAY%i", nMore).c_str(), kAttached, 0, 800, 0));
    // The adapters stand in the opposite order to the devices, so a match by position would give
    // the wrong answer: DISPLAY1 has to find record 1 and DISPLAY2 record 0.
    std::vector<AdapterRecord> adapters(2);
    std::snprintf(adapters[0].d3dAdapterIdentifier.DeviceName, 32, "\\\\.\\DISPLAY2");
    std::snprintf(adapters[1].d3dAdapterIdentifier.DeviceName, 32, "\\\\.\\DISPLAY1");
    LogCapture log;

    const std::vector<MonitorRecord> monitors = BuildMonitorRecords(devices, adapters);

    ASSERT_EQ(monitors.size(), 9u);
    EXPECT_EQ(monitors[0].DeviceName, "\\\\.\\DISPLAY1");
    EXPECT_EQ(monitors[0].nAdapter, 1);
    EXPECT_EQ(monitors[0].AdapterDescription, "Card of \\\\.\\DISPLAY1");
    EXPECT_EQ(monitors[0].MonitorDescription, "Generic monitor");
    EXPECT_EQ(monitors[0].rcMonitor.left, 0) << "the primary device starts at the origin";
    EXPECT_EQ(monitors[0].rcMonitor.right, 1920);
    EXPECT_EQ(monitors[1].DeviceName, "\\\\.\\DISPLAY2");
    EXPECT_EQ(monitors[1].nAdapter, 0);
    EXPECT_EQ(monitors[1].rcMonitor.left, 1920);
    // The right edge is the left edge plus the width: 1920 + 1280 = 3200.
    EXPECT_EQ(monitors[1].rcMonitor.right, 3200);
    EXPECT_EQ(monitors[1].nRefreshRate, 75u);
    // The third record is DISPLAY4, as the mirror and DISPLAY3 are left out. No adapter carries
    // its name, so it keeps its place in the list with adapter -1.
    EXPECT_EQ(monitors[2].nAdapter, -1);
    // The nine records are DISPLAY1, DISPLAY2 and DISPLAY4 to DISPLAY10, so the last index holds
    // DISPLAY10, while 11 and 12 are cut off.
    EXPECT_EQ(monitors[8].DeviceName, "\\\\.\\DISPLAY10");
    EXPECT_NE(log.Text().find("Monitor 0 found. l: 0 r: 1920 t: 0 b: 1024 60 Hz\n"), std::string::npos);
    EXPECT_NE(log.Text().find("Monitor 1 found. l: 1920 r: 3200 t: 0 b: 1024 75 Hz\n"), std::string::npos);
    EXPECT_EQ(log.Count(" found. "), 9u);
}

TEST(DeviceDescription, NamesTypeAndVertexProcessing)
{
    // The pure device flag comes together with the hardware flag, so it must be looked at first or
    // those rows would read as plain "hw vp". The card's name is passed in for each row but is
    // expected only in the HAL texts.
    const struct
    {
        D3DDEVTYPE Type;
        DWORD dwBehavior;
        const char* pszExpected;
    } rows[] = {
        {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, "HAL (pure hw vp): Card"},
        {D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, "HAL (hw vp): Card"},
        {D3DDEVTYPE_HAL, D3DCREATE_MIXED_VERTEXPROCESSING, "HAL (mixed vp): Card"},
        {D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, "HAL (sw vp): Card"},
        {D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, "REF (simulated pure hw vp)"},
        {D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING, "REF (simulated hw vp)"},
        {D3DDEVTYPE_REF, D3DCREATE_MIXED_VERTEXPROCESSING, "REF (simulated mixed vp)"},
        {D3DDEVTYPE_SW, D3DCREATE_SOFTWARE_VERTEXPROCESSING, "SW (sw vp)"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DescribeDevice(row.Type, row.dwBehavior, "Card"), row.pszExpected);
}

TEST(Multisampling, OnlyWhatTheDeviceSupports)
{
    // Mode 0 is off, mode 1 asks for the nonmaskable type with the level as its quality, and mode
    // 2 asks for a sample count. The number in Supported is how many quality levels exist, counted
    // from 0: with 3 levels a request for 7 is capped at 2, while 1 out of 4 stays 1.
    const struct
    {
        const char* pszName;
        uint32_t nMode;
        uint32_t nLevel;
        std::map<D3DMULTISAMPLE_TYPE, DWORD> Supported;
        D3DMULTISAMPLE_TYPE Type;
        DWORD dwQuality;
    } rows[] = {
        {"off", 0, 3, {{D3DMULTISAMPLE_4_SAMPLES, 1}}, D3DMULTISAMPLE_NONE, 0},
        {"quality within the levels", 1, 1, {{D3DMULTISAMPLE_NONMASKABLE, 4}}, D3DMULTISAMPLE_NONMASKABLE, 1},
        {"quality capped at the last level", 1, 7, {{D3DMULTISAMPLE_NONMASKABLE, 3}}, D3DMULTISAMPLE_NONMASKABLE, 2},
        {"failed quality query", 1, 2, {}, D3DMULTISAMPLE_NONE, 0},
        {"level 1 is two samples", 2, 1, {{D3DMULTISAMPLE_2_SAMPLES, 1}}, D3DMULTISAMPLE_2_SAMPLES, 0},
        {"level 2 is four samples", 2, 2, {{D3DMULTISAMPLE_4_SAMPLES, 1}}, D3DMULTISAMPLE_4_SAMPLES, 0},
        {"higher levels are eight", 2, 5, {{D3DMULTISAMPLE_8_SAMPLES, 1}}, D3DMULTISAMPLE_8_SAMPLES, 0},
        {"unsupported sample count", 2, 2, {{D3DMULTISAMPLE_2_SAMPLES, 1}}, D3DMULTISAMPLE_NONE, 0},
        {"level 0 of the sample counts", 2, 0, {{D3DMULTISAMPLE_2_SAMPLES, 1}}, D3DMULTISAMPLE_NONE, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        FakeDirect3D9 d3d;
        d3d.Adapters = {FakeDirect3D9::UsableAdapter()};
        d3d.Adapters[0].Multisampling = row.Supported;
        LogCapture log;
        const MultisampleChoice choice =
            ChooseMultisampling(d3d, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, row.nMode, row.nLevel);
        EXPECT_EQ(choice.Type, row.Type);
        EXPECT_EQ(choice.dwQuality, row.dwQuality);
        // The log line is due only when antialiasing was really asked for and not granted. Mode 0
        // and level 0 of the sample counts also end without multisampling, but they are choices
        // and must stay silent.
        const bool bRefused = row.nMode != 0 && !(row.nMode == 2 && row.nLevel == 0) && row.Type == D3DMULTISAMPLE_NONE;
        EXPECT_EQ(log.Count("is not supported by the device: no multisampling"), bRefused ? 1u : 0u);
    }
}

TEST(PresentParameters, WindowOrModeAndWhatMultiheadRulesOut)
{
    // The client area and the display mode differ in both size and format, so each expected value
    // shows which of the two it was taken from. The window handle is a made-up number that the
    // test only compares.
    PresentRequest base;
    base.hWnd = reinterpret_cast<HWND>(0x1234);
    base.nClientWidth = 640;
    base.nClientHeight = 480;
    base.DesktopFormat = D3DFMT_X8R8G8B8;
    base.nModeWidth = 1024;
    base.nModeHeight = 768;
    base.ModeFormat = D3DFMT_R5G6B5;
    base.DepthStencilFormat = D3DFMT_D24S8;
    // The four flags are the request; the columns after them are the result. In the multihead row
    // depth and retrace wait are both requested, yet the expected values are FALSE and IMMEDIATE,
    // which is why the result has columns of its own.
    const struct
    {
        const char* pszName;
        bool bWindowed, bMultihead, bVSync, bDepth;
        UINT nWidth, nHeight;
        D3DFORMAT Format;
        BOOL bAutoDepth;
        UINT nInterval;
    } rows[] = {
        {"window: client size, desktop format", true, false, true, true, 640, 480, D3DFMT_X8R8G8B8, TRUE,
         D3DPRESENT_INTERVAL_ONE},
        {"full screen: the mode", false, false, true, true, 1024, 768, D3DFMT_R5G6B5, TRUE, D3DPRESENT_INTERVAL_ONE},
        {"no retrace wait", false, false, false, true, 1024, 768, D3DFMT_R5G6B5, TRUE, D3DPRESENT_INTERVAL_IMMEDIATE},
        {"no depth buffer", true, false, true, false, 640, 480, D3DFMT_X8R8G8B8, FALSE, D3DPRESENT_INTERVAL_ONE},
        {"multihead: no auto depth, no retrace wait", false, true, true, true, 1024, 768, D3DFMT_R5G6B5, FALSE,
         D3DPRESENT_INTERVAL_IMMEDIATE},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // Each row starts from a fresh copy of the base, so no flag carries over from the row
        // before.
        PresentRequest request = base;
        request.bWindowed = row.bWindowed;
        request.bMultihead = row.bMultihead;
        request.bVSync = row.bVSync;
        request.bUseDepthBuffer = row.bDepth;
        const D3DPRESENT_PARAMETERS pp = ChoosePresentParameters(request);
        EXPECT_EQ(pp.Windowed, row.bWindowed ? TRUE : FALSE);
        EXPECT_EQ(pp.BackBufferWidth, row.nWidth);
        EXPECT_EQ(pp.BackBufferHeight, row.nHeight);
        EXPECT_EQ(pp.BackBufferFormat, row.Format);
        EXPECT_EQ(pp.BackBufferCount, 1u);
        EXPECT_EQ(pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
        EXPECT_EQ(pp.EnableAutoDepthStencil, row.bAutoDepth);
        // The depth format is filled in even in the rows where the automatic depth buffer is off.
        EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
        EXPECT_EQ(pp.hDeviceWindow, base.hWnd);
        EXPECT_EQ(pp.PresentationInterval, row.nInterval);
        EXPECT_EQ(pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    }
}

TEST(DeviceTarget, ThePerformanceToolsAdapterTakesTheReferenceType)
{
    // The ordinal is set by hand because the chosen target names its adapter by number, and the
    // description is what the two cases below differ in.
    const auto adapterNamed = [](UINT nOrdinal, const char* pszDescription)
    {
        AdapterRecord adapter;
        adapter.nOrdinal = nOrdinal;
        std::snprintf(adapter.d3dAdapterIdentifier.Description, sizeof(adapter.d3dAdapterIdentifier.Description), "%s",
                      pszDescription);
        return adapter;
    };
    // The choice starts as adapter 0, HAL and software vertex processing, so that all three fields
    // have to change when the tool's adapter is present. With "Other" as the second adapter all
    // three must come back untouched.
    const DeviceTarget chosen{0, D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    const DeviceTarget plain = ChooseDeviceTarget({adapterNamed(0, "Mesa"), adapterNamed(1, "Other")}, chosen);
    EXPECT_EQ(plain.nAdapter, 0u);
    EXPECT_EQ(plain.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(plain.dwBehavior, static_cast<DWORD>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
    const DeviceTarget tool =
        ChooseDeviceTarget({adapterNamed(0, "Mesa"), adapterNamed(1, "NVIDIA PerfHUD")}, chosen);
    EXPECT_EQ(tool.nAdapter, 1u);
    EXPECT_EQ(tool.DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(tool.dwBehavior, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
}

// Adds nothing to the fixture it derives from; it gives these tests their own suite name and
// serves as the base of the multihead fixture.
class DeviceCreation : public FakeDeviceTest
{
};

TEST_F(DeviceCreation, TheMainWindowSetsTheFrameRateOutsideTheWallpaperOnly)
{
    // No device is created here: the rate is already settled when PrepareOn returns. The
    // callback's 12 survives in wallpaper mode and is replaced by the rate derived from the
    // monitor's refresh rate otherwise, so the callback has to run before the main window is made.
    for (const bool bWallpaper : {false, true})
    {
        ProbeApp app;
        app.PrepareOn(m_D3D,
                      [bWallpaper](ProbeApp& probe)
                      {
                          probe.SetWallpaperMode(bWallpaper);
                          probe.SetWindowed(true);
                          probe.MaxFrameRate() = 12.0f;
                      });
        ASSERT_FALSE(app.GetMonitors().empty());
        const float fFromRefresh = MaxFrameRateForRefreshRate(app.GetMonitors()[0].nRefreshRate);
        EXPECT_EQ(bWallpaper ? 12.0f : fFromRefresh, app.MaxFrameRate()) << bWallpaper;
    }
}

TEST_F(DeviceCreation, PresentationParametersFollowTheSettings)
{
    // Only four samples are supported, which is what level 2 of mode 2 asks for. The rows with
    // level 0 use the same mode and must still come out as "no-ms".
    m_D3D.Adapters[0].Multisampling = {{D3DMULTISAMPLE_4_SAMPLES, 1}};
    const struct
    {
        const char* pszName;
        bool bWindowed;
        bool bVSync;
        uint32_t nMultisampleLevel;
        const char* pszAttempt;
    } rows[] = {
        {"windowed", true, true, 0, "windowed 400x300 one no-ms discard mt"},
        {"full screen", false, false, 0, "full 1024x768 immediate no-ms discard mt"},
        {"full screen antialiased", false, true, 2, "full 1024x768 one 4x discard mt"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // The Direct3D object belongs to the fixture and outlives each row's application, so its
        // record is emptied first; otherwise the check for exactly one attempt would fail from the
        // second row on.
        m_D3D.Attempts.clear();
        ProbeApp app;
        app.PrepareOn(m_D3D,
                      [&](ProbeApp& target)
                      {
                          target.SetWindowed(row.bWindowed);
                          target.SetVSync(row.bVSync);
                          target.SetMultisampling(2, row.nMultisampleLevel);
                      });
        ASSERT_EQ(app.InitializeDevice(), S_OK);

        ASSERT_EQ(m_D3D.Attempts.size(), 1u);
        const FakeDirect3D9::CreateAttempt& attempt = m_D3D.Attempts[0];
        EXPECT_EQ(Describe(attempt), row.pszAttempt);
        const D3DPRESENT_PARAMETERS& pp = attempt.Parameters[0];
        EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
        EXPECT_EQ(pp.BackBufferCount, 1u);
        EXPECT_TRUE(pp.EnableAutoDepthStencil);
        EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24X8);
        // A refresh rate of 0 leaves the choice to the driver. It is also the only value Direct3D
        // accepts for a window, so one expectation fits all rows.
        EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 0u);
        EXPECT_EQ(pp.hDeviceWindow, app.MainWindow());
        EXPECT_EQ(attempt.hFocus, app.MainWindow());
        EXPECT_EQ(attempt.DeviceType, D3DDEVTYPE_HAL);
        EXPECT_TRUE(attempt.dwBehavior & D3DCREATE_HARDWARE_VERTEXPROCESSING);
        EXPECT_TRUE(app.IsActive());
        EXPECT_EQ(app.DeviceDescription(), "HAL (hw vp): Fake adapter 0");
    }
}

TEST_F(DeviceCreation, FallbacksInOrderUntilOneWorks)
{
    m_D3D.Adapters[0].Multisampling = {{D3DMULTISAMPLE_4_SAMPLES, 1}};
    // Each step keeps what the earlier ones gave up: first antialiasing goes, then the immediate
    // interval, then full screen, and last the size, the discard effect and the multithreaded
    // flag. The application starts with vertical sync off so that the third step has something to
    // change.
    const std::vector<std::string> everyFallback = {
        "full 1024x768 immediate 4x discard mt", "full 1024x768 immediate no-ms discard mt",
        "full 1024x768 one no-ms discard mt",    "windowed 1024x768 one no-ms discard mt",
        "windowed 640x480 one no-ms copy",
    };
    // Results are what CreateDevice returns, attempt by attempt. A plain failure moves on to the
    // next fallback, while D3DERR_DEVICELOST ends the chain: the last row stops after two attempts
    // with three fallbacks unused and hands that code to the caller.
    const struct
    {
        const char* pszName;
        std::vector<HRESULT> Results;
        HRESULT hrExpected;
        size_t nAttempts;
        const char* pszLogged;
    } rows[] = {
        {"every attempt fails", {E_FAIL, E_FAIL, E_FAIL, E_FAIL, E_FAIL}, E_FAIL, 5, "Can't CreateDevice: E_FAIL!\n"},
        {"the third works",
         {E_FAIL, E_FAIL, D3D_OK},
         S_OK,
         3,
         "       Trying to create device with D3DPRESENT_INTERVAL_ONE\n"},
        {"the last works",
         {E_FAIL, E_FAIL, E_FAIL, E_FAIL, D3D_OK},
         S_OK,
         5,
         "       Trying to create device in 640x480x16 mode\n"},
        {"a lost device stops the chain",
         {E_FAIL, D3DERR_DEVICELOST},
         D3DERR_DEVICELOST,
         2,
         "Can't CreateDevice: D3DERR_DEVICELOST!\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        m_D3D.Attempts.clear();
        m_D3D.CreateResults = row.Results;
        ProbeApp app;
        app.PrepareOn(m_D3D,
                      [](ProbeApp& target)
                      {
                          target.SetWindowed(false);
                          target.SetVSync(false);
                          target.SetMultisampling(2, 2);
                      });
        // Capturing starts after the preparation, so the text searched below comes from the device
        // creation alone.
        LogCapture log;

        EXPECT_EQ(app.InitializeDevice(), row.hrExpected);

        // The attempts must be exactly the first nAttempts entries of the full list, so a skipped,
        // repeated or additional attempt fails the comparison.
        EXPECT_EQ(DescribeAll(m_D3D),
                  std::vector<std::string>(everyFallback.begin(), everyFallback.begin() + row.nAttempts));
        EXPECT_NE(log.Text().find(row.pszLogged), std::string::npos) << log.Text();
        EXPECT_EQ(app.Device() != nullptr, SUCCEEDED(row.hrExpected));
        if (SUCCEEDED(row.hrExpected))
        {
            // The fourth attempt is the first one in a window. Success at the third leaves the
            // application full screen, success at the fifth leaves it windowed, so the mode
            // follows the device that was really created.
            EXPECT_EQ(app.Windowed(), row.nAttempts >= 4);
        }
    }
}

TEST_F(DeviceCreation, PerfHudAdapterUsesTheReferenceType)
{
    // The tool's adapter is the second one, so an attempt on adapter 1 can't come from simply
    // taking the first.
    m_D3D.Adapters.push_back(FakeDirect3D9::UsableAdapter("\\\\.\\DISPLAY2"));
    m_D3D.Adapters[1].Description = "NVIDIA PerfHUD";
    ProbeApp app;
    app.PrepareOn(m_D3D);

    ASSERT_EQ(app.InitializeDevice(), S_OK);

    ASSERT_EQ(m_D3D.Attempts.size(), 1u);
    EXPECT_EQ(m_D3D.Attempts[0].nAdapter, 1u);
    EXPECT_EQ(m_D3D.Attempts[0].DeviceType, D3DDEVTYPE_REF);
    // The whole flag word is compared, so this also shows that no pure device or group flag was
    // added.
    EXPECT_EQ(m_D3D.Attempts[0].dwBehavior, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
    EXPECT_EQ(app.DeviceDescription(), "REF (simulated hw vp)");
}

class MultiheadCreation : public DeviceCreation
{
protected:
    MultiheadCreation()
    {
        m_D3D.Adapters.push_back(FakeDirect3D9::UsableAdapter("\\\\.\\DISPLAY2"));
        // Direct3D reports the size of a group on its master adapter and 0 on the others, which
        // have their position in the group instead. These values make adapter 0 the master of a
        // group of two and adapter 1 its second head.
        m_D3D.Adapters[0].Caps.NumberOfAdaptersInGroup = 2;
        m_D3D.Adapters[1].Caps.NumberOfAdaptersInGroup = 0;
        m_D3D.Adapters[1].Caps.AdapterOrdinalInGroup = 1;
    }

    // Has to run before InitializeDevice. The settings are made in the callback, so that full
    // screen, multihead and the second monitor are in place while PrepareOn does its work.
    void Prepare(ProbeApp& app)
    {
        app.PrepareOn(m_D3D,
                      [](ProbeApp& target)
                      {
                          target.SetWindowed(false);
                          target.SetMultihead(true);
                          target.AddSecondMonitor();
                      });
    }
};

TEST_F(MultiheadCreation, AdditionalSwapChainsStandInForTheGroup)
{
    // The first result refuses the group device, the second accepts the ordinary windowed device
    // that is tried next. The second monitor is then served by an additional swap chain of that
    // device.
    m_D3D.CreateResults = {E_FAIL, D3D_OK};
    ProbeApp app;
    Prepare(app);
    LogCapture log;

    ASSERT_EQ(app.InitializeDevice(), S_OK);

    ASSERT_EQ(m_D3D.Attempts.size(), 2u);
    const FakeDirect3D9::CreateAttempt& group = m_D3D.Attempts[0];
    EXPECT_EQ(Describe(group), "full 1024x768 immediate no-ms discard mt group");
    // A group device takes one set of parameters per head, each with the window of its own
    // monitor. Automatic depth is off because Direct3D does not allow it for a group device.
    ASSERT_EQ(group.Parameters.size(), 2u);
    EXPECT_FALSE(group.Parameters[0].EnableAutoDepthStencil);
    EXPECT_EQ(group.Parameters[0].hDeviceWindow, app.MainWindow());
    ASSERT_NE(app.MonitorWindow(1), nullptr);
    EXPECT_EQ(group.Parameters[1].hDeviceWindow, app.MonitorWindow(1));
    EXPECT_TRUE(IsWindowVisible(app.MonitorWindow(1)));
    EXPECT_EQ(Describe(m_D3D.Attempts[1]), "windowed 1024x768 one no-ms discard mt");
    EXPECT_NE(log.Text().find("ERROR: Failed to create multihead device E_FAIL\n"), std::string::npos);
    // The device's own chain is not counted: with two monitors there is one additional chain.
    EXPECT_EQ(app.SwapChainCount(), 1u);
    // Multihead stays on although the group device failed, since the second monitor still gets its
    // picture. Windowed turns true even though full screen was asked for, matching the device that
    // was created.
    EXPECT_TRUE(app.Multihead());
    EXPECT_TRUE(app.Windowed());

    // The main picture is copied to the other monitor's chain, then shown.
    m_Device.ClearCalls();
    app.PresentFrame();
    EXPECT_EQ(m_Device.CountOf("StretchRect"), 1u);
    EXPECT_EQ(m_Device.CountOf("SwapChain::Present"), 1u);
    // The device's own Present is counted apart from the one of the additional chain, so each
    // monitor is shown exactly once per frame.
    EXPECT_EQ(m_Device.CountOf("Present"), 1u);
}

TEST_F(MultiheadCreation, WithoutSwapChainsMultiheadIsSwitchedOff)
{
    // The second device is created, but its additional swap chain fails, so a third attempt
    // follows. It goes back to the full screen settings asked for at the start, this time without
    // the group flag.
    m_D3D.CreateResults = {E_FAIL, D3D_OK, D3D_OK};
    m_Device.SetResult("CreateAdditionalSwapChain", E_FAIL);
    ProbeApp app;
    Prepare(app);
    LogCapture log;

    ASSERT_EQ(app.InitializeDevice(), S_OK);

    EXPECT_EQ(DescribeAll(m_D3D), (std::vector<std::string>{"full 1024x768 immediate no-ms discard mt group",
                                                            "windowed 1024x768 one no-ms discard mt",
                                                            "full 1024x768 immediate no-ms discard mt"}));
    // With multihead off the automatic depth buffer is allowed again, so it must not stay disabled
    // from the group attempt.
    EXPECT_TRUE(m_D3D.Attempts[2].Parameters[0].EnableAutoDepthStencil);
    EXPECT_NE(log.Text().find("ERROR: Failed to create additional swap chain\n"), std::string::npos);
    EXPECT_NE(log.Text().find("       Trying to create device when multi head mode is disabled\n"), std::string::npos);
    EXPECT_FALSE(app.Multihead());
    // The windowed state taken on for the swap chains has to be undone as well, or the application
    // would treat its full screen device as a window.
    EXPECT_FALSE(app.Windowed());
    EXPECT_EQ(app.SwapChainCount(), 0u);
}

TEST_F(DeviceCreation, NoMonitorOfTheAdapterIsExplained)
{
    // No monitor carries this device name, so the adapter can't be matched to one. The preparation
    // then ends without a main window, and the log names both sides of the failed match.
    m_D3D.Adapters[0].DeviceName = "\\\\.\\DISPLAY7";
    ProbeApp app;
    LogCapture log;

    app.PrepareOn(m_D3D);

    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_NE(log.Text().find("No monitor on the desktop belongs to adapter 0 (display device \"\\\\.\\DISPLAY7\")\n"),
              std::string::npos)
        << log.Text();
    EXPECT_NE(log.Text().find("Monitor 0: display device \"\\\\.\\DISPLAY1\", adapter record -1\n"), std::string::npos);
}

TEST_F(DeviceCreation, WindowMessagesOfEachMode)
{
    ProbeApp app;
    app.PrepareOn(m_D3D);
    ASSERT_EQ(app.InitializeDevice(), S_OK);
    const HWND hWnd = app.MainWindow();
    // A point far from the window tells the modes apart: the default handling answers HTNOWHERE
    // there, while full screen claims each point as client area.
    const LPARAM lpOutside = MAKELPARAM(3000, 3000);

    // Windowed, messages go their usual way.
    EXPECT_EQ(app.HandleMessage(hWnd, WM_NCHITTEST, 0, lpOutside), HTNOWHERE);

    app.SetWindowed(false);
    EXPECT_EQ(app.HandleMessage(hWnd, WM_NCHITTEST, 0, lpOutside), HTCLIENT);
    // Windows uses the low four bits of a system command itself, so a move started by dragging the
    // caption arrives as SC_MOVE | 2. It is blocked only if those bits are masked off before
    // comparing. The result 1 marks the command as handled, which keeps it from the default
    // procedure.
    for (const WPARAM command : {SC_KEYMENU, SC_SIZE, SC_MOVE, SC_MOVE | 2})
        EXPECT_EQ(app.HandleMessage(hWnd, WM_SYSCOMMAND, command, 0), 1);
    // The cursor is checked only once the application counts as ready. Returning TRUE stops
    // further processing of WM_SETCURSOR, so the window class can't bring its cursor back, and a
    // null cursor means nothing is displayed.
    app.SetReady();
    EXPECT_EQ(app.HandleMessage(hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), HTCLIENT), TRUE);
    EXPECT_EQ(GetCursor(), nullptr);

    // Full screen is still set, so this also shows that the desktop child's answers come first:
    // hit tests now let the mouse through to what lies below, and a click doesn't activate the
    // window.
    app.SetDesktopChildMode(true);
    EXPECT_EQ(app.HandleMessage(hWnd, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(app.HandleMessage(hWnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    EXPECT_EQ(app.HandleMessage(hWnd, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(app.HandleMessage(hWnd, WM_ACTIVATE, WA_ACTIVE, 0), 0);
    // The structure starts zeroed, so the flags compared below are exactly those the handler
    // added: the window keeps its place in the z-order and isn't activated.
    WINDOWPOS position = {};
    EXPECT_EQ(app.HandleMessage(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position)), 0);
    EXPECT_EQ(position.flags, static_cast<UINT>(SWP_NOZORDER | SWP_NOACTIVATE));
}

TEST_F(DeviceCreation, CloseClearsTheScreensaverFlagOnlyForTheScreensaver)
{
    for (const bool bWallpaper : {false, true})
    {
        SCOPED_TRACE(bWallpaper ? "wallpaper" : "screensaver");
        ProbeApp app;
        FakePowerSystem power;
        app.SetPowerSystem(&power);
        app.PrepareOn(m_D3D);
        ASSERT_EQ(app.InitializeDevice(), S_OK);
        // The mode is switched only after the device exists, so both passes create window and
        // device the same way and differ only in how they close.
        app.SetWallpaperMode(bWallpaper);
        const HWND hWnd = app.MainWindow();
        LogCapture log;

        // The window belongs to this thread, so SendMessage returns only after the handler has
        // finished and the results can be checked at once. The handle was saved before, because
        // IsWindow needs it after the window is gone.
        EXPECT_EQ(SendMessageA(hWnd, WM_CLOSE, 0, 0), 0);

        EXPECT_EQ(power.Count("SetScreensaverRunning(0)"), bWallpaper ? 0u : 1u);
        EXPECT_FALSE(IsWindow(hWnd));
        EXPECT_EQ(app.Device(), nullptr);
        EXPECT_FALSE(app.IsReady());
        EXPECT_NE(log.Text().find("FinalCleanup\n"), std::string::npos);
        MSG msg;
        // Taking the quit message out of the queue proves that it was posted and also keeps it
        // from ending a message loop in the next pass or a later test on this thread.
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    // This goes to the system itself, not to the recording power system, and leaves its
    // screensaver flag off after the test.
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, nullptr, 0);
}
} // namespace
