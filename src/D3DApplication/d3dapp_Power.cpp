// Power and monitor management: the power plan's time-outs counted down by
// the renderer itself (Windows does not while a screensaver runs), the
// blanking of the monitors, the suspend, the screensaver manager's events,
// and in wallpaper mode the monitor's power state.

#include "Engine/D3DApplication/d3dapp.h"

#include "D3DApplication/D3DAppServices.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Timer.h"

#include <powrprof.h>
#include <windowsx.h>

namespace
{
// Decides when the monitors are blanked, when the machine is suspended and when a wallpaper stops
// drawing. SetUpPower picks one of two ways: wallpaper mode watches the monitor's state by
// notification or by polling, while the other mode reads the time-outs and lets the two Advance
// methods, called from Run, count them down. HandlePowerMessage feeds in the window messages, and
// user input refills both countdowns through OnUserActivity. BlankMonitors and OnUserActivity are
// a pair, the second undoing the pauses of the first. Without m_pPowerSystem the set-up, the
// countdowns and the message handling do nothing.
constexpr WPARAM kBlankedMessage = 1;
constexpr WPARAM kUnblankedMessage = 0;
// A device that stays busy must not hold the blanking up for long.
constexpr int kMaxBlankPresents = 100;

// The screensaver manager's events may be absent; a null handle is then passed over.
void SetIfOpen(HANDLE hEvent)
{
    if (hEvent)
        SetEvent(hEvent);
}

// The countdown of a time-out after the user's idle time at start.
float Countdown(int32_t nTimeout, double fIdleSecondsAtStart)
{
    // A time-out of 600 seconds with 45 already idle leaves 555. A time-out of 0 means none, and
    // the Advance methods return early on it. If the user was idle longer than the time-out, the
    // result is negative and the countdown ends on its first pass.
    return nTimeout != 0 ? static_cast<float>(nTimeout - fIdleSecondsAtStart) : 0.0f;
}
} // namespace

// Needs m_hWnd in wallpaper mode, as the notification is registered for that window.
void CD3DApplication::SetUpPower()
{
    if (!m_pPowerSystem)
        return;
    if (m_bWallpaperMode)
    {
        m_hPowerNotify = m_pPowerSystem->RegisterMonitorPowerNotification(m_hWnd);
        g_Log.Printf(m_hPowerNotify ? "Register power setting notifications SUCCESSFUL\n"
                                    : "Register power setting notifications FAILED\n");
        // Without notifications the state is polled through a device handle instead, by
        // CheckMonitorPower on the idle passes.
        if (!m_hPowerNotify)
        {
            m_hMonitorDevice = m_pPowerSystem->OpenMonitorDevice();
            g_Log.Printf(m_hMonitorDevice == INVALID_HANDLE_VALUE ? "Get monitor device handle FAILED\n"
                                                                  : "Get monitor device handle SUCCESSFUL\n");
        }
        return;
    }

    // The flag set next lets GiveBackScreensaverRunning take back only what was set here.
    m_pPowerSystem->SetScreensaverRunning(true);
    m_bScreensaverRunningSet = true;
    // Wine cannot tell the time-out: none then, not an undefined one.
    int32_t nTimeout = 0;
    if (!m_pPowerSystem->GetMonitorPowerOffTimeout(nTimeout))
        nTimeout = 0;
    m_nMonitorPowerOffTimeout = nTimeout;
    // A first value, kept if the power policy below cannot be read.
    m_fMonitorPowerOffCountdown = Countdown(m_nMonitorPowerOffTimeout, m_fIdleSecondsAtStart);
    g_Log.Printf("PM: current idle timeout: %f\n", m_fIdleSecondsAtStart);
    g_Log.Printf("PM: MonitorPowerOffTimeOut: %i\n", static_cast<int>(m_nMonitorPowerOffTimeout));
    if (m_hMonitorPowerTimerStopEvent)
        g_Log.Printf("PM: Found m_hMonitorPowerTimerStopEvent\n");
    if (m_hMonitorPowerTimerStartEvent)
        g_Log.Printf("PM: Found m_hMonitorPowerTimerStartEvent\n");
    if (m_hMonitorPowerTimerRestartEvent)
        g_Log.Printf("PM: Found m_hMonitorPowerTimerRestartEvent\n");
    if (m_hMonitorPowerOffEvent)
        g_Log.Printf("PM: Found m_hMonitorPowerOffEvent\n");

    GLOBAL_POWER_POLICY global = {};
    POWER_POLICY policy = {};
    DWORD dwError = 0;
    if (m_pPowerSystem->GetCurrentPowerPolicies(global, policy, dwError))
    {
        const USER_POWER_POLICY& user = policy.user;
        g_Log.Printf("PM: IdleAc.Action: %u\n", static_cast<unsigned>(user.IdleAc.Action));
        g_Log.Printf("PM: IdleDc.Action: %u\n", static_cast<unsigned>(user.IdleDc.Action));
        g_Log.Printf("PM: IdleAc.Flags: %u\n", static_cast<unsigned>(user.IdleAc.Flags));
        g_Log.Printf("PM: IdleDc.Flags: %u\n", static_cast<unsigned>(user.IdleDc.Flags));
        g_Log.Printf("PM: IdleAc.EventCode: %u\n", static_cast<unsigned>(user.IdleAc.EventCode));
        g_Log.Printf("PM: IdleDc.EventCode: %u\n", static_cast<unsigned>(user.IdleDc.EventCode));
        g_Log.Printf("PM: IdleTimeoutAc: %u\n", static_cast<unsigned>(user.IdleTimeoutAc));
        g_Log.Printf("PM: IdleTimeoutDc: %u\n", static_cast<unsigned>(user.IdleTimeoutDc));
        g_Log.Printf("PM: VideoTimeoutAc: %u\n", static_cast<unsigned>(user.VideoTimeoutAc));
        g_Log.Printf("PM: VideoTimeoutDc: %u\n", static_cast<unsigned>(user.VideoTimeoutDc));
        // The values for mains power are taken first. Those for battery replace them only when the
        // line status is 0, so an unknown status or a failed query leaves the mains values
        // standing.
        m_nMonitorPowerOffTimeout = static_cast<int32_t>(user.VideoTimeoutAc);
        m_nIdleTimeout = static_cast<int32_t>(user.IdleTimeoutAc);
        SYSTEM_POWER_STATUS status = {};
        if (m_pPowerSystem->GetSystemPowerStatus(status, dwError))
        {
            g_Log.Printf("PM: ACLineStatus: %u\n", static_cast<unsigned>(status.ACLineStatus));
            if (status.ACLineStatus == 0)
            {
                m_nMonitorPowerOffTimeout = static_cast<int32_t>(user.VideoTimeoutDc);
                m_nIdleTimeout = static_cast<int32_t>(user.IdleTimeoutDc);
            }
        }
        else
        {
            g_Log.Printf("PM: GetSystemPowerStatus call failed! Error code: %u\n", static_cast<unsigned>(dwError));
        }
        // Both countdowns start anew from the chosen time-outs, again less the idle time before
        // the start.
        m_fMonitorPowerOffCountdown = Countdown(m_nMonitorPowerOffTimeout, m_fIdleSecondsAtStart);
        m_fIdleCountdown = Countdown(m_nIdleTimeout, m_fIdleSecondsAtStart);
    }
    else
    {
        g_Log.Printf("PM: GetCurrentPowerPolicies call failed! Error code: %u\n", static_cast<unsigned>(dwError));
        // Without a policy there is no suspend, but the monitor time-out found above stays in
        // force.
        m_nIdleTimeout = 0;
        m_fIdleCountdown = 0.0f;
    }

    // Comes last to overrule both sources of the time-out. The countdown to the suspend is not
    // touched.
    if (m_bDisableMonitorSleep)
    {
        m_nMonitorPowerOffTimeout = 0;
        m_fMonitorPowerOffCountdown = 0.0f;
        g_Log.Printf("PM: Disabling monitor sleep mode\n");
    }
}

// Called by Run after each drawing pass with the application time in seconds.
void CD3DApplication::AdvanceMonitorCountdown(double fAppTime)
{
    if (!m_pPowerSystem || m_nMonitorPowerOffTimeout == 0)
        return;
    // The first pass only sets the starting point, so its difference is 0 and the time before it
    // is not counted.
    if (!m_bMonitorPassSeen)
    {
        m_bMonitorPassSeen = true;
        m_fPreviousMonitorPass = fAppTime;
    }
    if (m_hMonitorPowerOffEvent)
    {
        // The manager alone decides when the monitors go off.
        if (WaitForSingleObject(m_hMonitorPowerOffEvent, 0) == WAIT_OBJECT_0)
        {
            g_Log.Printf("PM: m_hMonitorPowerOffEvent is signaling\n");
            m_fMonitorPowerOffCountdown = -1.0f;
        }
        else
        {
            // Any value not below zero would do: it keeps the test at the end from blanking.
            m_fMonitorPowerOffCountdown = 1.0f;
        }
    }
    else
    {
        m_fMonitorPowerOffCountdown -= static_cast<float>(fAppTime - m_fPreviousMonitorPass);
    }
    m_fPreviousMonitorPass = fAppTime;
    // With 0.010 seconds left, a pass of 0.016 gives -0.006 and blanks. The flag keeps later
    // passes from blanking again while the countdown stays negative.
    if (!m_bMonitorsBlanked && m_fMonitorPowerOffCountdown < 0.0f)
        BlankMonitors();
}

// The flag is cleared in any case, so a second call does nothing.
void CD3DApplication::GiveBackScreensaverRunning()
{
    if (m_bScreensaverRunningSet && m_pPowerSystem)
        m_pPowerSystem->SetScreensaverRunning(false);
    m_bScreensaverRunningSet = false;
}

// Counts down to the suspend in milliseconds of the system clock. When time runs out it asks for
// the program's close and the machine's sleep together.
void CD3DApplication::AdvanceIdleCountdown(DWORD dwNow)
{
    if (!m_pPowerSystem || m_nIdleTimeout == 0)
        return;
    if (!m_bIdlePassSeen)
    {
        m_bIdlePassSeen = true;
        m_dwPreviousIdlePass = dwNow;
    }
    // The unsigned difference stays right when the clock wraps after some 49 days: from 0xFFFFFFF0
    // to 0x00000010 gives 32 ms, or 0.032 seconds.
    m_fIdleCountdown -= static_cast<float>(static_cast<DWORD>(dwNow - m_dwPreviousIdlePass) * 0.001);
    m_dwPreviousIdlePass = dwNow;
    if (m_fIdleCountdown >= 0.0f)
        return;

    // The program closes whether or not the machine goes to sleep.
    m_bActive = false;
    // Queued ahead of the suspend call, so the close is waiting whatever that call returns.
    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    g_Log.Printf("PM: executing SetSuspendState\n");
    DWORD dwError = 0;
    if (!m_pPowerSystem->SetSuspendState(dwError))
    {
        g_Log.Printf("PM: SetSuspendState call failed! Error code: %u\n", static_cast<unsigned>(dwError));
        // The second way to sleep is tried only when the first has failed.
        if (!m_pPowerSystem->SetSystemPowerState(dwError))
            g_Log.Printf("PM: SetSystemPowerState call failed! Error code: %u\n", static_cast<unsigned>(dwError));
    }
    // Tried once, whatever came of it: the close is on its way, and a
    // countdown still below zero would suspend the machine again as soon
    // as it wakes, before the close is handled.
    m_nIdleTimeout = 0;
}

// Returns true only when result holds the answer to the message. Input and monitor messages are
// acted on but still return false, so the caller goes on handling them.
bool CD3DApplication::HandlePowerMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!m_pPowerSystem)
        return false;
    switch (uMsg)
    {
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: OnUserActivity(); return false;
    case WM_MOUSEMOVE:
    {
        // The first move only tells where the cursor is.
        const LPARAM position = MAKELPARAM(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // Windows also sends this message when the cursor has not moved, for instance when a
        // window appears under it. Only a changed position counts as activity.
        const bool bMoved = m_bMousePositionSeen && position != m_LastMousePosition;
        m_bMousePositionSeen = true;
        m_LastMousePosition = position;
        if (bMoved)
            OnUserActivity();
        return false;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam itself, so they are masked off before
        // comparing.
        if ((wParam & 0xFFF0) == SC_MONITORPOWER)
        {
            g_Log.Printf("SC_MONITORPOWER received.\n");
            // Low power (1) and off (2) blank; on (-1) must not.
            if (lParam == 1 || lParam == 2)
                m_fMonitorPowerOffCountdown = -1.0f;
        }
        return false;
    case WM_POWERBROADCAST:
        switch (wParam)
        {
        case PBT_APMQUERYSUSPEND: result = TRUE; return true;
        case PBT_APMRESUMESUSPEND:
            OnResumeFromSuspend();
            result = TRUE;
            return true;
        case PBT_POWERSETTINGCHANGE:
        {
            const auto* pSetting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
            // The setting must be the expected one and hold at least four bytes before its data is
            // read as a DWORD.
            if (!pSetting || !IsEqualGUID(pSetting->PowerSetting, GUID_MONITOR_POWER_ON) ||
                pSetting->DataLength < sizeof(DWORD))
                return false;
            DWORD dwState = 0;
            memcpy(&dwState, pSetting->Data, sizeof(dwState));
            // Only a change is passed on. A second "off" in a row would make SetMonitorOn remember
            // the drawing as already stopped, and the wallpaper would not come back with the
            // monitor. Other values are ignored.
            if (dwState == 0 && m_bMonitorOn)
                SetMonitorOn(false, "PBT_POWERSETTINGCHANGE received: Monitor Off\n");
            else if (dwState == 1 && !m_bMonitorOn)
                SetMonitorOn(true, "PBT_POWERSETTINGCHANGE received: Monitor On\n");
            return false;
        }
        default: return false;
        }
    default: return false;
    }
}

// Both handles return to their empty values, so a second call releases nothing twice.
void CD3DApplication::ReleasePowerWatch()
{
    if (!m_pPowerSystem)
        return;
    if (m_hPowerNotify)
        m_pPowerSystem->UnregisterPowerNotification(m_hPowerNotify);
    m_hPowerNotify = nullptr;
    if (m_hMonitorDevice != INVALID_HANDLE_VALUE)
        m_pPowerSystem->CloseMonitorDevice(m_hMonitorDevice);
    m_hMonitorDevice = INVALID_HANDLE_VALUE;
}

// The fallback for a system without the notification; with one registered, or with no device open,
// it returns at once. A failed query leaves the last known state.
void CD3DApplication::CheckMonitorPower()
{
    if (!m_pPowerSystem || m_hPowerNotify || m_hMonitorDevice == INVALID_HANDLE_VALUE)
        return;
    bool bOn = false;
    if (!m_pPowerSystem->GetDevicePowerState(m_hMonitorDevice, bOn))
        return;
    if (bOn && !m_bMonitorOn)
        SetMonitorOn(true, "GetDevicePowerState: Monitor On\n");
    else if (!bOn && m_bMonitorOn)
        SetMonitorOn(false, "GetDevicePowerState: Monitor Off\n");
}

// Shows black first, then stops the clocks, and only then has the monitors switched off.
// OnUserActivity brings the clocks and the drawing back.
void CD3DApplication::BlankMonitors()
{
    g_Log.Printf("PM: sending SC_MONITORPOWER\n");
    // Set before the message is sent below, so that whatever runs in the meantime already finds
    // the monitors blanked.
    m_bMonitorsBlanked = true;
    if (m_pd3dDevice)
    {
        m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        if (m_bMultihead)
            CopyToOtherMonitors();
        ComPtr<IDirect3DSwapChain9> pChain;
        if (SUCCEEDED(m_pd3dDevice->GetSwapChain(0, pChain.GetAddressOf())))
        {
            // D3DPRESENT_DONOTWAIT returns at once from a busy device instead of blocking. The
            // call is repeated after 1 ms, at most 100 times, and other results end the loop.
            for (int i = 0; i < kMaxBlankPresents && pChain->Present(nullptr, nullptr, nullptr, nullptr,
                                                                     D3DPRESENT_DONOTWAIT) == D3DERR_WASSTILLDRAWING;
                 ++i)
                SleepFor(1);
        }
    }
    // Sent, not posted: the window has dealt with it before the timers stop and the monitors go
    // off.
    SendMessageA(m_hWnd, WM_USER, kBlankedMessage, 0);
    DXUtil::IntervalTimer(DXUtil::TIMER_STOP);
    m_pGlobalTimer->Pause();
    m_pPowerSystem->BroadcastMonitorPowerOff();
    m_bActive = false;
    // Tells the manager that the countdown rests while the monitors are off.
    SetIfOpen(m_hMonitorPowerTimerStopEvent);
    OnMonitorPowerChanged(false);
}

// Must be called only when the state changes, which both callers check against m_bMonitorOn.
// Starting and stopping the timers has to stay in pairs.
void CD3DApplication::SetMonitorOn(bool bOn, const char* pszLogLine)
{
    g_Log.Printf("%s", pszLogLine);
    m_bMonitorOn = bOn;
    if (bOn)
    {
        DXUtil::IntervalTimer(DXUtil::TIMER_START);
        m_pGlobalTimer->Resume();
    }
    else
    {
        DXUtil::IntervalTimer(DXUtil::TIMER_STOP);
        m_pGlobalTimer->Pause();
    }
    // Only the drawing the monitor took away comes back with it: a wallpaper
    // stopped, or paused for a screensaver, meanwhile stays so.
    if (bOn)
        m_bActive = m_bActive || m_bDrawingBeforeMonitorOff;
    else
    {
        // Saved before m_bActive is cleared. A wallpaper already paused is remembered as false and
        // stays paused when the monitor returns.
        m_bDrawingBeforeMonitorOff = m_bActive;
        m_bActive = false;
    }
    OnMonitorPowerChanged(bOn);
}

// Refills both countdowns with the full time-outs; the idle time before the start no longer
// counts.
void CD3DApplication::OnUserActivity()
{
    m_fMonitorPowerOffCountdown = static_cast<float>(m_nMonitorPowerOffTimeout);
    m_fIdleCountdown = static_cast<float>(m_nIdleTimeout);
    // With the monitors on, the manager only has to restart its own countdown. The rest is for
    // waking them.
    if (!m_bMonitorsBlanked)
    {
        SetIfOpen(m_hMonitorPowerTimerRestartEvent);
        return;
    }
    g_Log.Printf("PM: monitor power on\n");
    m_bActive = true;
    // Cleared before the window is told, so that input arriving meanwhile takes the short way
    // above.
    m_bMonitorsBlanked = false;
    SendMessageA(m_hWnd, WM_USER, kUnblankedMessage, 0);
    DXUtil::IntervalTimer(DXUtil::TIMER_START);
    m_pGlobalTimer->Resume();
    SetIfOpen(m_hMonitorPowerTimerStartEvent);
}
