/*
 * Starts the usage reports in a fixed order: list the adapters and monitors, check that reporting
 * is allowed and an identifier exists, publish the reporter, fill in its properties, then send the
 * first screen view. The short overload only supplies the real Direct3D object and system queries
 * to the long one.
 */
#include "UsageReporting.h"

#include <memory>
#include <string>

#include "DisplayAdapters.h"
#include "Engine/Reporting/GoogleAnalytics4.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "SettingsStore.h"

bool StartUsageReporting(CDisplayAdapters& adapters, Node& settings, const UsageReportingConfig& config)
{
    ComPtr<IDirect3D9> pD3D;
    // Attach takes over the reference that the create call returned; it is given up when this
    // function returns.
    pD3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
    return StartUsageReporting(adapters, settings, config, pD3D.Get(), SystemInfo::DefaultQueries());
}

bool StartUsageReporting(CDisplayAdapters& adapters, Node& settings, const UsageReportingConfig& config,
                         IDirect3D9* pD3D, SystemInfo::ISystemQueries& queries)
{
    // Comes before the opt-out check because the settings dialog needs the lists even when nothing
    // is reported.
    if (!adapters.Enumerate(pD3D, settings, queries))
        return false;
    if (ReadDisableAnalytics() || !config.IsEnabled())
        return false;

    bool bFirstVisit = false;
    const std::string clientId = GetClientGuid(bFirstVisit);
    if (clientId.empty())
        return false;
    auto pReporter = std::make_shared<GoogleAnalytics4>(clientId, ReadSessionCount(), bFirstVisit, config);
    UsageReporter::Set(pReporter);

    pReporter->SetAppName(FrontendUsage::kAppName);
    pReporter->SetAppVersion(FrontendUsage::kAppVersion);
    pReporter->SetScreenResolution(SystemInfo::GetPrimaryScreenResolution());
    const std::string language = ReadLanguage();
    pReporter->SetUserLanguage(language);
    pReporter->SetUserProperty("language", language);

    const std::string osVersion = SystemInfo::GetOsVersionText();
    if (!osVersion.empty())
        pReporter->SetUserProperty("os_version", osVersion);
    const std::vector<MonitorRecord>& monitors = adapters.GetMonitors();
    pReporter->SetUserProperty("screen_count", FormatString("%u", static_cast<unsigned>(monitors.size())));
    for (size_t i = 0; i < monitors.size(); ++i)
    {
        const RECT& area = monitors[i].area;
        // The first monitor's key has no number and the second gets "screen_size2".
        const std::string key = i == 0 ? "screen_size" : FormatString("screen_size%i", static_cast<int>(i + 1));
        // A difference of edges, so an area from -1920 to 0 is 1920 wide.
        pReporter->SetUserProperty(key, FormatString("%ix%i", static_cast<int>(area.right - area.left),
                                                     static_cast<int>(area.bottom - area.top)));
    }
    const std::string country = SystemInfo::GetCountryCode();
    if (!country.empty())
        pReporter->SetUserProperty("country", country);
    const std::string osLanguage = SystemInfo::GetOsLanguageCode();
    if (!osLanguage.empty())
        pReporter->SetUserProperty("os_language", osLanguage);

    // Sent last, when the properties above are already set.
    pReporter->ScreenView(FrontendUsage::kSettingsScreen);
    return true;
}
