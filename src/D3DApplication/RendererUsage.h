#pragma once
// The renderer's usage reports: the start-up event that describes the
// program, the system and the screens, and the keep-alives of the main
// loop. The report's content is a pure function of the facts, so that it
// can be checked without a reporter.

#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "D3DApplication/D3DAppServices.h"
#include "Engine/Reporting/GoogleAnalytics4.h"

// What the report tells, as the application and the system give it.
struct RendererUsageFacts
{
    std::string appName;
    std::string appVersion; // "1.0"
    std::string buildHash;  // "ashgrovehall_1": the part after the last "_" is the build
    std::string language;
    UINT nBackBufferWidth = 0;
    UINT nBackBufferHeight = 0;
    bool bWallpaper = false;
    std::vector<RECT> monitors;
    std::string osVersion; // empty when unknown, as the others below
    std::string country;
    std::string osLanguage;
};

struct RendererUsageReport
{
    std::string appName;    // blanks replaced by "_"
    std::string appVersion; // the version, "." and the build
    std::string screenResolution;
    std::string language;
    // Set in this order after the name and version.
    std::vector<std::pair<std::string, std::string>> properties;
    std::string pageName; // "<name>/Screensaver" or "<name>/Wallpaper"
};

RendererUsageReport BuildRendererUsageReport(const RendererUsageFacts& facts);

// The facts of a running application and of this system.
RendererUsageFacts GatherRendererUsageFacts(CD3DApplication& app);

// The usage event the renderer installs: the reporter lives as long as this
// object, and its end goes out when this object goes.
class CRendererUsageEvent : public D3DApp::IUsageEvent
{
public:
    explicit CRendererUsageEvent(const UsageReportingConfig& config,
                                 const GoogleAnalytics4::Sources& sources = GoogleAnalytics4::SystemSources());
    ~CRendererUsageEvent() = default;
    CRendererUsageEvent(const CRendererUsageEvent&) = delete;
    CRendererUsageEvent& operator=(const CRendererUsageEvent&) = delete;

    // The user's opt-out, or a build that reports nowhere.
    bool IsDisabledByUser() override;
    // Makes the reporter (unless the installation has no identifier) and
    // sends the start timing and the screen view.
    void SendStartupEvent(CD3DApplication& app) override;
    void SendKeepAlive(bool bPageView) override;

    // Null until a start-up event made the reporter.
    const GoogleAnalytics4* GetReporter() const { return m_pReporter.get(); }

private:
    UsageReportingConfig m_Config;
    GoogleAnalytics4::Sources m_Sources;
    std::shared_ptr<GoogleAnalytics4> m_pReporter;
    std::string m_PageName;
};
