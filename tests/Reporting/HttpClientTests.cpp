#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Reporting/HttpClient.h"
#include "Support/LoopbackHttpServer.h"

namespace
{
constexpr DWORD kWaitMs = 10000;

// Contexts are freed on WinINet's threads, a moment after the handle closed.
bool NoContextLeft()
{
    for (int i = 0; i < 200 && CHttpClient::GetLiveContextCount() != 0; ++i)
        Sleep(25);
    return CHttpClient::GetLiveContextCount() == 0;
}

class HttpClientTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(0, m_Server.GetPort()); }
    CHttpClient MakeClient() { return CHttpClient("AshgroveTest/1.0", false, m_Server.GetPort()); }

    LoopbackHttpServer m_Server;
};

TEST_F(HttpClientTest, TwoQuickPostsArriveAsTwoRequestsWithTheirHeadersOnce)
{
    {
        CHttpClient client("AshgroveTest/1.0", false, m_Server.GetPort());
        client.SetHost("127.0.0.1");
        client.SetHeaders("X-First: one\r\nContent-Type: text/plain; charset=utf-8\r\nX-Last: three");
        client.Post("/g/collect?v=2&en=first");
        client.Post("/g/collect?v=2&en=second");
        EXPECT_TRUE(client.WaitForRequests(kWaitMs));
        EXPECT_EQ(0, CHttpClient::GetLiveContextCount());
    }
    std::vector<LoopbackHttpServer::Request> requests = m_Server.WaitForRequests(2, kWaitMs);
    ASSERT_EQ(2u, requests.size());
    // Two connections may deliver them in either order.
    if (requests[0].line.find("second") != std::string::npos)
        std::swap(requests[0], requests[1]);
    EXPECT_EQ("POST /g/collect?v=2&en=first HTTP/1.1", requests[0].line);
    EXPECT_EQ("POST /g/collect?v=2&en=second HTTP/1.1", requests[1].line);
    for (const LoopbackHttpServer::Request& request : requests)
    {
        SCOPED_TRACE(request.line);
        EXPECT_EQ("", request.body);
        for (const char* pszName : {"X-First", "Content-Type", "X-Last", "Content-Length", "User-Agent", "Host"})
            EXPECT_EQ(1u, request.Count(pszName)) << pszName;
        EXPECT_EQ("0", request.Header("Content-Length"));
        EXPECT_EQ("Application", request.Header("Referer"));
        EXPECT_EQ("AshgroveTest/1.0", request.Header("User-Agent"));
        EXPECT_EQ("text/plain; charset=utf-8", request.Header("Content-Type"));
        // Ours in the order given.
        std::vector<std::string> ours;
        for (const auto& header : request.headers)
        {
            if (header.first == "X-First" || header.first == "Content-Type" || header.first == "X-Last")
                ours.push_back(header.first);
        }
        EXPECT_EQ((std::vector<std::string>{"X-First", "Content-Type", "X-Last"}), ours);
    }
}

TEST_F(HttpClientTest, AClearedHostReachesLocalhost)
{
    {
        CHttpClient client = MakeClient();
        client.SetHost("collector.invalid");
        client.SetHost(nullptr);
        // No body and no referrer.
        client.SendRequest("POST", "/cleared", nullptr, nullptr);
        EXPECT_TRUE(client.WaitForRequests(kWaitMs));
    }
    const std::vector<LoopbackHttpServer::Request> requests = m_Server.WaitForRequests(1, kWaitMs);
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("localhost:" + std::to_string(m_Server.GetPort()), requests[0].Header("Host"));
    EXPECT_EQ("", requests[0].body);
    EXPECT_EQ(0u, requests[0].Count("Referer"));
    EXPECT_TRUE(NoContextLeft());
}

TEST_F(HttpClientTest, CloseEndsRequestsStillUnderWay)
{
    m_Server.SetAnswerDelay(1500);
    CHttpClient client = MakeClient();
    client.SetHost("127.0.0.1");
    EXPECT_FALSE(client.Post("/slow"));
    EXPECT_EQ(static_cast<DWORD>(ERROR_IO_PENDING), client.GetLastError());
    ASSERT_EQ(1u, m_Server.WaitForRequests(1, kWaitMs).size());
    EXPECT_EQ(1, CHttpClient::GetLiveContextCount()) << "still waiting for the answer";
    EXPECT_FALSE(client.WaitForRequests(100));

    client.Close();
    EXPECT_TRUE(client.WaitForRequests(kWaitMs));
    EXPECT_TRUE(NoContextLeft());

    // The next request opens session and connection again.
    m_Server.SetAnswerDelay(0);
    client.Post("/again");
    EXPECT_TRUE(client.WaitForRequests(kWaitMs));
    EXPECT_EQ(2u, m_Server.WaitForRequests(2, kWaitMs).size());
}

TEST(HttpClientClosedPort, FailsWithoutLeakOrHang)
{
    unsigned short nPort = 0;
    {
        const LoopbackHttpServer gone;
        nPort = gone.GetPort();
    }
    ASSERT_NE(0, nPort);
    {
        CHttpClient client("AshgroveTest/1.0", false, nPort);
        client.SetHost("127.0.0.1");
        EXPECT_FALSE(client.Post("/nobody"));
        EXPECT_TRUE(client.WaitForRequests(kWaitMs));
    }
    EXPECT_TRUE(NoContextLeft());
}
} // namespace

namespace
{
// Run by https-untrusted.sh, which starts the server and checks that it
// received nothing.
TEST(HttpsToUntrustedServer, SendsNothing)
{
    const char* pszPort = std::getenv("ASHGROVE_TLS_PORT");
    if (!pszPort)
        GTEST_SKIP() << "needs the HTTPS server of https-untrusted.sh";
    {
        CHttpClient client("AshgroveTest/1.0", true, static_cast<INTERNET_PORT>(std::atoi(pszPort)));
        client.SetHost("127.0.0.1");
        EXPECT_FALSE(client.Post("/g/collect?v=2&en=secret"));
        EXPECT_TRUE(client.WaitForRequests(kWaitMs));
    }
    EXPECT_TRUE(NoContextLeft());
}
} // namespace
