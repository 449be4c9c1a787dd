#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Reporting/GoogleAnalytics4.h"
#include "Support/LoopbackHttpServer.h"

namespace
{
constexpr DWORD kWaitMs = 10000;
constexpr const char* kBase = "v=2&tid=G-TEST000001&cid=CLIENT-1&seg=1";

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Split(const std::string& query)
{
    Pairs pairs;
    size_t nStart = 0;
    while (nStart <= query.size())
    {
        size_t nEnd = query.find('&', nStart);
        if (nEnd == std::string::npos)
            nEnd = query.size();
        const std::string pair = query.substr(nStart, nEnd - nStart);
        const size_t nEquals = pair.find('=');
        pairs.emplace_back(pair.substr(0, nEquals), nEquals == std::string::npos ? "" : pair.substr(nEquals + 1));
        nStart = nEnd + 1;
    }
    return pairs;
}

bool Has(const Pairs& pairs, const std::string& key)
{
    for (const auto& pair : pairs)
    {
        if (pair.first == key)
            return true;
    }
    return false;
}

std::string Value(const Pairs& pairs, const std::string& key)
{
    for (const auto& pair : pairs)
    {
        if (pair.first == key)
            return pair.second;
    }
    return "<none>";
}

// A reporter aimed at the loopback server, with a clock the test moves and
// a generator that counts up from 1000.
class GoogleAnalytics4Test : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(0, m_Server.GetPort());
        m_Config.host = "127.0.0.1";
        m_Config.port = m_Server.GetPort();
        m_Config.secure = false;
        m_Config.measurementId = "G-TEST000001";
        m_Config.origin = "https://www.example.org";
    }
    std::unique_ptr<GoogleAnalytics4> MakeReporter(bool bFirstVisit = true, int nSessionCount = 7,
                                                   const std::string& clientId = "CLIENT-1")
    {
        GoogleAnalytics4::Sources sources;
        sources.clock = [this] { return m_nNow; };
        sources.random = [this] { return m_nRandom++; };
        return std::make_unique<GoogleAnalytics4>(clientId, nSessionCount, bFirstVisit, m_Config, sources);
    }
    // Runs the action and gives the queries of the requests it made, in the
    // order they were sent.
    template <typename Action>
    std::vector<std::string> Queries(Action action, size_t nExpected)
    {
        const size_t nBefore = m_Server.Requests().size();
        action();
        const std::vector<LoopbackHttpServer::Request> requests =
            m_Server.WaitForRequests(nBefore + nExpected, kWaitMs);
        std::vector<std::string> queries;
        for (size_t i = nBefore; i < requests.size(); ++i)
            queries.push_back(requests[i].Query());
        // Each request has its own connection: order them by their hit count.
        std::sort(queries.begin(), queries.end(),
                  [](const std::string& a, const std::string& b)
                  { return std::stoi(Value(Split(a), "_s")) < std::stoi(Value(Split(b), "_s")); });
        return queries;
    }
    std::string Query(const std::function<void()>& action) { return Queries(action, 1).at(0); }

    LoopbackHttpServer m_Server;
    UsageReportingConfig m_Config;
    uint32_t m_nNow = 5000;
    uint32_t m_nRandom = 1000;
};

TEST_F(GoogleAnalytics4Test, AnEventsQueryHasEveryKeyInByteOrder)
{
    auto pReporter = MakeReporter();
    pReporter->SetUserProperty("screen_count", "2");
    pReporter->SetUserProperty("screen_size", "1920x1080");
    m_nNow += 250;
    const std::string query = Query(
        [&] {
            pReporter->Send("Custom", {{"debug_mode", "1"}, {"label", "a b~-/"}, {"count", "12"}, {"mixed", "12a"}});
        });
    EXPECT_EQ(std::string(kBase) + "&_dbg=1&_et=250&_fv=1&_p=1001&_s=1&_ss=1&en=Custom&ep.label=a%20b~-%2F&ep.mixed=12a"
                                   "&epn.count=12&sct=7&sid=1000&up.screen_size=1920x1080&upn.screen_count=2",
              query);
    EXPECT_EQ(1000, pReporter->GetSessionId());
}

TEST_F(GoogleAnalytics4Test, OnlyTheFirstEventCarriesTheStartFlags)
{
    auto pReporter = MakeReporter(true);
    const std::vector<std::string> queries = Queries(
        [&]
        {
            pReporter->SendEvent("first");
            pReporter->SendEvent("second");
        },
        2);
    ASSERT_EQ(2u, queries.size());
    const Pairs first = Split(queries[0]);
    const Pairs second = Split(queries[1]);
    EXPECT_EQ("1", Value(first, "_fv"));
    EXPECT_EQ("1", Value(first, "_ss"));
    EXPECT_EQ("1", Value(first, "_s"));
    EXPECT_EQ("2", Value(second, "_s"));
    EXPECT_FALSE(Has(second, "_fv"));
    EXPECT_FALSE(Has(second, "_ss"));

    auto pReturning = MakeReporter(false);
    const Pairs returning = Split(Query([&] { pReturning->SendEvent("first"); }));
    EXPECT_FALSE(Has(returning, "_fv"));
    EXPECT_EQ("1", Value(returning, "_ss"));
}

TEST_F(GoogleAnalytics4Test, AScreenViewSetsThePageOfEveryLaterEvent)
{
    auto pReporter = MakeReporter();
    const std::vector<std::string> queries = Queries([&] { pReporter->ScreenView("Ashgrove_Hall/Settings"); }, 2);
    ASSERT_EQ(2u, queries.size());
    const Pairs pageView = Split(queries[0]);
    EXPECT_EQ("page_view", Value(pageView, "en"));
    EXPECT_FALSE(Has(pageView, "_et"));
    EXPECT_FALSE(Has(pageView, "sid"));
    EXPECT_FALSE(Has(pageView, "ep.page_location"));
    EXPECT_EQ("Ashgrove_Hall%2FSettings", Value(pageView, "dl"));
    const Pairs screenView = Split(queries[1]);
    EXPECT_EQ("ScreenView", Value(screenView, "en"));
    EXPECT_EQ("Ashgrove_Hall%2FSettings", Value(screenView, "ep.page_location"));
    EXPECT_EQ("Ashgrove_Hall%2FSettings", Value(screenView, "ep.page_title"));

    const Pairs later = Split(Query([&] { pReporter->Timing(1234); }));
    EXPECT_EQ("timing", Value(later, "en"));
    EXPECT_EQ("1234", Value(later, "epn.value"));
    EXPECT_EQ("Ashgrove_Hall%2FSettings", Value(later, "dl"));
    EXPECT_EQ("Ashgrove_Hall%2FSettings", Value(later, "dt"));

    const Pairs support = Split(Query([&] { pReporter->SendEvent("supportSession"); }));
    EXPECT_EQ("page_view", Value(support, "en"));
    EXPECT_FALSE(Has(support, "_et"));
}

TEST_F(GoogleAnalytics4Test, TheClientIdentifierFromTheRegistryIsEncoded)
{
    const struct
    {
        const char* pszStored;
        const char* pszSent;
    } rows[] = {
        {"8F3C0A12-77B4-4E21-9A0D-5C6B7E8F9012", "8F3C0A12-77B4-4E21-9A0D-5C6B7E8F9012"},
        {"{8F3C0A12}", "%7B8F3C0A12%7D"},
        {"a b&tid=G-OTHER&x", "a%20b%26tid%3DG-OTHER%26x"},
        {"\xD0\x9A#", "%D0%9A%23"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszStored);
        auto pReporter = MakeReporter(true, 7, row.pszStored);
        const Pairs pairs = Split(Query([&] { pReporter->SendEvent("first"); }));
        EXPECT_EQ(row.pszSent, Value(pairs, "cid"));
        EXPECT_EQ(1, std::count_if(pairs.begin(), pairs.end(), [](const auto& pair) { return pair.first == "tid"; }));
        EXPECT_EQ("G-TEST000001", Value(pairs, "tid"));
        EXPECT_EQ("1", Value(pairs, "seg"));
        EXPECT_FALSE(Has(pairs, "x"));
        // Its "end" goes out before the next row's reporter is made.
        Query([&] { pReporter.reset(); });
    }
}

TEST_F(GoogleAnalytics4Test, TheEndGoesOutWhenTheReporterIsReleased)
{
    m_Server.SetAnswerDelay(300);
    auto pReporter = MakeReporter();
    pReporter->SetScreenResolution("1280x1024");
    pReporter->SetUserLanguage("en");
    m_nNow += 40;
    UsageReporter::Set(std::move(pReporter));
    UsageReporter::Release();
    EXPECT_EQ(nullptr, UsageReporter::Get());
    // Released means sent: no waiting here.
    const std::vector<LoopbackHttpServer::Request> requests = m_Server.Requests();
    ASSERT_EQ(1u, requests.size());
    const Pairs end = Split(requests[0].Query());
    EXPECT_EQ("end", Value(end, "en"));
    EXPECT_EQ("40", Value(end, "_et"));
    EXPECT_EQ("1000", Value(end, "sid"));
    EXPECT_EQ(0u, requests[0].Query().find(std::string(kBase) + "&sr=1280x1024&ul=en&"));
}

TEST_F(GoogleAnalytics4Test, TheHeadersAreTheBrowsersOnceEach)
{
    auto pReporter = MakeReporter();
    pReporter->SetAppName("Ashgrove_Hall");
    pReporter->SetAppVersion("1.0.1");
    Query([&] { pReporter->SendEvent("first"); });
    const LoopbackHttpServer::Request request = m_Server.Requests().at(0);
    EXPECT_EQ(0u, request.line.find("POST /g/collect?v=2&"));
    EXPECT_EQ("", request.body);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"User-Agent", pReporter->GetUserAgent()},
        {"Content-Type", "text/plain; charset=utf-8"},
        {"Origin", "https://www.example.org"},
        {"sec-fetch-site", "cross-site"},
        {"sec-fetch-mode", "no-cors"},
        {"sec-fetch-dest", "empty"},
    };
    size_t nLast = 0;
    for (const auto& header : expected)
    {
        SCOPED_TRACE(header.first);
        EXPECT_EQ(1u, request.Count(header.first));
        EXPECT_EQ(header.second, request.Header(header.first));
        size_t nAt = 0;
        while (nAt < request.headers.size() && request.headers[nAt].first != header.first)
            ++nAt;
        EXPECT_GE(nAt, nLast) << "out of order";
        nLast = nAt;
    }
    // WinINet keeps its connection header, whatever the reporter asks.
    EXPECT_EQ(1u, request.Count("Connection"));
    EXPECT_EQ(1u, request.Count("Content-Length"));
    EXPECT_EQ("0", request.Header("Content-Length"));
    EXPECT_NE(std::string::npos, request.Query().find("&up.app_name=Ashgrove_Hall&up.app_version=1.0.1"));
    EXPECT_FALSE(pReporter->GetUserAgent().empty());
}

TEST(GoogleAnalytics4Sources, SessionsDrawDifferentIdentifiers)
{
    // Nothing is sent: the reporters are aimed at a closed loopback port.
    unsigned short nPort = 0;
    {
        const LoopbackHttpServer gone;
        nPort = gone.GetPort();
    }
    UsageReportingConfig config;
    config.host = "127.0.0.1";
    config.port = nPort;
    config.secure = false;
    config.measurementId = "G-TEST000001";
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i)
        ids.push_back(GoogleAnalytics4("CLIENT-1", 1, false, config).GetSessionId());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids.end(), std::adjacent_find(ids.begin(), ids.end())) << "the generator is seeded once, not reset";
    for (const int nId : ids)
        EXPECT_TRUE(nId >= 0 && nId <= 1000000000) << nId;
}

TEST(UrlEncodeValue, KeepsTheUnreservedAndEncodesEveryOtherByte)
{
    for (int i = 0; i < 256; ++i)
    {
        const char c = static_cast<char>(i);
        const bool bKept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        char hex[4];
        std::snprintf(hex, sizeof(hex), "%%%02X", i);
        EXPECT_EQ(bKept ? std::string(1, c) : std::string(hex), UrlEncodeValue(std::string(1, c))) << i;
    }
    EXPECT_EQ("a%20b%00c", UrlEncodeValue(std::string("a b\0c", 5)));
    EXPECT_EQ("", UrlEncodeValue(""));
}
} // namespace
