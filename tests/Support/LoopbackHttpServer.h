#pragma once
// An HTTP server on 127.0.0.1 at a free port, for the code that sends
// requests: it records each request's line, headers and body, answers
// "204 No Content" and closes the connection. Nothing leaves the machine.

#include <winsock2.h>

#include <windows.h>

#include "Support/LoopbackListener.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string line;                                         // "POST /path HTTP/1.1"
        std::vector<std::pair<std::string, std::string>> headers; // in the order sent
        std::string body;

        // How many headers of that name (any case) were sent.
        size_t Count(const std::string& name) const;
        // The first such header's value; empty when none.
        std::string Header(const std::string& name) const;
        // The path's query: what follows the first "?".
        std::string Query() const;
    };

    // Listens at once; GetPort is 0 when that failed.
    LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    unsigned short GetPort() const { return m_Listener.GetPort(); }
    // Holds each answer back this long after the request arrived.
    void SetAnswerDelay(DWORD dwMs) { m_dwAnswerDelay = dwMs; }
    // Waits until at least that many requests arrived or the time passed;
    // gives all that arrived.
    std::vector<Request> WaitForRequests(size_t nCount, DWORD dwTimeoutMs);
    std::vector<Request> Requests();

private:
    void Serve(SOCKET hSocket);

    std::atomic<DWORD> m_dwAnswerDelay{0};
    std::mutex m_Mutex;
    std::condition_variable m_Arrived;
    std::vector<Request> m_Requests;
    // Last: its threads end before the rest goes.
    LoopbackListener m_Listener;
};
