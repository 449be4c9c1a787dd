#pragma once
// A listening socket on 127.0.0.1 at a free port that serves every
// connection on a thread of its own. The loopback servers are made of it.

#include <winsock2.h>

#include <windows.h>

#include <functional>
#include <thread>
#include <vector>

class LoopbackListener
{
public:
    // Serves one connection; the listener closes nothing of it.
    using Handler = std::function<void(SOCKET)>;

    // Listens at once; GetPort is 0 when that failed. Each connection gets
    // the receive timeout.
    LoopbackListener(Handler handler, DWORD dwReceiveTimeoutMs);
    // Stops listening and waits for every connection's thread.
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    unsigned short GetPort() const { return m_nPort; }

private:
    void Accept();

    Handler m_Handler;
    DWORD m_dwReceiveTimeoutMs;
    SOCKET m_hListener = INVALID_SOCKET;
    unsigned short m_nPort = 0;
    std::thread m_Acceptor;
    std::vector<std::thread> m_Connections;
    bool m_bWsa = false;
};
