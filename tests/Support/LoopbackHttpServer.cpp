/*
 * Serves one HTTP request per connection: Serve runs on a connection's own thread, splits the
 * received bytes into line, headers and body, stores them and then answers. The stored list is
 * shared between those threads and the test, so m_Mutex guards it and m_Arrived wakes a waiting
 * test. A request is stored before it is answered, so a client that has its answer can count on
 * finding it in Requests.
 */
#include "Support/LoopbackHttpServer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace
{
constexpr DWORD kReceiveTimeoutMs = 5000;
// 1048576 bytes. Both read loops test this before a recv, so the last read may go past it by less
// than one buffer.
constexpr size_t kMaxRequestBytes = 1 << 20;

bool SameName(const std::string& a, const std::string& b)
{
    // The sizes are compared first because this form of std::equal would otherwise read past the
    // end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  // A negative char is not a valid argument for
                                                  // tolower, hence the casts.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}
} // namespace

size_t LoopbackHttpServer::Request::Count(const std::string& name) const
{
    return static_cast<size_t>(std::count_if(headers.begin(), headers.end(),
                                             [&name](const auto& header) { return SameName(header.first, name); }));
}

std::string LoopbackHttpServer::Request::Header(const std::string& name) const
{
    for (const auto& header : headers)
    {
        if (SameName(header.first, name))
            return header.second;
    }
    return std::string();
}

std::string LoopbackHttpServer::Request::Query() const
{
    // For "GET /a?x=1 HTTP/1.1" the "?" is at 6 and the last space at 10, which gives the 3
    // characters "x=1".
    const size_t nStart = line.find('?');
    const size_t nEnd = line.rfind(' ');
    if (nStart == std::string::npos || nEnd == std::string::npos || nEnd < nStart)
        return std::string();
    return line.substr(nStart + 1, nEnd - nStart - 1);
}

// The handler uses the mutex and the list, which exist by now because m_Listener is the last
// member.
LoopbackHttpServer::LoopbackHttpServer() : m_Listener([this](SOCKET hSocket) { Serve(hSocket); }, kReceiveTimeoutMs) {}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::WaitForRequests(size_t nCount, DWORD dwTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Returns at once when enough requests are already there; after a timeout the copy simply
    // holds fewer.
    m_Arrived.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs),
                       [this, nCount] { return m_Requests.size() >= nCount; });
    return m_Requests;
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

void LoopbackHttpServer::Serve(SOCKET hSocket)
{
    std::string received;
    size_t nHeaderEnd = std::string::npos;
    char buffer[4096];
    while (nHeaderEnd == std::string::npos && received.size() < kMaxRequestBytes)
    {
        const int nRead = recv(hSocket, buffer, sizeof(buffer), 0);
        if (nRead <= 0)
            break;
        received.append(buffer, static_cast<size_t>(nRead));
        // Searches everything received so far, so a blank line split between two reads is still
        // found.
        nHeaderEnd = received.find("\r\n\r\n");
    }
    if (nHeaderEnd == std::string::npos)
    {
        closesocket(hSocket);
        return;
    }

    Request request;
    size_t nLineStart = 0;
    for (bool bFirst = true; nLineStart < nHeaderEnd; bFirst = false)
    {
        // Always finds an end, since nHeaderEnd is itself the "\r\n" of the last header line.
        size_t nLineEnd = received.find("\r\n", nLineStart);
        const std::string line = received.substr(nLineStart, nLineEnd - nLineStart);
        nLineStart = nLineEnd + 2;
        if (bFirst)
        {
            request.line = line;
            continue;
        }
        // Without a colon the whole line becomes the name and the value stays empty.
        const size_t nColon = line.find(':');
        std::string value = nColon == std::string::npos ? std::string() : line.substr(nColon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, nColon), value);
    }
    // A missing header reads as 0, and the body is then just what came along with the headers.
    const size_t nBodyLength = static_cast<size_t>(std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10));
    request.body = received.substr(nHeaderEnd + 4);
    while (request.body.size() < nBodyLength && request.body.size() < kMaxRequestBytes)
    {
        const int nRead = recv(hSocket, buffer, sizeof(buffer), 0);
        if (nRead <= 0)
            break;
        request.body.append(buffer, static_cast<size_t>(nRead));
    }
    {
        // The lock covers only the push, so the answer delay below does not block a waiting test.
        const std::lock_guard<std::mutex> lock(m_Mutex);
        m_Requests.push_back(request);
    }
    m_Arrived.notify_all();

    if (m_dwAnswerDelay != 0)
        Sleep(m_dwAnswerDelay);
    // The array includes a terminating zero, which the send leaves out.
    const char kAnswer[] = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    send(hSocket, kAnswer, sizeof(kAnswer) - 1, 0);
    shutdown(hSocket, SD_SEND);
    closesocket(hSocket);
}
