/*
 * Turns a failed HRESULT into a log line and a bool, so that a caller can test and report in one
 * expression. Success codes, S_FALSE included, give true and log nothing; failures go to g_Log and
 * give false.
 */
#include "Engine/Utils/CheckHResult.h"

#include <string>

#include "Engine/Utils/Log.h"

namespace
{
// The system's text for the code without its line break, or "".
std::string SystemMessage(HRESULT hr)
{
    char szText[512] = {};
    // No argument array is passed, so inserts such as %1 have to stay in the text unexpanded.
    const DWORD nLength = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                         static_cast<DWORD>(hr), 0, szText, sizeof(szText), nullptr);
    std::string text(szText, nLength < sizeof(szText) ? nLength : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // A code the system has no text for gives length 0 and ends here.
    return text.empty() ? "unknown error" : text;
}
} // namespace

bool CheckHResult(HRESULT hr, const char* pszWhere, const char* pszCall)
{
    if (SUCCEEDED(hr))
        return true;
    g_Log.Printf("%s: %s failed: %s (0x%08lX)\n", pszWhere ? pszWhere : "?", pszCall ? pszCall : "?",
                 SystemMessage(hr).c_str(), static_cast<unsigned long>(hr));
    return false;
}

void LogErrorAt(const char* pszSource, unsigned nLine)
{
    g_Log.Printf("Error in %s, line %u\n", pszSource ? pszSource : "?", nLine);
}

bool CheckHResultAt(HRESULT hr, const char* pszSource, unsigned nLine)
{
    if (SUCCEEDED(hr))
        return true;
    LogErrorAt(pszSource, nLine);
    return false;
}
