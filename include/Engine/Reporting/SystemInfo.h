#pragma once
// Facts about the machine for the settings defaults, the monitor names and
// the usage reports. Every routine answers with an empty text or 0 instead
// of failing, and logs nothing.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace SystemInfo
{
// One Win32_VideoController instance.
struct VideoController
{
    std::wstring pnpDeviceId;
    uint32_t nAdapterRam = 0; // bytes; 0 when WMI gives none
};

// One WmiMonitorID instance.
struct MonitorId
{
    std::wstring instanceName;
    uint32_t nFriendlyNameLength = 0;   // 0 when WMI gives none
    std::vector<uint32_t> friendlyName; // one number per character
};

// What the routines below ask of Windows, DirectDraw, Direct3D and WMI.
// The real one is DefaultQueries(); tests give their own.
class ISystemQueries
{
public:
    virtual ~ISystemQueries() = default;

    // The driver name of the DirectDraw device (secondary ones included)
    // whose monitor is the given one; false when none is.
    virtual bool FindDirectDrawDriver(HMONITOR hMonitor, std::string& driverName) = 0;
    // The display adapter of that index; false past the last.
    virtual bool GetDisplayDevice(DWORD nIndex, DISPLAY_DEVICEA& device) = 0;
    // The monitor's rectangle and the device name of its adapter; false
    // when the handle names no monitor.
    virtual bool GetMonitorInfo(HMONITOR hMonitor, MONITORINFOEXA& info) = 0;
    // The display device of that index attached to the named adapter (its
    // monitors); false past the last.
    virtual bool GetMonitorDevice(const char* pszAdapterName, DWORD nIndex, DISPLAY_DEVICEA& device) = 0;
    // Up to 10 video controllers, waiting at most 5 s; false when WMI
    // cannot be reached.
    virtual bool QueryVideoControllers(std::vector<VideoController>& controllers) = 0;
    // The monitor identities, waiting a bounded time for each; false when
    // WMI cannot be reached.
    virtual bool QueryMonitorIds(std::vector<MonitorId>& monitors) = 0;
    // The monitor of each Direct3D adapter in adapter order; false without
    // Direct3D.
    virtual bool GetAdapterMonitors(std::vector<HMONITOR>& monitors) = 0;
    // DirectDraw's total video memory of the default device; 0 on failure.
    virtual uint32_t GetDirectDrawVideoMemory() = 0;
};

// The queries that go to the system itself.
ISystemQueries& DefaultQueries();

// S_OK with the PnP identifier of the adapter that drives the monitor, or
// E_FAIL with the identifier cleared.
HRESULT GetDisplayDeviceId(HMONITOR hMonitor, std::wstring& deviceId, ISystemQueries& queries = DefaultQueries());
// S_OK with the adapter's memory in bytes, or E_FAIL with 0.
HRESULT QueryVideoControllers(HMONITOR hMonitor, uint32_t& nBytes, ISystemQueries& queries = DefaultQueries());
// The video memory in bytes of the adapter that drives the monitor, else
// DirectDraw's total; 0 when nothing answers.
uint32_t GetMonitorVideoMemory(HMONITOR hMonitor, ISystemQueries& queries = DefaultQueries());
// The same for the monitor chosen in the settings (the raw stored
// "CurMonitor" text).
uint32_t GetVideoMemorySize(const std::string& curMonitorSetting, ISystemQueries& queries = DefaultQueries());
// As above, reading "CurMonitor" of the product key.
uint32_t GetVideoMemorySize();
// The adapter index that a stored "CurMonitor" text names; 0 when it names
// none of the adapterCount adapters.
unsigned ChosenAdapterIndex(const std::string& curMonitorSetting, size_t nAdapterCount);

// The user-friendly name of a monitor as EnumDisplayDevices gives it;
// empty when WMI does not know it.
std::string GetMonitorFriendlyName(const DISPLAY_DEVICEA& monitor, ISystemQueries& queries = DefaultQueries());
// The second segment of a backslash-separated device path; empty when there
// is none.
std::wstring SecondPathSegment(const std::wstring& path);

// "major.minor.build"; empty when the system does not tell.
std::string GetOsVersionText();
// The user's two-letter ISO 3166 country code; empty when unknown.
std::string GetCountryCode();
// The ISO 639 name of the user's interface language; empty when unknown.
std::string GetOsLanguageCode();
// The ISO 639 name of a language; empty for the custom default (0x1400) or
// an unknown language.
std::string GetLanguageCode(LANGID nLanguage);
// "widthxheight" of the primary screen in pixels.
std::string GetPrimaryScreenResolution();
} // namespace SystemInfo
