// A stand-in for the BASS audio library, which does not exist here: the
// functions the music player looks up, recording every call and answering
// as the test scripts it. It plays nothing. Built in three forms: complete,
// without a required function (BASS_STANDIN_NO_STOP) and without
// BASS_PluginLoad (BASS_STANDIN_NO_PLUGINS).

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

// The tests look the StandIn_ functions up by their plain names, which extern "C" keeps free of
// C++ mangling.
#define STANDIN_EXPORT extern "C" __declspec(dllexport)

namespace
{
// One line per recorded call, each ended by a newline.
char s_Calls[16384];
int s_nErrorCode = 0;
bool s_bFailInit = false;
bool s_bFailPlugins = false;
bool s_bFailStreams = false;
// StandIn_Script leaves this alone, so handles keep rising while the library stays loaded: after
// 100 the next stream is 101 even if the record was cleared in between.
DWORD s_nNextStream = 100;
DWORD s_nConfig[16];
bool s_bPlaying = false;

// Formats one call and appends it to the record. A line longer than 255 characters is cut.
void Record(const char* pszFormat, ...)
{
    char szLine[256];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLine, sizeof(szLine), pszFormat, args);
    va_end(args);
    // The 2 covers the newline and the terminator. A line that does not fit is dropped whole, so
    // the record never holds half a call.
    if (std::strlen(s_Calls) + std::strlen(szLine) + 2 < sizeof(s_Calls))
    {
        std::strcat(s_Calls, szLine);
        std::strcat(s_Calls, "\n");
    }
}
} // namespace

// The test's side: what was called, and the answers to give.
STANDIN_EXPORT const char* StandIn_Calls()
{
    // This is the live buffer, so its text changes with the next recorded call or script.
    return s_Calls;
}

// Also empties the record, so a test calls it again between phases to see only the calls of the
// next one.
STANDIN_EXPORT void StandIn_Script(int nErrorCode, BOOL bFailInit, BOOL bFailPlugins, BOOL bFailStreams)
{
    s_Calls[0] = '\0';
    s_nErrorCode = nErrorCode;
    s_bFailInit = bFailInit;
    s_bFailPlugins = bFailPlugins;
    s_bFailStreams = bFailStreams;
    std::memset(s_nConfig, 0, sizeof(s_nConfig));
    // Option 5 is the stream volume in steps of 1/10000, so it starts at full.
    s_nConfig[5] = 10000;
    s_bPlaying = false;
}

STANDIN_EXPORT BOOL WINAPI BASS_Init(int nDevice, DWORD nFrequency, DWORD nFlags, HWND, const void*)
{
    Record("BASS_Init %d %u %u", nDevice, unsigned(nFrequency), unsigned(nFlags));
    return !s_bFailInit;
}

STANDIN_EXPORT BOOL WINAPI BASS_Free()
{
    Record("BASS_Free");
    return TRUE;
}

STANDIN_EXPORT BOOL WINAPI BASS_SetConfig(DWORD nOption, DWORD nValue)
{
    Record("BASS_SetConfig %u %u", unsigned(nOption), unsigned(nValue));
    // Options from 16 up are recorded and accepted but not kept; reading them back gives 0.
    if (nOption < 16)
        s_nConfig[nOption] = nValue;
    return TRUE;
}

STANDIN_EXPORT DWORD WINAPI BASS_GetConfig(DWORD nOption)
{
    Record("BASS_GetConfig %u", unsigned(nOption));
    return nOption < 16 ? s_nConfig[nOption] : 0;
}

STANDIN_EXPORT DWORD WINAPI BASS_GetVersion()
{
    // Not recorded, so asking for the version never shows in an expected call list.
    return 0x02041000;
}

STANDIN_EXPORT DWORD WINAPI BASS_StreamCreateFile(BOOL bMemory, const void* pFile, uint64_t nOffset, uint64_t nLength,
                                                  DWORD nFlags)
{
    // In memory mode pFile points at data rather than a name, so a fixed word is printed in its
    // place.
    Record("BASS_StreamCreateFile %d %s %llu %llu %u", bMemory, bMemory ? "(memory)" : static_cast<const char*>(pFile),
           static_cast<unsigned long long>(nOffset), static_cast<unsigned long long>(nLength), unsigned(nFlags));
    // 0 means failure to the caller, and a refused stream uses up no number.
    return s_bFailStreams ? 0 : s_nNextStream++;
}

STANDIN_EXPORT BOOL WINAPI BASS_StreamFree(DWORD hStream)
{
    Record("BASS_StreamFree %u", unsigned(hStream));
    return TRUE;
}

STANDIN_EXPORT BOOL WINAPI BASS_ChannelPlay(DWORD hChannel, BOOL bRestart)
{
    Record("BASS_ChannelPlay %u %d", unsigned(hChannel), bRestart);
    // One flag serves all channels: BASS_ChannelIsActive ignores its handle.
    s_bPlaying = true;
    return TRUE;
}

#ifndef BASS_STANDIN_NO_STOP
STANDIN_EXPORT BOOL WINAPI BASS_ChannelStop(DWORD hChannel)
{
    Record("BASS_ChannelStop %u", unsigned(hChannel));
    s_bPlaying = false;
    return TRUE;
}
#endif

STANDIN_EXPORT int WINAPI BASS_ErrorGetCode()
{
    // The scripted code stays the same whatever was called before, successful or not.
    return s_nErrorCode;
}

STANDIN_EXPORT DWORD WINAPI BASS_ChannelIsActive(DWORD)
{
    return s_bPlaying ? 1 : 0;
}

STANDIN_EXPORT DWORD WINAPI BASS_ChannelFlags(DWORD hChannel, DWORD nFlags, DWORD nMask)
{
    Record("BASS_ChannelFlags %u %u %u", unsigned(hChannel), unsigned(nFlags), unsigned(nMask));
    return nFlags;
}

#ifndef BASS_STANDIN_NO_PLUGINS
STANDIN_EXPORT DWORD WINAPI BASS_PluginLoad(const char* pszFile, DWORD nFlags)
{
    Record("BASS_PluginLoad %s %u", pszFile, unsigned(nFlags));
    return s_bFailPlugins ? 0 : 1;
}
#endif

STANDIN_EXPORT uint64_t WINAPI BASS_ChannelGetPosition(DWORD, DWORD)
{
    // One second of 16-bit stereo at 44100 Hz: 44100 * 2 * 2 = 176400 bytes. The length below is
    // ten times that, so a track reads as 1.0 s of 10.0 s.
    return 176400;
}

STANDIN_EXPORT double WINAPI BASS_ChannelBytes2Seconds(DWORD, uint64_t nBytes)
{
    return double(nBytes) / 176400.0;
}

STANDIN_EXPORT uint64_t WINAPI BASS_ChannelGetLength(DWORD, DWORD)
{
    return 176400 * 10;
}
