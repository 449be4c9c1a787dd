#include "CommandLine.h"

#include <cctype>
#include <cstring>

namespace
{
// Past the program's own path: a quoted path up to its closing quote (the
// whole text when there is none), else up to and past the first blank.
const char* SkipProgramPath(const char* p)
{
    if (*p == '"')
    {
        const char* pClose = std::strchr(p + 1, '"');
        return pClose ? pClose + 1 : p + std::strlen(p);
    }
    const char* pBlank = std::strchr(p, ' ');
    return pBlank ? pBlank + 1 : p + std::strlen(p);
}

// The first run of decimal digits at or after p; everything before it, a
// minus sign too, is skipped. 0 when there is none or it passes 32 bits.
int32_t ReadWindowNumber(const char* p)
{
    while (*p && !std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    int64_t nNumber = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    {
        nNumber = nNumber * 10 + (*p - '0');
        if (nNumber > INT32_MAX)
            return 0;
    }
    return static_cast<int32_t>(nNumber);
}
} // namespace

CommandLineArgs ParseCommandLine(const char* pszCommandLine)
{
    CommandLineArgs args;
    if (!pszCommandLine)
        return args;
    const char* pSwitch = std::strpbrk(SkipProgramPath(pszCommandLine), "/-");
    if (!pSwitch)
        return args;

    const char* pLetter = pSwitch + 1;
    switch (std::tolower(static_cast<unsigned char>(*pLetter)))
    {
    case 'a': args.mode = FrontEndMode::ChangePassword; break;
    case 'c': args.mode = FrontEndMode::Settings; break;
    case 'p': args.mode = FrontEndMode::Preview; break;
    case 't': args.mode = FrontEndMode::DoNothing; return args;
    default: args.mode = FrontEndMode::RunRenderer; return args;
    }
    args.window = ReadWindowNumber(pLetter + 1);
    return args;
}
