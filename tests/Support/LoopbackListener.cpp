/*
 * Opens a loopback socket in the constructor, accepts on one thread and runs the handler for each
 * connection on another. The constructor stops at the first step that fails, leaving the port 0
 * and no thread started. The destructor depends on its order: closing the socket ends the accept
 * loop, and Winsock is released only after the threads are done.
 */
#include "Support/LoopbackListener.h"

#include <ws2tcpip.h>

LoopbackListener::LoopbackListener(Handler handler, DWORD dwReceiveTimeoutMs)
    : m_Handler(std::move(handler)), m_dwReceiveTimeoutMs(dwReceiveTimeoutMs)
{
    WSADATA data = {};
    m_bWsa = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    if (!m_bWsa)
        return;
    m_hListener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (m_hListener == INVALID_SOCKET)
        return;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below tells which.
    address.sin_port = 0;
    int nLength = sizeof(address);
    if (bind(m_hListener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_hListener, SOMAXCONN) != 0 ||
        getsockname(m_hListener, reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
    {
        closesocket(m_hListener);
        m_hListener = INVALID_SOCKET;
        return;
    }
    m_nPort = ntohs(address.sin_port);
    m_Acceptor = std::thread([this] { Accept(); });
}

LoopbackListener::~LoopbackListener()
{
    if (m_hListener != INVALID_SOCKET)
        closesocket(m_hListener);
    if (m_Acceptor.joinable())
        m_Acceptor.join();
    for (std::thread& connection : m_Connections)
        connection.join();
    if (m_bWsa)
        WSACleanup();
}

void LoopbackListener::Accept()
{
    for (;;)
    {
        const SOCKET hSocket = accept(m_hListener, nullptr, nullptr);
        if (hSocket == INVALID_SOCKET)
            return; // the listener was closed
        const DWORD dwTimeout = m_dwReceiveTimeoutMs;
        // Set before the thread starts, so the handler's first recv already has the timeout.
        setsockopt(hSocket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&dwTimeout), sizeof(dwTimeout));
        // Only this thread touches the list; the destructor joins it first.
        m_Connections.emplace_back([this, hSocket] { m_Handler(hSocket); });
    }
}
