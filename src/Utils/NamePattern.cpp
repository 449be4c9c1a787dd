#include "Engine/Utils/NamePattern.h"

#include "Engine/Utils/Log.h"

namespace Storage
{
bool CompileNamePattern(const char* pszPattern, const char* pszWhere, std::regex& pattern, bool bIgnoreCase)
{
    if (!pszPattern)
    {
        g_Log.Printf("%s: no pattern given\n", pszWhere);
        return false;
    }
    try
    {
        pattern.assign(pszPattern, bIgnoreCase ? std::regex::ECMAScript | std::regex::icase : std::regex::ECMAScript);
        return true;
    }
    catch (const std::regex_error& error)
    {
        g_Log.Printf("%s: invalid pattern \"%s\": %s\n", pszWhere, pszPattern, error.what());
        return false;
    }
}
} // namespace Storage
