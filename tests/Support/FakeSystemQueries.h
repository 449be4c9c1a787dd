/*
 * Implements SystemInfo::ISystemQueries on top of lists held in memory, so the system information
 * routines can be tested against chosen hardware. A test fills the private lists through the Add
 * methods and sets the public members directly; the overrides then search or copy them. Lookups go
 * in insertion order, and the first match wins. The m_bWmi and m_bDirect3D flags decide whether
 * the matching queries report success.
 */
#pragma once
// Made-up answers of DirectDraw, Direct3D and WMI for the system
// information routines.

#include <windows.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Reporting/SystemInfo.h"

class FakeSystemQueries : public SystemInfo::ISystemQueries
{
public:
    // Monitors are plain numbers here; nothing dereferences them.
    static HMONITOR Monitor(uintptr_t nId) { return reinterpret_cast<HMONITOR>(nId); }

    void AddDirectDrawDevice(HMONITOR hMonitor, const std::string& driverName)
    {
        m_DirectDrawDevices.emplace_back(hMonitor, driverName);
    }
    void AddDisplayDevice(const char* pszName, const char* pszId, DWORD nFlags)
    {
        m_DisplayDevices.push_back(Device(pszName, pszId, "", nFlags));
    }
    // A monitor on the virtual desktop, driven by the named adapter.
    void AddMonitor(HMONITOR hMonitor, const std::string& adapterName, const RECT& area)
    {
        m_Monitors.push_back({hMonitor, adapterName, area});
    }
    // A display device attached to the named adapter (one of its monitors).
    void AddMonitorDevice(const std::string& adapterName, const char* pszId, const char* pszText, DWORD nFlags)
    {
        // The device name is built from the adapter name and always ends in Monitor0, so several
        // monitors on one adapter differ only in id, text and flags.
        m_MonitorDevices.emplace_back(adapterName,
                                      Device((adapterName + "\\Monitor0").c_str(), pszId, pszText, nFlags));
    }

    bool FindDirectDrawDriver(HMONITOR hMonitor, std::string& driverName) override
    {
        for (const auto& device : m_DirectDrawDevices)
        {
            if (device.first == hMonitor)
            {
                driverName = device.second;
                return true;
            }
        }
        // driverName keeps whatever the caller had in it when no entry matches.
        return false;
    }
    bool GetDisplayDevice(DWORD nIndex, DISPLAY_DEVICEA& device) override
    {
        // Returning false past the last entry is what ends a caller's loop over rising indexes.
        if (nIndex >= m_DisplayDevices.size())
            return false;
        device = m_DisplayDevices[nIndex];
        return true;
    }
    bool GetMonitorInfo(HMONITOR hMonitor, MONITORINFOEXA& info) override
    {
        for (const auto& monitor : m_Monitors)
        {
            if (monitor.hMonitor == hMonitor)
            {
                info = {};
                info.cbSize = sizeof(info);
                info.rcMonitor = monitor.Area;
                // The work area equals the full monitor area, as if no taskbar took up space.
                info.rcWork = monitor.Area;
                // info was zeroed above, so copying at most one byte less than the array leaves a
                // terminator.
                std::strncpy(info.szDevice, monitor.AdapterName.c_str(), sizeof(info.szDevice) - 1);
                return true;
            }
        }
        return false;
    }
    bool GetMonitorDevice(const char* pszAdapterName, DWORD nIndex, DISPLAY_DEVICEA& device) override
    {
        DWORD nFound = 0;
        for (const auto& attached : m_MonitorDevices)
        {
            // The counter advances only on a name match, because && skips nFound++ otherwise. With
            // entries for adapters A, B, A, index 1 of A finds the third entry.
            if (attached.first == pszAdapterName && nFound++ == nIndex)
            {
                device = attached.second;
                return true;
            }
        }
        return false;
    }
    bool QueryVideoControllers(std::vector<SystemInfo::VideoController>& controllers) override
    {
        // Counted before the outcome is known, so failed queries count as well and a test can
        // check whether results are reused.
        ++m_nControllerQueries;
        // The list is copied even when m_bWmi is false; the return value alone signals the
        // failure.
        controllers = m_Controllers;
        return m_bWmi;
    }
    bool QueryMonitorIds(std::vector<SystemInfo::MonitorId>& monitors) override
    {
        monitors = m_MonitorIds;
        return m_bWmi;
    }
    bool GetAdapterMonitors(std::vector<HMONITOR>& monitors) override
    {
        // Filled in even when m_bDirect3D is false, so a caller has to check the result.
        monitors = m_AdapterMonitors;
        return m_bDirect3D;
    }
    uint32_t GetDirectDrawVideoMemory() override { return m_nDirectDrawMemory; }

    bool m_bWmi = true;
    bool m_bDirect3D = true;
    std::vector<SystemInfo::VideoController> m_Controllers;
    std::vector<SystemInfo::MonitorId> m_MonitorIds;
    std::vector<HMONITOR> m_AdapterMonitors;
    uint32_t m_nDirectDrawMemory = 0;
    int m_nControllerQueries = 0;

private:
    struct MonitorEntry
    {
        HMONITOR hMonitor;
        std::string AdapterName;
        RECT Area;
    };

    static DISPLAY_DEVICEA Device(const char* pszName, const char* pszId, const char* pszText, DWORD nFlags)
    {
        // Zeroing the structure keeps the three strings terminated, since each strncpy below stops
        // one byte short of its array.
        DISPLAY_DEVICEA device = {};
        device.cb = sizeof(device);
        std::strncpy(device.DeviceName, pszName, sizeof(device.DeviceName) - 1);
        std::strncpy(device.DeviceID, pszId, sizeof(device.DeviceID) - 1);
        std::strncpy(device.DeviceString, pszText, sizeof(device.DeviceString) - 1);
        device.StateFlags = nFlags;
        return device;
    }

    std::vector<MonitorEntry> m_Monitors;
    std::vector<std::pair<std::string, DISPLAY_DEVICEA>> m_MonitorDevices;
    std::vector<std::pair<HMONITOR, std::string>> m_DirectDrawDevices;
    std::vector<DISPLAY_DEVICEA> m_DisplayDevices;
};
