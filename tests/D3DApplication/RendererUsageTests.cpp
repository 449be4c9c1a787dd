// The renderer's usage reports: what the start-up event says, when the
// keep-alives go, and the real reporter against a loopback server.

#include "D3DApplication/RendererUsage.h"
#include "Engine/Reporting/SystemInfo.h"
#include "Engine/Utils/RegistryKeys.h"

#include "ProbeApp.h"
#include "Support/LoopbackHttpServer.h"
#include "frontend/KeySnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr DWORD kWaitMs = 10000;

using Properties = std::vector<std::pair<std::string, std::string>>;

// A complete set of facts for a screensaver on one monitor. Each test changes only what it is
// about, so an expected list below can be read against these values.
RendererUsageFacts SampleFacts()
{
    RendererUsageFacts facts;
    facts.appName = "Ashgrove Hall 3D";
    facts.appVersion = "1.0";
    facts.buildHash = "ashgrovehall_1";
    facts.language = "de";
    facts.nBackBufferWidth = 1920;
    facts.nBackBufferHeight = 1080;
    facts.monitors = {{0, 0, 1920, 1080}};
    facts.osVersion = "10.0.19045";
    facts.country = "DE";
    facts.osLanguage = "de";
    return facts;
}

TEST(RendererUsageReport, PropertiesInTheirOrder)
{
    RendererUsageFacts facts = SampleFacts();
    facts.bWallpaper = true;
    // Monitors are given by their edges, not by their sizes: 3200 - 1920 gives the width 1280, and
    // 0 - (-1024) gives 1024.
    facts.monitors = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {-1024, 0, 0, 768}};
    const RendererUsageReport report = BuildRendererUsageReport(facts);
    EXPECT_EQ("Ashgrove_Hall_3D", report.appName);
    // The version "1.0" joined by a point to the "1" that follows the underscore in the build
    // hash.
    EXPECT_EQ("1.0.1", report.appVersion);
    EXPECT_EQ("1920x1080", report.screenResolution);
    EXPECT_EQ("de", report.language);
    EXPECT_EQ("Ashgrove_Hall_3D/Wallpaper", report.pageName);
    // Compared as a sequence, so the order counts too. The first monitor's name has no number; the
    // next ones start at screen_size2.
    const Properties expected = {
        {"language", "de"},           {"os_version", "10.0.19045"},
        {"is_wallpaper", "True"},     {"screen_count", "3"},
        {"screen_size", "1920x1080"}, {"screen_size2", "1280x1024"},
        {"screen_size3", "1024x768"}, {"country", "DE"},
        {"os_language", "de"},
    };
    EXPECT_EQ(expected, report.properties);
}

TEST(RendererUsageReport, VersionsAndMissingFacts)
{
    // The last underscore decides: "ashgrove_hall_27" holds two and gives 27. The point is added
    // even when nothing follows it, hence "1.0.".
    const struct
    {
        const char* name;
        const char* buildHash;
        const char* expectedVersion;
    } versions[] = {
        {"the part after the last _", "ashgrove_hall_27", "1.0.27"},
        {"no _: the whole hash", "4f2a9c", "1.0.4f2a9c"},
        {"empty", "", "1.0."},
    };
    for (const auto& row : versions)
    {
        SCOPED_TRACE(row.name);
        RendererUsageFacts facts = SampleFacts();
        facts.buildHash = row.buildHash;
        EXPECT_EQ(row.expectedVersion, BuildRendererUsageReport(facts).appVersion);
    }

    RendererUsageFacts facts = SampleFacts();
    facts.osVersion.clear();
    facts.country.clear();
    // This identifier has to yield no language code, as the expected list below has no
    // os_language.
    facts.osLanguage = SystemInfo::GetLanguageCode(0x1400);
    const RendererUsageReport report = BuildRendererUsageReport(facts);
    EXPECT_EQ("Ashgrove_Hall_3D/Screensaver", report.pageName);
    // Facts without a value are left out altogether, not sent as empty properties: os_version,
    // country and os_language are gone from the list.
    const Properties expected = {
        {"language", "de"}, {"is_wallpaper", "False"}, {"screen_count", "1"}, {"screen_size", "1920x1080"}};
    EXPECT_EQ(expected, report.properties);
}

// Records the keep-alives the loop asks for.
class RecordingUsageEvent : public D3DApp::IUsageEvent
{
public:
    bool IsDisabledByUser() override { return false; }
    void SendStartupEvent(CD3DApplication&) override {}
    // The flag becomes a word, so a failed comparison tells which kind of keep-alive was sent.
    void SendKeepAlive(bool bPageView) override { KeepAlives.push_back(bPageView ? "screen view" : "session"); }

    std::vector<std::string> KeepAlives;
};

// The using-declaration makes the method callable from the test, which can then play the loop's
// passes itself.
class UsageProbe : public ProbeApp
{
public:
    using CD3DApplication::SendUsageKeepAlive;
};

TEST(RendererUsageKeepAlive, EveryFiveMinutesAndAScreenViewAfterASleep)
{
    RecordingUsageEvent usage;
    UsageProbe app;
    app.SetUsageEvent(&usage);
    std::vector<std::pair<int, std::string>> sent;
    // Time is only an argument here: eleven minutes pass in one-second steps without any waiting.
    for (int nSecond = 0; nSecond <= 660; ++nSecond)
    {
        // The method reports nothing back, so a longer list is the sign that this pass sent
        // something.
        const size_t nBefore = usage.KeepAlives.size();
        app.SendUsageKeepAlive(static_cast<float>(nSecond));
        if (usage.KeepAlives.size() != nBefore)
            sent.emplace_back(nSecond, usage.KeepAlives.back());
    }
    // The interval has to be exceeded, not just reached, so the first goes at 301 and not at 300.
    // The next is counted from that one: 301 + 301 = 602. A third would fall at 903, past the end
    // of the loop.
    const std::vector<std::pair<int, std::string>> expected = {{301, "session"}, {602, "session"}};
    EXPECT_EQ(expected, sent);

    // The machine slept between two passes.
    app.SendUsageKeepAlive(602.0f + 1801.0f);
    // The gap since the last keep-alive is 1801 seconds, one more than half an hour, and turns the
    // session keep-alive into a screen view.
    EXPECT_EQ("screen view", usage.KeepAlives.back());
    // Only 200 seconds after the screen view, so nothing is due and the total stays at three.
    app.SendUsageKeepAlive(602.0f + 1801.0f + 200.0f);
    EXPECT_EQ(3u, usage.KeepAlives.size());
}

// The added separators make the match cover a whole pair: "ul=en" is not found in "ul=en-US", nor
// at the end of a longer name. Nothing is decoded, so the pair must be given as it stands in the
// query.
bool Contains(const std::string& query, const std::string& pair)
{
    return ("&" + query + "&").find("&" + pair + "&") != std::string::npos;
}

// The real event aimed at a loopback server; the test prefix's opt-out is
// taken away here and put back by the snapshot.
class RendererUsageEventTest : public FakeDeviceTest
{
protected:
    RendererUsageEventTest()
    {
        m_Config.host = "127.0.0.1";
        m_Config.port = m_Server.GetPort();
        m_Config.secure = false;
        m_Config.measurementId = "G-TEST000001";
    }
    void SetUp() override
    {
        ASSERT_NE(0, m_Server.GetPort());
        // Has to come before Clear: the opt-out's presence shows that this is the test prefix's
        // key. If it is absent, the assertion stops the test before anything is emptied.
        ASSERT_EQ(1u, m_Maker.Read().count("DisableAnalytics")) << "the test prefix holds the opt-out";
        m_Maker.Clear();
    }

    // Members are destroyed in reverse order, so the key is put back while the server still
    // exists.
    LoopbackHttpServer m_Server;
    KeySnapshot m_Maker{RegistryKeys::kMaker};
    UsageReportingConfig m_Config;
};

TEST_F(RendererUsageEventTest, TheStartReachesTheServerWithTimingScreenViewAndProperties)
{
    {
        // The inner block ends the event's life before the last two checks, which look at what its
        // destruction sent.
        ProbeApp app;
        ASSERT_EQ(app.StartOn(m_D3D), S_OK);
        CRendererUsageEvent usage(m_Config);
        EXPECT_FALSE(usage.IsDisabledByUser());
        usage.SendStartupEvent(app);
        ASSERT_NE(nullptr, usage.GetReporter());
        usage.SendKeepAlive(false);

        // The start-up event and one keep-alive make four requests together. The wait can end with
        // fewer, hence the assertion on the count.
        const std::vector<LoopbackHttpServer::Request> requests = m_Server.WaitForRequests(4, kWaitMs);
        ASSERT_EQ(4u, requests.size());
        std::vector<std::string> events;
        for (const LoopbackHttpServer::Request& request : requests)
        {
            const std::string query = request.Query();
            SCOPED_TRACE(query);
            const D3DPRESENT_PARAMETERS& parameters = app.GetPresentParameters();
            // The resolution is the back buffer's, while screen_size below is the monitor's.
            EXPECT_TRUE(Contains(query, "sr=" + std::to_string(parameters.BackBufferWidth) + "x" +
                                            std::to_string(parameters.BackBufferHeight)));
            // Each of the four requests has to carry all of these. "0.0.0." ends in a point
            // because the build hash is empty, as in the version table above.
            for (const char* pszPair : {"ul=en", "up.app_name=MovingQuad", "up.app_version=0.0.0.", "up.language=en",
                                        "up.is_wallpaper=False", "upn.screen_count=1", "up.screen_size=1280x1024"})
                EXPECT_TRUE(Contains(query, pszPair)) << pszPair;
            for (const char* pszEvent : {"timing", "page_view", "ScreenView"})
            {
                if (Contains(query, std::string("en=") + pszEvent))
                    events.push_back(pszEvent);
            }
        }
        // Requests may arrive in any order, so the names are sorted first. Capitals sort before
        // small letters, which puts ScreenView in front.
        std::sort(events.begin(), events.end());
        EXPECT_EQ((std::vector<std::string>{"ScreenView", "page_view", "page_view", "timing"}), events);
        EXPECT_EQ(1u, m_Maker.Read().count("ClientGuid"));
        EXPECT_EQ("1", m_Maker.Read().at("SessionCount").Text());
    }
    // The event's end went with it.
    EXPECT_EQ(5u, m_Server.Requests().size());
    EXPECT_TRUE(Contains(m_Server.Requests().back().Query(), "en=end"));
}

TEST_F(RendererUsageEventTest, OptOutOrNoIdentifierSendsNothing)
{
    ProbeApp app;
    ASSERT_EQ(app.StartOn(m_D3D), S_OK);
    // The value's presence opts out, whatever its text: even "0" does.
    for (const char* pszOptOut : {"0", ""})
    {
        ASSERT_TRUE(m_Maker.SetText("DisableAnalytics", pszOptOut));
        EXPECT_TRUE(CRendererUsageEvent(m_Config).IsDisabledByUser()) << pszOptOut;
    }
    m_Maker.Delete("DisableAnalytics");
    UsageReportingConfig unset = m_Config;
    unset.measurementId.clear();
    EXPECT_TRUE(CRendererUsageEvent(unset).IsDisabledByUser()) << "no measurement";

    // This user has not opted out, yet without a usable identifier the start-up event creates no
    // reporter. The keep-alive after it must cope with that and send nothing.
    ASSERT_TRUE(m_Maker.SetText("ClientGuid", ""));
    {
        CRendererUsageEvent usage(m_Config);
        EXPECT_FALSE(usage.IsDisabledByUser());
        usage.SendStartupEvent(app);
        EXPECT_EQ(nullptr, usage.GetReporter());
        usage.SendKeepAlive(true);
    }
    // That nothing arrives cannot be waited for, so a stray request gets 200 ms to show up.
    Sleep(200);
    EXPECT_TRUE(m_Server.Requests().empty());
    EXPECT_EQ(0u, m_Maker.Read().count("SessionCount"));
}
} // namespace
