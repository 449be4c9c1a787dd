// DXUtil's Windows helpers: the seconds timer, registry values, string copies
// and diagnostics.

#include "Engine/Graphics/DXUtil.h"

#include "Engine/Utils/TextConversion.h"

#include <mmsystem.h>

#include <intrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Times are counts of the performance counter, or milliseconds when the
// machine has none. A stop time of 0 means that the timer runs.
struct TIntervalTimer
{
    bool bProbed = false;
    bool bCounter = false;
    // Counts per second. The initial 1000 suits the millisecond clock.
    int64_t nFrequency = 1000;
    int64_t nBase = 0;
    // The reading against which the next elapsed time is measured.
    int64_t nLast = 0;
    int64_t nStop = 0;
};

TIntervalTimer& GetTimer()
{
    static TIntervalTimer timer;
    return timer;
}

// The unit depends on bCounter, so IntervalTimer must probe for the counter first.
int64_t ReadTimer(const TIntervalTimer& timer)
{
    if (!timer.bCounter)
        return timeGetTime();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

float ToSeconds(const TIntervalTimer& timer, int64_t nCounts)
{
    // Divides as doubles and narrows only the result, because a float cannot hold large counts
    // exactly.
    return static_cast<float>(static_cast<double>(nCounts) / static_cast<double>(timer.nFrequency));
}

// Reduces every registry error to E_FAIL, so the error code itself does not reach the caller.
HRESULT WriteValue(HKEY hKey, const char* pszName, DWORD nType, const void* pData, DWORD nBytes)
{
    const LONG nResult = RegSetValueExA(hKey, pszName, 0, nType, static_cast<const BYTE*>(pData), nBytes);
    return nResult == ERROR_SUCCESS ? S_OK : E_FAIL;
}

// Reads exactly the size of *pValue; a shorter value fills its first bytes.
template <class Value>
bool ReadFixedValue(HKEY hKey, const char* pszName, Value* pValue)
{
    // Zeroed first, so the bytes that a shorter value does not fill are 0.
    Value value = {};
    DWORD nBytes = sizeof(value);
    // A value larger than the type fails here too, and the caller's variable is then left alone.
    // The stored type is not asked for.
    if (RegQueryValueExA(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &nBytes) != ERROR_SUCCESS)
        return false;
    *pValue = value;
    return true;
}

// The first nCount - 1 characters of a converted text and a terminator.
template <class Char>
void CopyTruncated(Char* pszOut, const std::basic_string<Char>& text, int nCount)
{
    // nCount includes the terminator and must be at least 1: for 0 the subtraction would give a
    // huge size_t and no limit at all. With nCount = 5, "texture" becomes "text".
    const size_t nLength = std::min(text.size(), static_cast<size_t>(nCount - 1));
    std::memcpy(pszOut, text.data(), nLength * sizeof(Char));
    pszOut[nLength] = 0;
}
} // namespace

namespace DXUtil
{
// Runs one timer for the whole program, so a command from one caller affects the others.
// Application time is only meaningful after TIMER_RESET, since the base starts at 0.
float IntervalTimer(int nCommand)
{
    TIntervalTimer& timer = GetTimer();
    if (!timer.bProbed)
    {
        LARGE_INTEGER frequency;
        timer.bCounter = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
        timer.nFrequency = timer.bCounter ? frequency.QuadPart : 1000;
        timer.bProbed = true;
    }

    const int64_t nReading = ReadTimer(timer);
    const bool bStopped = timer.nStop != 0;
    // While the timer is stopped, commands see the frozen stop time. Starting and absolute time
    // need the real clock.
    const int64_t nNow =
        bStopped && nCommand != TIMER_START && nCommand != TIMER_GETABSOLUTETIME ? timer.nStop : nReading;

    switch (nCommand)
    {
    // Resetting a stopped timer does not start it; the application time becomes 0 and stays there.
    case TIMER_RESET:
        timer.nBase = nNow;
        timer.nLast = nNow;
        return 0.0f;
    // Moves the base by the length of the pause. With base 100, stopped at 500 and started at 800,
    // the base becomes 400, so the application time goes on from 400 counts.
    case TIMER_START:
        // A running timer keeps its base: there is no stopped span to skip.
        if (bStopped)
            timer.nBase += nNow - timer.nStop;
        timer.nStop = 0;
        timer.nLast = nNow;
        return 0.0f;
    case TIMER_STOP:
        // For a timer already stopped nNow equals nStop, so a second stop does not move it.
        timer.nStop = nNow;
        timer.nLast = nNow;
        return 0.0f;
    // Moves a stopped timer on by a tenth of a second: 100 counts at 1000 per second.
    case TIMER_ADVANCE: timer.nStop += timer.nFrequency / 10; return 0.0f;
    case TIMER_GETABSOLUTETIME: return ToSeconds(timer, nNow);
    case TIMER_GETAPPTIME: return ToSeconds(timer, nNow - timer.nBase);
    case TIMER_GETELAPSEDTIME:
    {
        const int64_t nElapsed = nNow - timer.nLast;
        // Each query starts a new interval, so two callers asking in turn share the elapsed time
        // between them.
        timer.nLast = nNow;
        return ToSeconds(timer, nElapsed);
    }
    default: return -1.0f;
    }
}

// Gives S_OK in all cases, so the caller cannot tell a stored value from the default. A value too
// long for the buffer also yields the default.
HRESULT RegReadString(HKEY hKey, const char* pszName, char* pszBuffer, DWORD nBufferBytes, const char* pszDefault)
{
    if (!pszBuffer || nBufferBytes == 0)
        return S_OK;
    DWORD nBytes = nBufferBytes;
    if (RegQueryValueExA(hKey, pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(pszBuffer), &nBytes) == ERROR_SUCCESS)
        // The data need not end in a zero, nor be text at all.
        pszBuffer[std::min(nBytes, nBufferBytes - 1)] = '\0';
    else
        CopyAnsi(pszBuffer, pszDefault ? pszDefault : "", static_cast<int>(nBufferBytes));
    return S_OK;
}

HRESULT RegWriteString(HKEY hKey, const char* pszName, const char* pszValue)
{
    if (!pszValue)
        return E_FAIL;
    // The size includes the terminator, as REG_SZ data should: "abc" is written as 4 bytes.
    return WriteValue(hKey, pszName, REG_SZ, pszValue, static_cast<DWORD>(std::strlen(pszValue) + 1));
}

// Reports S_OK even when the default is used. pValue must not be null.
HRESULT RegReadInt(HKEY hKey, const char* pszName, DWORD* pValue, DWORD nDefault)
{
    if (!ReadFixedValue(hKey, pszName, pValue))
        *pValue = nDefault;
    return S_OK;
}

HRESULT RegWriteInt(HKEY hKey, const char* pszName, DWORD nValue)
{
    return WriteValue(hKey, pszName, REG_DWORD, &nValue, sizeof(nValue));
}

HRESULT RegReadBool(HKEY hKey, const char* pszName, BOOL* pValue, BOOL bDefault)
{
    if (!ReadFixedValue(hKey, pszName, pValue))
        *pValue = bDefault;
    return S_OK;
}

HRESULT RegWriteBool(HKEY hKey, const char* pszName, BOOL bValue)
{
    // BOOL is as wide as a DWORD, so it fits REG_DWORD unchanged.
    return WriteValue(hKey, pszName, REG_DWORD, &bValue, sizeof(bValue));
}

HRESULT RegReadGuid(HKEY hKey, const char* pszName, GUID* pValue, const GUID& defaultValue)
{
    if (!ReadFixedValue(hKey, pszName, pValue))
        *pValue = defaultValue;
    return S_OK;
}

HRESULT RegWriteGuid(HKEY hKey, const char* pszName, const GUID& value)
{
    // Stored as its 16 raw bytes, the form in which RegReadGuid reads it back.
    return WriteValue(hKey, pszName, REG_BINARY, &value, sizeof(value));
}

void AnsiToWide(WCHAR* pszOut, const char* pszIn, int nCount)
{
    if (!pszOut || !pszIn)
        return;
    // -1 means the whole text: the count becomes the input's length plus a terminator, and the
    // output must have that much room.
    if (nCount == -1)
        nCount = static_cast<int>(std::strlen(pszIn)) + 1;
    if (nCount > 0)
        CopyTruncated(pszOut, ToWide(pszIn), nCount);
}

void WideToAnsi(char* pszOut, const WCHAR* pszIn, int nCount)
{
    if (!pszOut || !pszIn)
        return;
    if (nCount == -1)
        nCount = static_cast<int>(std::wcslen(pszIn)) + 1;
    if (nCount > 0)
        CopyTruncated(pszOut, FromWide(pszIn), nCount);
}

// With -1 the output must hold all of the text and its terminator. Any other count below 1 writes
// nothing.
void CopyAnsi(char* pszOut, const char* pszIn, int nCount)
{
    if (!pszOut || !pszIn)
        return;
    if (nCount == -1)
    {
        std::strcpy(pszOut, pszIn);
        return;
    }
    if (nCount > 0)
        CopyTruncated(pszOut, std::string(pszIn), nCount);
}

// Returns hr unchanged, so a call can wrap the value that a function returns.
HRESULT DebugTrace(const char* pszFile, DWORD nLine, HRESULT hr, const char* pszMessage)
{
    char szText[256];
    std::snprintf(szText, sizeof(szText), "%s(%lu): ", pszFile ? pszFile : "", static_cast<unsigned long>(nLine));
    OutputDebugStringA(szText);
    // Sent on its own, so the 256-byte buffer cuts a long file name but not the message.
    OutputDebugStringA(pszMessage ? pszMessage : "");
    if (FAILED(hr))
    {
        std::snprintf(szText, sizeof(szText), "(hr=%08lx)\n", static_cast<unsigned long>(hr));
        OutputDebugStringA(szText);
    }
    OutputDebugStringA("\n");
    return hr;
}

uint64_t ReadTimeStampCounter()
{
    return __rdtsc();
}
} // namespace DXUtil
