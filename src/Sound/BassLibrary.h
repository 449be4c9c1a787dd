#pragma once
// The BASS audio library, loaded at run time from the program's folder
// when it is there: the sixteen functions the music player calls, with
// their types as the player uses them. The product ships no copy; without
// one every track takes the player of its kind.

#include <windows.h>

#include <cstdint>
#include <string>

namespace Bass
{
// Values the player passes that its own description does not give; not
// checked against the real library, which is not available here.
constexpr DWORD kLoopFlag = 4;
constexpr DWORD kPositionBytes = 0;
constexpr BOOL kFromMemory = TRUE;
constexpr DWORD kActivePlaying = 1;
// The global stream volume, 0..10000.
constexpr DWORD kConfigStreamVolume = 5;

using Init = BOOL(WINAPI*)(int nDevice, DWORD nFrequency, DWORD nFlags, HWND hWnd, const void* pClassId);
using Free = BOOL(WINAPI*)();
using SetConfig = BOOL(WINAPI*)(DWORD nOption, DWORD nValue);
using GetConfig = DWORD(WINAPI*)(DWORD nOption);
using GetVersion = DWORD(WINAPI*)();
using StreamCreateFile = DWORD(WINAPI*)(BOOL bMemory, const void* pFile, uint64_t nOffset, uint64_t nLength,
                                        DWORD nFlags);
using StreamFree = BOOL(WINAPI*)(DWORD hStream);
using ChannelPlay = BOOL(WINAPI*)(DWORD hChannel, BOOL bRestart);
using ChannelStop = BOOL(WINAPI*)(DWORD hChannel);
using ErrorGetCode = int(WINAPI*)();
using ChannelIsActive = DWORD(WINAPI*)(DWORD hChannel);
using ChannelFlags = DWORD(WINAPI*)(DWORD hChannel, DWORD nFlags, DWORD nMask);
using PluginLoad = DWORD(WINAPI*)(const char* pszFile, DWORD nFlags);
using ChannelGetPosition = uint64_t(WINAPI*)(DWORD hChannel, DWORD nMode);
using ChannelBytes2Seconds = double(WINAPI*)(DWORD hChannel, uint64_t nBytes);
using ChannelGetLength = uint64_t(WINAPI*)(DWORD hChannel, DWORD nMode);

class CLibrary
{
public:
    CLibrary() = default;
    ~CLibrary();
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    // Loads the library, looks the functions up, initialises it and loads
    // its plug-ins, logging each step and each path; IsUsable() tells the
    // outcome. A bare name, the library's or a plug-in's, is the file of
    // that name in the program's folder and nowhere else.
    void Load(const std::string& path);
    // BASS_Free and unloading, when it was usable.
    void Unload();
    bool IsUsable() const { return m_bUsable; }
    // 0 when the library has no BASS_ErrorGetCode.
    int ErrorCode() const { return pErrorGetCode ? pErrorGetCode() : 0; }

    Init pInit = nullptr;
    Free pFree = nullptr;
    SetConfig pSetConfig = nullptr;
    GetConfig pGetConfig = nullptr;
    GetVersion pGetVersion = nullptr;
    StreamCreateFile pStreamCreateFile = nullptr;
    StreamFree pStreamFree = nullptr;
    ChannelPlay pChannelPlay = nullptr;
    ChannelStop pChannelStop = nullptr;
    ErrorGetCode pErrorGetCode = nullptr;
    ChannelIsActive pChannelIsActive = nullptr;
    ChannelFlags pChannelFlags = nullptr;
    PluginLoad pPluginLoad = nullptr;
    ChannelGetPosition pChannelGetPosition = nullptr;
    ChannelBytes2Seconds pChannelBytes2Seconds = nullptr;
    ChannelGetLength pChannelGetLength = nullptr;

private:
    HMODULE m_hModule = nullptr;
    bool m_bUsable = false;
};
} // namespace Bass
