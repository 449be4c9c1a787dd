// The renderer's life after start-up: the message loop, one frame, device
// loss, presenting on every monitor, the testing run and the release of
// the device.

#include "Engine/D3DApplication/d3dapp.h"

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/Colour.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/ScreenSpaceStates.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "D3DApplication/Screenshot.h"
#include "Engine/Utils/Timer.h"

#include <mmsystem.h>

#include <algorithm>
#include <exception>

namespace
{
// Drives the renderer from its first window message to the release of the device. Run empties the
// message queue first and uses the idle passes for the power checks, for one frame and for showing
// it; RunTestingMode takes its place with a set number of frames per screenshot. Drawing and
// showing are separate steps: RenderFrame leaves a finished picture in the back buffer, and
// PresentFrame saves a requested screenshot from it, copies it to the other monitors and presents
// it. m_bActive and m_bReady together gate the drawing in Run. ReleaseDevice takes the resources
// down before the device, and the device before the Direct3D object.
constexpr DWORD kFrameWaitSleep = 1;
constexpr DWORD kLostDeviceSleep = 100;
constexpr DWORD kInactiveSleep = 100;
// Added to every pass of Run while the monitors are blanked, message passes included. An idle pass
// then takes about 600 ms: 100 for being inactive and these 500.
constexpr DWORD kBlankedSleep = 500;
// Seconds of the start-up clock.
constexpr float kUsageEventInterval = 300.0f;
// Measured against the same silence as the interval above. As each event sent restarts the
// silence, it grows this long only when no event went out for half an hour.
constexpr float kPageViewInterval = 1800.0f;
// Seconds of scene time per testing frame.
constexpr float kTestingStep = 0.01f;
// With the step above, one unit of delay is 25 * 0.01 = 0.25 seconds of scene time.
constexpr int32_t kFramesPerTestingUnit = 25;

// The layout must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE in DrawFadeQuad: four floats, then the
// packed colour. Its size is passed as the vertex stride.
struct FadeVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};
} // namespace

// Asked after the frame is rendered, so the limiter paces the showing of frames; drawing follows
// because Run renders no new frame while one is held.
bool CD3DApplication::IsFrameDue()
{
    return m_FrameLimiter.IsDue(m_fMaxFrameRate);
}

// Matters in wallpaper mode alone. While it returns false, Run keeps the last rendered frame and
// draws no further one, so the device rests while the monitor is off or a screensaver covers the
// desktop.
bool CD3DApplication::CanRender()
{
    if (!m_bWallpaperMode)
        return true;
    if (!m_bMonitorOn)
        return false;
    BOOL bScreensaverRunning = FALSE;
    // A failed query counts as no screensaver, so that the wallpaper keeps running.
    if (!SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &bScreensaverRunning, 0))
        return true;
    return !bScreensaverRunning;
}

// Returns the exit code carried by WM_QUIT, or the result of the testing run.
int CD3DApplication::Run()
{
    if (m_bTestingMode)
        return RunTestingMode();

    MSG msg = {};
    // Makes the thread's message queue.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // The peek may have copied a message that is still in the queue. Clearing it makes the loop
    // start in any case and take that message in its turn.
    msg.message = WM_NULL;
    // A rendered frame is held until the limiter lets it be shown.
    bool bPresented = true;
    while (msg.message != WM_QUIT)
    {
        // Messages go first: frames and power checks wait until the queue is empty.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        else
        {
            OnIdle();
            CheckMonitorPower();
            SendUsageKeepAlive(static_cast<float>(GetStartupSeconds()));
            if (m_bActive && m_bReady)
            {
                // A frame not yet shown is not drawn again. If the limiter refuses three passes in
                // a row, there is one RenderFrame, three short sleeps and then one PresentFrame.
                // After a failure m_bActive stops the drawing until the posted close is handled.
                if (bPresented && FAILED(RenderFrame()))
                {
                    m_bActive = false;
                    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
                }
                // The limiter is asked first, so the system query in CanRender is made only for a
                // frame that is due.
                bPresented = IsFrameDue() && CanRender();
                if (bPresented)
                    PresentFrame();
                else
                    SleepFor(kFrameWaitSleep);
                // Counts in application time and only while drawing; BlankMonitors stops that
                // timer.
                AdvanceMonitorCountdown(DXUtil::IntervalTimer(DXUtil::TIMER_GETAPPTIME));
            }
            else
                SleepFor(kInactiveSleep);
            // Runs on every idle pass, drawing or not, and so takes the system's clock, which goes
            // on while the application timer is stopped. The suspend can thus still come after the
            // monitors were blanked.
            AdvanceIdleCountdown(timeGetTime());
        }
        if (m_bMonitorsBlanked)
            SleepFor(kBlankedSleep);
    }
    return static_cast<int>(msg.wParam);
}

// Takes the screenshots at fixed points of scene time, however fast the machine draws. Returns 0
// after the last shot and 1 as soon as WM_QUIT arrives.
int CD3DApplication::RunTestingMode()
{
    m_pGlobalTimer->SetSpeed(kTestingStep);
    for (int32_t nShot = 1; nShot <= m_nTestingScreenshots; ++nShot)
    {
        // With a first delay of 4 and an interval of 2, the first shot comes after 100 frames and
        // each later one after 50 more: at 1.0, 1.5 and 2.0 seconds of scene time.
        const int32_t nFrames = (nShot == 1 ? m_nTestingFirstDelay : m_nTestingInterval) * kFramesPerTestingUnit;
        for (int32_t nFrame = 1; nFrame <= nFrames; ++nFrame)
        {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            {
                if (msg.message == WM_QUIT)
                    return 1;
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            RenderFrame();
            // The last frame saves the shot from its back buffer before it is
            // presented: presenting it first, or presenting again, leaves
            // nothing defined there (black under Wine), and full-screen front
            // buffers read black under Wine.
            if (nFrame == nFrames)
                RequestScreenshot(TestingScreenshotName(nShot), false);
            PresentFrame();
        }
        // A step of 0 draws no frame: the shot is of the screen.
        if (nFrames == 0)
            SaveTestingScreenshot(nShot);
    }
    ReleaseDevice();
    return 0;
}

// The number has at least two digits: shot 1 ends in "01.jpg", shot 12 in "12.jpg" and shot 100 in
// "100.jpg".
std::string CD3DApplication::TestingScreenshotName(int32_t nShot)
{
    return FormatString("%s%.2i.jpg", GetAppName().c_str(), static_cast<int>(nShot));
}

// Serves the shots with no frames of their own, where no back buffer was drawn. A failure is
// logged and the run goes on to the next shot.
void CD3DApplication::SaveTestingScreenshot(int32_t nShot)
{
    try
    {
        TakeScreenshot(static_cast<UINT>(m_nCurrentAdapter), m_bMultihead, m_pd3dDevice.Get(), GetAppName(),
                       TestingScreenshotName(nShot), ScreenshotSource::FrontBuffer);
    }
    catch (const std::exception& error)
    {
        g_Log.Printf("%s\n", error.what());
    }
}

// Only notes the wish; the next PresentFrame with a device carries it out. A second request before
// then replaces the first.
void CD3DApplication::RequestScreenshot(const std::string& path, bool bPauseClock)
{
    m_bScreenshotRequested = true;
    m_ScreenshotPath = path;
    m_bScreenshotPausesClock = bPauseClock;
}

void CD3DApplication::SaveRequestedScreenshot()
{
    // Cleared before the attempt, so that a failing save is not repeated with every frame.
    m_bScreenshotRequested = false;
    if (m_bScreenshotPausesClock)
        m_pGlobalTimer->Pause();
    // The exception must end here: leaving the function by it would skip the Resume below and
    // leave the scene clock paused.
    try
    {
        TakeScreenshot(static_cast<UINT>(m_nCurrentAdapter), m_bMultihead, m_pd3dDevice.Get(), GetAppName(),
                       m_ScreenshotPath);
    }
    catch (const std::exception& error)
    {
        g_Log.Printf("%s\n", error.what());
    }
    if (m_bScreenshotPausesClock)
        m_pGlobalTimer->Resume();
}

// Draws one frame without showing it. A lost or just reset device gives S_OK with nothing drawn,
// because Run takes a failure code as the reason to close the program.
HRESULT CD3DApplication::RenderFrame()
{
    if (!m_pd3dDevice)
        return E_FAIL;
    const HRESULT hrLevel = m_pd3dDevice->TestCooperativeLevel();
    if (hrLevel == D3DERR_DEVICELOST)
    {
        // Scene time stands still until the device is back.
        m_pGlobalTimer->Pause();
        SleepFor(kLostDeviceSleep);
        return S_OK;
    }
    if (hrLevel == D3DERR_DEVICENOTRESET)
    {
        HandleDeviceReset();
        return S_OK;
    }
    if (!CheckResultText(hrLevel, "TestCooperativeLevel FAILED: %s\n"))
        return hrLevel;

    // The clock moves on with every drawn frame, even when the scene itself is held still.
    m_pGlobalTimer->UpdateFrame();
    // A single step advances a held scene by one frame. The request is dropped only after
    // AdvanceScene succeeded.
    if (m_bAdvanceScene || m_bSingleStep)
    {
        const HRESULT hrAdvance = AdvanceScene();
        if (FAILED(hrAdvance))
            return hrAdvance;
        m_bSingleStep = false;
    }
    // Pairs with CopyWallpaperFrame in PresentFrame, which takes the place of Present when drawing
    // to the desktop.
    if (IsRenderingToDesktop())
        SetWallpaperTarget();

    const HRESULT hrScene = RenderScene();
    if (FAILED(hrScene))
        return hrScene;

    // Comes after the scene to lie over it. DrawFade opens a BeginScene pair of its own, and
    // Direct3D does not nest these, so RenderScene must have closed its pair.
    DrawFade();

    PostRender();

    ++m_nTotalFrames;
    m_FrameRate.CountFrame(m_fFPS);
    if (m_bFirstFrame)
    {
        // Device creation left the clock at 0 and paused.
        m_bFirstFrame = false;
        m_pGlobalTimer->Resume();
        // From here the start-up clock counts from the first finished frame, so the time spent
        // loading is not part of the usage times.
        m_pStartupTimer->Reset(0.0f);
    }
    return S_OK;
}

// A device lost while presenting is noticed by TestCooperativeLevel in the next RenderFrame, not
// here.
HRESULT CD3DApplication::PresentFrame()
{
    if (!m_pd3dDevice)
        return S_OK;
    // Done ahead of the wallpaper branch, so that a request is served in both modes.
    if (m_bScreenshotRequested)
        SaveRequestedScreenshot();
    if (IsRenderingToDesktop())
    {
        CopyWallpaperFrame();
        return S_OK;
    }
    // Must come before Present, after which the main back buffer need no longer hold the picture.
    if (m_bMultihead)
        CopyToOtherMonitors();
    const CTimerPeriod period(m_nMinTimerPeriod);
    m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    return S_OK;
}

// Works with two arrangements: separate swap chains kept in m_SwapChains, or one device for an
// adapter group whose own chains are numbered by adapter. Separate chains are presented here;
// those of a group are left to the device's Present. The result is that of the last step tried.
HRESULT CD3DApplication::CopyToOtherMonitors()
{
    const bool bAdditionalChains = !m_SwapChains.empty();
    ComPtr<IDirect3DSurface9> pSource;
    HRESULT hr = GetMainBackBuffer(pSource, "m_pd3dDevice->GetSwapChain FAILED: %s\n",
                                   "pMainSwapChain->GetBackBuffer FAILED: %s\n");
    if (FAILED(hr))
        return hr;
    D3DSURFACE_DESC source = {};
    pSource->GetDesc(&source);

    const D3DTEXTUREFILTERTYPE filter =
        (m_d3dCaps.StretchRectFilterCaps & (D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR)) ? D3DTEXF_LINEAR
                                                                                                      : D3DTEXF_POINT;
    const UINT nTargets = bAdditionalChains ? m_pD3D->GetAdapterCount() : m_d3dCaps.NumberOfAdaptersInGroup;
    size_t nNextChain = 0;
    for (UINT nTarget = 0; nTarget < nTargets; ++nTarget)
    {
        // The chains are packed without the current adapter. With three adapters and adapter 1
        // current, adapter 0 takes chain 0 and adapter 2 takes chain 1.
        if (nTarget == static_cast<UINT>(m_nCurrentAdapter))
            continue;
        ComPtr<IDirect3DSwapChain9> pChain;
        if (bAdditionalChains)
        {
            if (nNextChain >= m_SwapChains.size())
                break;
            pChain = m_SwapChains[nNextChain++];
        }
        else
        {
            hr = m_pd3dDevice->GetSwapChain(nTarget, pChain.GetAddressOf());
            // A monitor that fails is passed over, so the others still get their picture.
            if (!CheckResultText(hr, "m_pd3dDevice->GetSwapChain FAILED: %s\n"))
                continue;
        }
        ComPtr<IDirect3DSurface9> pDest;
        hr = pChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, pDest.GetAddressOf());
        if (!CheckResultText(hr, "pSwapChain->GetBackBuffer FAILED: %s\n"))
            continue;
        D3DSURFACE_DESC dest = {};
        pDest->GetDesc(&dest);
        // Computed anew for each target, as the monitors may differ in shape. The null destination
        // rectangle below fills the whole target.
        const RECT rcSource = CropToAspect(source.Width, source.Height, dest.Width, dest.Height);
        hr = m_pd3dDevice->StretchRect(pSource.Get(), &rcSource, pDest.Get(), nullptr, filter);
        if (CheckResultText(hr, "m_pd3dDevice->StretchRect FAILED: %s\n") && bAdditionalChains)
            pChain->Present(nullptr, nullptr, nullptr, nullptr, 0);
    }
    return hr;
}

// Follows DecideFade: drop the splash screen, draw nothing, draw the splash texture, or lay the
// fade colour over the picture. A splash without a texture falls back to the plain colour.
void CD3DApplication::DrawFade()
{
    const bool bSplash = m_pSplash != nullptr;
    // IsReady is reached only when a splash exists.
    const FadeDecision fade = DecideFade(m_fFadeLevel, bSplash, bSplash && m_pSplash->IsReady());
    if (fade.action == FadeDecision::DeleteSplash)
    {
        g_Log.Printf("Deleting splash screen\n");
        m_pSplash.reset();
        return;
    }
    if (fade.action == FadeDecision::None)
        return;
    // The fourth element is the alpha and is rewritten for each fade; the first three hold the
    // colour.
    m_FadeColour[3] = fade.fAlpha;
    IDirect3DTexture9* pTexture = fade.action == FadeDecision::DrawSplash ? m_pSplash->GetTexture() : nullptr;
    if (!pTexture)
    {
        DrawFadeQuad(m_pd3dDevice.Get(), m_FadeColour, m_d3dsdBackBuffer.Width, m_d3dsdBackBuffer.Height);
        return;
    }
    const RECT rect = {0, 0, static_cast<LONG>(m_d3dsdBackBuffer.Width), static_cast<LONG>(m_d3dsdBackBuffer.Height)};
    if (SUCCEEDED(m_pd3dDevice->BeginScene()))
    {
        DXUtil::DrawScreenRectAlpha(m_pd3dDevice.Get(), &rect, pTexture, fade.nSplashAlpha, true);
        m_pd3dDevice->EndScene();
    }
}

// Covers the target with one blended colour. The cached states are pushed first and popped last,
// so the fade's blending does not reach the next drawing.
void CD3DApplication::DrawFadeQuad(IDirect3DDevice9* pDevice, const float colour[4], UINT nWidth, UINT nHeight)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.PushStates();
    cache.SetRenderStates(ScreenSpaceStates::kFadeQuad);
    const D3DVIEWPORT9 viewport = {0, 0, nWidth, nHeight, 0.0f, 1.0f};
    pDevice->SetViewport(&viewport);

    pDevice->BeginScene();
    pDevice->SetTexture(0, nullptr);
    cache.SetTextureStageStates(0, ScreenSpaceStates::kDiffuseStage);
    cache.SetTextureStageStates(1, ScreenSpaceStates::kColourOff);
    cache.SetTextureStageStates(2, ScreenSpaceStates::kColourOff);
    pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // Without shaders the fixed pipeline runs, which the texture stage states above are meant for.
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);

    const D3DCOLOR packed = PackColour(colour[0], colour[1], colour[2], colour[3]);
    const float fWidth = static_cast<float>(nWidth);
    const float fHeight = static_cast<float>(nHeight);
    // Positions are already in pixels, and Direct3D 9 puts pixel centres on whole numbers. At a
    // width of 1920 the quad runs from -1 to 1920 and so covers the centres 0 to 1919 with room on
    // both sides.
    const FadeVertex vertices[4] = {
        {-1.0f, -1.0f, 0.0f, 1.0f, packed},
        {fWidth, -1.0f, 0.0f, 1.0f, packed},
        {fWidth, fHeight, 0.0f, 1.0f, packed},
        {-1.0f, fHeight, 0.0f, 1.0f, packed},
    };
    static const WORD s_Indices[6] = {0, 1, 2, 0, 2, 3};
    pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, s_Indices, D3DFMT_INDEX16, vertices,
                                    sizeof(FadeVertex));
    pDevice->EndScene();
    cache.PopStates();
}

// Can be called without a device; then only the flags, the log and FinalCleanup are dealt with.
HRESULT CD3DApplication::ReleaseDevice()
{
    // Nothing of the last moments may stay held back.
    g_Log.SetHeldLines(-1);
    m_bActive = false;
    m_bReady = false;
    if (m_pd3dDevice)
    {
        // Reset fails while resources of the default pool are still held, so both calls come
        // before it.
        InvalidateResources();
        DeleteResources();
        if (m_bResetBeforeRelease)
            m_pd3dDevice->Reset(m_pPresentParameters);
        if (m_hWnd)
        {
            ShowWindow(m_hWnd, SW_HIDE);
            UpdateWindow(m_hWnd);
        }
        g_Log.Printf("Release m_pd3dDevice\n");
        ForgetDevice();
        g_Log.Printf("Release m_pD3D\n");
        m_pD3D.Reset();
    }
    g_Log.Printf("FinalCleanup\n");
    return FinalCleanup();
}

double CD3DApplication::GetStartupSeconds()
{
    return m_pStartupTimer->GetTime();
}

// A silence of 300 seconds sends nothing, 301 sends a plain keep-alive, and 1801 sends one with
// the argument true. While the user has it disabled the time is not moved on, so an event may go
// out as soon as it is enabled again.
void CD3DApplication::SendUsageKeepAlive(float fNow)
{
    if (!m_pUsageEvent)
        return;
    const float fSilence = fNow - m_fLastUsageEventTime;
    if (fSilence <= kUsageEventInterval || m_pUsageEvent->IsDisabledByUser())
        return;
    m_pUsageEvent->SendKeepAlive(fSilence > kPageViewInterval);
    m_fLastUsageEventTime = fNow;
}

// The finer timer period is held for the length of the sleep; at the usual system tick a sleep of
// 1 ms could last about 15.
void CD3DApplication::SleepFor(DWORD dwMilliseconds) const
{
    const CTimerPeriod period(m_nMinTimerPeriod);
    Sleep(dwMilliseconds);
}
