#pragma once
// Anonymous usage events in the Google Analytics 4 collection protocol: one
// POST per event whose whole content is the query of "/g/collect?". The
// reporter keeps the installation's identity, the session, the machine's
// user properties and the last screen shown. Used by one thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Engine/Reporting/UsageReportingConfig.h"

class CHttpClient;

class GoogleAnalytics4
{
public:
    using Parameters = std::map<std::string, std::string>;

    // Where time and chance come from; tests give fixed ones.
    struct Sources
    {
        std::function<uint32_t()> clock;  // milliseconds
        std::function<uint32_t()> random; // uniform over 32 bits
    };
    // The system timer and a generator seeded once per process.
    static Sources SystemSources();

    // How long a reporter's end waits for requests still under way.
    static constexpr uint32_t kEndWaitMs = 2000;

    GoogleAnalytics4(const std::string& clientId, int nSessionCount, bool bFirstVisit,
                     const UsageReportingConfig& config, const Sources& sources = SystemSources());
    // Sends "end" and waits a bounded time for it to go out.
    virtual ~GoogleAnalytics4();
    GoogleAnalytics4(const GoogleAnalytics4&) = delete;
    GoogleAnalytics4& operator=(const GoogleAnalytics4&) = delete;

    // Also the user properties "app_name" and "app_version".
    void SetAppName(const std::string& name);
    void SetAppVersion(const std::string& version);
    // Appended to the base query as they are, "&sr=" and "&ul=".
    void SetScreenResolution(const std::string& resolution);
    void SetUserLanguage(const std::string& language);
    void SetUserProperty(const std::string& key, const std::string& value);

    // An event without parameters; "supportSession" goes out as a page view.
    void SendEvent(const std::string& name);
    // A page view that sets the page location, then "ScreenView".
    void ScreenView(const std::string& screenName);
    void Timing(int nValue);
    // Builds the event's query and posts it; failures are not reported.
    void Send(const std::string& name, Parameters parameters);

    // The system browser's user agent; name/version when it has none.
    std::string GetUserAgent() const;
    void UpdateRequestHeaders();

    int GetSessionId() const { return m_nSessionId; }

private:
    std::unique_ptr<CHttpClient> m_pHttpClient;
    std::string m_ClientId;
    std::string m_BaseQuery;
    std::string m_ScreenResolution;
    std::string m_UserLanguage;
    std::string m_AppVersion;
    std::string m_AppName = "undefined";
    std::string m_PageLocation;
    std::string m_Origin;
    Sources m_Sources;
    uint32_t m_nLastEventTime;
    int m_nSessionCount;
    int m_nSessionId;
    int m_nHitCounter = 0;
    bool m_bFirstVisit;
    Parameters m_UserProperties;
};

// Letters, digits and "-._~" stay; every other byte becomes "%XX".
std::string UrlEncodeValue(const std::string& text);

// The program's one reporter, shared; replacing or releasing it ends the
// old one. Programs release it before their entry returns, so that its
// "end" goes out while the system still runs.
namespace UsageReporter
{
std::shared_ptr<GoogleAnalytics4> Get();
void Set(std::shared_ptr<GoogleAnalytics4> pReporter);
void Release();
} // namespace UsageReporter
