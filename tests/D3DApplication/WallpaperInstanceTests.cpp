// The test screensaver as a wallpaper in its own process, behind the
// stand-in shell's worker: its tray icon and menu, the commands posted to
// it, the restart that takes over, the pause while a screensaver runs and
// the stop on a new desktop picture.

#include <gtest/gtest.h>

#include "WallpaperProcess.h"

#include <algorithm>
#include <vector>

namespace
{
const D3DApp::InstanceNames& kWallpaper = D3DApp::GetInstanceNames(true);

// Whether the notification area holds the wallpaper icon of the window: an
// empty change is refused for an icon that is not there.
bool HasTrayIcon(HWND hWnd)
{
    NOTIFYICONDATAA icon = {};
    icon.cbSize = sizeof(icon);
    icon.hWnd = hWnd;
    icon.uID = D3DApp::kTrayIconId;
    return Shell_NotifyIconA(NIM_MODIFY, &icon) != FALSE;
}

// The visible menu windows of the process.
std::vector<HWND> MenuWindows(DWORD dwProcessId)
{
    std::vector<HWND> menus = ProcessWindows(dwProcessId, "#32768");
    menus.erase(std::remove_if(menus.begin(), menus.end(), [](HWND hWnd) { return !IsWindowVisible(hWnd); }),
                menus.end());
    return menus;
}

void RightClickIcon(HWND hWnd)
{
    PostMessageA(hWnd, D3DApp::kTrayCallbackMessage, D3DApp::kTrayIconId, WM_RBUTTONUP);
}

// Keys pressed in a menu window, as its menu loop reads them.
void PressKeys(HWND hMenuWindow, const std::vector<WPARAM>& keys)
{
    for (const WPARAM key : keys)
    {
        PostMessageA(hMenuWindow, WM_KEYDOWN, key, 1);
        PostMessageA(hMenuWindow, WM_KEYUP, key, 0xC0000001);
    }
}

std::string SystemFolder()
{
    char szFolder[MAX_PATH] = {};
    GetSystemDirectoryA(szFolder, MAX_PATH);
    return szFolder;
}

class WallpaperInstanceTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Setting.IsReady()); }

    WallpaperSetting m_Setting{"WallpaperInstance"};
};

TEST_F(WallpaperInstanceTest, BehindTheIconsWithItsIconMenuAndCommands)
{
    WallpaperProcess wallpaper(m_Setting);
    const HWND hWnd = wallpaper.Window();
    ASSERT_NE(nullptr, hWnd) << m_Setting.Log();
    EXPECT_TRUE(GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(HasTrayIcon(hWnd));

    // A dismissed menu posts command 0, which does nothing.
    RightClickIcon(hWnd);
    std::vector<HWND> menus;
    ASSERT_TRUE(WaitUntil([&] { return (menus = MenuWindows(wallpaper.Id())).size() == 1; }, 10000));
    PressKeys(menus[0], {VK_ESCAPE});
    ASSERT_TRUE(WaitUntil([&] { return MenuWindows(wallpaper.Id()).empty(); }, 10000));
    EXPECT_TRUE(wallpaper.Draws());

    // Two quick clicks: two menu threads, each posting its own command.
    // Here one menu ending ends the other too, which then posts 0.
    RightClickIcon(hWnd);
    RightClickIcon(hWnd);
    ASSERT_TRUE(WaitUntil([&] { return (menus = MenuWindows(wallpaper.Id())).size() == 2; }, 10000));
    PressKeys(menus[0], {VK_DOWN, VK_DOWN, VK_RETURN}); // "Stop"
    WaitUntil([&] { return m_Setting.LogCount("Wallpaper command ") == 3; }, 3000);
    for (const HWND hMenu : MenuWindows(wallpaper.Id()))
        PressKeys(hMenu, {VK_ESCAPE});
    ASSERT_TRUE(WaitUntil([&] { return m_Setting.LogCount("Wallpaper command ") == 3; }, 10000)) << m_Setting.Log();
    EXPECT_EQ(1u, m_Setting.LogCount("Wallpaper command 1003"));
    EXPECT_EQ(2u, m_Setting.LogCount("Wallpaper command 0"));
    EXPECT_TRUE(wallpaper.StopsDrawing());
    EXPECT_EQ(1u, m_Setting.LogCount("Sound: ToggleMuteAllSounds"));
    EXPECT_EQ(1u, m_Setting.LogCount("Sound: music ToggleMute"));

    wallpaper.Command(D3DApp::kCommandStart);
    EXPECT_TRUE(wallpaper.Draws());
    EXPECT_EQ(2u, m_Setting.LogCount("Sound: ToggleMuteAllSounds"));
    const auto runValue = [this] { return m_Setting.m_Run.Read()[D3DApp::kRunValueName].Text(); };
    wallpaper.Command(D3DApp::kCommandRunAtStartup);
    EXPECT_TRUE(WaitUntil([&] { return runValue() == "\"" + m_Setting.Program() + "\" /w"; }, 5000)) << runValue();
    wallpaper.Command(D3DApp::kCommandRunAtStartup);
    EXPECT_TRUE(
        WaitUntil([&] { return m_Setting.m_Run.Read().count(D3DApp::kRunValueName) && runValue().empty(); }, 5000));

    // The prefix has no settings program: logged, and it keeps running.
    wallpaper.Command(D3DApp::kCommandSettings);
    const std::string settings =
        "Opening settings: \"" + SystemFolder() + "\\" + kTestScreensaverTitle + ".scr\" /c ... failed (2)";
    EXPECT_TRUE(WaitUntil([&] { return m_Setting.LogCount(settings) == 1; }, 5000)) << m_Setting.Log();
    EXPECT_TRUE(wallpaper.Draws());

    // Unknown commands and other mouse messages do nothing.
    wallpaper.Command(1005);
    PostMessageA(hWnd, D3DApp::kTrayCallbackMessage, D3DApp::kTrayIconId, WM_LBUTTONUP);
    EXPECT_TRUE(wallpaper.Draws());
    EXPECT_TRUE(MenuWindows(wallpaper.Id()).empty());

    wallpaper.Command(D3DApp::kCommandExit);
    EXPECT_EQ(0, wallpaper.WaitForExit(30000));
    EXPECT_FALSE(HasTrayIcon(hWnd));
}

// Every composited desktop: the wallpaper is a window behind the icons,
// and it rests while its monitor is off.
TEST_F(WallpaperInstanceTest, BehindTheIconsItRestsWhileTheMonitorIsOff)
{
    WallpaperProcess wallpaper(m_Setting);
    const HWND hWnd = wallpaper.Window();
    ASSERT_NE(nullptr, hWnd) << m_Setting.Log();
    ASSERT_TRUE(GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD);
    EXPECT_TRUE(wallpaper.Draws());

    ASSERT_TRUE(SendMonitorPower(wallpaper.Id(), hWnd, 0));
    EXPECT_TRUE(WaitUntil([&] { return m_Setting.LogCount("PBT_POWERSETTINGCHANGE received: Monitor Off") == 1; },
                          5000))
        << m_Setting.Log();
    EXPECT_TRUE(wallpaper.StopsDrawing()) << "frames for a dark monitor";
    EXPECT_FALSE(wallpaper.Draws(2000));

    ASSERT_TRUE(SendMonitorPower(wallpaper.Id(), hWnd, 1));
    EXPECT_TRUE(WaitUntil([&] { return m_Setting.LogCount("PBT_POWERSETTINGCHANGE received: Monitor On") == 1; },
                          5000))
        << m_Setting.Log();
    EXPECT_TRUE(wallpaper.Draws());

    wallpaper.Command(D3DApp::kCommandExit);
    EXPECT_EQ(0, wallpaper.WaitForExit(30000)) << m_Setting.Log();
}

TEST_F(WallpaperInstanceTest, ARestartTakesOver)
{
    WallpaperProcess first(m_Setting);
    ASSERT_NE(nullptr, first.Window()) << m_Setting.Log();
    first.Command(D3DApp::kCommandRestart);
    EXPECT_EQ(0, first.WaitForExit(30000));
    EXPECT_EQ(1u, m_Setting.LogCount("Restarting \"" + m_Setting.Program() + "\" /w ... succeeded")) << m_Setting.Log();

    // The new instance publishes itself as the holder once it has the mutex.
    DWORD dwSecond = 0;
    const auto readHolder = [&]
    {
        if (const HANDLE hMapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kWallpaper.pszHolder))
        {
            if (const void* pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, sizeof(DWORD)))
            {
                dwSecond = *static_cast<const volatile DWORD*>(pView);
                UnmapViewOfFile(pView);
            }
            CloseHandle(hMapping);
        }
        return dwSecond != 0 && dwSecond != first.Id();
    };
    ASSERT_TRUE(WaitUntil(readHolder, 60000));
    const HANDLE hSecond = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, dwSecond);
    ASSERT_NE(nullptr, hSecond);
    EXPECT_TRUE(WaitUntil([&] { return FramesDrawn(dwSecond) > 0; }, 60000));
    EXPECT_TRUE(HasTrayIcon(WindowBehindIcons(dwSecond)));
    EXPECT_FALSE(HasTrayIcon(first.Window()));

    if (const HANDLE hQuit = OpenEventA(EVENT_MODIFY_STATE, FALSE, kWallpaper.pszQuitEvent))
    {
        SetEvent(hQuit);
        CloseHandle(hQuit);
    }
    if (WaitForSingleObject(hSecond, 30000) != WAIT_OBJECT_0)
    {
        ADD_FAILURE() << "the restarted wallpaper did not quit";
        TerminateProcess(hSecond, 1);
        WaitForSingleObject(hSecond, 5000);
    }
    CloseHandle(hSecond);
}

TEST_F(WallpaperInstanceTest, PausesWhileAScreensaverRuns)
{
    WallpaperProcess wallpaper(m_Setting);
    ASSERT_NE(nullptr, wallpaper.Window()) << m_Setting.Log();
    {
        Process screensaver(ProgramFolder() + "TestScreensaver.exe", "");
        EXPECT_TRUE(wallpaper.StopsDrawing());
        EXPECT_TRUE(WaitUntil([&] { return m_Setting.LogCount("Sound: ToggleMuteAllSounds") == 1; }, 5000));
        EXPECT_EQ(1u, m_Setting.LogCount("Sound: music ToggleMute"));
        if (const HANDLE hQuit = OpenEventA(EVENT_MODIFY_STATE, FALSE, D3DApp::GetInstanceNames(false).pszQuitEvent))
        {
            SetEvent(hQuit);
            CloseHandle(hQuit);
        }
        EXPECT_EQ(0, screensaver.WaitForExit(30000));
    }
    EXPECT_TRUE(wallpaper.Draws(10000));
    EXPECT_EQ(2u, m_Setting.LogCount("Sound: ToggleMuteAllSounds"));
    EXPECT_EQ(2u, m_Setting.LogCount("Sound: music ToggleMute"));
    wallpaper.Command(D3DApp::kCommandExit);
    EXPECT_EQ(0, wallpaper.WaitForExit(30000)) << m_Setting.Log();
}

TEST_F(WallpaperInstanceTest, ANewDesktopPictureStopsItOnce)
{
    WallpaperProcess wallpaper(m_Setting);
    ASSERT_NE(nullptr, wallpaper.Window()) << m_Setting.Log();
    const auto setPicture = [](const std::string& path)
    {
        Process reg(SystemFolder() + "\\reg.exe",
                    "add \"HKCU\\Control Panel\\Desktop\" /v WallPaper /d \"" + path + "\" /f");
        return reg.WaitForExit(30000);
    };
    const std::string longPath = "C:\\Pictures\\" + std::string(300, 'p');
    ASSERT_EQ(0, setPicture(longPath + "1.bmp"));
    EXPECT_TRUE(wallpaper.StopsDrawing());
    const char* pszBalloon = "Tray balloon: Wallpaper has been stopped.";
    EXPECT_EQ(1u, m_Setting.LogCount(pszBalloon)) << m_Setting.Log();

    // Changed again while stopped: nothing; started, it runs on.
    ASSERT_EQ(0, setPicture(longPath + "2.bmp"));
    wallpaper.Command(D3DApp::kCommandStart);
    EXPECT_TRUE(wallpaper.Draws());
    Sleep(1000);
    EXPECT_TRUE(wallpaper.Draws());
    EXPECT_EQ(1u, m_Setting.LogCount(pszBalloon));

    // Differing only past 260 characters is a new picture.
    ASSERT_EQ(0, setPicture(longPath + "3.bmp"));
    EXPECT_TRUE(wallpaper.StopsDrawing());
    EXPECT_EQ(2u, m_Setting.LogCount(pszBalloon));
    wallpaper.Command(D3DApp::kCommandExit);
    EXPECT_EQ(0, wallpaper.WaitForExit(30000)) << m_Setting.Log();
}
} // namespace
