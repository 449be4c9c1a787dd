#pragma once
// Sends requests without waiting for their answers: one asynchronous
// WinINet session, one connection to the host, and per request a handle and
// context that live until WinINet closes the handle. Answers are never read.

#include <windows.h>

#include <wininet.h>

#include <memory>
#include <string>

class CHttpClient
{
public:
    // Replaced by the reporter's own headers.
    static constexpr const char* kDefaultHeaders =
        "Accept-Encoding:gzip, deflate\r\nContent-Type: text/plain; charset=UTF-8";
    static constexpr const char* kDefaultHost = "localhost";

    // Port 0 means the scheme's own: 443 when secure, else 80.
    explicit CHttpClient(const std::string& userAgent, bool bSecure = true, INTERNET_PORT nPort = 0);
    // Closes every handle; requests still open are cancelled.
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // The host of the next connection; null or empty means "localhost".
    void SetHost(const char* pszHost);
    // The extra headers of every request, CR LF separated; null clears them.
    void SetHeaders(const char* pszHeaders);

    // Opens and sends one request. True when it completed at once; false
    // when a step failed or the request is still under way (the last error
    // is then ERROR_IO_PENDING). The body may be null.
    bool SendRequest(const char* pszVerb, const char* pszPath, const char* pszBody, const char* pszReferrer);
    // A POST with an empty body and the referrer "Application".
    bool Post(const std::string& path);

    // Closes the open requests, the connection and the session; the next
    // request opens them again.
    void Close();
    // Closes the open requests and the connection.
    void CloseConnection();
    // Closes the open requests.
    void CloseRequest();

    // Waits until every request of this client has ended; false when some
    // are still open after the time.
    bool WaitForRequests(DWORD dwTimeoutMs) const;
    // The system error code of the last step that failed.
    DWORD GetLastError() const { return m_dwLastError; }
    // Request contexts of all clients not yet freed.
    static long GetLiveContextCount();

private:
    struct RequestContext;
    struct OpenRequests;

    static void CALLBACK StatusCallback(HINTERNET hInternet, DWORD_PTR dwContext, DWORD dwStatus, LPVOID pvInformation,
                                        DWORD dwLength);
    bool Fail();

    HINTERNET m_hSession = nullptr;
    HINTERNET m_hConnection = nullptr;
    DWORD m_dwLastError = 0;
    bool m_bSecure;
    INTERNET_PORT m_nPort;
    std::string m_Host;
    std::string m_Headers;
    std::string m_UserAgent;
    // Shared with the contexts, which may end after the client.
    std::shared_ptr<OpenRequests> m_pOpen;
};
