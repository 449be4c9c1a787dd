// The framework's start-up on the test display's real adapter.

#include "D3DApplication/D3DAppServices.h"
#include "Engine/Utils/Timer.h"

#include "FakePowerSystem.h"
#include "Support/LogCapture.h"
#include "MovingQuadApp.h"
#include "RecordingProcessControl.h"
#include "Support/TestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The usage event and the power set-up, each recorded as one step.
class RecordingStartupSteps : public D3DApp::IUsageEvent, public FakePowerSystem
{
public:
    bool IsDisabledByUser() override { return m_bUsageDisabled; }
    void SendStartupEvent(CD3DApplication&) override { Steps.push_back("usage"); }
    void SendKeepAlive(bool) override {}
    void SetScreensaverRunning(bool bRunning) override
    {
        if (bRunning)
            Steps.push_back("power");
        FakePowerSystem::SetScreensaverRunning(bRunning);
    }

    bool m_bUsageDisabled = false;
    std::vector<std::string> Steps;
};

int g_nFatalErrors = 0;

class FrameworkStart : public testing::Test
{
protected:
    FrameworkStart()
    {
        m_App.SetProcessControl(&m_Control);
        g_nFatalErrors = 0;
        CD3DApplication::SetFatalErrorCallback([] { ++g_nFatalErrors; });
    }
    ~FrameworkStart() override
    {
        m_App.ReleaseAtExit();
        CD3DApplication::SetFatalErrorCallback(nullptr);
    }

    HRESULT Create() { return m_App.Create(GetModuleHandleA(nullptr)); }

    static void ExpectLogHas(const std::string& text, const std::vector<std::string>& lines)
    {
        for (const std::string& line : lines)
            EXPECT_NE(text.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << text;
    }

    RecordingProcessControl m_Control;
    CMovingQuadApp m_App;
};

TEST_F(FrameworkStart, LogsTheSystemAndUsesTheHardwareDevice)
{
    LogCapture log;
    ASSERT_EQ(Create(), S_OK);

    EXPECT_TRUE(m_App.IsReady());
    EXPECT_TRUE(m_App.IsActive());
    EXPECT_TRUE(m_Control.Boxes.empty());
    EXPECT_TRUE(m_Control.ExitCodes.empty());
    ASSERT_NE(m_App.Device(), nullptr);
    EXPECT_EQ(m_App.DeviceDescription().rfind("HAL (hw vp): ", 0), 0u) << m_App.DeviceDescription();
    ExpectLogHas(log.Text(), {
                                 "Multimedia timer resolution: ",
                                 "Local date/time: ",
                                 "CPU: ",
                                 " features: FPU ",
                                 "Microsoft Windows ",
                                 "User has administrative rights: ",
                                 "Monitor 0 found. l: 0 r: ",
                                 "Adapter description: ",
                                 "Free video memory: ",
                                 "Chipset VendorId: ",
                                 "Driver WHQLLevel: ",
                                 "- Caps = ",
                                 "MaxTextureWidth = ",
                                 "GuardBand Left,Top,Right,Botton = ",
                                 "VertexShaderVersion = 3.0\n",
                                 "PixelShaderVersion = 3.0\n",
                                 "VS20Caps.NumTemps = ",
                                 "PS20Caps.NumInstructionSlots = ",
                                 "MaxPixelShader30InstructionSlots = ",
                                 "Using device: HAL (hw vp): ",
                                 "Available texture memory: ",
                             });
    EXPECT_EQ(log.Text().find("PresentationIntervals"), std::string::npos);
}

TEST_F(FrameworkStart, TheQuadMovesWithTheGlobalClock)
{
    ASSERT_EQ(Create(), S_OK);
    const D3DPRESENT_PARAMETERS& pp = m_App.PresentParameters();
    ASSERT_TRUE(pp.Windowed);
    const UINT nRow = pp.BackBufferHeight / 2;

    std::vector<std::vector<uint32_t>> frames;
    for (const float fTime : {0.0f, 0.5f})
    {
        GetGlobalTimer()->Reset(fTime);
        ASSERT_EQ(m_App.DrawFrame(), S_OK);
        frames.push_back(ReadBackBufferPixels(m_App.Device(), pp.BackBufferWidth, pp.BackBufferHeight));
        ASSERT_FALSE(frames.back().empty());
    }

    const auto pixel = [&](size_t nFrame, float fX)
    { return frames[nFrame][static_cast<size_t>(nRow) * pp.BackBufferWidth + static_cast<size_t>(fX)]; };
    const uint32_t nQuad = CMovingQuadApp::kQuadColour & 0xFFFFFF;
    const uint32_t nBackground = CMovingQuadApp::kBackground & 0xFFFFFF;
    const float fHalf = CMovingQuadApp::kQuadSize / 2;
    const float fFirst = m_App.QuadLeft(0.0) + fHalf;
    const float fSecond = m_App.QuadLeft(0.5) + fHalf;
    ASSERT_GT(fSecond - fFirst, CMovingQuadApp::kQuadSize);
    EXPECT_TRUE(ColoursNear(pixel(0, fFirst), nQuad)) << std::hex << pixel(0, fFirst);
    EXPECT_TRUE(ColoursNear(pixel(0, fSecond), nBackground)) << std::hex << pixel(0, fSecond);
    EXPECT_TRUE(ColoursNear(pixel(1, fFirst), nBackground)) << std::hex << pixel(1, fFirst);
    EXPECT_TRUE(ColoursNear(pixel(1, fSecond), nQuad)) << std::hex << pixel(1, fSecond);
}

TEST_F(FrameworkStart, CurrentMonitorOutsideTheRecordsUsesAdapterZero)
{
    for (const int32_t nSetting : {5, -1})
    {
        SCOPED_TRACE(nSetting);
        CMovingQuadApp app;
        app.SetProcessControl(&m_Control);
        app.SetCurrentAdapter(nSetting);

        ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), S_OK);
        EXPECT_EQ(app.MonitorCount(), 1u);
        EXPECT_EQ(app.CurrentAdapter(), 0);
        EXPECT_NE(app.MainWindow(), nullptr);
        EXPECT_NE(app.Device(), nullptr);
        app.ReleaseAtExit();
    }
}

TEST_F(FrameworkStart, StepsOfOtherPartsRunOnceTheDeviceExists)
{
    for (const bool bUsageDisabled : {false, true})
    {
        SCOPED_TRACE(bUsageDisabled);
        CMovingQuadApp app;
        RecordingStartupSteps steps;
        steps.m_bUsageDisabled = bUsageDisabled;
        app.SetProcessControl(&m_Control);
        app.SetUsageEvent(&steps);
        app.SetPowerSystem(&steps);

        ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), S_OK);
        const std::vector<std::string> expected =
            bUsageDisabled ? std::vector<std::string>{"power"} : std::vector<std::string>{"usage", "power"};
        EXPECT_EQ(steps.Steps, expected);
        app.ReleaseAtExit();
    }
}

TEST_F(FrameworkStart, FailedPreparationReleasesDirect3DAndFails)
{
    m_App.m_hrPrepare = E_FAIL;
    LogCapture log;

    EXPECT_EQ(Create(), E_FAIL);

    EXPECT_EQ(m_App.Direct3D(), nullptr);
    EXPECT_EQ(m_App.Device(), nullptr);
    EXPECT_FALSE(m_App.IsReady());
    EXPECT_EQ(g_nFatalErrors, 1);
    ExpectLogHas(log.Text(), {"Error in ", "d3dapp.cpp, line "});
    EXPECT_EQ(log.Text().find("Using device"), std::string::npos);
}

TEST_F(FrameworkStart, NoUsableAdapterLogsTheAdaptersAndEndsTheProcess)
{
    // No adapter offers pixel shaders 9.9, so none has a usable device.
    class DemandingApp : public CMovingQuadApp
    {
    public:
        DemandingApp() { m_nMinPixelShaderVersion = 99; }
    };
    RecordingProcessControl control;
    DemandingApp app;
    app.SetProcessControl(&control);
    LogCapture log;

    EXPECT_TRUE(FAILED(app.Create(GetModuleHandleA(nullptr))));

    ExpectLogHas(log.Text(),
                 {" - No hardware-accelerated Direct3D devices\n", " - Device 0:\n", "Adapter description: "});
    EXPECT_EQ(app.Direct3D(), nullptr);
    EXPECT_EQ(app.MainWindow(), nullptr);
    ASSERT_EQ(control.Boxes.size(), 1u);
    EXPECT_EQ(control.Boxes[0].rfind("Moving quad: No hardware-accelerated Direct3D devices were found.\n", 0), 0u)
        << control.Boxes[0];
    EXPECT_EQ(control.ExitCodes, std::vector<UINT>{0});
    EXPECT_EQ(g_nFatalErrors, 0);
    app.ReleaseAtExit();
}

TEST_F(FrameworkStart, DeviceFailureEndsTheProcess)
{
    const struct
    {
        const char* pszName;
        HRESULT hrFailure;
        size_t nBoxes;
        int nFatalErrors;
    } rows[] = {
        {"internal failure", E_FAIL, 0, 1},
        {"out of memory", E_OUTOFMEMORY, 1, 0},
        {"device lost", D3DERR_DEVICELOST, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        RecordingProcessControl control;
        CMovingQuadApp app;
        app.SetProcessControl(&control);
        app.m_hrInitDeviceObjects = row.hrFailure;
        g_nFatalErrors = 0;
        LogCapture log;

        EXPECT_EQ(app.Create(GetModuleHandleA(nullptr)), row.hrFailure);

        EXPECT_EQ(app.Device(), nullptr);
        EXPECT_FALSE(app.IsReady());
        EXPECT_EQ(control.ExitCodes, std::vector<UINT>{0});
        EXPECT_EQ(control.Boxes.size(), row.nBoxes);
        EXPECT_EQ(g_nFatalErrors, row.nFatalErrors);
        EXPECT_NE(log.Text().find("Error: InitDeviceObjects FAILED!\n"), std::string::npos);
        app.ReleaseAtExit();
    }
}

TEST_F(FrameworkStart, ExitReleasesDeviceThenDirect3D)
{
    ASSERT_EQ(Create(), S_OK);
    const HWND hWnd = m_App.MainWindow();
    LogCapture log;

    m_App.ReleaseAtExit();

    const std::string text = log.Text();
    const size_t nDevice = text.find("Release m_pd3dDevice\n");
    ASSERT_NE(nDevice, std::string::npos) << text;
    EXPECT_LT(nDevice, text.find("Release m_pD3D\n")) << text;
    EXPECT_EQ(m_App.Device(), nullptr);
    EXPECT_EQ(m_App.Direct3D(), nullptr);
    EXPECT_FALSE(IsWindow(hWnd));
}
} // namespace
