// rand_s, the system's own generator, seeds ours.
#define _CRT_RAND_S
#include <stdlib.h>

#include "Engine/Reporting/GoogleAnalytics4.h"

#include <windows.h>

#include <mutex>
#include <random>

#include "Reporting/HttpClient.h"
#include "Reporting/SystemLibrary.h"

namespace
{
constexpr const char* kCollectPath = "/g/collect?";
constexpr uint32_t kSessionIdRange = 1000000001;
constexpr uint32_t kMaxUserAgent = 1024;

bool IsAllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Seeded once per process from the system; the runtime's rand() starts
// every unseeded process at the same value.
uint32_t NextRandom()
{
    static std::mutex s_Mutex;
    static std::mt19937 s_Generator = []
    {
        unsigned int nSeed = 0;
        if (rand_s(&nSeed) != 0)
            nSeed = GetTickCount() ^ GetCurrentProcessId();
        return std::mt19937(nSeed);
    }();
    const std::lock_guard<std::mutex> lock(s_Mutex);
    return static_cast<uint32_t>(s_Generator());
}

// The slot's holder is never destroyed: a reporter left in it at exit must
// not send while the runtime tears the process down.
struct Slot
{
    std::mutex Mutex;
    std::shared_ptr<GoogleAnalytics4> pReporter;
};

Slot& TheSlot()
{
    static Slot* s_pSlot = new Slot;
    return *s_pSlot;
}
} // namespace

GoogleAnalytics4::Sources GoogleAnalytics4::SystemSources()
{
    return {[] { return static_cast<uint32_t>(GetTickCount()); }, NextRandom};
}

GoogleAnalytics4::GoogleAnalytics4(const std::string& clientId, int nSessionCount, bool bFirstVisit,
                                   const UsageReportingConfig& config, const Sources& sources)
    : m_ClientId(clientId), m_Origin(config.origin), m_Sources(sources), m_nLastEventTime(m_Sources.clock()),
      m_nSessionCount(nSessionCount), m_nSessionId(static_cast<int>(m_Sources.random() % kSessionIdRange)),
      m_bFirstVisit(bFirstVisit)
{
    m_pHttpClient = std::make_unique<CHttpClient>(GetUserAgent(), config.secure, config.port);
    m_pHttpClient->SetHost(config.host.c_str());
    // The identifier comes from the registry: encoded, so that a value
    // there cannot end the pair or add keys of its own.
    m_BaseQuery = "v=2&tid=" + config.measurementId + "&cid=" + UrlEncodeValue(m_ClientId) + "&seg=1";
}

GoogleAnalytics4::~GoogleAnalytics4()
{
    SendEvent("end");
    // Closing at once would cancel it.
    m_pHttpClient->WaitForRequests(kEndWaitMs);
}

void GoogleAnalytics4::SetAppName(const std::string& name)
{
    m_AppName = name;
    SetUserProperty("app_name", name);
    UpdateRequestHeaders();
}

void GoogleAnalytics4::SetAppVersion(const std::string& version)
{
    m_AppVersion = version;
    SetUserProperty("app_version", version);
    UpdateRequestHeaders();
}

void GoogleAnalytics4::SetScreenResolution(const std::string& resolution)
{
    m_ScreenResolution = resolution;
    m_BaseQuery += "&sr=" + resolution;
}

void GoogleAnalytics4::SetUserLanguage(const std::string& language)
{
    m_UserLanguage = language;
    m_BaseQuery += "&ul=" + language;
}

void GoogleAnalytics4::SetUserProperty(const std::string& key, const std::string& value)
{
    m_UserProperties[key] = value;
}

void GoogleAnalytics4::SendEvent(const std::string& name)
{
    Send(name == "supportSession" ? "page_view" : name, Parameters());
}

void GoogleAnalytics4::ScreenView(const std::string& screenName)
{
    const Parameters parameters = {{"page_location", screenName}, {"page_title", screenName}};
    Send("page_view", parameters);
    Send("ScreenView", parameters);
}

void GoogleAnalytics4::Timing(int nValue)
{
    Send("timing", {{"value", std::to_string(nValue)}});
}

void GoogleAnalytics4::Send(const std::string& name, Parameters parameters)
{
    const uint32_t nNow = m_Sources.clock();
    parameters["session_id"] = std::to_string(m_nSessionId);
    parameters["engagement_time_msec"] = std::to_string(nNow - m_nLastEventTime);
    m_nLastEventTime = nNow;

    // Keys in byte order, as std::string compares them.
    std::map<std::string, std::string> query;
    if (m_bFirstVisit)
    {
        query["_fv"] = "1";
        m_bFirstVisit = false;
    }
    if (m_nHitCounter == 0)
    {
        query["_ss"] = "1";
        m_nHitCounter = 1;
    }
    else
    {
        ++m_nHitCounter;
    }
    query["sct"] = std::to_string(m_nSessionCount);
    query["_s"] = std::to_string(m_nHitCounter);
    query["_p"] = std::to_string(m_Sources.random() % 0x80000000u);
    query["en"] = name;

    if (name == "page_view")
    {
        const auto location = parameters.find("page_location");
        if (location != parameters.end())
            m_PageLocation = location->second;
    }
    else
    {
        for (const auto& [key, value] : parameters)
        {
            if (key == "engagement_time_msec")
                query["_et"] = value;
            else if (key == "session_id")
                query["sid"] = value;
            else if (key == "debug_mode")
                query["_dbg"] = "1";
            else
                query[(IsAllDigits(value) ? "epn." : "ep.") + key] = value;
        }
    }
    if (!m_PageLocation.empty())
    {
        query["dl"] = m_PageLocation;
        query["dt"] = m_PageLocation;
    }
    for (const auto& [key, value] : m_UserProperties)
        query[(IsAllDigits(value) ? "upn." : "up.") + key] = value;

    std::string path = kCollectPath + m_BaseQuery;
    for (const auto& [key, value] : query)
        path += "&" + key + "=" + UrlEncodeValue(value);
    // Answers are not read and failures not retried.
    m_pHttpClient->Post(path);
}

std::string GoogleAnalytics4::GetUserAgent() const
{
    using ObtainUserAgentStringFn = HRESULT(WINAPI*)(DWORD, LPSTR, DWORD*);
    static const auto s_pfnObtain =
        FindSystemFunction<ObtainUserAgentStringFn>(LoadSystemLibrary("urlmon.dll"), "ObtainUserAgentString");
    char userAgent[kMaxUserAgent] = {};
    DWORD nSize = sizeof(userAgent);
    if (s_pfnObtain && SUCCEEDED(s_pfnObtain(0, userAgent, &nSize)) && userAgent[0] != '\0')
        return std::string(userAgent, strnlen(userAgent, sizeof(userAgent)));
    return m_AppName + "/" + m_AppVersion;
}

void GoogleAnalytics4::UpdateRequestHeaders()
{
    // CR LF between lines, as HTTP has them. WinINet adds the Content-Length
    // itself; a second one would make the request ambiguous.
    std::string headers = "User-Agent: " + GetUserAgent() + "\r\n";
    headers += "Content-Type: text/plain; charset=utf-8\r\n";
    if (!m_Origin.empty())
        headers += "Origin: " + m_Origin + "\r\n";
    headers += "sec-fetch-site: cross-site\r\n"
               "sec-fetch-mode: no-cors\r\n"
               "sec-fetch-dest: empty\r\n"
               "Connection: close\r\n";
    m_pHttpClient->SetHeaders(headers.c_str());
}

std::string UrlEncodeValue(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text)
    {
        const unsigned char nByte = static_cast<unsigned char>(c);
        if ((nByte >= 'A' && nByte <= 'Z') || (nByte >= 'a' && nByte <= 'z') || (nByte >= '0' && nByte <= '9') ||
            nByte == '-' || nByte == '.' || nByte == '_' || nByte == '~')
        {
            encoded += c;
            continue;
        }
        encoded += '%';
        encoded += kHex[nByte >> 4];
        encoded += kHex[nByte & 0x0F];
    }
    return encoded;
}

namespace UsageReporter
{
std::shared_ptr<GoogleAnalytics4> Get()
{
    Slot& slot = TheSlot();
    const std::lock_guard<std::mutex> lock(slot.Mutex);
    return slot.pReporter;
}

void Set(std::shared_ptr<GoogleAnalytics4> pReporter)
{
    Slot& slot = TheSlot();
    {
        const std::lock_guard<std::mutex> lock(slot.Mutex);
        slot.pReporter.swap(pReporter);
    }
    // The old one ends here, outside the lock, unless someone still holds it.
    pReporter.reset();
}

void Release()
{
    Set(nullptr);
}
} // namespace UsageReporter
