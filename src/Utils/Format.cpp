/*
 * Formats printf arguments into a std::string or into one of several static buffers that are used
 * in turn.
 */
#include "Engine/Utils/Format.h"

#include <atomic>
#include <cstdio>

namespace
{
constexpr size_t kStringBufferSize = 4096;
constexpr int kStringMaxLength = 4090;

constexpr size_t kTempBufferCount = 10;
constexpr size_t kTempBufferSize = 15000;
constexpr size_t kTempFormatCount = 14997;

char s_TempBuffers[kTempBufferCount][kTempBufferSize];
std::atomic<unsigned> s_nNextTempBuffer{0};
} // namespace

std::string FormatStringV(const char* pszFormat, va_list args)
{
    char buffer[kStringBufferSize] = {};
    const int nLength = std::vsnprintf(buffer, sizeof(buffer), pszFormat, args);
    // vsnprintf returns the length the whole text needs, so a text of more than 4090 characters
    // comes back empty, not cut.
    if (nLength < 0 || nLength > kStringMaxLength)
        return std::string();
    return std::string(buffer, static_cast<size_t>(nLength));
}

std::string FormatString(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    std::string text = FormatStringV(pszFormat, args);
    va_end(args);
    return text;
}

const char* FormatTempString(const char* pszFormat, ...)
{
    // The atomic counter gives concurrent calls different slots. A returned text lasts until its
    // slot comes round again, ten calls later.
    char* pBuffer = s_TempBuffers[s_nNextTempBuffer.fetch_add(1) % kTempBufferCount];
    va_list args;
    va_start(args, pszFormat);
    if (std::vsnprintf(pBuffer, kTempFormatCount, pszFormat, args) < 0)
        pBuffer[0] = '\0';
    va_end(args);
    return pBuffer;
}
