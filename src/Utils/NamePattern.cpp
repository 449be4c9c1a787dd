/*
 * Scans a pattern for length, group depth and repeat counts before std::regex sees it, because a
 * stack overflow inside the library could not be caught as a regex_error. Compiling runs that scan
 * first; a refusal and a syntax error both end in a log line with the shortened pattern and a
 * false result.
 */
#include "Engine/Utils/NamePattern.h"

#include <cctype>
#include <cstdlib>

#include "Engine/Utils/Log.h"

namespace
{
// The library recurses for every character and group it compiles: on the
// program's main thread 20,000 plain characters, or far fewer nested
// groups, end the process. Names are far shorter than these bounds.
constexpr size_t kMaxPatternLength = 1000;
constexpr int kMaxGroupDepth = 50;
constexpr unsigned long kMaxRepeatCount = 1000;
constexpr size_t kLoggedLength = 60;
} // namespace

namespace Storage
{
bool IsPatternWithinBounds(const std::string& pattern, std::string& reason)
{
    if (pattern.size() > kMaxPatternLength)
    {
        reason = "longer than " + std::to_string(kMaxPatternLength) + " characters";
        return false;
    }
    // An unmatched ")" leaves the depth at zero, so it cannot make room for extra nesting later.
    int nDepth = 0;
    bool bInClass = false;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const char c = pattern[i];
        // The escaped character is skipped, so "\(" opens no group and "\[" no class.
        if (c == '\\')
            ++i;
        else if (bInClass)
            bInClass = c != ']';
        else if (c == '[')
            bInClass = true;
        else if (c == '(' && ++nDepth > kMaxGroupDepth)
        {
            reason = "groups nested deeper than " + std::to_string(kMaxGroupDepth);
            return false;
        }
        else if (c == ')')
            nDepth = nDepth > 0 ? nDepth - 1 : 0;
        else if (c == '{' || (c == ',' && i > 0 && std::isdigit(static_cast<unsigned char>(pattern[i - 1]))))
        {
            // Both ends of a repeat come through here: in "a{2,5000}" the brace checks 2 and the
            // comma checks 5000. A number too large for strtoul comes back as its maximum and is
            // still refused.
            const char* pszDigits = pattern.c_str() + i + 1;
            if (std::isdigit(static_cast<unsigned char>(*pszDigits)) &&
                std::strtoul(pszDigits, nullptr, 10) > kMaxRepeatCount)
            {
                reason = "a repeat count above " + std::to_string(kMaxRepeatCount);
                return false;
            }
        }
    }
    return true;
}

std::string PatternForLog(const std::string& pattern)
{
    // A pattern of 1500 characters is logged as its first 60 followed by "... (1500 characters)".
    if (pattern.size() <= kLoggedLength)
        return pattern;
    return pattern.substr(0, kLoggedLength) + "... (" + std::to_string(pattern.size()) + " characters)";
}

bool CompileNamePattern(const char* pszPattern, const char* pszWhere, std::regex& pattern, bool bIgnoreCase)
{
    if (!pszPattern)
    {
        g_Log.Printf("%s: no pattern given\n", pszWhere);
        return false;
    }
    std::string reason;
    if (!IsPatternWithinBounds(pszPattern, reason))
    {
        g_Log.Printf("%s: invalid pattern \"%s\": %s\n", pszWhere, PatternForLog(pszPattern).c_str(), reason.c_str());
        return false;
    }
    try
    {
        pattern.assign(pszPattern, bIgnoreCase ? std::regex::ECMAScript | std::regex::icase : std::regex::ECMAScript);
        return true;
    }
    catch (const std::regex_error& error)
    {
        g_Log.Printf("%s: invalid pattern \"%s\": %s\n", pszWhere, PatternForLog(pszPattern).c_str(), error.what());
        return false;
    }
}
} // namespace Storage
