/*
 * Lets a test drive CMovingQuadApp through its inherited state, with error boxes and process ends
 * turned into no-ops. FakeDeviceTest supplies a FakeDirect3D9 with one usable adapter, and a test
 * hands it to ProbeApp, which enumerates on it, makes the window and, in StartOn, the device. The
 * setters write the framework's members directly, so a change counts only where the framework
 * reads the member afterwards.
 */
#pragma once
// The test application with the framework's state at hand, and a fixture
// with a made-up Direct3D object whose devices are one recording device.

#include "D3DApplication/D3DAppServices.h"

#include "Support/FakeDirect3D9.h"
#include "MovingQuadApp.h"
#include "Support/RecordingDevice.h"

#include <gtest/gtest.h>

#include <functional>

class ProbeApp : public CMovingQuadApp
{
public:
    ProbeApp() { SetProcessControl(&m_Control); }
    ~ProbeApp() override
    {
        // A record may hold the main window's own handle; it is skipped so that this loop destroys
        // only the extra monitor windows.
        for (const MonitorRecord& monitor : m_Monitors)
        {
            if (monitor.hWnd && monitor.hWnd != m_hWnd)
                DestroyWindow(monitor.hWnd);
        }
        ReleaseAtExit();
    }

    // Enumeration and the main window over the made-up object, as the start
    // makes them; the settings can change before the window is made.
    void PrepareOn(FakeDirect3D9& d3d, const std::function<void(ProbeApp&)>& configure = nullptr)
    {
        m_pD3D = &d3d;
        EnumerateAdapters();
        // Both enumerations run before configure, so the callback can already work on m_Monitors,
        // as AddSecondMonitor does.
        EnumerateMonitors();
        if (configure)
            configure(*this);
        CreateMainWindow();
        m_hWndFocus = m_hWnd;
        m_dwWindowStyle = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
        GetClientRect(m_hWnd, &m_rcWindowClient);
    }
    // Prepared, with its device, ready to run.
    HRESULT StartOn(FakeDirect3D9& d3d)
    {
        PrepareOn(d3d);
        const HRESULT hr = InitializeDevice();
        m_bReady = SUCCEEDED(hr);
        return hr;
    }

    using CD3DApplication::InitializeDevice;

    void SetWindowed(bool bWindowed) { m_bWindowed = bWindowed; }
    void SetVSync(bool bVSync) { m_bVSync = bVSync; }
    void SetMultisampling(uint32_t nMode, uint32_t nLevel)
    {
        m_nMultisampleMode = nMode;
        m_nMultisampleLevel = nLevel;
    }
    void SetMultihead(bool bMultihead) { m_bMultihead = bMultihead; }
    void SetWallpaperMode(bool bWallpaper) { m_bWallpaperMode = bWallpaper; }
    void SetDesktopChildMode(bool bChild) { m_bDesktopChildMode = bChild; }
    void SetReady() { m_bReady = true; }
    void SetSplash(std::unique_ptr<ISplashPicture> pSplash) { m_pSplash = std::move(pSplash); }
    bool HasSplash() const { return m_pSplash != nullptr; }
    float& MaxFrameRate() { return m_fMaxFrameRate; }
    void SetFade(float fLevel, D3DCOLOR colour)
    {
        m_fFadeLevel = fLevel;
        // The top byte (alpha) is ignored: 0xFFFF8000 gives 1.0, about 0.502 and 0.0.
        m_FadeColour[0] = ((colour >> 16) & 0xFF) / 255.0f;
        m_FadeColour[1] = ((colour >> 8) & 0xFF) / 255.0f;
        m_FadeColour[2] = (colour & 0xFF) / 255.0f;
    }
    // A second monitor of adapter record 1 right of the first one.
    void AddSecondMonitor()
    {
        // Throws when no monitor has been enumerated yet.
        MonitorRecord monitor = m_Monitors.at(0);
        monitor.DeviceName = "\\\\.\\DISPLAY2";
        monitor.nAdapter = 1;
        monitor.hWnd = nullptr;
        // Shifts by the right edge: a first monitor from 0 to 1024 puts the second at 1024 to
        // 2048.
        OffsetRect(&monitor.rcMonitor, monitor.rcMonitor.right, 0);
        m_Monitors.push_back(monitor);
    }

    bool Windowed() const { return m_bWindowed; }
    bool Multihead() const { return m_bMultihead; }
    size_t SwapChainCount() const { return m_SwapChains.size(); }
    HWND MonitorWindow(size_t nMonitor) const { return m_Monitors.at(nMonitor).hWnd; }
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
        // Compares with the count plus one: a limit of 3 posts when m_nTotalFrames is 2, and 0
        // never posts. The message is posted, not sent, so the current frame finishes first.
        if (m_nCloseAfterFrames && m_nTotalFrames + 1 == m_nCloseAfterFrames)
            PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }

private:
    class NoProcessEnd : public D3DApp::IProcessControl
    {
    public:
        void ShowError(const char*, const char*, UINT) override {}
        // Returns to the caller, so the code after a call to EndProcess runs on in a test.
        void EndProcess(UINT) override {}
    };

    NoProcessEnd m_Control;
};

class FakeDeviceTest : public testing::Test
{
protected:
    FakeDeviceTest()
    {
        m_D3D.Adapters = {FakeDirect3D9::UsableAdapter()};
        m_D3D.pDevice = &m_Device;
    }

    // Declared before m_D3D, which keeps a pointer to it, and so destroyed after it.
    RecordingDevice m_Device;
    FakeDirect3D9 m_D3D;
};
