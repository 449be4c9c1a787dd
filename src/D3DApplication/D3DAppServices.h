#pragma once
// What the application framework hands to other parts of the renderer at
// start-up, and the side effects of a failed start that tests replace.

#include <windows.h>

#include <cstdint>

class CD3DApplication;
// powrprof.h has no include guard: its records are named here only.
struct _GLOBAL_POWER_POLICY;
struct _POWER_POLICY;

namespace D3DApp
{
// The error box and the end of the process after a failed start.
class IProcessControl
{
public:
    // An error box with no owner, the text and the caption, both in the
    // code page given (the translations').
    virtual void ShowError(const char* pszText, const char* pszCaption, UINT nCodePage) = 0;
    // Ends the process. When a replacement returns, the start-up fails
    // with the code it was at instead.
    virtual void EndProcess(UINT nExitCode) = 0;

protected:
    ~IProcessControl() = default;
};

// MessageBoxW and ExitProcess.
IProcessControl& GetSystemProcessControl();

// The start-up usage event, sent once the device and the windows exist,
// and the keep-alive the main loop sends while the renderer runs.
class IUsageEvent
{
public:
    // Whether the user switched usage reporting off.
    virtual bool IsDisabledByUser() = 0;
    virtual void SendStartupEvent(CD3DApplication& app) = 0;
    // A page view after a long silence, else a session event.
    virtual void SendKeepAlive(bool bPageView) = 0;

protected:
    ~IUsageEvent() = default;
};

// Every power call of the framework, so that tests replace them all and no
// test suspends the machine or switches its monitors off. Handles given out
// are closed through the same object.
class IPowerSystem
{
public:
    // The screen saver's monitor power-off time-out in seconds; false when
    // the system does not tell.
    virtual bool GetMonitorPowerOffTimeout(int32_t& nSeconds) = 0;
    // The active power policies; false with the system error code.
    virtual bool GetCurrentPowerPolicies(_GLOBAL_POWER_POLICY& global, _POWER_POLICY& policy, DWORD& dwError) = 0;
    // The AC line and battery; false with the system error code.
    virtual bool GetSystemPowerStatus(SYSTEM_POWER_STATUS& status, DWORD& dwError) = 0;
    // Tells Windows whether a screensaver runs.
    virtual void SetScreensaverRunning(bool bRunning) = 0;
    // Sleep, no hibernation, not forced, wake events allowed; false with the
    // system error code.
    virtual bool SetSuspendState(DWORD& dwError) = 0;
    // Suspend, not forced; false with the system error code.
    virtual bool SetSystemPowerState(DWORD& dwError) = 0;
    // SC_MONITORPOWER with "off" to every top-level window.
    virtual void BroadcastMonitorPowerOff() = 0;
    // Monitor power notifications for the window; null when refused.
    virtual HPOWERNOTIFY RegisterMonitorPowerNotification(HWND hWnd) = 0;
    virtual void UnregisterPowerNotification(HPOWERNOTIFY hNotify) = 0;
    // The monitor device; INVALID_HANDLE_VALUE when it cannot be opened.
    virtual HANDLE OpenMonitorDevice() = 0;
    virtual void CloseMonitorDevice(HANDLE hDevice) = 0;
    // Whether the device is powered; false when the call fails.
    virtual bool GetDevicePowerState(HANDLE hDevice, bool& bOn) = 0;

protected:
    ~IPowerSystem() = default;
};

// How often the system's power object was asked to suspend, to change the
// power state or to switch the monitors off.
struct PowerCallCounts
{
    unsigned nSuspend = 0;
    unsigned nSystemPowerState = 0;
    unsigned nMonitorBroadcast = 0;
};

// The system's own power calls (powrprof and the notification functions
// loaded by name), and how often it made the drastic ones.
IPowerSystem& GetSystemPower();
PowerCallCounts GetSystemPowerCallCounts();
} // namespace D3DApp
