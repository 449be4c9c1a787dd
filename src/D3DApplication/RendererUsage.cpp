#include "D3DApplication/RendererUsage.h"

#include <algorithm>

#include "Engine/D3DApplication/d3dapp.h"
#include "Engine/Reporting/SystemInfo.h"
#include "Engine/Reporting/UsageIdentity.h"
#include "Engine/Utils/Format.h"

namespace
{
constexpr const char* kSessionEvent = "supportSession";
} // namespace

RendererUsageReport BuildRendererUsageReport(const RendererUsageFacts& facts)
{
    RendererUsageReport report;
    report.appName = facts.appName;
    std::replace(report.appName.begin(), report.appName.end(), ' ', '_');
    const size_t nLastUnderscore = facts.buildHash.rfind('_');
    const std::string build =
        nLastUnderscore == std::string::npos ? facts.buildHash : facts.buildHash.substr(nLastUnderscore + 1);
    report.appVersion = facts.appVersion + "." + build;
    report.screenResolution = FormatString("%ux%u", facts.nBackBufferWidth, facts.nBackBufferHeight);
    report.language = facts.language;

    auto& properties = report.properties;
    properties.emplace_back("language", facts.language);
    if (!facts.osVersion.empty())
        properties.emplace_back("os_version", facts.osVersion);
    properties.emplace_back("is_wallpaper", facts.bWallpaper ? "True" : "False");
    properties.emplace_back("screen_count", FormatString("%u", static_cast<unsigned>(facts.monitors.size())));
    for (size_t i = 0; i < facts.monitors.size(); ++i)
    {
        const RECT& area = facts.monitors[i];
        properties.emplace_back(
            i == 0 ? std::string("screen_size") : FormatString("screen_size%i", static_cast<int>(i + 1)),
            FormatString("%ix%i", static_cast<int>(area.right - area.left), static_cast<int>(area.bottom - area.top)));
    }
    if (!facts.country.empty())
        properties.emplace_back("country", facts.country);
    if (!facts.osLanguage.empty())
        properties.emplace_back("os_language", facts.osLanguage);

    report.pageName = report.appName + (facts.bWallpaper ? "/Wallpaper" : "/Screensaver");
    return report;
}

RendererUsageFacts GatherRendererUsageFacts(CD3DApplication& app)
{
    RendererUsageFacts facts;
    facts.appName = app.GetAppName();
    facts.appVersion = app.GetAppVersion();
    facts.buildHash = app.GetBuildHash();
    facts.language = app.GetLanguage();
    const D3DPRESENT_PARAMETERS& parameters = app.GetPresentParameters();
    facts.nBackBufferWidth = parameters.BackBufferWidth;
    facts.nBackBufferHeight = parameters.BackBufferHeight;
    facts.bWallpaper = app.IsWallpaperMode();
    for (const MonitorRecord& monitor : app.GetMonitors())
        facts.monitors.push_back(monitor.rcMonitor);
    facts.osVersion = SystemInfo::GetOsVersionText();
    facts.country = SystemInfo::GetCountryCode();
    facts.osLanguage = SystemInfo::GetOsLanguageCode();
    return facts;
}

CRendererUsageEvent::CRendererUsageEvent(const UsageReportingConfig& config, const GoogleAnalytics4::Sources& sources)
    : m_Config(config), m_Sources(sources)
{
}

bool CRendererUsageEvent::IsDisabledByUser()
{
    return !m_Config.IsEnabled() || ReadDisableAnalytics();
}

void CRendererUsageEvent::SendStartupEvent(CD3DApplication& app)
{
    const RendererUsageReport report = BuildRendererUsageReport(GatherRendererUsageFacts(app));
    bool bFirstVisit = false;
    const std::string clientId = GetClientGuid(bFirstVisit);
    if (clientId.empty())
        return;
    // A previous reporter ends here.
    m_pReporter = std::make_shared<GoogleAnalytics4>(clientId, ReadSessionCount(), bFirstVisit, m_Config, m_Sources);
    m_pReporter->SetAppName(report.appName);
    m_pReporter->SetAppVersion(report.appVersion);
    m_pReporter->SetScreenResolution(report.screenResolution);
    m_pReporter->SetUserLanguage(report.language);
    for (const auto& [key, value] : report.properties)
        m_pReporter->SetUserProperty(key, value);
    m_PageName = report.pageName;
    m_pReporter->Timing(static_cast<int>(app.GetStartupSeconds() * 1000.0));
    m_pReporter->ScreenView(m_PageName);
}

void CRendererUsageEvent::SendKeepAlive(bool bPageView)
{
    if (!m_pReporter)
        return;
    if (bPageView)
        m_pReporter->ScreenView(m_PageName);
    else
        m_pReporter->SendEvent(kSessionEvent);
}
