/*
 * Takes the application object from construction through start-up to release. The constructor
 * reads the testing switch and opens the screensaver manager's events; Create then goes through
 * Direct3D, adapters, monitors, window, device and power, in an order where later steps use what
 * earlier ones stored. ReleaseAtExit undoes this, and the destructor covers the handles. Failures
 * are reported first, and many then pass through EndProcessAfterFailure, which still returns a
 * failure code if the process control comes back. The current application, module handle and fatal
 * error callback are shared by all instances.
 */
#include "Engine/D3DApplication/d3dapp.h"

#include "D3DApplication/D3DAppErrors.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/RenderToTexture.h"
#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/TextConversion.h"
#include "Engine/Utils/Timer.h"

#include <dwmapi.h>
#include <mmsystem.h>

#include <climits>
#include <regex>

namespace
{
CD3DApplication* g_pApplication = nullptr;
HINSTANCE g_hInstance = nullptr;
CD3DApplication::FatalErrorCallback g_pfnFatalError = nullptr;

// The testing frame counts are multiplied by 25.
constexpr int32_t kMaxTestingNumber = INT32_MAX / 25;

// Expects digits only, which the pattern in ParseTestingModeSwitch ensures. Values above the limit
// become the limit.
int32_t ParseBoundedNumber(const std::string& digits)
{
    int32_t nValue = 0;
    for (const char c : digits)
    {
        // Tested before the multiplication, so nothing can overflow. With the limit 85899345 and
        // 8589934 read so far, a next digit 5 passes (85899340 / 10 = 8589934), while 6 gives
        // 8589933 and returns the limit.
        if (nValue > (kMaxTestingNumber - (c - '0')) / 10)
            return kMaxTestingNumber;
        nValue = nValue * 10 + (c - '0');
    }
    return nValue;
}

class CSystemProcessControl : public D3DApp::IProcessControl
{
public:
    void ShowError(const char* pszText, const char* pszCaption, UINT nCodePage) override
    {
        // Wide: the translations' code page need not be the system's.
        MessageBoxW(nullptr, ToWide(pszText, nCodePage).c_str(), ToWide(pszCaption, nCodePage).c_str(), MB_ICONERROR);
    }
    void EndProcess(UINT nExitCode) override { ExitProcess(nExitCode); }
};

// Null when no such event exists, which is an ordinary case; CloseIfOpen accepts it.
HANDLE OpenManagerEvent(DWORD dwAccess, const char* pszName)
{
    return OpenEventA(dwAccess, FALSE, pszName);
}

// Clearing the handle makes a second call harmless.
void CloseIfOpen(HANDLE& hHandle)
{
    if (hHandle)
        CloseHandle(hHandle);
    hHandle = nullptr;
}

} // namespace

// "/TESTINGMODE=5,10,3" anywhere in the command line gives 5 screenshots, first delay 10 and
// interval 3. The match is case-sensitive and needs all three numbers; otherwise the default
// record comes back.
TestingModeSwitch ParseTestingModeSwitch(const std::string& commandLine)
{
    static const std::regex s_Switch("/TESTINGMODE=(\\d+),(\\d+),(\\d+)");
    TestingModeSwitch testing;
    std::smatch match;
    if (!std::regex_search(commandLine, match, s_Switch))
        return testing;
    testing.bFound = true;
    testing.nScreenshots = ParseBoundedNumber(match[1].str());
    testing.nFirstDelay = ParseBoundedNumber(match[2].str());
    testing.nInterval = ParseBoundedNumber(match[3].str());
    return testing;
}

D3DApp::IProcessControl& D3DApp::GetSystemProcessControl()
{
    static CSystemProcessControl s_Control;
    return s_Control;
}

CD3DApplication::CD3DApplication(std::string commandLine) : m_pProcessControl(&D3DApp::GetSystemProcessControl())
{
    g_pApplication = this;

    const TestingModeSwitch testing = ParseTestingModeSwitch(commandLine);
    if (testing.bFound)
    {
        m_bTestingMode = true;
        m_nTestingScreenshots = testing.nScreenshots;
        m_nTestingFirstDelay = testing.nFirstDelay;
        m_nTestingInterval = testing.nInterval;
        // Done before GetGlobalTimer below, so the timer is fetched with the mode already chosen.
        SetGlobalTimerMode(kTimerModeDebug);
    }

    m_pGlobalTimer = GetGlobalTimer();
    m_pStartupTimer = std::make_unique<CMultimediaTimer>();

    // The screensaver manager's events exist only while it runs.
    m_hMonitorPowerTimerStopEvent =
        OpenManagerEvent(EVENT_MODIFY_STATE, "Brindlecot screensaver manager event stop timer");
    m_hMonitorPowerTimerStartEvent =
        OpenManagerEvent(EVENT_MODIFY_STATE, "Brindlecot screensaver manager event start timer");
    m_hMonitorPowerTimerRestartEvent =
        OpenManagerEvent(EVENT_MODIFY_STATE, "Brindlecot screensaver manager event restart timer");
    // Opened for waiting only, while the three above are opened for signalling.
    m_hMonitorPowerOffEvent = OpenManagerEvent(SYNCHRONIZE, "Brindlecot screensaver manager event monitor power off");
}

HRESULT CD3DApplication::AcceptDevice(const D3DCAPS9&, DWORD, D3DFORMAT)
{
    return S_OK;
}

// m_bReady is set as the very last step, so a start that returns early does not set it.
HRESULT CD3DApplication::Create(HINSTANCE hInstance)
{
    g_hInstance = hInstance;

    LASTINPUTINFO lastInput = {};
    lastInput.cbSize = sizeof(lastInput);
    // The unsigned difference stays right when the tick count wraps after about 49.7 days: a count
    // of 500 and a last input at 0xFFFFFF00 give 756 ms, or 0.756 seconds.
    if (GetLastInputInfo(&lastInput))
        m_fIdleSecondsAtStart = static_cast<DWORD>(GetTickCount() - lastInput.dwTime) * 0.001;
    else
    {
        g_Log.Printf("PM: GetLastInputInfo call failed! Error code: %u\n", static_cast<unsigned>(GetLastError()));
        m_fIdleSecondsAtStart = 0.0;
    }

    TIMECAPS timeCaps = {};
    if (timeGetDevCaps(&timeCaps, sizeof(timeCaps)) == MMSYSERR_NOERROR)
    {
        m_nMinTimerPeriod = timeCaps.wPeriodMin;
        g_Log.Printf("Multimedia timer resolution: %u\n", m_nMinTimerPeriod);
    }
    else
        m_nMinTimerPeriod = 0;

    LogSystemInformation();

    m_pD3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
    if (!m_pD3D)
    {
        ReportFatalError(D3DAppError::ErrNoDirect3D);
        return E_FAIL;
    }

    const HRESULT hrEnumerate = EnumerateAdapters();
    if (hrEnumerate == D3DAppError::ErrNoCompatibleDevice)
    {
        g_Log.Printf("\nNo hardware-accelerated Direct3D devices");
        const UINT nAdapters = m_pD3D->GetAdapterCount();
        // Lists every adapter while the Direct3D object still exists; it is released right after.
        for (UINT nOrdinal = 0; nOrdinal < nAdapters; ++nOrdinal)
        {
            D3DADAPTER_IDENTIFIER9 identifier = {};
            m_pD3D->GetAdapterIdentifier(nOrdinal, 0, &identifier);
            g_Log.Printf("\n");
            g_Log.Printf("\nDevice %u:", nOrdinal);
            g_Log.Printf("\n");
            LogAdapterIdentifier(identifier);
        }
        m_pD3D.Reset();
        ReportFatalError(D3DAppError::ErrNoHardwareDevice);
        return EndProcessAfterFailure(D3DAppError::ErrNoHardwareDevice);
    }
    // Other failures are reported but do not return here, so the code below tests m_Adapters
    // before using it.
    if (FAILED(hrEnumerate))
        ReportInternalError(__FILE__, __LINE__);

    EnumerateMonitors();

    // The first device of the first adapter stands for the machine in the multihead test and the
    // caps log.
    if (!m_Adapters.empty() && !m_Adapters[0].Devices.empty())
        m_d3dCaps = m_Adapters[0].Devices[0].d3dCaps;

    if (m_bWallpaperMode)
    {
        // The window can live behind the desktop icons only under composition.
        m_bDesktopChildMode = IsWindows7OrLater() && IsCompositionEnabled();
        if (!m_bDesktopChildMode)
            m_nCurrentAdapter = 0;
        m_bMultihead = false;
        m_bShowBlackScreens = false;
    }
    // The capability counts the heads of one card. A single-head adapter reports 1 and a
    // subordinate head 0; neither can lead a multihead device.
    if (m_d3dCaps.NumberOfAdaptersInGroup < 2)
        m_bMultihead = false;

    // "CurMonitor" comes from the settings: keep it within the records.
    if (m_nCurrentAdapter < 0 || static_cast<size_t>(m_nCurrentAdapter) >= m_Monitors.size() ||
        static_cast<size_t>(m_nCurrentAdapter) >= m_Adapters.size())
        m_nCurrentAdapter = 0;

    if (!m_hWnd)
    {
        const HRESULT hrWindow = CreateMainWindow();
        if (FAILED(hrWindow))
            return hrWindow;
    }

    if (m_pD3D && !m_Adapters.empty())
    {
        g_Log.Printf("\n");
        LogAdapterIdentifier(m_Adapters[0].d3dAdapterIdentifier);
        g_Log.Printf("\n");
        LogDeviceCaps(m_d3dCaps);
        g_Log.Printf("\n");
    }

    if (!m_hWndFocus)
        m_hWndFocus = m_hWnd;
    if (!m_hWnd)
    {
        g_Log.Printf("Failed to create window.\n");
        return EndProcessAfterFailure(E_FAIL);
    }

    // Recorded before InitializeDevice, so these describe the window as it was before the device
    // existed.
    m_dwWindowStyle = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    GetWindowRect(m_hWnd, &m_rcWindowBounds);
    GetClientRect(m_hWnd, &m_rcWindowClient);

    const HRESULT hrPrepare = PrepareApplication();
    if (FAILED(hrPrepare))
    {
        // Nothing may use the released Direct3D object: the start fails.
        m_pD3D.Reset();
        ReportInternalError(__FILE__, __LINE__);
        return hrPrepare;
    }

    const HRESULT hrDevice = InitializeDevice();
    if (FAILED(hrDevice))
        return HandleDeviceFailure(hrDevice);

    if (m_pUsageEvent && !m_pUsageEvent->IsDisabledByUser())
    {
        m_pUsageEvent->SendStartupEvent(*this);
        m_fLastUsageEventTime = static_cast<float>(GetStartupSeconds());
    }
    SetUpPower();

    DXUtil::IntervalTimer(DXUtil::TIMER_START);
    m_bReady = true;
    return S_OK;
}

CD3DApplication::~CD3DApplication()
{
    CloseIfOpen(m_hMonitorPowerTimerStopEvent);
    CloseIfOpen(m_hMonitorPowerTimerStartEvent);
    CloseIfOpen(m_hMonitorPowerTimerRestartEvent);
    CloseIfOpen(m_hMonitorPowerOffEvent);
    // Only when ReleaseAtExit did not run.
    ReleasePowerWatch();
    // A later instance may have replaced the pointer, so only the object it still names clears it.
    if (g_pApplication == this)
        g_pApplication = nullptr;
}

// The order matters: the device goes before the Direct3D object, and the window is destroyed last
// because the device was made for it. The members are emptied on the way, so a second call finds
// no device or window to release.
void CD3DApplication::ReleaseAtExit()
{
    // A run that ended without its window closing (the testing mode, a
    // quit message) gives the system's "screensaver running" back too.
    GiveBackScreensaverRunning();
    ReleasePowerWatch();
    if (m_pd3dDevice && m_bResetBeforeRelease)
        m_pd3dDevice->Reset(m_pPresentParameters);
    if (m_hWnd)
    {
        ShowWindow(m_hWnd, SW_HIDE);
        UpdateWindow(m_hWnd);
    }
    if (m_bDesktopChildMode)
        RefreshDesktopWorker();
    g_Log.Printf("Release m_pd3dDevice\n");
    if (m_pd3dDevice)
        ForgetDevice();
    g_Log.Printf("Release m_pD3D\n");
    m_pD3D.Reset();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

// Direct3D 9 resources hold references on their device, so the cache, swap chains and depth buffer
// let go first and the device pointer last. The cache is shared and is detached only if it still
// points at this device.
void CD3DApplication::ForgetDevice()
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.ReleaseDeviceObjects();
    if (cache.GetDevice() == m_pd3dDevice.Get())
        cache.SetDevice(nullptr);
    m_SwapChains.clear();
    m_pMultiheadDepthStencil.Reset();
    m_pd3dDevice.Reset();
}

// The object is not owned and must outlive its use here; null brings the system's control back.
void CD3DApplication::SetProcessControl(D3DApp::IProcessControl* pControl)
{
    m_pProcessControl = pControl ? pControl : &D3DApp::GetSystemProcessControl();
}

void CD3DApplication::SetFatalErrorCallback(FatalErrorCallback pfnCallback)
{
    g_pfnFatalError = pfnCallback;
}

HINSTANCE CD3DApplication::GetModuleInstance()
{
    return g_hInstance;
}

CD3DApplication* CD3DApplication::GetApplication()
{
    return g_pApplication;
}

// Logs before the callback runs, since the callback may not return. Without one, the error is only
// logged.
void CD3DApplication::ReportInternalError(const char* pszFile, unsigned nLine)
{
    LogErrorAt(pszFile, nLine);
    if (g_pfnFatalError)
        g_pfnFatalError();
}

void CD3DApplication::EndProcess(UINT nExitCode)
{
    // Must come first: the system's control calls ExitProcess, which never returns.
    GiveBackScreensaverRunning();
    m_pProcessControl->EndProcess(nExitCode);
}

// The return value matters only with a process control that returns. A success code is turned into
// E_FAIL, so the caller cannot take the start for a good one.
HRESULT CD3DApplication::EndProcessAfterFailure(HRESULT hrResult)
{
    EndProcess(0);
    return FAILED(hrResult) ? hrResult : E_FAIL;
}

HRESULT CD3DApplication::HandleDeviceFailure(HRESULT hrResult)
{
    // Leaves exclusive full screen first, since it could cover an error message. The result of the
    // Reset is not needed, as the process ends either way.
    m_d3dpp.Windowed = TRUE;
    if (m_pd3dDevice)
        m_pd3dDevice->Reset(&m_d3dpp);
    // CloseWindow minimizes the window; it does not destroy it.
    CloseWindow(m_hWnd);

    // Out of memory gets its own message and a lost device none; anything else counts as an
    // internal error.
    if (hrResult == D3DERR_OUTOFVIDEOMEMORY || hrResult == E_OUTOFMEMORY)
        ReportFatalError(hrResult);
    else if (hrResult != D3DERR_DEVICELOST)
        ReportInternalError(__FILE__, __LINE__);
    return EndProcessAfterFailure(hrResult);
}
