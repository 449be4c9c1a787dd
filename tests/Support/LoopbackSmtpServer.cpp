/*
 * Speaks the server's side of SMTP on each connection's own thread: Serve takes lines from a
 * LineReader, answers them and gathers one Mail at a time. A finished mail goes into a list shared
 * with the test under m_Mutex, before the client gets its "250". A mail that is refused or cut off
 * is not stored.
 */
#include "Support/LoopbackSmtpServer.h"

#include <cctype>
#include <cstring>
#include <chrono>

namespace
{
constexpr DWORD kReceiveTimeoutMs = 10000;
// Limits the text buffered without a line end, not the mail as a whole.
constexpr size_t kMaxMailBytes = 64 << 20;

// Reads lines ending "\r\n" from the socket; false when it closed.
class LineReader
{
public:
    explicit LineReader(SOCKET hSocket) : m_hSocket(hSocket) {}

    // Gives the line without its "\r\n" and keeps what follows for the next call: after "A\r\nB"
    // arrives, line is "A" and "B" stays pending.
    bool Next(std::string& line)
    {
        for (;;)
        {
            const size_t nEnd = m_Pending.find("\r\n");
            if (nEnd != std::string::npos)
            {
                line = m_Pending.substr(0, nEnd);
                m_Pending.erase(0, nEnd + 2);
                return true;
            }
            char buffer[16384];
            const int nRead = recv(m_hSocket, buffer, sizeof(buffer), 0);
            if (nRead <= 0 || m_Pending.size() > kMaxMailBytes)
                return false;
            m_Pending.append(buffer, static_cast<size_t>(nRead));
        }
    }

private:
    SOCKET m_hSocket;
    std::string m_Pending;
};

// Only the line is raised to upper case, so pszCommand must be given in capitals; "mail from:"
// then matches "MAIL FROM:".
bool StartsWith(const std::string& line, const char* pszCommand)
{
    for (size_t i = 0; pszCommand[i]; ++i)
    {
        if (i >= line.size() || std::toupper(static_cast<unsigned char>(line[i])) != pszCommand[i])
            return false;
    }
    return true;
}

std::string Address(const std::string& line)
{
    // An empty "<>" and a line without brackets both give an empty string.
    const size_t nOpen = line.find('<');
    const size_t nClose = line.find('>', nOpen);
    if (nOpen == std::string::npos || nClose == std::string::npos)
        return std::string();
    return line.substr(nOpen + 1, nClose - nOpen - 1);
}

void Answer(SOCKET hSocket, const char* pszText)
{
    send(hSocket, pszText, static_cast<int>(strlen(pszText)), 0);
}
} // namespace

LoopbackSmtpServer::LoopbackSmtpServer() : m_Listener([this](SOCKET hSocket) { Serve(hSocket); }, kReceiveTimeoutMs) {}

std::vector<LoopbackSmtpServer::Mail> LoopbackSmtpServer::WaitForMails(size_t nCount, DWORD dwTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The count includes mails stored before the call; a timeout gives back whatever there is.
    m_Arrived.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs),
                       [this, nCount] { return m_Mails.size() >= nCount; });
    return m_Mails;
}

std::vector<LoopbackSmtpServer::Mail> LoopbackSmtpServer::Mails()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Mails;
}

void LoopbackSmtpServer::Serve(SOCKET hSocket)
{
    LineReader reader(hSocket);
    Mail mail;
    std::string line;
    // In SMTP the server speaks first; a client waits for this greeting.
    Answer(hSocket, "220 localhost ESMTP\r\n");
    // Commands not named below get a plain "250 OK" and change nothing.
    while (reader.Next(line))
    {
        if (StartsWith(line, "EHLO") || StartsWith(line, "HELO"))
            Answer(hSocket, "250 localhost\r\n");
        else if (StartsWith(line, "MAIL FROM:"))
        {
            // Starts afresh, so recipients of an earlier mail on the same connection are not
            // carried over.
            mail = Mail();
            mail.from = Address(line);
            Answer(hSocket, "250 OK\r\n");
        }
        else if (StartsWith(line, "RCPT TO:"))
        {
            mail.recipients.push_back(Address(line));
            Answer(hSocket, "250 OK\r\n");
        }
        else if (StartsWith(line, "DATA"))
        {
            Answer(hSocket, "354 End data with <CR><LF>.<CR><LF>\r\n");
            bool bEnded = false;
            while (!bEnded && reader.Next(line))
            {
                // The lone "." ends the data. Any other leading dot was doubled by the sender, so
                // one is removed: "..a" is stored as ".a".
                if (line == ".")
                    bEnded = true;
                else
                    mail.data += (line.compare(0, 1, ".") == 0 ? line.substr(1) : line) + "\r\n";
            }
            if (!bEnded)
                break;
            // Read once the data has ended, so a test may still switch it while a mail is being
            // sent.
            if (m_bRefuse)
            {
                Answer(hSocket, "554 Refused\r\n");
                continue;
            }
            {
                // Stored before the answer, so a client that saw "250" finds its mail in Mails.
                const std::lock_guard<std::mutex> lock(m_Mutex);
                m_Mails.push_back(mail);
            }
            m_Arrived.notify_all();
            Answer(hSocket, "250 OK\r\n");
        }
        else if (StartsWith(line, "QUIT"))
        {
            Answer(hSocket, "221 Bye\r\n");
            break;
        }
        else
            Answer(hSocket, "250 OK\r\n");
    }
    shutdown(hSocket, SD_SEND);
    closesocket(hSocket);
}
