#include "Engine/Reporting/SystemInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Engine/Utils/Format.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Engine/Utils/TextConversion.h"

namespace SystemInfo
{
namespace
{
// Monitor names are kept to 63 characters, as the monitor list shows them.
constexpr uint32_t kMaxFriendlyNameLength = 63;
constexpr LANGID kCustomDefaultLanguage = 0x1400;

// The low byte of each of the first min(length, 63) numbers, up to the first
// zero.
std::string DecodeFriendlyName(const MonitorId& monitor)
{
    const size_t nLength =
        std::min<size_t>({monitor.nFriendlyNameLength, kMaxFriendlyNameLength, monitor.friendlyName.size()});
    std::string name;
    for (size_t i = 0; i < nLength; ++i)
    {
        const char c = static_cast<char>(monitor.friendlyName[i] & 0xFF);
        if (c == '\0')
            break;
        name += c;
    }
    return name;
}

// A string query in the two calls of the locale functions: the size, then
// the text; empty when the size is 0.
template <typename Query>
std::string QueryText(Query query)
{
    const int nSize = query(nullptr, 0);
    if (nSize <= 0)
        return std::string();
    std::string text(static_cast<size_t>(nSize), '\0');
    if (query(&text[0], nSize) <= 0)
        return std::string();
    text.resize(std::strlen(text.c_str()));
    return text;
}
} // namespace

HRESULT GetDisplayDeviceId(HMONITOR hMonitor, std::wstring& deviceId, ISystemQueries& queries)
{
    deviceId.clear();
    std::string driverName;
    if (!queries.FindDirectDrawDriver(hMonitor, driverName))
        return E_FAIL;
    for (DWORD i = 0;; ++i)
    {
        DISPLAY_DEVICEA device = {};
        device.cb = sizeof(device);
        if (!queries.GetDisplayDevice(i, device))
            break;
        if ((device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER) != 0 ||
            (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) == 0)
            continue;
        device.DeviceName[sizeof(device.DeviceName) - 1] = '\0';
        if (lstrcmpiA(device.DeviceName, driverName.c_str()) != 0)
            continue;
        deviceId = ToWide(BoundedText(device.DeviceID));
        return S_OK;
    }
    return E_FAIL;
}

HRESULT QueryVideoControllers(HMONITOR hMonitor, uint32_t& nBytes, ISystemQueries& queries)
{
    nBytes = 0;
    std::wstring deviceId;
    // Without an identifier no controller can match.
    if (FAILED(GetDisplayDeviceId(hMonitor, deviceId, queries)) || deviceId.empty())
        return E_FAIL;
    std::vector<VideoController> controllers;
    if (!queries.QueryVideoControllers(controllers))
        return E_FAIL;
    for (const VideoController& controller : controllers)
    {
        if (controller.pnpDeviceId.find(deviceId) != std::wstring::npos)
        {
            nBytes = controller.nAdapterRam;
            return S_OK;
        }
    }
    return E_FAIL;
}

unsigned ChosenAdapterIndex(const std::string& curMonitorSetting, size_t nAdapterCount)
{
    // The stored text is "2: N"; the number follows the type prefix.
    if (curMonitorSetting.size() < 2)
        return 0;
    const char* pszNumber = curMonitorSetting.c_str() + 2;
    char* pszEnd = nullptr;
    const long nIndex = std::strtol(pszNumber, &pszEnd, 10);
    if (pszEnd == pszNumber || nIndex < 0 || static_cast<unsigned long>(nIndex) >= nAdapterCount)
        return 0;
    return static_cast<unsigned>(nIndex);
}

uint32_t GetMonitorVideoMemory(HMONITOR hMonitor, ISystemQueries& queries)
{
    uint32_t nBytes = 0;
    if (SUCCEEDED(QueryVideoControllers(hMonitor, nBytes, queries)) && nBytes != 0)
        return nBytes;
    return queries.GetDirectDrawVideoMemory();
}

uint32_t GetVideoMemorySize(const std::string& curMonitorSetting, ISystemQueries& queries)
{
    std::vector<HMONITOR> monitors;
    if (!queries.GetAdapterMonitors(monitors) || monitors.empty())
        return queries.GetDirectDrawVideoMemory();
    return GetMonitorVideoMemory(monitors[ChosenAdapterIndex(curMonitorSetting, monitors.size())], queries);
}

uint32_t GetVideoMemorySize()
{
    // Read raw: the settings tree does not exist yet when the defaults are
    // made.
    std::string curMonitor;
    RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kProduct, "CurMonitor", curMonitor, true);
    return GetVideoMemorySize(curMonitor);
}

std::string GetMonitorFriendlyName(const DISPLAY_DEVICEA& monitor, ISystemQueries& queries)
{
    const std::wstring key = SecondPathSegment(ToWide(BoundedText(monitor.DeviceID)));
    std::vector<MonitorId> monitors;
    if (key.empty() || !queries.QueryMonitorIds(monitors))
        return std::string();
    std::string name;
    for (const MonitorId& candidate : monitors)
    {
        if (SecondPathSegment(candidate.instanceName) == key)
            name = DecodeFriendlyName(candidate);
    }
    return name;
}

std::wstring SecondPathSegment(const std::wstring& path)
{
    const size_t nStart = path.find(L'\\');
    if (nStart == std::wstring::npos)
        return std::wstring();
    const size_t nEnd = path.find(L'\\', nStart + 1);
    return path.substr(nStart + 1, nEnd == std::wstring::npos ? std::wstring::npos : nEnd - nStart - 1);
}

std::string GetOsVersionText()
{
    OSVERSIONINFOEXA version;
    if (!GetWindowsVersion(version))
        return std::string();
    return FormatString("%i.%i.%i", static_cast<int>(version.dwMajorVersion), static_cast<int>(version.dwMinorVersion),
                        static_cast<int>(version.dwBuildNumber));
}

std::string GetCountryCode()
{
    const GEOID nGeo = GetUserGeoID(GEOCLASS_NATION);
    return QueryText([nGeo](char* pszText, int nSize) { return GetGeoInfoA(nGeo, GEO_ISO2, pszText, nSize, 0); });
}

std::string GetOsLanguageCode()
{
    return GetLanguageCode(GetUserDefaultUILanguage());
}

std::string GetLanguageCode(LANGID nLanguage)
{
    if (nLanguage == kCustomDefaultLanguage)
        return std::string();
    const LCID nLocale = MAKELCID(nLanguage, SORT_DEFAULT);
    return QueryText([nLocale](char* pszText, int nSize)
                     { return GetLocaleInfoA(nLocale, LOCALE_SISO639LANGNAME, pszText, nSize); });
}

std::string GetPrimaryScreenResolution()
{
    return FormatString("%ux%u", static_cast<unsigned>(GetSystemMetrics(SM_CXSCREEN)),
                        static_cast<unsigned>(GetSystemMetrics(SM_CYSCREEN)));
}
} // namespace SystemInfo
