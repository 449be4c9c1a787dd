/*
 * Formats messages, stamps their lines with the time and collects them in memory and, while one is
 * open, in a file. CLog::Printf formats and stamps, then passes the text to Write; CLogFile::Write
 * appends it or holds it back, depending on m_nLinesLeft. CExternLog forwards its messages to the
 * main log. The recursive mutex behind Lock guards the log's state, and methods that hold it call
 * others that take it again.
 */
#include "Engine/Utils/Log.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string_view>
#include <new>
#include <vector>

namespace
{
constexpr size_t kFormatCount = 14997;
constexpr DWORD kFullPathBufferSize = 65535;

LogTime ReadLocalTime()
{
    SYSTEMTIME time;
    GetLocalTime(&time);
    return LogTime{time.wHour, time.wMinute, time.wSecond, time.wMilliseconds};
}

// Atomic, because SetTimeSource may replace it while another thread is logging.
std::atomic<CLog::TimeSource> s_pfnTimeSource{&ReadLocalTime};

// Prefixes every line that starts inside the text with the stamp; returns
// whether the text ended a line.
bool StampLines(bool bLineStart, const char* pszText, std::string& result)
{
    // Read once per call, so the lines of one message share the same time.
    const LogTime now = s_pfnTimeSource.load()();
    char stamp[64];
    const int nStampLength = std::snprintf(stamp, sizeof(stamp), "%02u:%02u:%02u:%04u - ", now.nHour, now.nMinute,
                                           now.nSecond, now.nMilliseconds);
    const std::string_view stampText(stamp, nStampLength > 0 ? static_cast<size_t>(nStampLength) : 0);

    result.clear();
    // A message that continues an unfinished line gets no stamp at its front.
    if (bLineStart)
        result.append(stampText);

    const std::string_view text(pszText);
    size_t nStart = 0;
    // A break at the very end adds no stamp; the next message brings its own. "a\nb\n" at a line
    // start becomes two stamped lines and returns true.
    for (size_t nBreak = text.find('\n'); nBreak != std::string_view::npos && nBreak + 1 < text.size();
         nBreak = text.find('\n', nStart))
    {
        result.append(text.substr(nStart, nBreak + 1 - nStart));
        result.append(stampText);
        nStart = nBreak + 1;
    }
    result.append(text.substr(nStart));
    return !text.empty() && text.back() == '\n';
}
} // namespace

// --- CLog --------------------------------------------------------------------

std::string CLog::GetFileName() const
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return m_FileName;
}

bool CLog::Printf(const char* pszFormat, ...)
{
    char formatted[kFormatCount + 3];
    va_list args;
    va_start(args, pszFormat);
    // A longer message is cut to 14996 characters and the terminator.
    if (std::vsnprintf(formatted, kFormatCount, pszFormat, args) < 0)
        formatted[0] = '\0';
    va_end(args);

    // Held across stamping and writing, so that m_bLineStart always fits the text written last,
    // even with several threads.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    std::string stamped;
    m_bLineStart = StampLines(m_bLineStart, formatted, stamped);
    return Write(stamped.c_str());
}

void CLog::SetTimeSource(TimeSource pfnSource)
{
    // Null brings back the local clock.
    s_pfnTimeSource = pfnSource ? pfnSource : &ReadLocalTime;
}

// --- CLogFile ----------------------------------------------------------------

CLogFile::~CLogFile()
{
    Close();
}

bool CLogFile::Write(const char* pszText)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // A negative count writes without limit, a positive one counts down per message, and 0 holds
    // messages back. With 2, two messages are written, the warning follows the second, and the
    // third is held.
    if (m_nLinesLeft != 0)
    {
        AppendText(pszText);
        if (m_nLinesLeft > 0 && --m_nLinesLeft == 0)
            AppendText(kSuspendedWarning);
    }
    else
    {
        if (m_nMaxHeldLines == 0)
            return true;
        // At the limit the oldest held message makes room for the new one.
        if (m_HeldLines.size() >= m_nMaxHeldLines)
            m_HeldLines.pop_front();
        m_HeldLines.emplace_back(pszText);
    }
    return true;
}

bool CLogFile::Close()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (m_pFile)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    // m_Text is kept, so GetText still works and later messages are still collected.
    m_bOpened = false;
    return true;
}

std::string CLogFile::GetText() const
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return m_Text;
}

void CLogFile::SetHeldLines(int nLines)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    m_nLinesLeft = nLines;
    // Only -1 releases the held messages; any other count leaves them waiting.
    if (nLines != -1)
        return;
    while (!m_HeldLines.empty())
    {
        // Goes past Write, so the messages are not counted or held again. The lock keeps new
        // messages from slipping in between.
        AppendText(m_HeldLines.front().c_str());
        m_HeldLines.pop_front();
    }
}

bool CLogFile::Open(const char* pszFileName, const char* pszMode)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    std::FILE* pFile = std::fopen(pszFileName, pszMode);
    // The new file is opened before the old one is closed, so a failure leaves the current log in
    // use.
    if (!pFile)
        return false;
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = pFile;
    m_bOpened = true;

    std::vector<char> fullPath(kFullPathBufferSize);
    const DWORD nLength = GetFullPathNameA(pszFileName, kFullPathBufferSize, fullPath.data(), nullptr);
    // The full path stays right if the current directory changes later. On failure or a path too
    // long for the buffer, GetFullPathNameA returns 0 or the size needed, and the given name is
    // kept.
    if (nLength > 0 && nLength < kFullPathBufferSize)
        m_FileName.assign(fullPath.data(), nLength);
    else
        m_FileName = pszFileName;
    return true;
}

bool CLogFile::AppendText(const char* pszText)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    m_Text.append(pszText);
    if (m_bOpened && m_pFile)
    {
        std::fwrite(pszText, 1, std::strlen(pszText), m_pFile);
        std::fflush(m_pFile);
    }
    return true;
}

// --- CExternLog --------------------------------------------------------------

CExternLog::CExternLog() : m_pMainLog(&GetMainLog()) {}

void CExternLog::LogMessage(int, int, const char*, const char* pszText)
{
    // Passed as an argument, so percent signs in the text are not read as conversions.
    m_pMainLog->Printf("%s", pszText ? pszText : "");
}

// --- The program's logs ------------------------------------------------------

// Built in place on first use and never destroyed, so that static
// initialisers and destructors of other files can log at any time. Every
// message is flushed as it is written, so nothing is lost at exit.
CLogFile& GetMainLog()
{
    alignas(CLogFile) static unsigned char s_Storage[sizeof(CLogFile)];
    static CLogFile* const s_pLog = new (s_Storage) CLogFile;
    return *s_pLog;
}

CExternLog& GetExternLog()
{
    alignas(CExternLog) static unsigned char s_Storage[sizeof(CExternLog)];
    static CExternLog* const s_pLog = new (s_Storage) CExternLog;
    return *s_pLog;
}
