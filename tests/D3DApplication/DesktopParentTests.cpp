// The wallpaper's search for the window behind the desktop icons and its
// window there, against a stand-in shell that each test starts. This
// program runs as Windows 10, where desktop composition is on.

#include "D3DApplication/D3DAppServices.h"
#include "Engine/D3DApplication/d3dapp.h"

#include "ChildProcess.h"
#include "MovingQuadApp.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class RecordingProcessControl : public D3DApp::IProcessControl
{
public:
    void ShowError(const char* pszText, const char*, UINT) override { Boxes.push_back(pszText); }
    void EndProcess(UINT nExitCode) override { ExitCodes.push_back(nExitCode); }

    std::vector<std::string> Boxes;
    std::vector<UINT> ExitCodes;
};

class WallpaperApp : public CMovingQuadApp
{
public:
    WallpaperApp()
    {
        m_bWallpaperMode = true;
        SetProcessControl(&m_Control);
    }
    ~WallpaperApp() override { ReleaseAtExit(); }

    bool IsDesktopChild() const { return m_bDesktopChildMode; }
    // As after a search that found no worker.
    void UseFallbackParent() { m_bDesktopParentFallback = true; }
    using CD3DApplication::FindDesktopParent;
    HWND DesktopParent() const { return m_hDesktopParent; }

    RecordingProcessControl m_Control;
};

TEST(DesktopParent, Windows8TakesTheWorkerBehindTheIcons)
{
    FakeShell shell;
    ASSERT_NE(shell.Progman(), nullptr);

    const DesktopParentSearch search = FindDesktopParentWindow(nullptr, false, true, 2000);

    ASSERT_NE(WorkerBehindIcons(), nullptr);
    EXPECT_EQ(search.hParent, WorkerBehindIcons());
    EXPECT_FALSE(search.bFallback);
    EXPECT_TRUE(IsWindowVisible(WorkerBehindIcons()));
}

TEST(DesktopParent, Windows7HidesTheWorkerAndTakesProgman)
{
    FakeShell shell;
    ASSERT_NE(shell.Progman(), nullptr);

    const DesktopParentSearch search = FindDesktopParentWindow(nullptr, false, false, 2000);

    EXPECT_EQ(search.hParent, shell.Progman());
    EXPECT_FALSE(search.bFallback);
    ASSERT_NE(WorkerBehindIcons(), nullptr);
    EXPECT_FALSE(IsWindowVisible(WorkerBehindIcons()));
}

TEST(DesktopParent, WithoutAWorkerFallsBackToProgman)
{
    FakeShell shell("/nodefview");
    ASSERT_NE(shell.Progman(), nullptr);

    const DesktopParentSearch search = FindDesktopParentWindow(nullptr, false, true, 300);

    EXPECT_EQ(search.hParent, shell.Progman());
    EXPECT_TRUE(search.bFallback);
}

TEST(DesktopParent, WithoutAShellTheParentStays)
{
    const HWND hEarlier = GetDesktopWindow();
    const DesktopParentSearch search = FindDesktopParentWindow(hEarlier, false, true, 300);
    EXPECT_EQ(search.hParent, hEarlier);
    EXPECT_FALSE(search.bFallback);
}

TEST(WallpaperWindow, LivesInTheWorkerBehindTheIcons)
{
    FakeShell shell;
    ASSERT_NE(shell.Progman(), nullptr);
    WallpaperApp app;
    LogCapture log;

    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), S_OK) << log.Text();

    EXPECT_TRUE(app.IsDesktopChild());
    ASSERT_NE(app.MainWindow(), nullptr);
    // This system is Windows 8 or later: the worker itself is the parent.
    EXPECT_EQ(GetParent(app.MainWindow()), WorkerBehindIcons());
    EXPECT_TRUE(GetWindowLongA(app.MainWindow(), GWL_STYLE) & WS_CHILD);
    EXPECT_FALSE(GetWindowLongA(app.MainWindow(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_NE(app.Device(), nullptr);
    // A window behind the icons neither activates nor takes clicks.
    EXPECT_EQ(SendMessageA(app.MainWindow(), WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
    EXPECT_EQ(SendMessageA(app.MainWindow(), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST(WallpaperWindow, FallbackIsLayeredRightBehindTheIconView)
{
    FakeShell shell("/nodefview");
    ASSERT_NE(shell.Progman(), nullptr);
    WallpaperApp app;
    app.UseFallbackParent();

    ASSERT_EQ(app.Create(GetModuleHandleA(nullptr)), S_OK);

    ASSERT_NE(app.MainWindow(), nullptr);
    EXPECT_EQ(GetParent(app.MainWindow()), shell.Progman());
    EXPECT_TRUE(GetWindowLongA(app.MainWindow(), GWL_EXSTYLE) & WS_EX_LAYERED);
    const HWND hIcons = IconView(shell.Progman());
    ASSERT_NE(hIcons, nullptr);
    EXPECT_EQ(GetWindow(hIcons, GW_HWNDNEXT), app.MainWindow());
}

TEST(WallpaperWindow, WithoutADesktopTheStartFails)
{
    WallpaperApp app;
    LogCapture log;

    EXPECT_EQ(app.Create(GetModuleHandleA(nullptr)), E_FAIL);

    EXPECT_EQ(app.MainWindow(), nullptr);
    EXPECT_EQ(app.Device(), nullptr);
    ASSERT_EQ(app.m_Control.Boxes.size(), 1u);
    EXPECT_NE(log.Text().find("No desktop window to place the wallpaper behind the icons\n"), std::string::npos);
}
} // namespace
