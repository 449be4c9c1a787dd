#pragma once
// An SMTP server on 127.0.0.1 at a free port: it records each mail's
// envelope and data and answers as a plain server would, or refuses the
// data when told to. Nothing leaves the machine.

#include <winsock2.h>

#include <windows.h>

#include "Support/LoopbackListener.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class LoopbackSmtpServer
{
public:
    struct Mail
    {
        std::string from;                    // the MAIL FROM address, without "<>"
        std::vector<std::string> recipients; // the RCPT TO addresses
        std::string data;                    // the message, dots unstuffed, without the final "."
    };

    // Listens at once; GetPort is 0 when that failed.
    LoopbackSmtpServer();
    LoopbackSmtpServer(const LoopbackSmtpServer&) = delete;
    LoopbackSmtpServer& operator=(const LoopbackSmtpServer&) = delete;

    unsigned short GetPort() const { return m_Listener.GetPort(); }
    // Answers the end of the data with "554" instead of "250".
    void RefuseMail(bool bRefuse) { m_bRefuse = bRefuse; }
    // Waits until at least that many mails arrived or the time passed.
    std::vector<Mail> WaitForMails(size_t nCount, DWORD dwTimeoutMs);
    std::vector<Mail> Mails();

private:
    void Serve(SOCKET hSocket);

    std::atomic<bool> m_bRefuse{false};
    std::mutex m_Mutex;
    std::condition_variable m_Arrived;
    std::vector<Mail> m_Mails;
    // Last: its threads end before the rest goes.
    LoopbackListener m_Listener;
};
