// The wallpaper's control in the test process: the menu it shows, the
// commands posted to its window, the stop and start with their mutes, the
// pause while a screensaver runs and the "Run" value.

#include <gtest/gtest.h>

#include "Engine/D3DApplication/InstanceLock.h"
#include "ProbeWindow.h"
#include "Support/LogCapture.h"
#include "TestScreensaverApp.h"
#include "frontend/KeySnapshot.h"

#include <map>

namespace
{
class WallpaperProbe : public CTestScreensaverApp
{
public:
    WallpaperProbe() : CTestScreensaverApp("/w")
    {
        m_bActive = true;
        m_bSoundAvailable = true;
        m_pMusicPlayer = m_Sound.CreateMusicPlayer();
    }
    void SetWindow(HWND hWnd) { m_hWnd = hWnd; }
    void SetPauseEvent(HANDLE hEvent) { m_hPauseEvent = hEvent; }
    void SetSetting(const char* pszKey, int nValue) { m_Settings.GetOrCreate(pszKey) = NodeValue(nValue); }
    bool Active() const { return m_bActive; }
    bool SoundsMuted() const { return m_bSoundsMutedByWallpaper; }
    bool RunAtStartup() const { return m_bRunAtStartup; }
    void SetRunAtStartup(bool bOn) { m_bRunAtStartup = bOn; }
    void SetDesktopChild() { m_bDesktopChildMode = true; }
    bool Paused() const { return m_bPausedForScreensaver != 0; }
    // The watch of the desktop picture as the set-up arms it.
    void WatchDesktopPicture()
    {
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_NOTIFY, &m_hDesktopKey));
        m_hDesktopKeyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        m_WallPaperPath = KeySnapshot(kDesktopKey, 0, HKEY_CURRENT_USER).Read()["WallPaper"].Text();
        ASSERT_EQ(ERROR_SUCCESS,
                  RegNotifyChangeKeyValue(m_hDesktopKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_hDesktopKeyEvent, TRUE));
    }
    // The monitor's power state polled through the recording power system.
    void WatchMonitorByPolling()
    {
        m_Power.bRegistration = false;
        SetUpPower();
    }
    void SwitchMonitorOffAndOn()
    {
        m_Power.bMonitorPowered = false;
        CheckMonitorPower();
        m_Power.bMonitorPowered = true;
        CheckMonitorPower();
    }
    ~WallpaperProbe() override
    {
        // The power system is a member of the test application.
        ReleasePowerWatch();
        if (m_hDesktopKey)
            RegCloseKey(m_hDesktopKey);
        if (m_hDesktopKeyEvent)
            CloseHandle(m_hDesktopKeyEvent);
        m_hDesktopKey = nullptr;
        m_hDesktopKeyEvent = nullptr;
    }
    static constexpr const char* kDesktopKey = "Control Panel\\Desktop";
    LRESULT Message(UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        return HandleWallpaperMessage(m_hWnd, uMsg, wParam, lParam) ? 0 : -1;
    }
};

class WallpaperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Product.Clear();
        ASSERT_NE(nullptr, m_hWnd);
        m_App.SetWindow(m_hWnd);
        m_App.SetSetting("SoundsInWallpaper", 1);
        m_App.SetSetting("MusicInWallpaper", 1);
        m_App.m_Sound.Calls.clear();
    }
    bool TakeClose() { return m_Window.TakeClose(); }

    KeySnapshot m_Product{kTestScreensaverKey};
    KeySnapshot m_Run{D3DApp::kRunKey, KEY_WOW64_64KEY, HKEY_CURRENT_USER};
    ProbeWindow m_Window{"Wallpaper probe window"};
    const HWND m_hWnd = m_Window.Handle();
    WallpaperProbe m_App;
};

struct MenuItem
{
    UINT nId;
    UINT nState;
    std::string text;
};

std::vector<MenuItem> ReadMenu(HMENU hMenu)
{
    std::vector<MenuItem> items;
    for (int i = 0; i < GetMenuItemCount(hMenu); ++i)
    {
        char szText[64] = {};
        GetMenuStringA(hMenu, static_cast<UINT>(i), szText, sizeof(szText), MF_BYPOSITION);
        items.push_back({GetMenuItemID(hMenu, i), GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION), szText});
    }
    return items;
}

std::string Identity(const std::string& text)
{
    return text;
}
} // namespace

TEST(WallpaperRules, RestartAfterAChangedModeOrALostComposition)
{
    const auto adapter = [](UINT nOrdinal, UINT nWidth, UINT nHeight)
    {
        AdapterRecord record;
        record.nOrdinal = nOrdinal;
        record.d3ddmDesktop.Width = nWidth;
        record.d3ddmDesktop.Height = nHeight;
        return record;
    };
    const std::vector<AdapterRecord> kMainOnly = {adapter(0, 1024, 768)};
    // The main adapter's record need not come first.
    const std::vector<AdapterRecord> kMainSecond = {adapter(1, 1280, 1024), adapter(0, 1024, 768)};
    const std::vector<AdapterRecord> kNoMain = {adapter(1, 1280, 1024)};
    const struct
    {
        const char* name;
        const std::vector<AdapterRecord>& adapters;
        UINT nWidth, nHeight;
        bool bChild, bComposition, bRestart;
    } rows[] = {
        {"neither", kMainOnly, 1024, 768, false, false, false},
        {"display mode changed", kMainOnly, 1280, 768, false, true, true},
        {"height changed, child", kMainOnly, 1024, 720, true, true, true},
        {"child without composition", kMainOnly, 1024, 768, true, false, true},
        {"child with composition", kMainOnly, 1024, 768, true, true, false},
        {"main record second, unchanged", kMainSecond, 1024, 768, false, true, false},
        {"main record second, changed", kMainSecond, 1280, 1024, false, true, true},
        {"no record of the main adapter", kNoMain, 1024, 768, false, true, false},
        {"no record, child without composition", kNoMain, 1024, 768, true, false, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        D3DDISPLAYMODE mode = {};
        mode.Width = row.nWidth;
        mode.Height = row.nHeight;
        EXPECT_EQ(row.bRestart, D3DApp::NeedsRendererRestart(mode, D3DADAPTER_DEFAULT, row.adapters, row.bChild,
                                                             row.bComposition));
    }
}

TEST(WallpaperRules, RunValueIsOursInAnyCaseOnly)
{
    const std::string ours = "\"C:\\Program Files\\A\\Renderer.exe\" /w";
    EXPECT_TRUE(D3DApp::IsRunValueOurs("\"c:\\PROGRAM files\\a\\renderer.EXE\" /W", ours));
    EXPECT_TRUE(D3DApp::IsRunValueOurs(ours, ours));
    EXPECT_FALSE(D3DApp::IsRunValueOurs("C:\\Program Files\\A\\Renderer.exe /w", ours)); // other quoting
    EXPECT_FALSE(D3DApp::IsRunValueOurs("", ours));
    EXPECT_FALSE(D3DApp::IsRunValueOurs("", ""));
    // Any length of module path.
    EXPECT_EQ('"', D3DApp::GetWallpaperCommandLine().front());
    EXPECT_EQ("\" /w", D3DApp::GetWallpaperCommandLine().substr(D3DApp::GetWallpaperCommandLine().size() - 4));
}

TEST(WallpaperMenu, ItemsStatesAndChecks)
{
    D3DApp::TrayMenuState state;
    state.bActive = true;
    state.bSounds = true;
    const HMENU hMenu = D3DApp::BuildTrayMenu(state, Identity);
    const std::vector<MenuItem> items = ReadMenu(hMenu);
    DestroyMenu(hMenu);
    ASSERT_EQ(13u, items.size());
    EXPECT_EQ(1002u, items[0].nId);
    EXPECT_EQ("Start", items[0].text);
    EXPECT_TRUE(items[0].nState & MF_GRAYED);
    EXPECT_EQ(1003u, items[1].nId);
    EXPECT_FALSE(items[1].nState & MF_GRAYED);
    EXPECT_EQ("Enable sounds", items[5].text);
    EXPECT_TRUE(items[5].nState & MF_CHECKED);
    EXPECT_EQ("Enable music", items[6].text);
    EXPECT_FALSE(items[6].nState & MF_CHECKED);
    EXPECT_EQ(1006u, items[10].nId);
    EXPECT_FALSE(items[10].nState & MF_CHECKED);
    EXPECT_EQ(1001u, items[12].nId);

    // Stopped, without the sound items, started with Windows.
    state = {};
    state.bSoundsItem = false;
    state.bMusicItem = false;
    state.bRunAtStartup = true;
    const HMENU hStopped = D3DApp::BuildTrayMenu(state, [](const std::string& text) { return "x" + text; });
    const std::vector<MenuItem> stopped = ReadMenu(hStopped);
    DestroyMenu(hStopped);
    ASSERT_EQ(11u, stopped.size());
    EXPECT_EQ("xStart", stopped[0].text);
    EXPECT_FALSE(stopped[0].nState & MF_GRAYED);
    EXPECT_TRUE(stopped[1].nState & MF_GRAYED);
    EXPECT_EQ(1004u, stopped[6].nId);
    EXPECT_TRUE(stopped[8].nState & MF_CHECKED);
}

TEST_F(WallpaperTest, StopAndStartMuteAndUnmuteWhatPlaysInTheWallpaper)
{
    EXPECT_EQ(0, m_App.Message(WM_COMMAND, 1003, 0));
    EXPECT_FALSE(m_App.Active());
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds", "music ToggleMute"}), m_App.m_Sound.Calls);
    m_App.m_Sound.Calls.clear();

    EXPECT_EQ(0, m_App.Message(WM_COMMAND, 1002, 0));
    EXPECT_TRUE(m_App.Active());
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds", "music ToggleMute"}), m_App.m_Sound.Calls);
    m_App.m_Sound.Calls.clear();

    // Nothing plays in the wallpaper: stop and start leave the sounds.
    m_App.SetSetting("SoundsInWallpaper", 0);
    m_App.SetSetting("MusicInWallpaper", 0);
    m_App.StopWallpaper();
    m_App.StartWallpaper();
    EXPECT_TRUE(m_App.m_Sound.Calls.empty());
    EXPECT_FALSE(TakeClose());
}

TEST_F(WallpaperTest, SoundToggleMutesAtOnceOnlyWhileRunning)
{
    m_App.Message(WM_COMMAND, 1008, 0);
    EXPECT_EQ("2: 0", m_Product.Read()["SoundsInWallpaper"].Text());
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds"}), m_App.m_Sound.Calls);
    EXPECT_FALSE(m_App.IsSoundsInWallpaper());

    m_App.StopWallpaper();
    m_App.m_Sound.Calls.clear();
    m_App.Message(WM_COMMAND, 1008, 0);
    EXPECT_EQ("2: 1", m_Product.Read()["SoundsInWallpaper"].Text());
    EXPECT_TRUE(m_App.m_Sound.Calls.empty());
    EXPECT_TRUE(m_App.SoundsMuted());
    m_App.StartWallpaper(); // the start unmutes them
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds", "music ToggleMute"}), m_App.m_Sound.Calls);

    m_App.Message(WM_COMMAND, 1009, 0);
    EXPECT_EQ("2: 0", m_Product.Read()["MusicInWallpaper"].Text());
}

TEST_F(WallpaperTest, RunAtStartupWritesTheCommandThenAnEmptyValue)
{
    m_App.Message(WM_COMMAND, 1006, 0);
    EXPECT_EQ(D3DApp::GetWallpaperCommandLine(), m_Run.Read()[D3DApp::kRunValueName].Text());
    m_App.Message(WM_COMMAND, 1006, 0);
    std::map<std::string, KeySnapshot::Value> values = m_Run.Read();
    ASSERT_TRUE(values.count(D3DApp::kRunValueName));
    EXPECT_EQ("", values[D3DApp::kRunValueName].Text());

    // Read back: other letter case is on, an empty value off, a missing one
    // leaves the flag.
    std::string upper = D3DApp::GetWallpaperCommandLine();
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    m_Run.SetText(D3DApp::kRunValueName, upper);
    m_App.ReadRunAtStartup();
    EXPECT_TRUE(m_App.RunAtStartup());
    m_Run.Delete(D3DApp::kRunValueName);
    m_App.ReadRunAtStartup();
    EXPECT_TRUE(m_App.RunAtStartup());
    m_Run.SetText(D3DApp::kRunValueName, "");
    m_App.ReadRunAtStartup();
    EXPECT_FALSE(m_App.RunAtStartup());
}

TEST_F(WallpaperTest, ExitClosesAndBadInputDoesNothing)
{
    EXPECT_EQ(0, m_App.Message(WM_COMMAND, 0, 0)); // a dismissed menu
    EXPECT_EQ(0, m_App.Message(WM_COMMAND, 1005, 0));
    EXPECT_EQ(-1, m_App.Message(WM_COMMAND, MAKEWPARAM(1001, 1), 0)); // not a menu command
    EXPECT_EQ(0, m_App.Message(D3DApp::kTrayCallbackMessage, 0, WM_LBUTTONUP));
    EXPECT_EQ(-1, m_App.Message(WM_TIMER, 0, 0));
    EXPECT_TRUE(m_App.Active());
    EXPECT_FALSE(TakeClose());
    EXPECT_TRUE(m_App.m_Sound.Calls.empty());

    EXPECT_EQ(0, m_App.Message(WM_COMMAND, 1001, 0));
    EXPECT_FALSE(m_App.Active());
    EXPECT_TRUE(TakeClose());
}

TEST_F(WallpaperTest, PausesForAScreensaverAndResumesWhenItsMutexIsGone)
{
    const HANDLE hPause = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_App.SetPauseEvent(hPause);
    m_App.CheckWallpaperPause(); // the first pass starts the once-a-second clock
    const HANDLE hScreensaver = CreateMutexA(nullptr, FALSE, D3DApp::kScreensaverRunningMutex);
    SetEvent(hPause);
    m_App.CheckWallpaperPause(); // within the second: nothing
    EXPECT_TRUE(m_App.Active());
    Sleep(1050);
    m_App.CheckWallpaperPause();
    EXPECT_FALSE(m_App.Active());
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds", "music ToggleMute"}), m_App.m_Sound.Calls);
    m_App.m_Sound.Calls.clear();

    Sleep(1050);
    m_App.CheckWallpaperPause(); // the screensaver still runs
    EXPECT_FALSE(m_App.Active());
    CloseHandle(hScreensaver);
    Sleep(1050);
    m_App.CheckWallpaperPause();
    EXPECT_TRUE(m_App.Active());
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds", "music ToggleMute"}), m_App.m_Sound.Calls);
    m_App.SetPauseEvent(nullptr);
    CloseHandle(hPause);
}

TEST_F(WallpaperTest, ASecondStopAndAStopWhilePausedStayStoppedAndMuted)
{
    m_App.Message(WM_COMMAND, 1003, 0);
    m_App.Message(WM_COMMAND, 1003, 0); // from a second menu opened meanwhile
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds", "music ToggleMute"}), m_App.m_Sound.Calls);
    m_App.Message(WM_COMMAND, 1002, 0);
    m_App.m_Sound.Calls.clear();

    const HANDLE hPause = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_App.SetPauseEvent(hPause);
    m_App.CheckWallpaperPause();
    SetEvent(hPause);
    Sleep(1050);
    m_App.CheckWallpaperPause();
    ASSERT_TRUE(m_App.Paused());
    m_App.Message(WM_COMMAND, 1003, 0);
    EXPECT_FALSE(m_App.Paused());
    Sleep(1050);
    m_App.CheckWallpaperPause(); // no screensaver runs: a pause would end here
    EXPECT_FALSE(m_App.Active());
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds", "music ToggleMute"}), m_App.m_Sound.Calls);
    m_App.SetPauseEvent(nullptr);
    CloseHandle(hPause);
}

// The monitor's power switches drawing off and on again; it neither starts
// a wallpaper the user stopped nor ends a pause for a screensaver, whose
// end unmutes what plays in the wallpaper.
TEST_F(WallpaperTest, TheMonitorComingOnLeavesAStoppedOrPausedWallpaperSo)
{
    m_App.WatchMonitorByPolling();
    m_App.SwitchMonitorOffAndOn();
    EXPECT_TRUE(m_App.Active()) << "running";

    m_App.Message(WM_COMMAND, 1003, 0);
    m_App.SwitchMonitorOffAndOn();
    EXPECT_FALSE(m_App.Active()) << "stopped by the user";
    m_App.Message(WM_COMMAND, 1002, 0);
    ASSERT_TRUE(m_App.Active());
    m_App.m_Sound.Calls.clear();

    const HANDLE hPause = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_App.SetPauseEvent(hPause);
    m_App.CheckWallpaperPause();
    const HANDLE hScreensaver = CreateMutexA(nullptr, FALSE, D3DApp::kScreensaverRunningMutex);
    SetEvent(hPause);
    Sleep(1050);
    m_App.CheckWallpaperPause();
    ASSERT_TRUE(m_App.Paused());
    m_App.SwitchMonitorOffAndOn(); // the screensaver blanked the monitor
    EXPECT_FALSE(m_App.Active()) << "paused while the screensaver runs";
    CloseHandle(hScreensaver);
    Sleep(1050);
    m_App.CheckWallpaperPause();
    EXPECT_TRUE(m_App.Active());
    EXPECT_FALSE(m_App.Paused());
    EXPECT_EQ((std::vector<std::string>{"ToggleMuteAllSounds", "music ToggleMute", "ToggleMuteAllSounds",
                                        "music ToggleMute"}),
              m_App.m_Sound.Calls)
        << "muted by the pause, unmuted by its end";
    m_App.SetPauseEvent(nullptr);
    CloseHandle(hPause);
}

// The desktop's values of the prefix, put back at the end.
class WallpaperPictureTest : public WallpaperTest
{
protected:
    void SetPicture(const std::string& path) { ASSERT_TRUE(m_Desktop.SetText("WallPaper", path)); }

    KeySnapshot m_Desktop{WallpaperProbe::kDesktopKey, 0, HKEY_CURRENT_USER};
};

TEST_F(WallpaperPictureTest, PicturesOfAnyLengthAreComparedWhole)
{
    const std::string longPath = "C:\\Pictures\\" + std::string(300, 'a');
    SetPicture(longPath + "1.bmp");
    m_App.WatchDesktopPicture();
    EXPECT_FALSE(m_App.HasWallpaperChanged()); // nothing set since the watch

    const struct
    {
        std::string path;
        bool bChanged;
    } changes[] = {
        {longPath + "2.bmp", true},                         // differs past 260 characters
        {longPath + "2.bmp", false},                        // written again as it was
        {longPath + "2.bmp" + std::string(700, 'b'), true}, // longer still
        {"", true},
        {"C:\\Short.bmp", true},
    };
    for (const auto& change : changes)
    {
        SetPicture(change.path);
        EXPECT_EQ(change.bChanged, m_App.HasWallpaperChanged()) << change.path.size() << " characters";
    }
    // Another value of the key wakes the watch but is no new picture.
    m_Desktop.SetText("WallpaperStyle", "2");
    EXPECT_FALSE(m_App.HasWallpaperChanged());
}

TEST_F(WallpaperPictureTest, ANewPictureStopsOnceAndAStartTakesThePictureChosenMeanwhile)
{
    m_App.SetDesktopChild();
    SetPicture("C:\\First.bmp");
    m_App.WatchDesktopPicture();
    LogCapture log;
    const auto pictureChanged = [this] { return m_App.Message(WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0); };

    SetPicture("C:\\Second.bmp");
    EXPECT_EQ(0, pictureChanged());
    EXPECT_FALSE(m_App.Active());
    EXPECT_EQ(1u, log.Count("Tray balloon: Wallpaper has been stopped.\n"));
    SetPicture("C:\\Third.bmp");
    EXPECT_EQ(0, pictureChanged()); // stopped: nothing
    EXPECT_EQ(1u, log.Count("Tray balloon:"));

    m_App.Message(WM_COMMAND, 1002, 0);
    m_App.StopIfWallpaperChanged(); // after the first frame
    EXPECT_TRUE(m_App.Active()) << "the picture chosen while stopped stopped it again";
    SetPicture("C:\\Fourth.bmp");
    m_App.StopIfWallpaperChanged();
    EXPECT_FALSE(m_App.Active());
    EXPECT_EQ(2u, log.Count("Tray balloon: Wallpaper has been stopped.\n"));
}
