// One frame, device loss, the fade, the message loop and a real device
// reset, with the test application.

#include "Engine/D3DAppServices.h"
#include "Engine/DeviceStateCache.h"
#include "Engine/Timer.h"

#include "FakeDirect3D9.h"
#include "MovingQuadApp.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class NoProcessEnd : public D3DApp::IProcessControl
{
public:
    void ShowError(const char*, const char*) override {}
    void EndProcess(UINT) override {}
};

// The test application with the loop's state at hand.
class LoopApp : public CMovingQuadApp
{
public:
    LoopApp() { SetProcessControl(&m_Control); }
    ~LoopApp() override { ReleaseAtExit(); }

    // On the recording device of a made-up Direct3D object, ready to run.
    HRESULT StartOn(FakeDirect3D9& d3d)
    {
        m_pD3D = &d3d;
        EnumerateAdapters();
        EnumerateMonitors();
        CreateMainWindow();
        m_hWndFocus = m_hWnd;
        GetClientRect(m_hWnd, &m_rcWindowClient);
        const HRESULT hr = InitializeDevice();
        m_bReady = SUCCEEDED(hr);
        return hr;
    }

    void SetFade(float fLevel, D3DCOLOR colour)
    {
        m_fFadeLevel = fLevel;
        m_FadeColour[0] = ((colour >> 16) & 0xFF) / 255.0f;
        m_FadeColour[1] = ((colour >> 8) & 0xFF) / 255.0f;
        m_FadeColour[2] = (colour & 0xFF) / 255.0f;
    }
    uint32_t TotalFrames() const { return m_nTotalFrames; }
    // The window closes itself after this many rendered frames.
    uint32_t m_nCloseAfterFrames = 0;
    HRESULT m_hrRenderScene = S_OK;

protected:
    HRESULT RenderScene() override
    {
        if (FAILED(m_hrRenderScene))
            return m_hrRenderScene;
        return CMovingQuadApp::RenderScene();
    }
    void PostRender() override
    {
        if (m_nCloseAfterFrames && m_nTotalFrames + 1 == m_nCloseAfterFrames)
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }

private:
    NoProcessEnd m_Control;
};

std::vector<uint32_t> BackBuffer(LoopApp& app)
{
    const D3DPRESENT_PARAMETERS& pp = app.PresentParameters();
    return ReadBackBufferPixels(app.Device(), pp.BackBufferWidth, pp.BackBufferHeight);
}

class CooperativeLevel : public testing::Test
{
protected:
    CooperativeLevel()
    {
        m_D3D.Adapters = {FakeDirect3D9::UsableAdapter()};
        m_D3D.pDevice = &m_Device;
    }

    RecordingDevice m_Device;
    FakeDirect3D9 m_D3D;
};

TEST_F(CooperativeLevel, LostDevicePausesTheClockAndSkipsTheScene)
{
    LoopApp app;
    ASSERT_EQ(app.StartOn(m_D3D), S_OK);
    CTimer* pClock = GetGlobalTimer();
    pClock->Resume();
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICELOST);

    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_GE(GetTickCount() - dwStart, 90u) << "a lost device waits before the next try";

    EXPECT_EQ(app.m_nAdvancedFrames, 0u);
    EXPECT_EQ(app.m_nRenderedScenes, 0u);
    EXPECT_EQ(app.TotalFrames(), 0u);
    const double fTime = pClock->GetTime();
    Sleep(20);
    pClock->UpdateFrame();
    EXPECT_EQ(pClock->GetTime(), fTime);

    // Once it can be reset, the application resets it and time runs again.
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.m_nResets, 1u);
    EXPECT_EQ(m_Device.CountOf("Reset"), 1u);
    EXPECT_EQ(app.m_nRenderedScenes, 0u);

    m_Device.ClearResults();
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.m_nAdvancedFrames, 1u);
    EXPECT_EQ(app.m_nRenderedScenes, 1u);
    EXPECT_EQ(app.TotalFrames(), 1u);
    Sleep(20);
    pClock->UpdateFrame();
    EXPECT_GT(pClock->GetTime(), fTime);
}

TEST_F(CooperativeLevel, OtherFailuresEndTheFrame)
{
    LoopApp app;
    ASSERT_EQ(app.StartOn(m_D3D), S_OK);
    m_Device.SetResult("TestCooperativeLevel", D3DERR_INVALIDCALL);
    LogCapture log;

    EXPECT_EQ(app.RenderFrame(), D3DERR_INVALIDCALL);

    EXPECT_EQ(log.Count("TestCooperativeLevel FAILED: D3DERR_INVALIDCALL\n"), 1u);
    EXPECT_EQ(app.m_nRenderedScenes, 0u);
}

class RealDevice : public testing::Test
{
protected:
    HRESULT Create() { return m_App.Create(GetModuleHandleA(nullptr)); }

    LoopApp m_App;
};

TEST_F(RealDevice, FadeDrawsTheRemainingAlphaOverTheFrame)
{
    ASSERT_EQ(Create(), S_OK);
    const D3DPRESENT_PARAMETERS& pp = m_App.PresentParameters();
    const size_t nCorner = 10 * static_cast<size_t>(pp.BackBufferWidth) + 10;
    const struct
    {
        float fLevel;
        uint32_t nExpected;
    } rows[] = {
        {1.0f, CMovingQuadApp::kBackground & 0xFFFFFF},
        {0.5f, 0x081020},
        {0.0f, 0x000000},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.fLevel);
        m_App.SetFade(row.fLevel, 0x000000);
        ASSERT_EQ(m_App.RenderFrame(), S_OK);
        const std::vector<uint32_t> pixels = BackBuffer(m_App);
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(ColoursNear(pixels[nCorner], row.nExpected, 2)) << std::hex << pixels[nCorner];
    }
    // The fade puts back every state it changed.
    EXPECT_EQ(CDeviceStateCache::Instance().GetRenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(CDeviceStateCache::Instance().GetScopeDepth(), 0u);
}

TEST_F(RealDevice, ResetKeepsThePicture)
{
    ASSERT_EQ(Create(), S_OK);
    GetGlobalTimer()->Reset(0.5f);
    ASSERT_EQ(m_App.DrawFrame(), S_OK);
    const std::vector<uint32_t> before = BackBuffer(m_App);

    ASSERT_EQ(m_App.HandleDeviceReset(), S_OK);
    ASSERT_EQ(m_App.m_nResets, 1u);
    GetGlobalTimer()->Reset(0.5f);
    ASSERT_EQ(m_App.DrawFrame(), S_OK);
    const std::vector<uint32_t> after = BackBuffer(m_App);

    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    size_t nDifferent = 0;
    for (size_t nPixel = 0; nPixel < before.size(); ++nPixel)
        nDifferent += !ColoursNear(before[nPixel], after[nPixel], 2);
    EXPECT_EQ(nDifferent, 0u);
    const UINT nWidth = m_App.PresentParameters().BackBufferWidth;
    const UINT nRow = m_App.PresentParameters().BackBufferHeight / 2;
    const size_t nQuadCentre = static_cast<size_t>(nRow) * nWidth +
                               static_cast<size_t>(m_App.QuadLeft(0.5) + CMovingQuadApp::kQuadSize / 2);
    EXPECT_TRUE(ColoursNear(after[nQuadCentre], CMovingQuadApp::kQuadColour & 0xFFFFFF)) << std::hex << after[nQuadCentre];
}

TEST_F(RealDevice, LoopRunsUntilTheWindowCloses)
{
    const struct
    {
        const char* pszName;
        HRESULT hrRenderScene;
        uint32_t nCloseAfter;
        uint32_t nFrames;
    } rows[] = {
        {"closed after five frames", S_OK, 5, 5},
        {"a failing frame closes", E_FAIL, 0, 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        LoopApp app;
        ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), S_OK);
        app.m_hrRenderScene = row.hrRenderScene;
        app.m_nCloseAfterFrames = row.nCloseAfter;
        const HWND hWnd = app.MainWindow();
        LogCapture log;

        EXPECT_EQ(app.Run(), 0);

        EXPECT_EQ(app.TotalFrames(), row.nFrames);
        EXPECT_FALSE(IsWindow(hWnd));
        EXPECT_EQ(app.Device(), nullptr);
        EXPECT_EQ(log.Count("Release m_pd3dDevice\n"), 1u);
        EXPECT_EQ(log.Count("FinalCleanup\n"), 1u);
    }
}
} // namespace
