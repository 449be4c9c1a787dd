// Test screensavers as separate processes: the takeover of a running one,
// the forced end of one that does not answer, a mutex that stays taken, the
// wallpaper's pause event, the settings program after the run and a key
// that ends the run only once a frame is drawn.

#include <gtest/gtest.h>

#include "D3DApplication/Screenshot.h"
#include "Engine/D3DApplication/InstanceLock.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"
#include "ChildProcess.h"
#include "MovingQuadApp.h"
#include "TestScreensaverApp.h"
#include "frontend/KeySnapshot.h"

#include <shlobj.h>

#include <chrono>
#include <cstdio>

namespace
{
// The children publish their mapping, event and mutex under these names, so the tests take them
// from the same table as the program; false picks the screensaver's set, not the wallpaper's.
const D3DApp::InstanceNames& kScreensaver = D3DApp::GetInstanceNames(false);

// Waits until the mode's holder is the process; false after the time.
bool WaitForHolder(const Process& process, DWORD dwMilliseconds)
{
    // The time is counted in sleeps of 50 ms, so 30000 allows 600 rounds and the real wait is
    // somewhat longer.
    for (DWORD dwWaited = 0; dwWaited < dwMilliseconds; dwWaited += 50)
    {
        // The mapping is opened anew in each round and closed again: a handle kept here would keep
        // the named object alive after its maker has gone. Until some screensaver has made it, the
        // open fails and the round counts as "not yet".
        if (const HANDLE hMapping = OpenFileMappingA(FILE_MAP_READ, FALSE, kScreensaver.pszHolder))
        {
            DWORD dwHolder = 0;
            if (const void* pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, sizeof(DWORD)))
            {
                // Another process writes this value, so volatile makes the compiler read it from
                // the mapped memory. When the view fails, dwHolder stays 0, which matches no
                // child.
                dwHolder = *static_cast<const volatile DWORD*>(pView);
                UnmapViewOfFile(pView);
            }
            CloseHandle(hMapping);
            // During a takeover the mapping may still name the earlier holder, so a value other
            // than 0 is not enough; it must be the id of the process asked about.
            if (dwHolder == process.Id())
                return true;
        }
        // A child that has ended can no longer become the holder, so the wait stops at once and
        // does not use up its time.
        if (!process.IsRunning())
            return false;
        Sleep(50);
    }
    return false;
}

// Asks the running screensaver to quit through its event.
void AskToQuit()
{
    // Does nothing when the event cannot be opened, so callers first wait with WaitForHolder and
    // then check the exit code, which shows whether the request arrived.
    if (const HANDLE hQuit = OpenEventA(EVENT_MODIFY_STATE, FALSE, kScreensaver.pszQuitEvent))
    {
        SetEvent(hQuit);
        CloseHandle(hQuit);
    }
}

std::string SystemFolder()
{
    // The path comes without a closing backslash unless it is a drive's root; the caller adds its
    // own before the file name.
    char szFolder[MAX_PATH] = {};
    GetSystemDirectoryA(szFolder, MAX_PATH);
    return szFolder;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    // The steady clock is not moved by changes of the system time, so the durations checked and
    // printed stay true.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class ScreensaverInstanceTest : public testing::Test
{
protected:
    // The children are processes of their own and learn the log folder from the registry, so both
    // values must be in place before a test starts its first Process.
    void SetUp() override
    {
        m_Folder = TestPaths::FreshFolder("ScreensaverInstance");
        m_Maker.SetText("LogsRootDir", m_Folder);
        m_Maker.Delete("DisableLogging");
    }
    std::string Screensaver() const { return ProgramFolder() + "TestScreensaver.exe"; }

    KeySnapshot m_Maker{RegistryKeys::kMaker};
    std::string m_Folder;
};

TEST_F(ScreensaverInstanceTest, ASecondScreensaverTakesOver)
{
    Process first(Screensaver(), "");
    // The second may start only once the first is the holder, or either of the two could become
    // the one that takes over.
    ASSERT_TRUE(WaitForHolder(first, 30000));
    const auto start = std::chrono::steady_clock::now();
    Process second(Screensaver(), "");
    // The first closes on its quit event (0); one that needs more than the
    // second's one-second grace to close, as on a loaded machine, is ended (9).
    const int nFirstExit = first.WaitForExit(10000);
    EXPECT_TRUE(nFirstExit == 0 || nFirstExit == 9) << nFirstExit;
    std::printf("Takeover: the first ended with %d\n", nFirstExit);
    ASSERT_TRUE(WaitForHolder(second, 10000));
    std::printf("Takeover: the second screensaver held the mutex %.2f s after its start\n", SecondsSince(start));
    EXPECT_TRUE(second.IsRunning());
    AskToQuit();
    EXPECT_EQ(0, second.WaitForExit(10000));
}

TEST_F(ScreensaverInstanceTest, OneThatIgnoresItsQuitEventIsEndedAndNoOtherProcess)
{
    // The copy bears a name ending in "Screensaver.exe", so a takeover that chose its victim by
    // such a name would end it and fail the check below.
    const std::string other = m_Folder + "\\Other Screensaver.exe";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "Sleeper.exe").c_str(), other.c_str(), FALSE));
    Process sleeper(other, "");
    // The wallpaper runs the same program: only the holder's process id
    // tells it apart.
    Process wallpaper(Screensaver(), "/HOLDWALLPAPER");
    Process first(Screensaver(), "/IGNOREQUIT");
    ASSERT_TRUE(WaitForHolder(first, 30000));

    const auto start = std::chrono::steady_clock::now();
    Process second(Screensaver(), "");
    // Only 9 is accepted here, unlike in the test above: with /IGNOREQUIT the first does not close
    // on its event, so the forced end is what remains.
    EXPECT_EQ(9, first.WaitForExit(15000));
    ASSERT_TRUE(WaitForHolder(second, 15000));
    std::printf("Forced takeover: %.2f s\n", SecondsSince(start));
    EXPECT_TRUE(sleeper.IsRunning()) << "another maker's \"... Screensaver.exe\"";
    EXPECT_TRUE(wallpaper.IsRunning()) << "the wallpaper instance";
    AskToQuit();
    EXPECT_EQ(0, second.WaitForExit(10000));
}

TEST_F(ScreensaverInstanceTest, AMutexThatStaysTakenFailsTheStart)
{
    // The test process itself owns the mutex from its creation on and names no holder, so the new
    // screensaver finds nobody to ask or to end and can only wait.
    const HANDLE hMutex = CreateMutexA(nullptr, TRUE, kScreensaver.pszMutex);
    ASSERT_NE(nullptr, hMutex);
    const auto start = std::chrono::steady_clock::now();
    Process screensaver(Screensaver(), "");
    EXPECT_EQ(0, screensaver.WaitForExit(30000));
    const double fSeconds = SecondsSince(start);
    std::printf("A taken mutex failed the start after %.2f s\n", fSeconds);
    // The exit code is 0 for a failed start as well, so the time tells that the program waited for
    // the mutex before it gave up.
    EXPECT_GE(fSeconds, 5.5);
    CloseHandle(hMutex);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((m_Folder + "\\Simple.log").c_str()))
        << "a start that fails leaves the running renderer's log alone";
}

TEST_F(ScreensaverInstanceTest, AStartingScreensaverPausesTheWallpaper)
{
    // Made before the child starts, and auto-reset: a signal given before the wait below begins is
    // kept until that wait takes it, so none is missed.
    const HANDLE hPause = CreateEventA(nullptr, FALSE, FALSE, D3DApp::kWallpaperPauseEvent);
    ASSERT_NE(nullptr, hPause);
    Process screensaver(Screensaver(), "");
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hPause, 30000));
    CloseHandle(hPause);
    // The quit event may not exist yet when the pause signal comes, and AskToQuit would then do
    // nothing.
    ASSERT_TRUE(WaitForHolder(screensaver, 30000));
    AskToQuit();
    EXPECT_EQ(0, screensaver.WaitForExit(10000));
}

TEST_F(ScreensaverInstanceTest, APostedCloseReleasesInTheLoggedOrder)
{
    Process screensaver(Screensaver(), "");
    ASSERT_TRUE(WaitForHolder(screensaver, 30000));
    const HWND hWnd = WaitForMainWindow(screensaver, 30000);
    ASSERT_NE(nullptr, hWnd);
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, screensaver.WaitForExit(30000));
    // One line each; the file ends its lines with CR LF.
    const std::string log = ReadFile(m_Folder + "\\Simple.log");
    const char* order[] = {
        "Sound initialization...",
        "Sound: InitDirectSound",
        "Sound: CreateMusicPlayer",
        "Sound initialization completed",
        "Deleting resources...",
        "Delete m_pMainScene",
        "Delete sounds",
        "Sound: Rain.ogg Stop",
        "Sound: Rain.ogg Release",
        "Sound: music StopAndRemoveTracks",
        "Sound: music Release",
        "Releasing DirectSound",
        "Sound: ReleaseDirectSound",
        "Releasing managers",
        "Deleting resources completed",
        "Release m_pd3dDevice",
        "Release m_pD3D",
    };
    size_t nAt = 0;
    // Each search starts where the last line was found, so a line that stands only earlier in the
    // log counts as missing. Other lines may lie between these; the list gives the order, not the
    // whole log.
    for (const char* pszLine : order)
    {
        const size_t nFound = log.find(pszLine, nAt);
        ASSERT_NE(std::string::npos, nFound) << pszLine << log;
        nAt = nFound;
    }
}

TEST_F(ScreensaverInstanceTest, AKeyEndsItOnlyAfterTheFirstFrame)
{
    // A quit key waits in the queue as the scene loads, another is posted
    // after the second frame.
    Process screensaver(Screensaver(), "/QUITKEYS");
    EXPECT_EQ(0, screensaver.WaitForExit(60000));
    const std::string log = ReadFile(m_Folder + "\\Simple.log");
    // The key waiting during the load must be without effect: had it ended the run, the count
    // would be below 2.
    EXPECT_NE(std::string::npos, log.find("Test screensaver: 2 frames drawn")) << log;
    EXPECT_NE(std::string::npos, log.find("Average FPS: ")) << "the frames' statistics at exit\n" << log;
}

// Waits until the test screensaver has drawn that many frames; false
// after the time.
bool WaitForFrames(const Process& process, LONG nFrames, DWORD dwMilliseconds)
{
    for (DWORD dwWaited = 0; dwWaited < dwMilliseconds; dwWaited += 50)
    {
        // The name holds the process id, so frames drawn by another test screensaver on the
        // machine are not counted.
        if (const HANDLE hMapping = OpenFileMappingA(FILE_MAP_READ, FALSE, CountersName(process.Id()).c_str()))
        {
            LONG nDrawn = 0;
            if (const void* pView = MapViewOfFile(hMapping, FILE_MAP_READ, 0, 0, sizeof(TestScreensaverCounters)))
            {
                nDrawn = static_cast<const TestScreensaverCounters*>(pView)->nFrames;
                UnmapViewOfFile(pView);
            }
            CloseHandle(hMapping);
            if (nDrawn >= nFrames)
                return true;
        }
        if (!process.IsRunning())
            return false;
        Sleep(50);
    }
    return false;
}

// Full screen above every window; P as a user presses it, after a frame
// was presented: the next frame saves itself to the pictures folder, the
// quad crossing the background as the screen shows it.
TEST_F(ScreensaverInstanceTest, ThePKeySavesTheFrameAsTheScreenShowsIt)
{
    char szPictures[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, szPictures, CSIDL_MYPICTURES, TRUE));
    // The name is worked out before the key is pressed, since the loop below waits for this very
    // file to appear.
    const std::string shot = NextScreenshotPath(std::string(szPictures) + "\\", "Simple");
    // Multisampled, as the renderer's own defaults are: its back buffer
    // read after Present was black.
    KeySnapshot product{kTestScreensaverKey};
    product.SetText("EnableAntialiasing", "2: 1");
    product.SetText("AntialiasingQualityLevel", "2: 1");
    Process screensaver(Screensaver(), "");
    ASSERT_TRUE(WaitForHolder(screensaver, 30000));
    const HWND hWnd = WaitForMainWindow(screensaver, 30000);
    ASSERT_NE(nullptr, hWnd);
    ASSERT_TRUE(WaitForFrames(screensaver, 5, 30000));
    EXPECT_NE(0, GetWindowLongA(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) << "a screensaver stays above every window";
    PostMessageA(hWnd, WM_KEYDOWN, 'P', 0);
    // Waits at most 200 times 50 ms, or 10 s. The file can appear before it is fully written, so
    // it is loaded only after the process has ended.
    for (int nWait = 0; nWait < 200 && GetFileAttributesA(shot.c_str()) == INVALID_FILE_ATTRIBUTES; ++nWait)
        Sleep(50);
    AskToQuit();
    EXPECT_EQ(0, screensaver.WaitForExit(30000)) << "the key does not end the run";

    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    const TestPicture picture = LoadPictureFile(device.Device(), shot);
    // Deleted before the first check of the picture, so a failing test leaves no file in the
    // user's pictures folder.
    DeleteFileA(shot.c_str());
    ASSERT_FALSE(picture.Pixels.empty()) << "no screenshot " << shot;
    EXPECT_TRUE(SavePictureFile(device.Device(), picture.Pixels, picture.nWidth, TestPaths::Output("PKeyShot.png")));
    const uint32_t kBackground = CMovingQuadApp::kBackground & 0xFFFFFF;
    EXPECT_TRUE(ColoursNear(picture.At(10, 10), kBackground, 24)) << std::hex << picture.At(10, 10);
    EXPECT_TRUE(ColoursNear(picture.At(picture.nWidth - 10, picture.nHeight - 10), kBackground, 24));
    size_t nQuadPixels = 0;
    // Counts the pixels of the quad's colour along the middle row. The quad moves, so its place is
    // unknown, but the number of its pixels in the row depends on its width alone.
    for (UINT x = 0; x < picture.nWidth; ++x)
        nQuadPixels += ColoursNear(picture.At(x, picture.nHeight / 2), CMovingQuadApp::kQuadColour & 0xFFFFFF, 24);
    EXPECT_GE(nQuadPixels, 40u) << "the quad across the middle row";
    EXPECT_LE(nQuadPixels, 56u);
}

TEST_F(ScreensaverInstanceTest, TheSettingsProgramAfterTheRun)
{
    const std::string joined = SystemFolder() + "\\Simple_3D_Screensaver.scr";
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "Sleeper.exe").c_str(), joined.c_str(), FALSE));
    // The order matters: the first round finds the copy under the "_" name, the second starts by
    // deleting it.
    for (bool bInstalled : {true, false})
    {
        SCOPED_TRACE(bInstalled ? "the \"_\" name" : "none");
        if (!bInstalled)
            DeleteFileA(joined.c_str());
        Process screensaver(Screensaver(), "/OPENSETTINGS");
        ASSERT_TRUE(WaitForHolder(screensaver, 30000));
        AskToQuit();
        EXPECT_EQ(0, screensaver.WaitForExit(30000));
        const std::string log = ReadFile(m_Folder + "\\Simple.log");
        // Without the copy the log must show the name with blanks and error 2, the system's code
        // for a file not found.
        if (bInstalled)
            EXPECT_NE(std::string::npos, log.find("Opening settings window: " + joined + " ... succeeded")) << log;
        else
            EXPECT_NE(std::string::npos, log.find("Simple 3D Screensaver.scr ... failed (2)")) << log;
    }
}
TEST_F(ScreensaverInstanceTest, AWallpaperWithoutOverlayEndsTheStartAndLeavesTheDesktop)
{
    // The desktop colour and the wallpaper belong to the whole session, so they are noted before
    // the start and compared after the failed one.
    const COLORREF colour = GetSysColor(COLOR_BACKGROUND);
    char szWallpaper[MAX_PATH] = {};
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, szWallpaper, 0);

    // Wine's DirectDraw offers no overlay, and its default Windows version
    // has no composition: the wallpaper must take the overlay way.
    Process wallpaper(Screensaver(), "/w /ERRORBOXTOLOG");
    ASSERT_TRUE(wallpaper.Started());
    EXPECT_EQ(0, wallpaper.WaitForExit(60000));
    const std::string log = ReadFile(m_Folder + "\\Simple Wallpaper.log");
    size_t nAt = 0;
    for (const char* pszLine :
         {"Initializing overlay desktop renderer.", "Bad overlay caps.", "Overlay.Enabled (false).",
          "Overlay.Stretch(false).", "Overlay.DestCKey(false).", "Failed to initialize RenderToDesktop object: E_FAIL",
          "Error box \"Error\": Failed to setup wallpaper"})
    {
        nAt = log.find(pszLine, nAt);
        ASSERT_NE(std::string::npos, nAt) << pszLine << "\n" << log;
    }
    EXPECT_EQ(colour, GetSysColor(COLOR_BACKGROUND));
    char szAfter[MAX_PATH] = {};
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, szAfter, 0);
    EXPECT_STREQ(szWallpaper, szAfter);
}
} // namespace
