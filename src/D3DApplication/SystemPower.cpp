// The system's own answers to D3DApp::IPowerSystem. powrprof and the power
// notification functions are looked up by name: older systems lack the
// latter, and a program should not fail to start for either.

#include "D3DApplication/D3DAppServices.h"
#include "Engine/Utils/OSUtils.h"

#include <powrprof.h>

#include <cstring>

namespace
{
using GetCurrentPowerPoliciesFn = BOOLEAN(WINAPI*)(PGLOBAL_POWER_POLICY, PPOWER_POLICY);
using SetSuspendStateFn = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
using RegisterPowerSettingNotificationFn = HPOWERNOTIFY(WINAPI*)(HANDLE, LPCGUID, DWORD);
using UnregisterPowerSettingNotificationFn = BOOL(WINAPI*)(HPOWERNOTIFY);

// powrprof.dll of the system folder, loaded on first use and kept.
HMODULE PowerLibrary()
{
    // The static is set once, and a failed load is kept as well: later calls get null again
    // without a new attempt.
    static const HMODULE s_hModule = []
    {
        char path[MAX_PATH] = {};
        const UINT nLength = GetSystemDirectoryA(path, MAX_PATH);
        // sizeof counts the terminating zero, 14 bytes in all, so a folder of up to 246 characters
        // fits. The test also catches a folder too long for the buffer, where the call returns the
        // size it needs and not a length.
        if (nLength == 0 || nLength + sizeof("\\powrprof.dll") > MAX_PATH)
            return HMODULE(nullptr);
        std::strcat(path, "\\powrprof.dll");
        return LoadLibraryA(path);
    }();
    return s_hModule;
}

// The methods with a dwError set it only when they return false. The three that act on the
// machine's or monitor's power count each attempt before making it, so failed attempts are in the
// counts too.
class CSystemPower : public D3DApp::IPowerSystem
{
public:
    bool GetMonitorPowerOffTimeout(int32_t& nSeconds) override
    {
        int nTimeout = 0;
        if (!SystemParametersInfoA(SPI_GETPOWEROFFTIMEOUT, 0, &nTimeout, 0))
            return false;
        nSeconds = nTimeout;
        return true;
    }
    bool GetCurrentPowerPolicies(GLOBAL_POWER_POLICY& global, POWER_POLICY& policy, DWORD& dwError) override
    {
        const auto pfnGet = FindSystemFunction<GetCurrentPowerPoliciesFn>(PowerLibrary(), "GetCurrentPowerPolicies");
        if (!pfnGet)
        {
            // No system call has failed here, so GetLastError would have nothing fitting to say;
            // the code is set by hand.
            dwError = ERROR_PROC_NOT_FOUND;
            return false;
        }
        if (pfnGet(&global, &policy))
            return true;
        dwError = GetLastError();
        return false;
    }
    bool GetSystemPowerStatus(SYSTEM_POWER_STATUS& status, DWORD& dwError) override
    {
        if (::GetSystemPowerStatus(&status))
            return true;
        dwError = GetLastError();
        return false;
    }
    // This flag belongs to the system and not to this object, so a call with true needs a later
    // one with false.
    void SetScreensaverRunning(bool bRunning) override
    {
        SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, bRunning ? TRUE : FALSE, nullptr, 0);
    }
    bool SetSuspendState(DWORD& dwError) override
    {
        ++m_Counts.nSuspend;
        const auto pfnSuspend = FindSystemFunction<SetSuspendStateFn>(PowerLibrary(), "SetSuspendState");
        if (!pfnSuspend)
        {
            dwError = ERROR_PROC_NOT_FOUND;
            return false;
        }
        // The arguments ask for sleep and not hibernation, without force, and leave wake events
        // enabled.
        if (pfnSuspend(FALSE, FALSE, FALSE))
            return true;
        dwError = GetLastError();
        return false;
    }
    bool SetSystemPowerState(DWORD& dwError) override
    {
        ++m_Counts.nSystemPowerState;
        if (::SetSystemPowerState(TRUE, FALSE))
            return true;
        dwError = GetLastError();
        return false;
    }
    void BroadcastMonitorPowerOff() override
    {
        ++m_Counts.nMonitorBroadcast;
        // SendNotifyMessage does not wait for windows of other threads, so a hung program cannot
        // block the broadcast. The value 2 switches the monitor off.
        SendNotifyMessageA(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    }
    HPOWERNOTIFY RegisterMonitorPowerNotification(HWND hWnd) override
    {
        const auto pfnRegister = FindSystemFunction<RegisterPowerSettingNotificationFn>(
            GetModuleHandleA("user32.dll"), "RegisterPowerSettingNotification");
        // Null means no notifications, either because the system lacks the function or because it
        // refused. user32 is already loaded, so its handle needs no release.
        return pfnRegister ? pfnRegister(hWnd, &GUID_MONITOR_POWER_ON, DEVICE_NOTIFY_WINDOW_HANDLE) : nullptr;
    }
    void UnregisterPowerNotification(HPOWERNOTIFY hNotify) override
    {
        const auto pfnUnregister = FindSystemFunction<UnregisterPowerSettingNotificationFn>(
            GetModuleHandleA("user32.dll"), "UnregisterPowerSettingNotification");
        if (pfnUnregister && hNotify)
            pfnUnregister(hNotify);
    }
    HANDLE OpenMonitorDevice() override
    {
        // A failed open gives INVALID_HANDLE_VALUE and not null, which is the value
        // CloseMonitorDevice tests for.
        return CreateFileA("\\\\.\\LCD", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    void CloseMonitorDevice(HANDLE hDevice) override
    {
        if (hDevice != INVALID_HANDLE_VALUE)
            CloseHandle(hDevice);
    }
    bool GetDevicePowerState(HANDLE hDevice, bool& bOn) override
    {
        // The system writes a four-byte BOOL, so it cannot write into the caller's bool directly.
        // bOn stays untouched on failure.
        BOOL bPowered = FALSE;
        if (!::GetDevicePowerState(hDevice, &bPowered))
            return false;
        bOn = bPowered != FALSE;
        return true;
    }

    D3DApp::PowerCallCounts Counts() const { return m_Counts; }

private:
    D3DApp::PowerCallCounts m_Counts;
};

// Returns the concrete class because Counts is not part of the interface; both accessors below
// must reach this one object for the counts to be right.
CSystemPower& TheSystemPower()
{
    static CSystemPower s_Power;
    return s_Power;
}
} // namespace

namespace D3DApp
{
IPowerSystem& GetSystemPower()
{
    return TheSystemPower();
}

PowerCallCounts GetSystemPowerCallCounts()
{
    return TheSystemPower().Counts();
}
} // namespace D3DApp
