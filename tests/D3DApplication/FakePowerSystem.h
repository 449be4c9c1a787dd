/*
 * Stands in for the system's power calls: a test sets the public fields, hands the object to the
 * code under test and then reads Calls. Each override adds its name to Calls before it looks at a
 * field, so refused calls are recorded too, and the vector keeps the order across all methods. By
 * default everything succeeds except reading the power policies.
 */
#pragma once
// A power system with made-up time-outs, policies and monitor state that
// records every call and never suspends, broadcasts or opens a device. Its
// handles are plain numbers, never closed as real ones.

#include <windows.h>

#include <powrprof.h>

#include <string>
#include <vector>

#include "D3DApplication/D3DAppServices.h"

class FakePowerSystem : public D3DApp::IPowerSystem
{
public:
    // Any value will do that is neither null nor INVALID_HANDLE_VALUE, since those two mean
    // failure to callers.
    static HANDLE FakeMonitorDevice() { return reinterpret_cast<HANDLE>(uintptr_t(0x4C4344)); }
    static HPOWERNOTIFY FakeNotification() { return reinterpret_cast<HPOWERNOTIFY>(uintptr_t(0x504E)); }

    bool GetMonitorPowerOffTimeout(int32_t& nSeconds) override
    {
        Calls.push_back("GetMonitorPowerOffTimeout");
        // On failure nSeconds keeps whatever the caller put there.
        if (!bTimeoutKnown)
            return false;
        nSeconds = nMonitorTimeout;
        return true;
    }
    bool GetCurrentPowerPolicies(GLOBAL_POWER_POLICY& global, POWER_POLICY& policy, DWORD& dwError) override
    {
        Calls.push_back("GetCurrentPowerPolicies");
        if (!bPolicies)
        {
            dwError = 1168;
            return false;
        }
        // Only the policy can be chosen by a test; the global part is always zeroed.
        global = {};
        policy = Policy;
        return true;
    }
    bool GetSystemPowerStatus(SYSTEM_POWER_STATUS& status, DWORD& dwError) override
    {
        Calls.push_back("GetSystemPowerStatus");
        if (!bPowerStatus)
        {
            dwError = 50;
            return false;
        }
        status = {};
        status.ACLineStatus = nLineStatus;
        return true;
    }
    void SetScreensaverRunning(bool bRunning) override
    {
        Calls.push_back(bRunning ? "SetScreensaverRunning(1)" : "SetScreensaverRunning(0)");
    }
    // The error is written on success as well, so only the return value tells whether the suspend
    // worked.
    bool SetSuspendState(DWORD& dwError) override
    {
        Calls.push_back("SetSuspendState");
        dwError = 5;
        return bSuspendWorks;
    }
    bool SetSystemPowerState(DWORD& dwError) override
    {
        Calls.push_back("SetSystemPowerState");
        dwError = 1;
        return bSystemPowerStateWorks;
    }
    void BroadcastMonitorPowerOff() override { Calls.push_back("BroadcastMonitorPowerOff"); }
    HPOWERNOTIFY RegisterMonitorPowerNotification(HWND) override
    {
        Calls.push_back("RegisterMonitorPowerNotification");
        return bRegistration ? FakeNotification() : nullptr;
    }
    void UnregisterPowerNotification(HPOWERNOTIFY) override { Calls.push_back("UnregisterPowerNotification"); }
    HANDLE OpenMonitorDevice() override
    {
        Calls.push_back("OpenMonitorDevice");
        // A failed open gives INVALID_HANDLE_VALUE, as CreateFile does, whereas a failed
        // registration above gives null.
        return bMonitorDevice ? FakeMonitorDevice() : INVALID_HANDLE_VALUE;
    }
    void CloseMonitorDevice(HANDLE) override { Calls.push_back("CloseMonitorDevice"); }
    bool GetDevicePowerState(HANDLE hDevice, bool& bOn) override
    {
        Calls.push_back("GetDevicePowerState");
        // Only the handle from OpenMonitorDevice is answered; for any other, bOn stays untouched.
        // Closing is recorded but does not make the handle stop working.
        if (hDevice != FakeMonitorDevice())
            return false;
        bOn = bMonitorPowered;
        return true;
    }

    // Compares whole texts, so the screensaver call has to be asked for with its argument:
    // "SetScreensaverRunning(1)" counts, the bare name gives 0.
    size_t Count(const std::string& call) const
    {
        size_t nCount = 0;
        for (const std::string& made : Calls)
            nCount += made == call;
        return nCount;
    }

    bool bTimeoutKnown = true;
    int32_t nMonitorTimeout = 0;
    bool bPolicies = false;
    POWER_POLICY Policy = {};
    bool bPowerStatus = true;
    BYTE nLineStatus = 1;
    bool bSuspendWorks = true;
    bool bSystemPowerStateWorks = true;
    bool bRegistration = true;
    bool bMonitorDevice = true;
    bool bMonitorPowered = true;
    std::vector<std::string> Calls;
};
