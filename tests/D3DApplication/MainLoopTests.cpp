// One frame, device loss, the fade, the message loop and a real device
// reset, with the test application.

#include "Engine/D3DApplication/LoadingScreen.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Timer.h"

#include "ProbeApp.h"
#include "Support/LogCapture.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs the test application's frames and loop, first on a fake device whose results are scripted
// and whose calls are recorded, then on a real one whose pixels are read back. The fake device
// serves the cases that are hard to bring about, such as a lost device, and the order of calls in
// the testing mode. The real one shows the fade, the splash, a reset and the shutdown as they
// appear on screen. The clock and the device state cache are shared by the whole process, so tests
// set or restore what they depend on.
std::vector<uint32_t> BackBuffer(ProbeApp& app)
{
    const D3DPRESENT_PARAMETERS& pp = app.PresentParameters();
    return ReadBackBufferPixels(app.Device(), pp.BackBufferWidth, pp.BackBufferHeight);
}

// Scripts the answer of TestCooperativeLevel, which decides whether a frame is drawn, skipped or
// spent on a reset.
class CooperativeLevel : public FakeDeviceTest
{
};

TEST_F(CooperativeLevel, LostDevicePausesTheClockAndSkipsTheScene)
{
    ProbeApp app;
    ASSERT_EQ(app.StartOn(m_D3D), S_OK);
    CTimer* pClock = GetGlobalTimer();
    // The clock is shared with other tests and may have been left paused; without this, the check
    // that the lost device stops it would prove nothing.
    pClock->Resume();
    // Set only after the start, which needs a working device.
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICELOST);

    // GetTickCount lags by up to a tick interval under Wine; the counter does not.
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    EXPECT_EQ(app.RenderFrame(), S_OK);
    QueryPerformanceCounter(&end);
    // Multiplying before dividing keeps the milliseconds; the other way round, the whole-number
    // division would cut the result to seconds.
    EXPECT_GE((end.QuadPart - start.QuadPart) * 1000 / frequency.QuadPart, 95)
        << "a lost device waits before the next try";

    // A lost device is no error to the caller: the frame returns S_OK, but nothing is advanced,
    // drawn or counted.
    EXPECT_EQ(app.m_nAdvancedFrames, 0u);
    EXPECT_EQ(app.m_nRenderedScenes, 0u);
    EXPECT_EQ(app.TotalFrames(), 0u);
    const double fTime = pClock->GetTime();
    Sleep(20);
    pClock->UpdateFrame();
    // 20 ms have passed and the clock was updated, so an equal time means that it is paused.
    EXPECT_EQ(pClock->GetTime(), fTime);

    // Once it can be reset, the application resets it and time runs again.
    m_Device.SetResult("TestCooperativeLevel", D3DERR_DEVICENOTRESET);
    EXPECT_EQ(app.RenderFrame(), S_OK);
    EXPECT_EQ(app.m_nResets, 1u);
    EXPECT_EQ(m_Device.CountOf("Reset"), 1u);
    // The frame that resets the device draws nothing; the scene returns with the next frame.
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
    // An answer that means neither lost nor ready for a reset. Waiting would not help, so the
    // error goes back to the caller and is logged once.
    m_Device.SetResult("TestCooperativeLevel", D3DERR_INVALIDCALL);
    LogCapture log;

    EXPECT_EQ(app.RenderFrame(), D3DERR_INVALIDCALL);

    EXPECT_EQ(log.Count("TestCooperativeLevel FAILED: D3DERR_INVALIDCALL\n"), 1u);
    EXPECT_EQ(app.m_nRenderedScenes, 0u);
}

// The testing mode runs with a working folder and a timer speed that belong to the whole process,
// so both are noted before each test and put back after it.
class TestingRun : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        GetCurrentDirectoryA(MAX_PATH, m_szFolder);
        // A fresh folder takes whatever the run writes under relative names and keeps files of
        // earlier runs out of it.
        SetCurrentDirectoryA(TestPaths::FreshFolder("testing-run").c_str());
        m_fSpeed = GetGlobalTimer()->GetSpeed();
    }
    void TearDown() override
    {
        GetGlobalTimer()->SetSpeed(static_cast<float>(m_fSpeed));
        SetCurrentDirectoryA(m_szFolder);
    }

    char m_szFolder[MAX_PATH] = {};
    double m_fSpeed = 1.0;
};

// 25 frames a step; each shot read from its last frame's back buffer before
// that frame is presented (after Present the buffer holds nothing defined).
TEST_F(TestingRun, FramesPerStepAndEachShotFromTheLastFramesBackBuffer)
{
    // One step is 25 frames. For 2, 4 and 1 the first shot comes after 4 × 25 = 100 frames and the
    // second 25 frames later.
    const struct
    {
        const char* name;
        int32_t nShots, nFirst, nInterval;
        std::vector<int> frames; // per shot
    } rows[] = {
        {"2, 4 and 1", 2, 4, 1, {100, 25}},
        {"a first step of 0", 2, 0, 1, {0, 25}},
        {"no steps", 1, 0, 0, {0}},
        {"no shots", 0, 4, 1, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        ProbeApp app;
        app.SetTestingRun(row.nShots, row.nFirst, row.nInterval);
        ASSERT_EQ(app.StartOn(m_D3D), S_OK);
        // Drops the calls made while starting, so that only those of the run are compared.
        m_Device.ClearCalls();
        EXPECT_EQ(0, app.RunTestingMode());

        std::vector<std::string> expected;
        uint32_t nFrames = 0;
        for (const int nShotFrames : row.frames)
        {
            // A shot with 0 frames never enters this loop, so neither a Present nor a read of the
            // back buffer is expected for it.
            for (int nFrame = 1; nFrame <= nShotFrames; ++nFrame)
            {
                if (nFrame == nShotFrames)
                    expected.push_back("GetRenderTargetData");
                expected.push_back("Present");
            }
            nFrames += static_cast<uint32_t>(nShotFrames);
        }
        std::vector<std::string> seen;
        for (const RecordedCall& call : m_Device.Calls())
        {
            const std::string method = call.pszMethod;
            // Only these two calls matter here; leaving out the rest keeps the test independent of
            // how a frame is drawn, while their order stays exact.
            if (method == "Present" || method == "GetRenderTargetData")
                seen.push_back(method);
        }
        EXPECT_EQ(expected, seen);
        EXPECT_EQ(nFrames, app.m_nRenderedScenes) << "no frame for a step of 0";
    }
}

// The tests call Create themselves and assert its result, because a fatal failure inside a helper
// would not end the test.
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
    // Pixel (10, 10) in the row-by-row pixel list, a place where the frame shows plain background.
    const size_t nCorner = 10 * static_cast<size_t>(pp.BackBufferWidth) + 10;
    // Black is laid over the frame with alpha 1 minus the level: level 1 leaves the background,
    // 0.5 halves each channel and 0 leaves black.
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
        // Blending rounds differently from one device to another, so each channel may be off by 2.
        EXPECT_TRUE(ColoursNear(pixels[nCorner], row.nExpected, 2)) << std::hex << pixels[nCorner];
    }
    // The fade puts back every state it changed.
    EXPECT_EQ(CDeviceStateCache::Instance().GetRenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(CDeviceStateCache::Instance().GetScopeDepth(), 0u);
}

namespace
{
// One colour, made on the first request, or never ready.
class SolidSplash : public ISplashPicture
{
public:
    SolidSplash(IDirect3DDevice9* pDevice, D3DCOLOR colour, bool bReady)
        : m_pDevice(pDevice), m_Colour(colour), m_bReady(bReady)
    {
    }
    // Gives up the one reference this object holds, so the splash has to be destroyed while the
    // device still exists.
    ~SolidSplash() override
    {
        if (m_pTexture)
            m_pTexture->Release();
    }
    bool IsReady() override { return m_bReady; }
    // Creates the texture on the first call and returns the same one afterwards, or null if
    // creation fails. The pointer comes without a reference of its own, so the caller must not
    // release it. The managed pool allows the texture to be locked and lets it survive a device
    // reset.
    IDirect3DTexture9* GetTexture() override
    {
        if (!m_pTexture &&
            SUCCEEDED(m_pDevice->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_pTexture, nullptr)))
        {
            D3DLOCKED_RECT locked = {};
            if (SUCCEEDED(m_pTexture->LockRect(0, &locked, nullptr, 0)))
            {
                for (int y = 0; y < 16; ++y)
                {
                    // Rows are Pitch bytes apart, which may be more than the 16 × 4 bytes of their
                    // pixels, so each row's address is worked out from the start.
                    auto* pRow = reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
                    std::fill(pRow, pRow + 16, m_Colour);
                }
                m_pTexture->UnlockRect(0);
            }
        }
        return m_pTexture;
    }

private:
    IDirect3DDevice9* m_pDevice;
    D3DCOLOR m_Colour;
    bool m_bReady;
    IDirect3DTexture9* m_pTexture = nullptr;
};
} // namespace

TEST_F(RealDevice, TheFirstFramesFadeFromTheSplashPicture)
{
    ASSERT_EQ(Create(), S_OK);
    const D3DPRESENT_PARAMETERS& pp = m_App.PresentParameters();
    const size_t nCorner = 10 * static_cast<size_t>(pp.BackBufferWidth) + 10;
    const uint32_t nBackground = CMovingQuadApp::kBackground & 0xFFFFFF;

    // A splash that is not ready: the fade colour instead.
    m_App.SetSplash(std::make_unique<SolidSplash>(m_App.Device(), 0xFFFF0000, false));
    m_App.SetFade(0.5f, 0x000000);
    ASSERT_EQ(m_App.RenderFrame(), S_OK);
    EXPECT_TRUE(ColoursNear(BackBuffer(m_App)[nCorner], 0x081020, 2)) << std::hex << BackBuffer(m_App)[nCorner];

    m_App.SetSplash(std::make_unique<SolidSplash>(m_App.Device(), 0xFFFF0000, true));
    // At 0 the red splash covers the frame. At 0.5 half its red, 0x7F, is added to half the
    // background. Masking with 0xFEFEFE clears the lowest bit of each channel, so that one shift
    // halves all three without a bit sliding into the neighbouring channel.
    const struct
    {
        float fLevel;
        uint32_t nExpected;
    } rows[] = {
        {0.0f, 0xFF0000},
        {0.5f, 0x7F0000 + ((nBackground & 0xFEFEFE) >> 1)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.fLevel);
        m_App.SetFade(row.fLevel, 0x000000);
        ASSERT_EQ(m_App.RenderFrame(), S_OK);
        const uint32_t nPixel = BackBuffer(m_App)[nCorner];
        EXPECT_TRUE(ColoursNear(nPixel, row.nExpected, 3)) << std::hex << nPixel;
    }
    EXPECT_EQ(CDeviceStateCache::Instance().GetScopeDepth(), 0u);

    const LogCapture capture;
    // Fully faded in, the splash is no longer needed: this frame deletes it, logs that once and
    // shows the bare background.
    m_App.SetFade(1.0f, 0x000000);
    ASSERT_EQ(m_App.RenderFrame(), S_OK);
    EXPECT_EQ(capture.Count("Deleting splash screen\n"), 1u);
    EXPECT_FALSE(m_App.HasSplash());
    EXPECT_TRUE(ColoursNear(BackBuffer(m_App)[nCorner], nBackground, 2));
}

TEST_F(RealDevice, TheLogoLoadsFromTheProgramsResource)
{
    ASSERT_EQ(Create(), S_OK);
    // Taken before loading, because the shared cache may already count other textures.
    const int32_t nBefore = CDeviceStateCache::Instance().GetLoadedTextureMemory();
    D3DXIMAGE_INFO info = {};
    IDirect3DTexture9* pLogo = LoadingScreen::LoadLogo(info);
    ASSERT_NE(pLogo, nullptr);
    EXPECT_EQ(info.Width, 480u);
    EXPECT_EQ(info.Height, 200u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
    EXPECT_GT(CDeviceStateCache::Instance().GetLoadedTextureMemory(), nBefore);
    EXPECT_EQ(D3DXSaveTextureToFileA(TestPaths::Output("logo.png").c_str(), D3DXIFF_PNG, pLogo, nullptr), S_OK);
    // LoadLogo hands its reference to the caller, who has to release it before the device goes.
    pLogo->Release();
}

TEST_F(RealDevice, ResetKeepsThePicture)
{
    ASSERT_EQ(Create(), S_OK);
    // The quad's place depends on the time, so the clock is set to 0.5 before both pictures;
    // otherwise they would differ by its movement alone.
    GetGlobalTimer()->Reset(0.5f);
    ASSERT_EQ(m_App.DrawFrame(), S_OK);
    const std::vector<uint32_t> before = BackBuffer(m_App);

    // Called directly, without a lost device, so that the real device goes through a complete
    // reset.
    ASSERT_EQ(m_App.HandleDeviceReset(), S_OK);
    ASSERT_EQ(m_App.m_nResets, 1u);
    GetGlobalTimer()->Reset(0.5f);
    ASSERT_EQ(m_App.DrawFrame(), S_OK);
    const std::vector<uint32_t> after = BackBuffer(m_App);

    ASSERT_EQ(before.size(), after.size());
    // Two empty pictures would be equal and would let the comparison below pass.
    ASSERT_FALSE(before.empty());
    size_t nDifferent = 0;
    for (size_t nPixel = 0; nPixel < before.size(); ++nPixel)
        nDifferent += !ColoursNear(before[nPixel], after[nPixel], 2);
    EXPECT_EQ(nDifferent, 0u);
    const UINT nWidth = m_App.PresentParameters().BackBufferWidth;
    const UINT nRow = m_App.PresentParameters().BackBufferHeight / 2;
    // Two equally blank pictures would match as well, so the middle of the quad at time 0.5 must
    // also show its colour after the reset.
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
        // Each row needs its own application, because Run ends with the window destroyed and the
        // device released.
        ProbeApp app;
        ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), S_OK);
        app.m_hrRenderScene = row.hrRenderScene;
        app.m_nCloseAfterFrames = row.nCloseAfter;
        // Kept from before the run, to ask Windows afterwards whether that window still exists.
        const HWND hWnd = app.MainWindow();
        LogCapture log;

        // Run returns 0 even when a frame fails. The failure shows in the frame count, since a
        // failed frame is not counted.
        EXPECT_EQ(app.Run(), 0);

        EXPECT_EQ(app.TotalFrames(), row.nFrames);
        EXPECT_FALSE(IsWindow(hWnd));
        EXPECT_EQ(app.Device(), nullptr);
        // Closing must go through the cleanup exactly once, whether the user or a failed frame
        // ended the loop.
        EXPECT_EQ(log.Count("Release m_pd3dDevice\n"), 1u);
        EXPECT_EQ(log.Count("FinalCleanup\n"), 1u);
    }
}
} // namespace
