#pragma once
// The renderer's window and device framework. The one application object
// of a process owns the Direct3D object and device, the records of every
// adapter (with its usable full-screen modes) and monitor, and the windows.
// Derived applications plug in through the virtual operations.

#include <windows.h>

#include <d3d9.h>

#include "Engine/Utils/ComPtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/D3DApplication/FramePacing.h"
#include "Engine/D3DApplication/RenderToDesktop.h"
#include "Engine/Graphics/ManagedTexture.h"
#include "Engine/Utils/RefCounter.h"

class CTimer;
class CMultimediaTimer;
class CRenderToTexture;

namespace D3DApp
{
class IProcessControl;
class IUsageEvent;
class IPowerSystem;
} // namespace D3DApp

// One usable full-screen mode of a device.
struct DisplayModeRecord
{
    uint32_t Width = 0;
    uint32_t Height = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    DWORD dwBehavior = 0; // the vertex-processing flag chosen for the format
    D3DFORMAT DepthStencilFormat = D3DFMT_UNKNOWN;
};

// One device type of an adapter (only the HAL is filled).
struct DeviceRecord
{
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    D3DCAPS9 d3dCaps = {};
    const char* pszDescription = "";
    bool bCanDoWindowed = false;
    bool bWindowed = false;
    std::vector<DisplayModeRecord> Modes;
    uint32_t dwCurrentMode = 0;
};

// One display adapter with a usable device.
struct AdapterRecord
{
    UINT nOrdinal = 0; // the Direct3D adapter ordinal
    D3DADAPTER_IDENTIFIER9 d3dAdapterIdentifier = {};
    D3DDISPLAYMODE d3ddmDesktop = {};
    std::vector<DeviceRecord> Devices;
    uint32_t dwCurrentDevice = 0;
};

// One monitor attached to the desktop.
struct MonitorRecord
{
    std::string DeviceName; // the display device, "\\.\DISPLAY1"
    std::string AdapterDescription;
    std::string MonitorDescription;
    HMONITOR hMonitor = nullptr; // null for a record not in use
    RECT rcMonitor = {};         // virtual-desktop coordinates
    int32_t nAdapter = -1;       // the adapter record of its display device
    HWND hWnd = nullptr;
    uint32_t nRefreshRate = 0; // Hz; 0 when the system does not say
};

// "/TESTINGMODE=<shots>,<first>,<interval>" found anywhere in a command
// line. Each number is capped so that 25 times it still fits an int.
struct TestingModeSwitch
{
    bool bFound = false;
    int32_t nScreenshots = 0;
    int32_t nFirstDelay = 0;
    int32_t nInterval = 0;
};

TestingModeSwitch ParseTestingModeSwitch(const std::string& commandLine);

// Width ascending, then height ascending, then format value descending.
bool CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b);

// An adapter's full-screen modes from what it offers: 640x480 and larger,
// one per size and format with the refresh rate 0, sorted; and the formats
// to try, the desktop format first, then each mode format as it appears.
struct AdapterModeList
{
    std::vector<D3DDISPLAYMODE> Modes;
    std::vector<D3DFORMAT> Formats;
};

AdapterModeList BuildAdapterModeList(D3DFORMAT desktopFormat, const std::vector<D3DDISPLAYMODE>& offered);

// One display device as the system lists it: the device, the description
// of its first monitor and its current mode.
struct DisplayDeviceEntry
{
    DISPLAY_DEVICEA Device = {};
    std::string MonitorDescription;
    POINTL Position = {};
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    uint32_t nFrequency = 0;
};

// The monitor records of the devices attached to the desktop, mirroring
// drivers left out, at most 9, each logged as it is found. The monitor
// handles are left null.
std::vector<MonitorRecord> BuildMonitorRecords(const std::vector<DisplayDeviceEntry>& devices,
                                               const std::vector<AdapterRecord>& adapters);

// "HAL (hw vp): <adapter>" and the like.
std::string DescribeDevice(D3DDEVTYPE deviceType, DWORD dwBehavior, const char* pszAdapter);

struct MultisampleChoice
{
    D3DMULTISAMPLE_TYPE Type = D3DMULTISAMPLE_NONE;
    DWORD dwQuality = 0;
};

// The antialiasing of the "mode" and "level" settings (mode 1: a quality
// level of the non-maskable type; mode 2: 2, 4 or 8 samples) when the
// device supports it on that format, else none.
MultisampleChoice ChooseMultisampling(IDirect3D9& d3d, UINT nAdapter, D3DDEVTYPE deviceType, D3DFORMAT format,
                                      bool bWindowed, uint32_t nMode, uint32_t nLevel);

// What the device's present parameters are made from.
struct PresentRequest
{
    bool bWindowed = false;
    bool bMultihead = false;
    bool bVSync = true;
    bool bUseDepthBuffer = true;
    HWND hWnd = nullptr;
    // A window's back buffer: its client size on the desktop's format.
    UINT nClientWidth = 0;
    UINT nClientHeight = 0;
    D3DFORMAT DesktopFormat = D3DFMT_UNKNOWN;
    // Full screen: the chosen mode.
    UINT nModeWidth = 0;
    UINT nModeHeight = 0;
    D3DFORMAT ModeFormat = D3DFMT_UNKNOWN;
    D3DFORMAT DepthStencilFormat = D3DFMT_UNKNOWN;
};

// One back buffer, discarded at each present; a multihead device makes its
// depth surfaces itself and never waits for the retrace. Multisampling is
// left for ChooseMultisampling.
D3DPRESENT_PARAMETERS ChoosePresentParameters(const PresentRequest& request);

struct DeviceTarget
{
    UINT nAdapter = 0;
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    DWORD dwBehavior = 0;
};

// The chosen adapter, type and behaviour, unless an adapter is the
// performance tool's ("PerfHUD"), which works only with the reference type.
DeviceTarget ChooseDeviceTarget(const std::vector<AdapterRecord>& adapters, const DeviceTarget& chosen);

// The parent for the wallpaper window behind the desktop icons.
struct DesktopParentSearch
{
    HWND hParent = nullptr;
    bool bFallback = false; // the "Progman" window, with a layered child
};

// Asks the shell for the window behind its icons and waits up to the time
// for it; on Windows 7 the shell's window is hidden and "Progman" is the
// parent. Without a shell the current parent stays.
DesktopParentSearch FindDesktopParentWindow(HWND hCurrent, bool bUseFallback, bool bWindows8OrLater,
                                            DWORD dwSearchMilliseconds);

// The picture the first frames fade from: the loading screen's last
// picture, kept in a render target. GetTexture makes the texture when it
// has none.
class ISplashPicture
{
public:
    virtual ~ISplashPicture() = default;
    virtual bool IsReady() = 0;
    virtual IDirect3DTexture9* GetTexture() = 0;
};

class CD3DApplication
{
public:
    using FatalErrorCallback = void (*)();

    explicit CD3DApplication(std::string commandLine);
    CD3DApplication(const CD3DApplication&) = delete;
    CD3DApplication& operator=(const CD3DApplication&) = delete;

    // The virtual operations in their slot order.
    virtual void PostRender() {}
    // Result ignored.
    virtual HRESULT BeforeCreateDevice() { return S_OK; }
    // Whether a device with these caps and this vertex processing suits the
    // application on the back-buffer format.
    virtual HRESULT AcceptDevice(const D3DCAPS9& caps, DWORD dwBehavior, D3DFORMAT format);
    // Once, after the windows exist and before the device.
    virtual HRESULT PrepareApplication() { return S_OK; }
    virtual HRESULT InitDeviceObjects() { return S_OK; }
    virtual HRESULT HandleDeviceReset() { return S_OK; }
    virtual HRESULT AdvanceScene() { return S_OK; }
    virtual HRESULT RenderScene() { return S_OK; }
    virtual HRESULT InvalidateResources() { return S_OK; }
    virtual HRESULT DeleteResources() { return S_OK; }
    virtual HRESULT FinalCleanup() { return S_OK; }
    // Whether the limiter lets the rendered frame be shown now.
    virtual bool IsFrameDue();
    // False while the wallpaper must not draw (monitor off, a screensaver
    // runs).
    virtual bool CanRender();
    // Follows the monitor device's power state in wallpaper mode when no
    // notifications come.
    virtual void CheckMonitorPower();
    virtual void OnIdle() {}
    // For each other adapter of an adapter group.
    virtual void SetDisplayModes(uint32_t) {}
    // Starts the renderer: Direct3D, the adapter and monitor records, the
    // main window and the device. S_OK lets the main loop run; some
    // failures end the process.
    virtual HRESULT Create(HINSTANCE hInstance);
    // The message loop until WM_QUIT; returns its code.
    virtual int Run();
    // Renders the testing frames and saves the screenshots; 1 when the run
    // was ended by WM_QUIT, else 0.
    virtual int RunTestingMode();
    virtual LRESULT HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual ~CD3DApplication();
    virtual std::string TranslateText(const std::string& text) { return text; }
    // The code page of TranslateText's translations.
    virtual UINT GetTextCodePage() { return CP_ACP; }
    virtual void OnMonitorPowerChanged(bool) {}
    virtual void OnResumeFromSuspend() {}
    virtual std::string GetAppName() { return "Undefined"; }
    virtual std::string GetAppTitle() { return "Undefined"; }
    virtual std::string GetAppVersion() { return "0.0.0"; }
    virtual std::string GetLanguage() { return "en"; }
    virtual std::string GetBuildHash() { return std::string(); }
    // The desktop renderer of a render-to-desktop wallpaper, initialised
    // for frames of that size; the overlay renderer unless replaced. A
    // failure comes back in hr (the renderer may then be null).
    virtual std::unique_ptr<DesktopRenderer> CreateDesktopRenderer(UINT nWidth, UINT nHeight, HRESULT& hr);

    // The render-to-desktop wallpaper (d3dapp_Desktop.cpp), for a wallpaper
    // that cannot be a window behind the icons: targets, read-back texture,
    // desktop renderer and the overlay shader.
    HRESULT SetUpRenderToDesktop();
    // Hands the rendered frame to the desktop renderer in place of Present.
    HRESULT CopyWallpaperFrame();
    // Whether frames go to the desktop renderer instead of being presented.
    bool IsRenderingToDesktop() const { return m_bWallpaperMode && m_bWallpaperRenderingActive && m_pRenderToDesktop; }
    // Gives the desktop back and lets go of the desktop renderer, at the end
    // of a wallpaper run.
    void TearDownRenderToDesktop();
    RenderToDesktop* GetRenderToDesktop() const { return m_pRenderToDesktop.get(); }

    // Shows the box for a start-up error and closes the main window; returns
    // the code.
    HRESULT ReportFatalError(HRESULT hrCode);
    // The date, processor, Windows version, rights and screensaver state.
    void LogSystemInformation();
    void LogAdapterIdentifier(const D3DADAPTER_IDENTIFIER9& identifier);
    // Bytes of video memory: that of the main window's monitor (see
    // SystemInfo::GetMonitorVideoMemory), DirectDraw's before the window;
    // 0 when it cannot be measured.
    uint32_t GetVideoMemorySize() const;
    // Log the texture (or depth-stencil) formats adapter 0 supports on the
    // adapter format; return how many.
    uint32_t LogTextureFormats(DWORD dwUsage, D3DFORMAT adapterFormat);
    uint32_t LogDepthFormats(D3DFORMAT adapterFormat);

    // One frame into the back buffer. A lost device skips the frame; one
    // that can be reset is reset.
    HRESULT RenderFrame();
    // Shows the rendered frame on every monitor; always S_OK.
    HRESULT PresentFrame();
    // Asks the next presented frame to save a screenshot from its back
    // buffer before it is shown (after Present its content is undefined):
    // to the path, or to the next free name in the user's pictures. With
    // bPauseClock the scene's clock stands still while the file is written.
    void RequestScreenshot(const std::string& path, bool bPauseClock);
    // "<application name>NN.jpg", the testing run's screenshot nShot in the
    // current folder.
    std::string TestingScreenshotName(int32_t nShot);
    // Saves the frame on the screen as the testing run's screenshot nShot;
    // a failure is logged.
    void SaveTestingScreenshot(int32_t nShot);
    // The fade over the rendered frame: the splash picture or the fade
    // colour, by the fade level.
    void DrawFade();
    // Alpha-blended colour (r, g, b, a) over the rectangle from the origin.
    static void DrawFadeQuad(IDirect3DDevice9* pDevice, const float colour[4], UINT nWidth, UINT nHeight);
    // Lets go of the device and Direct3D; the result of FinalCleanup.
    HRESULT ReleaseDevice();

    // The renderer's clean-up after the main loop: the device and Direct3D
    // are released, the power seam gets back what it gave, and the main
    // window is destroyed.
    void ReleaseAtExit();
    // Tells the system that no screensaver runs any more when this run said
    // one did; every exit of the process calls it, the crash exit too.
    void GiveBackScreensaverRunning();

    // Null restores the system's error box and process exit.
    void SetProcessControl(D3DApp::IProcessControl* pControl);
    // Not owned; null sends no usage event.
    void SetUsageEvent(D3DApp::IUsageEvent* pEvent) { m_pUsageEvent = pEvent; }
    // Not owned; null leaves power as the system handles it: no countdowns,
    // no blanking, no suspend.
    void SetPowerSystem(D3DApp::IPowerSystem* pPower) { m_pPowerSystem = pPower; }

    // Called after an unexpected internal failure is logged; null for none.
    static void SetFatalErrorCallback(FatalErrorCallback pfnCallback);
    static HINSTANCE GetModuleInstance();
    // The application object of the process; null when none exists.
    static CD3DApplication* GetApplication();

    // What the usage event tells of the running renderer.
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return *m_pPresentParameters; }
    bool IsWallpaperMode() const { return m_bWallpaperMode; }
    const std::vector<MonitorRecord>& GetMonitors() const { return m_Monitors; }
    // Seconds on the start-up clock.
    double GetStartupSeconds();

protected:
    D3DApp::IProcessControl& GetProcessControl() { return *m_pProcessControl; }
    // Ends the process through the process control, giving the system's
    // state back first.
    void EndProcess(UINT nExitCode);
    HRESULT EnumerateAdapters();
    // The first depth-stencil format, deepest first, that meets the minimum
    // depth and stencil bits on the adapter format.
    bool ChooseDepthFormat(UINT nAdapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, D3DFORMAT& depthFormat) const;
    // Index within its device of the first mode of that size and format on
    // the adapter record; 0 when there is none.
    uint32_t FindModeIndex(uint32_t nAdapter, uint32_t nWidth, uint32_t nHeight, D3DFORMAT format) const;

    void EnumerateMonitors();
    // The window of the main monitor; a failure fails the start.
    HRESULT CreateMainWindow();
    // Hidden topmost windows on the monitors without one, shown once the
    // device exists.
    void CreateOtherMonitorWindows();
    HRESULT InitializeDevice();
    void LogDeviceCaps(const D3DCAPS9& caps);
    void RefreshDesktopWorker();
    void FindDesktopParent(bool bUseFallback);
    HRESULT CopyToOtherMonitors();

    // Power and monitor management (d3dapp_Power.cpp). The start's power
    // set-up, once the device exists.
    void SetUpPower();
    // Gives back the monitor's power notification or device, if held. The
    // seam may belong to a derived class: this runs before it goes.
    void ReleasePowerWatch();
    // One step of the monitor power-off countdown at this application time
    // (seconds); blanks the monitors when it runs out.
    void AdvanceMonitorCountdown(double fAppTime);
    // One step of the idle countdown at this system time (milliseconds);
    // closes and suspends when it runs out.
    void AdvanceIdleCountdown(DWORD dwNow);
    // The power cases of HandleMessage; true when the message is answered
    // with the result, false when it goes on to the default handling.
    bool HandlePowerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void BlankMonitors();
    // A keep-alive when more than 300 seconds of the start-up clock passed
    // since the last usage event: a screen view after more than 1800.
    void SendUsageKeepAlive(float fNow);
    // The wallpaper's monitor went on or off.
    void SetMonitorOn(bool bOn, const char* pszLogLine);

    // Logs "Error in <file>, line <n>" and calls the fatal-error callback.
    void ReportInternalError(const char* pszFile, unsigned nLine);

    bool m_bWallpaperErrorLogged = false;
    bool m_bWallpaperMode = false;
    bool m_bWallpaperRenderingActive = false;
    bool m_bDesktopChildMode = false;
    bool m_bDesktopParentFallback = false;
    HWND m_hDesktopParent = nullptr;
    uint32_t m_nTotalFrames = 0;
    float m_fRefreshRate = 30.0f;
    float m_fMaxFrameRate = 100000.0f;
    bool m_bVSync = true;
    int32_t m_nMinPixelShaderVersion = 0; // major * 10 + minor
    uint32_t m_nMultisampleMode = 0;      // 0 none, 1 quality levels, 2 sample count
    uint32_t m_nMultisampleLevel = 0;

    CTimer* m_pGlobalTimer = nullptr; // the program's global clock
    std::unique_ptr<CMultimediaTimer> m_pStartupTimer;

    std::vector<AdapterRecord> m_Adapters;
    uint32_t m_dwAdapter = 0; // current adapter record

    bool m_bActive = false;
    bool m_bReady = false;
    bool m_bWindowed = false;

    std::vector<MonitorRecord> m_Monitors;
    int32_t m_nCurrentAdapter = 0; // "CurMonitor"
    bool m_bShowBlackScreens = false;
    bool m_bMultihead = false;

    int64_t m_nVideoMemorySize = -1; // bytes; -1 before it is looked up

    bool m_bAdvanceScene = true;
    bool m_bSingleStep = false;

    int32_t m_nMonitorPowerOffTimeout = 0;
    float m_fMonitorPowerOffCountdown = 0.0f;
    bool m_bMonitorsBlanked = false;
    HANDLE m_hMonitorPowerTimerStopEvent = nullptr;
    HANDLE m_hMonitorPowerTimerStartEvent = nullptr;
    HANDLE m_hMonitorPowerTimerRestartEvent = nullptr;
    HANDLE m_hMonitorPowerOffEvent = nullptr;
    HPOWERNOTIFY m_hPowerNotify = nullptr;
    HANDLE m_hMonitorDevice = INVALID_HANDLE_VALUE;
    bool m_bMonitorOn = true;
    // The wallpaper was drawing when its monitor went off.
    bool m_bDrawingBeforeMonitorOff = false;
    int32_t m_nIdleTimeout = 0;
    float m_fIdleCountdown = 0.0f;
    double m_fIdleSecondsAtStart = 0.0;
    // The countdowns' previous passes and the last cursor position seen;
    // each starts with its first use.
    bool m_bMonitorPassSeen = false;
    double m_fPreviousMonitorPass = 0.0; // application seconds
    bool m_bIdlePassSeen = false;
    DWORD m_dwPreviousIdlePass = 0; // ms
    bool m_bMousePositionSeen = false;
    LPARAM m_LastMousePosition = 0;
    bool m_bResetBeforeRelease = false;
    // Set while this screensaver holds the system's "screensaver running".
    bool m_bScreensaverRunningSet = false;
    RECT m_rcMainWindow = {};
    UINT m_nMinTimerPeriod = 0; // ms; 0 when unknown

    // The screenshot the next presented frame saves; an empty path means
    // the user's pictures folder.
    bool m_bScreenshotRequested = false;
    std::string m_ScreenshotPath;
    bool m_bScreenshotPausesClock = false;

    bool m_bTestingMode = false;
    int32_t m_nTestingScreenshots = 0;
    int32_t m_nTestingFirstDelay = 0;
    int32_t m_nTestingInterval = 0;

    D3DPRESENT_PARAMETERS m_d3dpp = {};
    D3DPRESENT_PARAMETERS* m_pPresentParameters = &m_d3dpp;
    HWND m_hWnd = nullptr;
    HWND m_hWndFocus = nullptr;
    ComPtr<IDirect3D9> m_pD3D;
    ComPtr<IDirect3DDevice9> m_pd3dDevice;
    D3DCAPS9 m_d3dCaps = {};
    D3DSURFACE_DESC m_d3dsdBackBuffer = {};
    DWORD m_dwCreateFlags = 0;
    DWORD m_dwWindowStyle = 0;
    RECT m_rcWindowBounds = {};
    RECT m_rcWindowClient = {};
    float m_fFPS = 0.0f;
    std::string m_DeviceStats;
    float m_fWidthScale = 1.0f;  // back-buffer width / 1024
    float m_fHeightScale = 1.0f; // back-buffer height / 768
    uint32_t m_dwCreationWidth = 400;
    uint32_t m_dwCreationHeight = 300;
    std::string m_WindowTitle = "D3D9 Application";
    bool m_bUseDepthBuffer = true;
    uint32_t m_dwMinDepthBits = 16;
    uint32_t m_dwMinStencilBits = 0;
    bool m_bShowCursorWhenFullscreen = false;
    bool m_bHwVertexProcessingNeedsShaders = true;
    bool m_bDisableMonitorSleep = false;

    // Additional swap chains of the other monitors, when one device serves
    // them without an adapter group.
    std::vector<ComPtr<IDirect3DSwapChain9>> m_SwapChains;
    std::vector<D3DPRESENT_PARAMETERS> m_GroupPresentParameters;
    ComPtr<IDirect3DSurface9> m_pMultiheadDepthStencil;

    // Set by the loading screen: 1 is fully faded in.
    float m_fFadeLevel = 1.0f;
    float m_FadeColour[4] = {};
    // Drawn under the fade until it is complete, then deleted.
    std::unique_ptr<ISplashPicture> m_pSplash;

    float m_fLastUsageEventTime = 0.0f; // on the start-up clock

    // The render-to-desktop wallpaper: the frame is drawn into the wallpaper
    // texture, converted into the overlay target when the shader exists, and
    // read back through the lockable texture.
    RefPtr<CManagedTexture> m_pWallpaperTexture;
    ComPtr<IDirect3DTexture9> m_pWallpaperLockable;
    RefPtr<CManagedTexture> m_pOverlayTarget;
    ComPtr<IDirect3DPixelShader9> m_pOverlayShader;
    std::unique_ptr<RenderToDesktop> m_pRenderToDesktop;
    bool m_bOverlayShown = false;
    bool m_bFirstWallpaperFrame = true;

private:
    // The process's end after a failed start; returns only when a
    // replacement lets it.
    HRESULT EndProcessAfterFailure(HRESULT hrResult);
    // Saves the requested screenshot from the back buffer; a failure is
    // logged.
    void SaveRequestedScreenshot();
    HRESULT HandleDeviceFailure(HRESULT hrResult);
    // The device and the fallbacks when it cannot be made as wanted; the
    // type it was made with.
    HRESULT CreateDeviceWithFallbacks(UINT nAdapter, D3DDEVTYPE deviceType, DWORD dwBehavior, HWND hFocus,
                                      D3DDEVTYPE& createdType);
    // The presentation parameters of each adapter of the group, in the mode
    // chosen for it, the current adapter's as the main ones.
    void SetUpAdapterGroupParameters(const DeviceRecord& device);
    // One CreateDevice call; the flags and the type become those in use.
    HRESULT TryCreateDevice(UINT nOrdinal, D3DDEVTYPE type, HWND hWindow, DWORD dwFlags,
                            D3DPRESENT_PARAMETERS* pParameters, D3DDEVTYPE& createdType);
    // For when the adapter group's device fails: a windowed device on the
    // main window and a swap chain on each other monitor's window.
    HRESULT CreateMultiheadSwapChains(DWORD dwBehavior, D3DDEVTYPE& createdType);
    // The multihead depth-stencil surface and the main chain's target.
    HRESULT SetUpMultiheadTargets(D3DFORMAT depthFormat);
    // The back buffer of the main monitor's swap chain; a failure is logged
    // as the step's line, with the error's name in place of its "%s".
    HRESULT GetMainBackBuffer(ComPtr<IDirect3DSurface9>& pBackBuffer, const char* pszChainFailure,
                              const char* pszBufferFailure);
    // The window of the first monitor of the adapter record; null for none.
    HWND AdapterWindow(UINT nAdapter) const;
    // Device objects let go, then the swap chains and the device.
    void ForgetDevice();
    // Keys, clicks and cursor moves reset the countdowns and end a blanking.
    void OnUserActivity();
    // The wallpaper texture as the frame's target; a failure ends the
    // render-to-desktop path.
    void SetWallpaperTarget();
    // Makes the overlay shader from "Overlay.psh", the file or the resource.
    void CreateOverlayShader();
    // Logs the text once a run and returns hr.
    HRESULT WallpaperError(const char* pszText, HRESULT hr);

    // Sleeps with the finest timer resolution.
    void SleepFor(DWORD dwMilliseconds) const;

    CFrameLimiter m_FrameLimiter;
    CFrameRateCounter m_FrameRate;
    bool m_bFirstFrame = true;

    D3DApp::IProcessControl* m_pProcessControl;
    D3DApp::IUsageEvent* m_pUsageEvent = nullptr;
    D3DApp::IPowerSystem* m_pPowerSystem = nullptr;
};
