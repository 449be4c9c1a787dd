/*
 * Turns a failed HRESULT into one log line and a plain true or false, while success logs nothing.
 */
#include "Engine/Graphics/CheckResult.h"

#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Utils/Log.h"

#include <cstring>
#include <string>

bool CheckResult(HRESULT hr, const char* pszWhere, const char* pszCall)
{
    if (SUCCEEDED(hr))
        return true;
    g_Log.Printf("%s: %s failed: %s (0x%08lX)\n", pszWhere ? pszWhere : "?", pszCall ? pszCall : "?",
                 DXGetErrorString(hr), static_cast<unsigned long>(hr));
    return false;
}

bool CheckResultText(HRESULT hr, const char* pszText)
{
    if (SUCCEEDED(hr))
        return true;
    std::string text = pszText ? pszText : "%s\n";
    // Only the first %s is replaced; a text without one is logged unchanged.
    const size_t nAt = text.find("%s");
    if (nAt != std::string::npos)
        text.replace(nAt, 2, DXGetErrorString(hr));
    // Passed as an argument, so percent signs in the text are not read as formats.
    g_Log.Printf("%s", text.c_str());
    return false;
}
