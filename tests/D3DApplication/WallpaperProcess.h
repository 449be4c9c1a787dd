#pragma once
// The test screensaver run as a wallpaper in a process of its own: a copy
// named "TestWallpaper.exe" that the prefix runs as Windows 10 (desktop
// composition on, so its window goes behind the icons), the stand-in shell
// whose worker takes that window, and the registry values the wallpaper
// changes, each put back at the end. Logs go to a fresh folder.

#include <windows.h>

#include "ChildProcess.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "TestScreensaverApp.h"
#include "frontend/KeySnapshot.h"

#include <functional>
#include <string>

// True once the condition holds, polled every 20 ms; false after the time.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD dwMilliseconds)
{
    const DWORD dwStart = GetTickCount();
    while (!condition())
    {
        if (GetTickCount() - dwStart > dwMilliseconds)
            return false;
        Sleep(20);
    }
    return true;
}

// What the test screensaver of that process shows; false when nothing.
inline bool ReadCounters(DWORD dwProcessId, TestScreensaverCounters& counters)
{
    const HANDLE hMapping = OpenFileMappingA(FILE_MAP_READ, FALSE, CountersName(dwProcessId).c_str());
    if (!hMapping)
        return false;
    const void* pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, sizeof(TestScreensaverCounters));
    if (pView)
    {
        const auto& shown = *static_cast<const TestScreensaverCounters*>(pView);
        counters.nFrames = shown.nFrames;
        counters.nProcessorTime = shown.nProcessorTime;
        UnmapViewOfFile(pView);
    }
    CloseHandle(hMapping);
    return pView != nullptr;
}

// The frames the test screensaver of that process drew; -1 when it shows
// none.
inline LONG FramesDrawn(DWORD dwProcessId)
{
    TestScreensaverCounters counters = {};
    return ReadCounters(dwProcessId, counters) ? counters.nFrames : -1;
}

class WallpaperSetting
{
public:
    explicit WallpaperSetting(const std::string& folderName) : m_Folder(TestPaths::FreshFolder(folderName))
    {
        m_Maker.SetText("LogsRootDir", m_Folder);
        m_Maker.Delete("DisableLogging");
        m_Product.SetText("SoundsInWallpaper", "2: 1");
        m_Product.SetText("MusicInWallpaper", "2: 1");
        m_Program = m_Folder + "\\TestWallpaper.exe";
        m_bReady = CopyFileA((ProgramFolder() + "TestScreensaver.exe").c_str(), m_Program.c_str(), FALSE) &&
                   m_Version.SetText("Version", "win10") && m_Shell.Progman();
    }

    // The program copied, the version set and the shell running.
    bool IsReady() const { return m_bReady; }
    const std::string& Program() const { return m_Program; }
    std::string Log() const { return ReadFile(m_Folder + "\\Simple Wallpaper.log"); }
    size_t LogCount(const std::string& text) const { return CountOf(Log(), text); }

    KeySnapshot m_Maker{RegistryKeys::kMaker};
    KeySnapshot m_Product{kTestScreensaverKey};
    KeySnapshot m_Run{D3DApp::kRunKey, KEY_WOW64_64KEY, HKEY_CURRENT_USER};
    KeySnapshot m_Desktop{"Control Panel\\Desktop", 0, HKEY_CURRENT_USER};

private:
    std::string m_Folder;
    std::string m_Program;
    KeySnapshot m_Version{"Software\\Wine\\AppDefaults\\TestWallpaper.exe", 0, HKEY_CURRENT_USER};
    FakeShell m_Shell;
    bool m_bReady = false;
};

// The window of the process in the shell's worker behind the icons; null
// when it has none there.
inline HWND WindowBehindIcons(DWORD dwProcessId)
{
    for (HWND hWnd = FindWindowExA(WorkerBehindIcons(), nullptr, nullptr, nullptr); hWnd;
         hWnd = FindWindowExA(WorkerBehindIcons(), hWnd, nullptr, nullptr))
    {
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hWnd, &dwOwner);
        if (dwOwner == dwProcessId)
            return hWnd;
    }
    return nullptr;
}

// A wallpaper started in the setting; its window once it drew a frame.
class WallpaperProcess : public Process
{
public:
    explicit WallpaperProcess(const WallpaperSetting& setting, const std::string& switches = "/w")
        : Process(setting.Program(), switches)
    {
        const bool bDrawn =
            WaitUntil([this] { return !IsRunning() || FramesDrawn(Id()) > 0; }, 60000) && FramesDrawn(Id()) > 0;
        m_hWnd = bDrawn ? WindowBehindIcons(Id()) : nullptr;
    }
    HWND Window() const { return m_hWnd; }
    LONG Frames() const { return FramesDrawn(Id()); }
    // Whether it draws: more frames within the time.
    bool Draws(DWORD dwMilliseconds = 5000) const
    {
        const LONG nStart = Frames();
        return WaitUntil([&] { return Frames() > nStart; }, dwMilliseconds);
    }
    // Whether it stopped drawing within the time: no new frame for 1.5 s.
    bool StopsDrawing(DWORD dwMilliseconds = 10000) const
    {
        LONG nLast = Frames();
        DWORD dwSame = 0;
        for (DWORD dwWaited = 0; dwWaited < dwMilliseconds; dwWaited += 100)
        {
            Sleep(100);
            const LONG nNow = Frames();
            dwSame = nNow == nLast ? dwSame + 100 : 0;
            nLast = nNow;
            if (dwSame >= 1500)
                return true;
        }
        return false;
    }
    void Command(UINT nId) const { PostMessageA(m_hWnd, WM_COMMAND, nId, 0); }

private:
    HWND m_hWnd = nullptr;
};
