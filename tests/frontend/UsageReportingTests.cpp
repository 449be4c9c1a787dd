/*
 * Starts usage reporting against an HTTP server on the loopback address and checks the queries
 * that arrive there. The fixture clears the maker key, which removes the opt-out, and points the
 * configuration at the server's port. A successful start sends two requests, and releasing the
 * reporter sends a last one. The client id and session count kept in the maker key tie one start
 * to the next. Refused starts must send nothing and leave no reporter behind.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "DisplayAdapters.h"
#include "Engine/Reporting/GoogleAnalytics4.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Engine/Utils/SettingsTree.h"
#include "KeySnapshot.h"
#include "Support/FakeDirect3D9.h"
#include "Support/FakeSystemQueries.h"
#include "Support/LoopbackHttpServer.h"
#include "UsageReporting.h"

namespace
{
// Upper limit for a wait, not a fixed delay; the tests check afterwards how many requests came.
constexpr DWORD kWaitMs = 10000;

bool Contains(const std::string& query, const std::string& pair)
{
    // The added separators make the match cover a whole pair, also at either end of the query:
    // "sct=1" is found in "v=2&sct=1" but not in "v=2&sct=12".
    return ("&" + query + "&").find("&" + pair + "&") != std::string::npos;
}

// The test prefix holds the opt-out; these tests alone take it away, and the
// snapshot puts it back.
class UsageReportingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(0, m_Server.GetPort());
        // Checked before Clear, which would remove the evidence. Without the opt-out the test
        // stops here and leaves the key alone.
        ASSERT_EQ(1u, m_Maker.Read().count("DisableAnalytics")) << "the test prefix holds the opt-out";
        m_Maker.Clear();
        m_Config.host = "127.0.0.1";
        m_Config.port = m_Server.GetPort();
        m_Config.secure = false;
        m_Config.measurementId = "G-TEST000001";
        m_Config.origin = "https://www.example.org";
    }
    // Runs even after a failed assertion and before the members are destroyed, so the reporter is
    // gone while the server still exists.
    void TearDown() override { UsageReporter::Release(); }

    LoopbackHttpServer m_Server;
    KeySnapshot m_Maker{RegistryKeys::kMaker};
    KeySnapshot m_Product{RegistryKeys::kProduct};
    UsageReportingConfig m_Config;
    Node m_Settings;
    CDisplayAdapters m_Adapters;
};

TEST_F(UsageReportingTest, TheSettingsScreenIsReportedWithThisMachinesProperties)
{
    // No fakes are passed, so the screen values come from the machine: the checks below need
    // exactly one monitor, of 1280x1024.
    ASSERT_TRUE(StartUsageReporting(m_Adapters, m_Settings, m_Config));
    const std::vector<LoopbackHttpServer::Request> requests = m_Server.WaitForRequests(2, kWaitMs);
    ASSERT_EQ(2u, requests.size());
    std::vector<std::string> queries = {requests[0].Query(), requests[1].Query()};
    // The two requests may arrive in either order. "_s=2" marks the second one, so after the swap
    // queries[0] is the page view.
    if (Contains(queries[0], "_s=2"))
        std::swap(queries[0], queries[1]);

    EXPECT_TRUE(Contains(queries[0], "en=page_view")) << queries[0];
    EXPECT_TRUE(Contains(queries[0], "_fv=1"));
    EXPECT_TRUE(Contains(queries[1], "en=ScreenView")) << queries[1];
    EXPECT_TRUE(Contains(queries[1], "ep.page_title=Ashgrove_Hall%2FSettings"));
    for (const std::string& query : queries)
    {
        SCOPED_TRACE(query);
        // Position 0 means that the query begins with these three parameters, in this order.
        EXPECT_EQ(0u, query.find("v=2&tid=G-TEST000001&cid="));
        for (const char* pszPair :
             {"seg=1", "sr=1280x1024", "ul=en", "sct=1", "dl=Ashgrove_Hall%2FSettings", "up.app_name=Ashgrove_Hall",
              "up.app_version=1.0.1", "up.language=en", "upn.screen_count=1", "up.screen_size=1280x1024"})
            EXPECT_TRUE(Contains(query, pszPair)) << pszPair;
        // The system version differs between machines, so only its form of three dotted numbers is
        // checked.
        EXPECT_TRUE(std::regex_search(query, std::regex("&up\\.os_version=\\d+\\.\\d+\\.\\d+(&|$)")));
    }

    const std::map<std::string, KeySnapshot::Value> maker = m_Maker.Read();
    ASSERT_EQ(1u, maker.count("ClientGuid"));
    const std::string clientId = maker.at("ClientGuid").Text();
    EXPECT_TRUE(std::regex_match(clientId, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_NE(std::string::npos, queries[0].find("&cid=" + clientId + "&"));
    EXPECT_EQ("1", maker.at("SessionCount").Text());
    ASSERT_EQ(1u, m_Adapters.GetMonitors().size());

    // Release has to deliver the end event before it returns, because the next line reads the
    // requests without waiting.
    UsageReporter::Release();
    const std::vector<LoopbackHttpServer::Request> all = m_Server.Requests();
    ASSERT_EQ(3u, all.size());
    EXPECT_TRUE(Contains(all[2].Query(), "en=end"));

    // The next dialog is a returning visit of the same installation.
    ASSERT_TRUE(StartUsageReporting(m_Adapters, m_Settings, m_Config));
    // The server keeps the earlier requests: three from the first run and two new ones make five,
    // so index 3 is the first to arrive from the second start.
    const std::vector<LoopbackHttpServer::Request> next = m_Server.WaitForRequests(5, kWaitMs);
    ASSERT_EQ(5u, next.size());
    EXPECT_FALSE(Contains(next[3].Query(), "_fv=1"));
    EXPECT_TRUE(Contains(next[3].Query(), "sct=2"));
    EXPECT_EQ("2", m_Maker.Read().at("SessionCount").Text());
}

TEST_F(UsageReportingTest, EveryMonitorOfTheListIsAProperty)
{
    FakeDirect3D9 d3d;
    FakeSystemQueries queries;
    for (unsigned i = 1; i <= 3; ++i)
    {
        FakeDirect3D9::Adapter adapter;
        adapter.DeviceName = "\\\\.\\DISPLAY" + std::to_string(i);
        adapter.hMonitor = FakeSystemQueries::Monitor(i);
        adapter.Modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}};
        d3d.Adapters.push_back(adapter);
        // Gives every monitor its own width without overlap: the first spans 2000 to 3720 (1720
        // wide), the second is 1520 wide and the third 1320. All share the mode 1024x768, so the
        // expected sizes can only come from these rectangles.
        const LONG nLeft = static_cast<LONG>(i) * 2000;
        queries.AddMonitor(adapter.hMonitor, adapter.DeviceName, {nLeft, 0, nLeft + 1920 - 200 * LONG(i), 1080});
    }
    ASSERT_TRUE(StartUsageReporting(m_Adapters, m_Settings, m_Config, &d3d, queries));
    const std::vector<LoopbackHttpServer::Request> requests = m_Server.WaitForRequests(2, kWaitMs);
    ASSERT_FALSE(requests.empty());
    // Either request will do, as both carry the properties. The first monitor's size has no number
    // in its name; the others are numbered from 2.
    const std::string query = requests[0].Query();
    for (const char* pszPair :
         {"upn.screen_count=3", "up.screen_size=1720x1080", "up.screen_size2=1520x1080", "up.screen_size3=1320x1080"})
        EXPECT_TRUE(Contains(query, pszPair)) << pszPair << " in " << query;
}

TEST_F(UsageReportingTest, TheOptOutOfAnyTextStopsEverything)
{
    for (const char* pszOptOut : {"0", "1", ""})
    {
        SCOPED_TRACE(pszOptOut);
        ASSERT_TRUE(m_Maker.SetText("DisableAnalytics", pszOptOut));
        EXPECT_FALSE(StartUsageReporting(m_Adapters, m_Settings, m_Config));
        EXPECT_EQ(1u, m_Adapters.GetMonitors().size()) << "the monitor list is built all the same";
        EXPECT_EQ(nullptr, UsageReporter::Get());
        const std::map<std::string, KeySnapshot::Value> maker = m_Maker.Read();
        // A refused start must not create an id or count a session.
        EXPECT_EQ(0u, maker.count("ClientGuid"));
        EXPECT_EQ(0u, maker.count("SessionCount"));
    }
    // A request that should not come cannot be waited for, so this pause gives a stray one from
    // any of the three starts time to arrive.
    Sleep(200);
    EXPECT_TRUE(m_Server.Requests().empty());
}

TEST_F(UsageReportingTest, NoMeasurementOrNoDirect3DSendsNothing)
{
    // Works on a copy, so the second case below still has a complete configuration and fails only
    // for want of Direct3D.
    UsageReportingConfig unset = m_Config;
    unset.measurementId.clear();
    EXPECT_FALSE(StartUsageReporting(m_Adapters, m_Settings, unset));
    EXPECT_EQ(0u, m_Maker.Read().count("ClientGuid"));

    FakeSystemQueries queries;
    EXPECT_FALSE(StartUsageReporting(m_Adapters, m_Settings, m_Config, nullptr, queries));
    // Without Direct3D the monitor list stays empty, unlike after an opt-out, where it is still
    // built.
    EXPECT_TRUE(m_Adapters.GetMonitors().empty());
    EXPECT_EQ(nullptr, UsageReporter::Get());
    EXPECT_EQ(0u, m_Maker.Read().count("SessionCount"));
    Sleep(200);
    EXPECT_TRUE(m_Server.Requests().empty());
}
} // namespace
