// The monitors attached to the desktop and their records.

#include "Engine/D3DApplication/d3dapp.h"

#include "Engine/Utils/Log.h"
#include "Engine/Utils/TextConversion.h"

namespace
{
// Builds the records of the monitors on the desktop and finds an adapter's window among them.
// EnumerateMonitors collects the display devices and their current modes from Windows,
// BuildMonitorRecords filters them and ties each to a Direct3D adapter, and the monitor handles
// are added last. m_Adapters must be filled before that, or no record finds its adapter.
constexpr size_t kMaxMonitors = 9;
} // namespace

// Works from its arguments alone and asks the system nothing. The records keep the order of the
// devices, and devices passed over do not count towards the limit.
std::vector<MonitorRecord> BuildMonitorRecords(const std::vector<DisplayDeviceEntry>& devices,
                                               const std::vector<AdapterRecord>& adapters)
{
    std::vector<MonitorRecord> monitors;
    for (const DisplayDeviceEntry& entry : devices)
    {
        if (monitors.size() >= kMaxMonitors)
            break;
        const DISPLAY_DEVICEA& device = entry.Device;
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        // A display device not attached to the desktop drives no monitor.
        if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP))
            continue;

        MonitorRecord monitor;
        monitor.DeviceName = BoundedText(device.DeviceName);
        monitor.AdapterDescription = BoundedText(device.DeviceString);
        monitor.MonitorDescription = entry.MonitorDescription;
        for (size_t nAdapter = 0; nAdapter < adapters.size(); ++nAdapter)
        {
            // The device name is what Windows and Direct3D have in common. The first match wins;
            // without one nAdapter keeps its initial value.
            if (BoundedText(adapters[nAdapter].d3dAdapterIdentifier.DeviceName) == monitor.DeviceName)
            {
                monitor.nAdapter = static_cast<int32_t>(nAdapter);
                break;
            }
        }
        // The primary monitor's corner is the origin of the desktop, so only the others take over
        // a position.
        if (!(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE))
        {
            monitor.rcMonitor.left = entry.Position.x;
            monitor.rcMonitor.top = entry.Position.y;
        }
        // Right and bottom lie just outside the picture: a monitor 1280 wide at x = 1920 spans
        // 1920 to 3200.
        monitor.rcMonitor.right = monitor.rcMonitor.left + static_cast<LONG>(entry.nWidth);
        monitor.rcMonitor.bottom = monitor.rcMonitor.top + static_cast<LONG>(entry.nHeight);
        monitor.nRefreshRate = entry.nFrequency;
        g_Log.Printf("Monitor %u found. l: %i r: %i t: %i b: %i %u Hz\n", static_cast<unsigned>(monitors.size()),
                     static_cast<int>(monitor.rcMonitor.left), static_cast<int>(monitor.rcMonitor.right),
                     static_cast<int>(monitor.rcMonitor.top), static_cast<int>(monitor.rcMonitor.bottom),
                     static_cast<unsigned>(monitor.nRefreshRate));
        monitors.push_back(std::move(monitor));
    }
    return monitors;
}

void CD3DApplication::EnumerateMonitors()
{
    std::vector<DisplayDeviceEntry> devices;
    DISPLAY_DEVICEA device = {};
    device.cb = sizeof(device);
    for (DWORD dwDevice = 0; EnumDisplayDevicesA(nullptr, dwDevice, &device, 0); ++dwDevice, device.cb = sizeof(device))
    {
        DisplayDeviceEntry entry;
        entry.Device = device;
        DISPLAY_DEVICEA attached = {};
        attached.cb = sizeof(attached);
        // Asked with a device name, the same function describes the monitor on that device; only
        // the first one is taken.
        if (EnumDisplayDevicesA(device.DeviceName, 0, &attached, 0))
            entry.MonitorDescription = BoundedText(attached.DeviceString);
        DEVMODEA mode = {};
        mode.dmSize = sizeof(mode);
        // A device whose mode cannot be read stays in the list with its initial position and size.
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) &&
            EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode))
        {
            entry.Position = mode.dmPosition;
            entry.nWidth = mode.dmPelsWidth;
            entry.nHeight = mode.dmPelsHeight;
            entry.nFrequency = mode.dmDisplayFrequency;
        }
        devices.push_back(entry);
    }
    m_Monitors = BuildMonitorRecords(devices, m_Adapters);
    // A rectangle that touches no monitor gets a null handle instead of the nearest monitor's.
    for (MonitorRecord& monitor : m_Monitors)
        monitor.hMonitor = MonitorFromRect(&monitor.rcMonitor, MONITOR_DEFAULTTONULL);
}

// Returns the window of the first record with this adapter number, or null if there is none.
HWND CD3DApplication::AdapterWindow(UINT nAdapter) const
{
    for (const MonitorRecord& monitor : m_Monitors)
    {
        if (monitor.nAdapter == static_cast<int32_t>(nAdapter))
            return monitor.hWnd;
    }
    return nullptr;
}
