#pragma once
// The program's log: every message is kept in memory and, once a file is
// open, written and flushed at once. Lines are stamped with the local time.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "Engine/Utils/PrintfFormat.h"


// Local time of day as the stamps show it.
struct LogTime
{
    unsigned nHour;
    unsigned nMinute;
    unsigned nSecond;
    unsigned nMilliseconds;
};

class CLog
{
public:
    using TimeSource = LogTime (*)();

    CLog() = default;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Writes the text unchanged: no stamp, the line state stays.
    virtual bool Write(const char* pszText) = 0;
    // Closes the file, if any; the in-memory text stays.
    virtual bool Close() { return true; }
    virtual std::string GetText() const { return std::string(); }
    // Full path of the open (or last opened) file; empty before any Open.
    virtual std::string GetFileName() const;

    // Formats, stamps every line that starts in this message and writes it.
    // A message that does not end in "\n" is continued by the next call.
    bool Printf(const char* pszFormat, ...) ENGINE_PRINTF_FORMAT(2, 3);

    // The clock behind the stamps; null restores the local time of day.
    static void SetTimeSource(TimeSource pfnSource);

protected:
    ~CLog() = default;

    // One lock for every log operation, so lines from other threads never
    // interleave.
    std::recursive_mutex& Lock() const { return m_Mutex; }

    bool m_bLineStart = true;
    bool m_bOpened = false;
    std::string m_FileName;

private:
    mutable std::recursive_mutex m_Mutex;
};

class CLogFile : public CLog
{
public:
    static constexpr unsigned kDefaultHeldLines = 10;
    static constexpr const char* kSuspendedWarning =
        "WARNING! Maximum lines count was reached. Logging was suspended.\n";

    CLogFile() = default;
    ~CLogFile();

    // While a budget lasts, appends the text (and writes it to the file);
    // once it is spent, keeps only the last held messages.
    bool Write(const char* pszText) override;
    bool Close() override;
    std::string GetText() const override;
    // Sets the message budget: -1 lifts it and writes the held messages,
    // 0 suspends at once, N lets N more messages through.
    virtual void SetHeldLines(int nLines);

    // Opens the file with fopen's mode; false leaves the log as it was.
    bool Open(const char* pszFileName, const char* pszMode);
    bool AppendText(const char* pszText);

private:
    std::FILE* m_pFile = nullptr;
    std::string m_Text;
    int32_t m_nLinesLeft = -1;
    uint32_t m_nMaxHeldLines = kDefaultHeldLines;
    std::deque<std::string> m_HeldLines;
};

class CExternLog : public CLogFile
{
public:
    CExternLog();

    // Forwards the text (not a format) to the main log, stamped.
    void LogMessage(int nLevel, int nCategory, const char* pszSource, const char* pszText);

private:
    CLog* m_pMainLog;
};

// The program's one log, alive from the first static initialiser that uses
// it until the process ends.
CLogFile& GetMainLog();
CExternLog& GetExternLog();

#define g_Log (::GetMainLog())
