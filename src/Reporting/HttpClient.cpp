#include "Reporting/HttpClient.h"

#include "Reporting/SystemLibrary.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace
{
constexpr const char* kReferrer = "Application";

std::atomic<long> s_nLiveContexts{0};

// The WinINet calls of the client, found on first use.
struct WinInet
{
    decltype(&::InternetOpenA) pfnOpen = nullptr;
    decltype(&::InternetSetStatusCallbackA) pfnSetStatusCallback = nullptr;
    decltype(&::InternetConnectA) pfnConnect = nullptr;
    decltype(&::HttpOpenRequestA) pfnOpenRequest = nullptr;
    decltype(&::HttpSendRequestA) pfnSendRequest = nullptr;
    decltype(&::InternetCloseHandle) pfnCloseHandle = nullptr;

    bool IsComplete() const
    {
        return pfnOpen && pfnSetStatusCallback && pfnConnect && pfnOpenRequest && pfnSendRequest && pfnCloseHandle;
    }
};

const WinInet& Api()
{
    static const WinInet s_Api = []
    {
        WinInet api;
        const HMODULE hModule = LoadSystemLibrary("wininet.dll");
        api.pfnOpen = FindSystemFunction<decltype(api.pfnOpen)>(hModule, "InternetOpenA");
        api.pfnSetStatusCallback =
            FindSystemFunction<decltype(api.pfnSetStatusCallback)>(hModule, "InternetSetStatusCallbackA");
        api.pfnConnect = FindSystemFunction<decltype(api.pfnConnect)>(hModule, "InternetConnectA");
        api.pfnOpenRequest = FindSystemFunction<decltype(api.pfnOpenRequest)>(hModule, "HttpOpenRequestA");
        api.pfnSendRequest = FindSystemFunction<decltype(api.pfnSendRequest)>(hModule, "HttpSendRequestA");
        api.pfnCloseHandle = FindSystemFunction<decltype(api.pfnCloseHandle)>(hModule, "InternetCloseHandle");
        return api;
    }();
    return s_Api;
}
} // namespace

// The requests of one client that WinINet has not yet closed.
struct CHttpClient::OpenRequests
{
    std::mutex Mutex;
    std::condition_variable Ended;
    std::set<RequestContext*> Contexts;
};

// One request: its handle and the copy of its body. Freed exactly once, when
// WinINet reports the handle closing.
struct CHttpClient::RequestContext
{
    HINTERNET hRequest = nullptr;
    std::string body;
    // Set by whoever closes the handle first: the completion, a failed send
    // or the client's Close.
    std::atomic<bool> bClosed{false};
    std::shared_ptr<OpenRequests> pOpen;

    // Closes the handle unless another thread already does; the context may
    // be gone when this returns.
    void CloseHandle()
    {
        if (!bClosed.exchange(true))
            Api().pfnCloseHandle(hRequest);
    }
};

CHttpClient::CHttpClient(const std::string& userAgent, bool bSecure, INTERNET_PORT nPort)
    : m_bSecure(bSecure), m_nPort(nPort), m_Headers(kDefaultHeaders), m_UserAgent(userAgent),
      m_pOpen(std::make_shared<OpenRequests>())
{
}

CHttpClient::~CHttpClient()
{
    Close();
}

void CHttpClient::SetHost(const char* pszHost)
{
    m_Host = pszHost ? pszHost : "";
}

void CHttpClient::SetHeaders(const char* pszHeaders)
{
    m_Headers = pszHeaders ? pszHeaders : "";
}

bool CHttpClient::SendRequest(const char* pszVerb, const char* pszPath, const char* pszBody, const char* pszReferrer)
{
    if (!Api().IsComplete())
    {
        m_dwLastError = ERROR_PROC_NOT_FOUND;
        return false;
    }
    if (!m_hSession)
    {
        m_hSession =
            Api().pfnOpen(m_UserAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
        if (!m_hSession)
            return Fail();
        if (Api().pfnSetStatusCallback(m_hSession, &CHttpClient::StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK)
        {
            Fail();
            Close();
            return false;
        }
    }
    if (!m_hConnection)
    {
        const INTERNET_PORT nPort =
            m_nPort != 0 ? m_nPort : (m_bSecure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
        // No context: the connection's notifications have nothing to do, and
        // none may reach the client from WinINet's threads.
        m_hConnection = Api().pfnConnect(m_hSession, m_Host.empty() ? kDefaultHost : m_Host.c_str(), nPort, nullptr,
                                         nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        if (!m_hConnection)
            return Fail();
    }

    auto* pContext = new RequestContext;
    pContext->body = pszBody ? pszBody : "";
    pContext->pOpen = m_pOpen;
    const char* acceptTypes[] = {nullptr};
    DWORD dwFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES;
    if (m_bSecure)
        dwFlags |= INTERNET_FLAG_SECURE;
    pContext->hRequest = Api().pfnOpenRequest(m_hConnection, pszVerb, pszPath, nullptr, pszReferrer, acceptTypes,
                                              dwFlags, reinterpret_cast<DWORD_PTR>(pContext));
    if (!pContext->hRequest)
    {
        Fail();
        // No handle, so no closing notification will free it.
        delete pContext;
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(m_pOpen->Mutex);
        m_pOpen->Contexts.insert(pContext);
    }
    ++s_nLiveContexts;

    const DWORD dwBodyLength = static_cast<DWORD>(pContext->body.size());
    const BOOL bSent =
        Api().pfnSendRequest(pContext->hRequest, m_Headers.empty() ? nullptr : m_Headers.c_str(),
                             static_cast<DWORD>(-1), dwBodyLength != 0 ? &pContext->body[0] : nullptr, dwBodyLength);
    if (bSent)
    {
        // Completed at once: the completion may not be reported, so the
        // handle is closed here (once, whichever comes first).
        pContext->CloseHandle();
        return true;
    }
    const DWORD dwError = ::GetLastError();
    m_dwLastError = dwError;
    if (dwError != ERROR_IO_PENDING)
        pContext->CloseHandle();
    return false;
}

bool CHttpClient::Post(const std::string& path)
{
    return SendRequest("POST", path.c_str(), "", kReferrer);
}

void CHttpClient::Close()
{
    CloseConnection();
    if (m_hSession)
    {
        Api().pfnCloseHandle(m_hSession);
        m_hSession = nullptr;
    }
}

void CHttpClient::CloseConnection()
{
    CloseRequest();
    if (m_hConnection)
    {
        Api().pfnCloseHandle(m_hConnection);
        m_hConnection = nullptr;
    }
}

void CHttpClient::CloseRequest()
{
    // Claimed under the lock, closed outside it: closing reports synchronously
    // to the callback, which takes the lock to free the context.
    std::vector<RequestContext*> claimed;
    {
        const std::lock_guard<std::mutex> lock(m_pOpen->Mutex);
        for (RequestContext* pContext : m_pOpen->Contexts)
        {
            if (!pContext->bClosed.exchange(true))
                claimed.push_back(pContext);
        }
    }
    // A claimed handle is closed by nobody else, so its context lives until
    // this call.
    for (RequestContext* pContext : claimed)
        Api().pfnCloseHandle(pContext->hRequest);
}

bool CHttpClient::WaitForRequests(DWORD dwTimeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_pOpen->Mutex);
    return m_pOpen->Ended.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs),
                                   [this] { return m_pOpen->Contexts.empty(); });
}

long CHttpClient::GetLiveContextCount()
{
    return s_nLiveContexts;
}

void CALLBACK CHttpClient::StatusCallback(HINTERNET, DWORD_PTR dwContext, DWORD dwStatus, LPVOID pvInformation,
                                          DWORD dwLength)
{
    auto* pContext = reinterpret_cast<RequestContext*>(dwContext);
    switch (dwStatus)
    {
    case INTERNET_STATUS_REQUEST_COMPLETE:
        if (!pContext)
            return;
        std::printf("Status: Request complete: %s\n", pContext->body.c_str());
        std::fflush(stdout);
        pContext->CloseHandle();
        break;
    case INTERNET_STATUS_HANDLE_CLOSING:
    {
        if (!pContext)
            return;
        const std::shared_ptr<OpenRequests> pOpen = pContext->pOpen;
        {
            const std::lock_guard<std::mutex> lock(pOpen->Mutex);
            pOpen->Contexts.erase(pContext);
            delete pContext;
        }
        --s_nLiveContexts;
        pOpen->Ended.notify_all();
        break;
    }
    case INTERNET_STATUS_COOKIE_HISTORY:
    {
        if (!pvInformation || dwLength < sizeof(InternetCookieHistory))
            return;
        const auto* pHistory = static_cast<const InternetCookieHistory*>(pvInformation);
        if (pHistory->fAccepted)
            std::printf("Cookie Accepted\n");
        if (pHistory->fLeashed)
            std::printf("Cookie Leashed\n");
        if (pHistory->fDowngraded)
            std::printf("Cookie Downgraded\n");
        if (pHistory->fRejected)
            std::printf("Cookie Rejected\n");
        break;
    }
    default: break;
    }
}

bool CHttpClient::Fail()
{
    m_dwLastError = ::GetLastError();
    return false;
}
