// One frame, device loss, the fade, the message loop and a real device
// reset, with the test application.

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Timer.h"

#include "ProbeApp.h"
#include "Support/LogCapture.h"
#include "Support/TestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<uint32_t> BackBuffer(ProbeApp& app)
{
    const D3DPRESENT_PARAMETERS& pp = app.PresentParameters();
    return ReadBackBufferPixels(app.Device(), pp.BackBufferWidth, pp.BackBufferHeight);
}

class CooperativeLevel : public FakeDeviceTest
{
};

TEST_F(CooperativeLevel, LostDevicePausesTheClockAndSkipsTheScene)
{
    ProbeApp app;
    ASSERT_EQ(app.StartOn(m_D3D), S_OK);
    CTimer* pClock = GetGlobalTimer();
    pClock->Resume();
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICELOST);

    // GetTickCount lags by up to a tick interval under Wine; the counter does not.
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    EXPECT_EQ(app.RenderFrame(), S_OK);
    QueryPerformanceCounter(&end);
    EXPECT_GE((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart, 95)
        << "a lost device waits before the next try";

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
    ProbeApp app;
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

    ProbeApp m_App;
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
    const size_t nQuadCentre =
        static_cast<size_t>(nRow) * nWidth + static_cast<size_t>(m_App.QuadLeft(0.5) + CMovingQuadApp::kQuadSize / 2);
    EXPECT_TRUE(ColoursNear(after[nQuadCentre], CMovingQuadApp::kQuadColour & 0xFFFFFF))
        << std::hex << after[nQuadCentre];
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
        ProbeApp app;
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
