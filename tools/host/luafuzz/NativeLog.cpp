// The program's log for a native build: what is written is kept in memory,
// unstamped, for the run to read. Stands in for src/Utils/Log.cpp, which
// needs Windows for its clock and file paths.

#include "Engine/Utils/Log.h"

#include <cstdarg>

std::string CLog::GetFileName() const
{
    return m_FileName;
}

bool CLog::Printf(const char* pszFormat, ...)
{
    char formatted[15000];
    va_list args;
    va_start(args, pszFormat);
    if (std::vsnprintf(formatted, sizeof(formatted), pszFormat, args) < 0)
        formatted[0] = '\0';
    va_end(args);
    return Write(formatted);
}

CLogFile::~CLogFile() = default;

bool CLogFile::Write(const char* pszText)
{
    m_Text += pszText;
    return true;
}

bool CLogFile::Close()
{
    return true;
}

std::string CLogFile::GetText() const
{
    return m_Text;
}

void CLogFile::SetHeldLines(int) {}

CLogFile& GetMainLog()
{
    static CLogFile s_Log;
    return s_Log;
}
