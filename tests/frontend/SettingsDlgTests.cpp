// The settings dialog: the real front end's "/c" driven through its
// controls, with the registry read back after it ended; the monitor combo
// over made-up adapter lists; failing writes inside this process.

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "DisplayAdapters.h"
#include "Engine/Utils/Localization.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/TextConversion.h"
#include "FrontEndProcess.h"
#include "KeySnapshot.h"
#include "Launcher.h"
#include "PlaylistDlg.h"
#include "ScreenImage.h"
#include "SettingsDlg.h"
#include "SettingsStore.h"
#include "ShellServices.h"
#include "Support/FakeDirect3D9.h"
#include "Support/FakeSystemQueries.h"

using namespace DialogDriver;
using namespace SettingsDialog;
using FrontEndProcess::CProcess;

// Stands outside the unnamed namespace so that code from other source files, run inside this
// process, can link to it. The object is made at the first call.
CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", 200);
    return s_Localization;
}

namespace
{
constexpr const char* kEnglishCaption = "Ashgrove Hall 3D Screensaver 1.0 Settings";
constexpr const char* kAppFolder = "C:\\Ashgrove Test";

std::string Value(const std::map<std::string, KeySnapshot::Value>& values, const std::string& name)
{
    const auto found = values.find(name);
    return found == values.end() ? "<none>" : found->second.Text();
}

// The registry as a first start finds it: no product key, no installation,
// no Run value; everything is put back afterwards.
class SettingsDialogTest : public testing::Test
{
protected:
    // The snapshots are members and so are constructed before this runs, ahead of any removal.
    void SetUp() override
    {
        m_Product.Remove();
        m_Uninstall.Remove();
        m_Run.Delete(kRunValue);
    }

    // Starts "/c" (or other arguments) and finds its dialog.
    HWND Start(const std::string& arguments = "/c")
    {
        // A test may start the front end several times; each start replaces the process object, so
        // the dialog before it should have been closed with End.
        m_pProcess = std::make_unique<CProcess>(FrontEndProcess::FrontEndPath(), arguments, "");
        EXPECT_TRUE(m_pProcess->Started());
        const HWND hDialog = WaitForDialog(m_pProcess->Id(), 0);
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The caller has to check the handle itself.
        EXPECT_NE(nullptr, hDialog);
        return hDialog;
    }
    // Presses the button (or closes the window) and waits for the end with 0.
    void End(HWND hDialog, UINT nButton)
    {
        // 0 is no button and stands for the close box.
        if (nButton)
            Press(hDialog, nButton);
        else
            PostMessageW(hDialog, WM_CLOSE, 0, 0);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(m_pProcess->WaitForEnd(kWait));
        EXPECT_EQ(0u, m_pProcess->ExitCode());
    }
    std::string RunValue() const { return Value(m_Run.Read(), kRunValue); }

    KeySnapshot m_Product{RegistryKeys::kProduct};
    KeySnapshot m_Maker{RegistryKeys::kMaker};
    KeySnapshot m_Uninstall{Launcher::kUninstallEntry};
    // The Run key is the current user's, in the 64-bit view of the registry.
    KeySnapshot m_Run{kRunKey, KEY_WOW64_64KEY, HKEY_CURRENT_USER};
    // Declared last, so it is destroyed before the snapshots.
    std::unique_ptr<CProcess> m_pProcess;
};

// What this machine's defaults are: the same store the dialog loads.
int DefaultGraphicsQuality()
{
    // Must be called before a test stores a quality of its own, as the store would then load that
    // one instead of the default.
    CSettingsStore store;
    store.LoadSettings();
    return store.GetSettings().GetOrCreate(Settings::kGraphicsQuality).GetInt();
}

TEST_F(SettingsDialogTest, AFirstStartShowsTheDefaultsAndTheCloseBoxSavesNothing)
{
    // The default depends on this machine's graphics card, so the expected quality box and
    // antialiasing slider are derived from it: position 2 and "4x" with high quality, otherwise 0
    // and "Off".
    const bool bHighQuality = DefaultGraphicsQuality() == Settings::kHighQuality;
    const HWND hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    EXPECT_EQ(ToWide(kEnglishCaption), TextOf(hDialog));

    // Two boxes start disabled for a reason: the playlist button needs its own-music box ticked,
    // and the wallpaper box needs an install folder, which SetUp has removed.
    const struct
    {
        UINT nId;
        bool bChecked;
        bool bEnabled;
    } boxes[] = {
        {kExitOnMouseMove, false, true},    {kMusicCheck, true, true},     {kSoundsCheck, true, true},
        {kPlayMyMusic, false, true},        {kEditPlaylist, false, false}, {kWallpaperAtStartup, false, false},
        {kHighQuality, bHighQuality, true}, {kLookAround, true, true},     {kFollowCursor, true, true},
    };
    for (const auto& box : boxes)
    {
        SCOPED_TRACE(box.nId);
        EXPECT_EQ(box.bChecked, IsChecked(hDialog, box.nId));
        EXPECT_EQ(box.bEnabled, IsEnabled(hDialog, box.nId));
    }
    // The labels are texts made from the position: 2 on the camera slider reads "1x", 50 on a
    // volume slider "50%".
    const struct
    {
        UINT nSlider;
        int nMax;
        int nPosition;
        bool bEnabled;
        UINT nLabel;
        const wchar_t* pszLabel;
    } sliders[] = {
        {kCameraSpeedSlider, 4, 2, true, kCameraSpeedLabel, L"1x"},
        {kAntialiasingSlider, 3, bHighQuality ? 2 : 0, bHighQuality, kAntialiasingLabel, bHighQuality ? L"4x" : L"Off"},
        {kMusicSlider, 100, 50, true, kMusicLabel, L"50%"},
        {kSoundsSlider, 100, 50, true, kSoundsLabel, L"50%"},
    };
    for (const auto& slider : sliders)
    {
        SCOPED_TRACE(slider.nSlider);
        EXPECT_EQ(slider.nMax, SliderMax(hDialog, slider.nSlider));
        EXPECT_EQ(slider.nPosition, SliderPosition(hDialog, slider.nSlider));
        EXPECT_EQ(slider.bEnabled, IsEnabled(hDialog, slider.nSlider));
        EXPECT_EQ(slider.pszLabel, Text(hDialog, slider.nLabel));
    }

    // This list comes from the real display adapters, so the test needs a machine with a single
    // monitor.
    EXPECT_EQ(1, ComboCount(hDialog, kMonitorCombo)) << "one monitor";
    EXPECT_EQ(0, ComboSelection(hDialog, kMonitorCombo));
    EXPECT_FALSE(IsEnabled(hDialog, kMonitorCombo));
    ASSERT_EQ(4, ComboCount(hDialog, kLanguageCombo));
    EXPECT_EQ(0, ComboSelection(hDialog, kLanguageCombo));
    EXPECT_EQ(L"English", ComboText(Item(hDialog, kLanguageCombo), 0));
    EXPECT_EQ(L"Русский", ComboText(Item(hDialog, kLanguageCombo), 3));

    // The picture is taken from the screen, so the dialog gets time to paint itself first.
    Sleep(300);
    SaveBitmap(CaptureWindow(hDialog), "SettingsDialog-en.bmp");
    // The language list as it drops down.
    SendMessageW(Item(hDialog, kLanguageCombo), CB_SHOWDROPDOWN, TRUE, 0);
    Sleep(300);
    SaveBitmap(CaptureWindow(hDialog), "SettingsDialog-en-languages.bmp");
    // The list is closed again before the dialog gets its close message.
    SendMessageW(Item(hDialog, kLanguageCombo), CB_SHOWDROPDOWN, FALSE, 0);

    End(hDialog, 0);
    // Not even the defaults shown may be written: the key as a whole must still be missing.
    EXPECT_FALSE(m_Product.Exists()) << "the close box is Cancel";
}

TEST_F(SettingsDialogTest, AnOwnerNumberThatIsNoWindowStillShowsTheDialog)
{
    // The owner's number may follow a colon or a space.
    for (const char* pszArguments : {"/c:12345", "/c 12345"})
    {
        SCOPED_TRACE(pszArguments);
        const HWND hDialog = Start(pszArguments);
        ASSERT_NE(nullptr, hDialog);
        // The number names no window, so the dialog has to come up without an owner instead of
        // failing.
        EXPECT_EQ(nullptr, GetWindow(hDialog, GW_OWNER));
        End(hDialog, 0);
    }
}

TEST_F(SettingsDialogTest, HighQualityOffKeepsTheAntialiasingForOnAndStoresZero)
{
    // Registry values are written here as a type number, a colon and the content: "2: 4" is the
    // number 4, "3: de" the text "de".
    m_Product.SetText(Settings::kGraphicsQuality, "2: 4");
    m_Product.SetText(Settings::kAntialisingLevel, "2: 3");
    const HWND hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    EXPECT_EQ(3, SliderPosition(hDialog, kAntialiasingSlider));
    EXPECT_EQ(L"8x", Text(hDialog, kAntialiasingLabel));

    // Switching quality off shows 0 and "Off", but the dialog remembers position 3 and brings it
    // back with the second click.
    Click(hDialog, kHighQuality);
    EXPECT_EQ(0, SliderPosition(hDialog, kAntialiasingSlider));
    EXPECT_EQ(L"Off", Text(hDialog, kAntialiasingLabel));
    EXPECT_FALSE(IsEnabled(hDialog, kAntialiasingSlider));
    EXPECT_FALSE(IsEnabled(hDialog, kAntialiasingLabel));
    Click(hDialog, kHighQuality);
    EXPECT_EQ(3, SliderPosition(hDialog, kAntialiasingSlider));
    EXPECT_EQ(L"8x", Text(hDialog, kAntialiasingLabel));
    EXPECT_TRUE(IsEnabled(hDialog, kAntialiasingSlider));
    // Moves the remembered level to 1 before quality goes off for the last time. OK must then
    // store 0 and not this 1.
    MoveSlider(hDialog, kAntialiasingSlider, 1);
    EXPECT_EQ(L"2x", Text(hDialog, kAntialiasingLabel));
    Click(hDialog, kHighQuality);
    End(hDialog, IDOK);

    const auto values = m_Product.Read();
    EXPECT_EQ("2: 0", Value(values, Settings::kGraphicsQuality));
    EXPECT_EQ("2: 0", Value(values, Settings::kAntialisingLevel));
}

TEST_F(SettingsDialogTest, LookAroundTwiceLeavesExitOnMouseMoveUncheckedAndEnabled)
{
    // The stored value is the reverse of the box: 0 means that mouse movement ends the program, so
    // the box starts ticked.
    m_Product.SetText(Settings::kDisableOnMouseActivate, "2: 0");
    const HWND hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    EXPECT_TRUE(IsChecked(hDialog, kExitOnMouseMove));
    Click(hDialog, kLookAround);
    EXPECT_FALSE(IsChecked(hDialog, kLookAround));
    EXPECT_TRUE(IsEnabled(hDialog, kExitOnMouseMove));
    // Ticking look-around again clears the exit box, which had been ticked since the start.
    Click(hDialog, kLookAround);
    EXPECT_TRUE(IsChecked(hDialog, kLookAround));
    EXPECT_FALSE(IsChecked(hDialog, kExitOnMouseMove));
    EXPECT_FALSE(IsEnabled(hDialog, kExitOnMouseMove));
    End(hDialog, IDOK);

    const auto values = m_Product.Read();
    // The cleared exit box is stored as 1, the reverse of what it shows.
    EXPECT_EQ("2: 1", Value(values, Settings::kDisableOnMouseActivate));
    EXPECT_EQ("2: 1", Value(values, Settings::kLookAround));
}

TEST_F(SettingsDialogTest, MusicBoxGovernsItsControlsAndTheSliderShowsOffAndPercent)
{
    const HWND hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    // The playlist button follows this box at once.
    Click(hDialog, kPlayMyMusic);
    EXPECT_TRUE(IsEnabled(hDialog, kEditPlaylist));

    const struct
    {
        bool bPlayMyMusic;
    } cases[] = {{true}, {false}};
    // The music box is switched off and on once with own music ticked and once without, to show
    // that the playlist button returns only in the first case.
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.bPlayMyMusic);
        EXPECT_EQ(test.bPlayMyMusic, IsChecked(hDialog, kPlayMyMusic));
        Click(hDialog, kMusicCheck);
        for (const UINT nId : {kMusicSlider, kMusicLabel, kPlayMyMusic, kEditPlaylist})
            EXPECT_FALSE(IsEnabled(hDialog, nId)) << nId;
        // The sound controls do not depend on the music box.
        EXPECT_TRUE(IsEnabled(hDialog, kSoundsSlider));
        Click(hDialog, kMusicCheck);
        for (const UINT nId : {kMusicSlider, kMusicLabel, kPlayMyMusic})
            EXPECT_TRUE(IsEnabled(hDialog, nId)) << nId;
        // Needs both boxes: music has just come back, so the own-music box alone decides.
        EXPECT_EQ(test.bPlayMyMusic, IsEnabled(hDialog, kEditPlaylist));
        // Flips the box for the next pass. It is ticked in the first, clear in the second and
        // ticked again after the loop, which is why kUsePlaylist is expected as 1 below.
        Click(hDialog, kPlayMyMusic);
    }
    // 0 is shown as a word, and from 1 on the label is a percentage.
    MoveSlider(hDialog, kMusicSlider, 0);
    EXPECT_EQ(L"Off", Text(hDialog, kMusicLabel));
    MoveSlider(hDialog, kMusicSlider, 1);
    EXPECT_EQ(L"1%", Text(hDialog, kMusicLabel));
    Click(hDialog, kSoundsCheck);
    EXPECT_FALSE(IsEnabled(hDialog, kSoundsSlider));
    EXPECT_FALSE(IsEnabled(hDialog, kSoundsLabel));
    MoveSlider(hDialog, kCameraSpeedSlider, 0);
    EXPECT_EQ(L"0.5x", Text(hDialog, kCameraSpeedLabel));
    End(hDialog, IDOK);

    const auto values = m_Product.Read();
    // The music and sound settings are stored as "disable" flags, so the ticked music box gives 0
    // and the cleared sounds box gives 1.
    EXPECT_EQ("2: 0", Value(values, Settings::kDisableMusic));
    EXPECT_EQ("2: 1", Value(values, Settings::kMusicVolumePercentage));
    EXPECT_EQ("2: 1", Value(values, Settings::kUsePlaylist));
    EXPECT_EQ("2: 1", Value(values, Settings::kDisableSound));
    EXPECT_EQ("2: 0", Value(values, Settings::kCameraSpeed));
}

TEST_F(SettingsDialogTest, GermanIsStoredOnlyOnOkAndTheNextStartReadsIt)
{
    // Gives the key some content, so that there is something to compare after Cancel.
    m_Product.SetText(Settings::kMusicVolumePercentage, "2: 70");
    const auto before = m_Product.Read();
    HWND hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    ChooseItem(hDialog, kLanguageCombo, 1);
    End(hDialog, IDCANCEL);
    const auto afterCancel = m_Product.Read();
    // Equal counts rule out an added value, and the loop then rules out changed types and data.
    ASSERT_EQ(before.size(), afterCancel.size());
    for (const auto& [name, value] : before)
    {
        EXPECT_EQ(value.nType, afterCancel.at(name).nType) << name;
        EXPECT_EQ(value.data, afterCancel.at(name).data) << name;
    }

    hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    ChooseItem(hDialog, kLanguageCombo, 1);
    // Choosing a language leaves the open dialog's own texts alone.
    EXPECT_EQ(ToWide(kEnglishCaption), TextOf(hDialog)) << "the texts change at the next start";
    End(hDialog, IDOK);
    // The language is stored as its two-letter code and not as its place in the list.
    EXPECT_EQ("3: de", Value(m_Product.Read(), Settings::kLanguage));

    hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    EXPECT_EQ(L"Ashgrove Hall 3D Screensaver 1.0 – Einstellungen", TextOf(hDialog));
    // The stored "de" has to be turned back into list position 1.
    EXPECT_EQ(1, ComboSelection(hDialog, kLanguageCombo));
    EXPECT_EQ(L"Abbrechen", Text(hDialog, IDCANCEL));
    // The volume set before the first start has survived both Cancel and OK.
    EXPECT_EQ(L"70%", Text(hDialog, kMusicLabel));
    Sleep(300);
    SaveBitmap(CaptureWindow(hDialog), "SettingsDialog-de.bmp");
    End(hDialog, IDCANCEL);

    // Written straight into the registry: the dialog has to read a language that it did not store
    // itself.
    m_Product.SetText(Settings::kLanguage, "3: ru");
    hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    EXPECT_EQ(L"Отмена", Text(hDialog, IDCANCEL));
    Sleep(300);
    SaveBitmap(CaptureWindow(hDialog), "SettingsDialog-ru.bmp");
    End(hDialog, IDCANCEL);
}

TEST_F(SettingsDialogTest, TheRunValueIsWrittenAtOnceFromTheInstallFolder)
{
    m_Product.SetText("AppPath", kAppFolder);
    // The path stands in quotes because the folder and the program name contain spaces; the
    // argument follows outside them.
    const std::string command = std::string("\"") + kAppFolder + "\\Ashgrove Hall 3D Screensaver.exe\" /w";
    HWND hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    EXPECT_TRUE(IsEnabled(hDialog, kWallpaperAtStartup));
    EXPECT_FALSE(IsChecked(hDialog, kWallpaperAtStartup));
    Click(hDialog, kWallpaperAtStartup);
    // The Run value is written by the click itself, so the Cancel that follows does not take it
    // back.
    EXPECT_EQ(command, RunValue()) << "before OK";
    End(hDialog, IDCANCEL);

    hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    // The state of the box comes from the Run value left by the dialog before.
    EXPECT_TRUE(IsChecked(hDialog, kWallpaperAtStartup));
    Click(hDialog, kWallpaperAtStartup);
    EXPECT_EQ("", RunValue()) << "emptied, not deleted";
    End(hDialog, IDCANCEL);

    // The uninstall entry's folder when there is no AppPath.
    m_Product.Delete("AppPath");
    // With AppPath deleted, only this entry can supply the folder, and its different drive shows
    // in the command which source was used.
    m_Uninstall.SetText("InstallLocation", "D:\\Other");
    hDialog = Start();
    ASSERT_NE(nullptr, hDialog);
    // The Run value still exists but is empty, left by the second dialog. The box is ticked for
    // the matching command, not for mere existence.
    EXPECT_FALSE(IsChecked(hDialog, kWallpaperAtStartup)) << "an empty value is not the command";
    Click(hDialog, kWallpaperAtStartup);
    EXPECT_EQ("\"D:\\Other\\Ashgrove Hall 3D Screensaver.exe\" /w", RunValue());
    End(hDialog, IDCANCEL);
}

// Monitors of the made-up adapters, each on its own monitor.
class MonitorComboTest : public testing::Test
{
protected:
    void SetUp() override
    {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        // A popup can exist without a parent window, so the combo box needs no dialog around it.
        // It is never made visible.
        m_hCombo = CreateWindowExW(0, L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_POPUP, 0, 0, 200, 200, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, m_hCombo);
    }
    void TearDown() override { DestroyWindow(m_hCombo); }

    void Fill(unsigned nAdapters, UINT nAdaptersInGroup)
    {
        // Adapters are numbered from 1 in their names, while the item data of the combo counts
        // monitors from 0.
        for (unsigned i = 1; i <= nAdapters; ++i)
        {
            FakeDirect3D9::Adapter adapter;
            adapter.DeviceName = "\\\\.\\DISPLAY" + std::to_string(i);
            adapter.hMonitor = FakeSystemQueries::Monitor(i);
            adapter.Modes = {{1024, 768, 60, D3DFMT_X8R8G8B8}};
            m_D3D.Adapters.push_back(adapter);
            // The device name and the monitor handle tie the Direct3D adapter to what the system
            // queries report about it; the device string "Screen 1" is the text shown in the list.
            m_Queries.AddMonitor(adapter.hMonitor, adapter.DeviceName, {0, 0, 1024, 768});
            m_Queries.AddMonitorDevice(adapter.DeviceName, "MONITOR\\PLAIN\\{x}\\0000",
                                       ("Screen " + std::to_string(i)).c_str(), DISPLAY_DEVICE_ACTIVE);
        }
        // The combo is filled from the adapter list, so the enumeration has to come first and
        // succeed.
        ASSERT_TRUE(m_Adapters.Enumerate(&m_D3D, m_Settings, m_Queries));
        FillMonitorCombo(m_hCombo, m_Adapters, nAdaptersInGroup, m_Settings);
    }
    std::string Items() const
    {
        // Puts the list into one string, text=data with bars between, so that a single comparison
        // covers texts, order and item data.
        std::string items;
        const int nCount = static_cast<int>(SendMessageW(m_hCombo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < nCount; ++i)
            items += (items.empty() ? "" : "|") + FromWide(ComboText(m_hCombo, i)) + "=" +
                     std::to_string(SendMessageW(m_hCombo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        return items;
    }
    // -1 when nothing is selected.
    int Selection() const { return static_cast<int>(SendMessageW(m_hCombo, CB_GETCURSEL, 0, 0)); }

    FakeDirect3D9 m_D3D;
    FakeSystemQueries m_Queries;
    Node m_Settings;
    CDisplayAdapters m_Adapters;
    HWND m_hCombo = nullptr;
};

TEST_F(MonitorComboTest, OneMonitorGivesOneDisabledItem)
{
    Fill(1, 1);
    EXPECT_EQ("Screen 1=0", Items());
    EXPECT_EQ(0, Selection());
    // With a single choice there is nothing to pick.
    EXPECT_FALSE(IsWindowEnabled(m_hCombo));
}

TEST_F(MonitorComboTest, ATwoHeadAdapterAddsTheMultiMonitorItems)
{
    // The two single monitors come first and the two multi-monitor items after them, so the
    // position is the monitor plus 2 when multi-monitor mode is on: monitor 1 with the mode on
    // gives 3, with it off 1.
    const struct
    {
        int nCurMonitor;
        int nMultiMonitor;
        int nSelection;
    } cases[] = {{0, 1, 2}, {1, 1, 3}, {1, 0, 1}, {0, 0, 0}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.nCurMonitor * 10 + test.nMultiMonitor);
        // Fill appends to this list, so the adapters of the case before must go first.
        m_D3D.Adapters.clear();
        m_Settings.GetOrCreate(Settings::kCurMonitor) = test.nCurMonitor;
        m_Settings.GetOrCreate(Settings::kEnableMultiMonitorMode) = test.nMultiMonitor;
        Fill(2, 2);
        // The item data carries both choices: the monitor number alone, or 1000 plus the number of
        // the master monitor.
        EXPECT_EQ("Screen 1=0|Screen 2=1|Multi-monitor: Screen 1 master=1000|Multi-monitor: Screen 2 master=1001",
                  Items());
        EXPECT_EQ(test.nSelection, Selection());
        EXPECT_TRUE(IsWindowEnabled(m_hCombo));
    }
}

TEST_F(MonitorComboTest, TwoSeparateAdaptersGiveTwoItems)
{
    m_Settings.GetOrCreate(Settings::kCurMonitor) = 1;
    // Again two monitors, but in groups of one: without a second head on the same adapter no
    // multi-monitor item is offered.
    Fill(2, 1);
    EXPECT_EQ("Screen 1=0|Screen 2=1", Items());
    EXPECT_EQ(1, Selection());
}

// The Run value's write fails; the error is recorded instead of shown.
class CFailingRunDialog : public CSettingsDlg
{
public:
    CFailingRunDialog() : CSettingsDlg(GetModuleHandleW(nullptr), GetSystemShell()) {}
    std::string m_ErrorText;

protected:
    // Returns the failure without touching the registry, so the Run value stays missing. The rest
    // of the dialog is the real one.
    HRESULT WriteRunValue(const std::string&) override { return E_FAIL; }
    void ShowSaveError(HWND, const char* pszText, const char*) override { m_ErrorText = pszText; }
};

TEST_F(SettingsDialogTest, AFailedRunWriteIsShownAndTheBoxKeepsTheStoredState)
{
    // The dialog runs inside this process, so the window classes of its sliders and its link must
    // be registered here. A dialog whose template names an unknown class is not created.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);
    // An install folder, without which the box would be disabled and the click would do nothing.
    m_Product.SetText("AppPath", kAppFolder);
    CFailingRunDialog dialog;
    // Declared after the dialog object, so it is destroyed first.
    const CDialogThread thread(dialog, kTemplateId);
    const HWND hDialog = thread.Window();
    ASSERT_NE(nullptr, hDialog);
    ASSERT_TRUE(IsEnabled(hDialog, kWallpaperAtStartup));
    Click(hDialog, kWallpaperAtStartup);
    EXPECT_EQ(CSettingsStore::kSaveErrorText, dialog.m_ErrorText);
    // The click had ticked the box. After the failed write it has to go back, because no Run value
    // exists.
    EXPECT_FALSE(IsChecked(hDialog, kWallpaperAtStartup));
    EXPECT_EQ("<none>", RunValue());
    Press(hDialog, IDCANCEL);
    EXPECT_TRUE(thread.WaitForEnd(kWait));
}

// Remembers the addresses it was asked to open.
class CRecordingShell final : public IShellServices
{
public:
    // Answers like a file dialog that was cancelled.
    bool ChooseFiles(OPENFILENAMEW&) override { return false; }
    void OpenAddress(HWND, const std::string& address) override { m_Addresses.push_back(address); }
    std::vector<std::string> m_Addresses;
};

TEST_F(SettingsDialogTest, TheLinkThePlaylistAndEmptyComboChoicesInsideTheProcess)
{
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_BAR_CLASSES | ICC_LINK_CLASS | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // The dialog is given this object to open addresses with, so it is declared first and outlives
    // the dialog.
    CRecordingShell shell;
    CSettingsDlg dialog(GetModuleHandleW(nullptr), shell);
    const CDialogThread thread(dialog, kTemplateId);
    const HWND hDialog = thread.Window();
    ASSERT_NE(nullptr, hDialog);

    // Builds by hand the notification that the link control sends to its parent on a click.
    NMHDR click = {Item(hDialog, kWebsiteLink), kWebsiteLink, static_cast<UINT>(NM_CLICK)};
    SendMessageW(hDialog, WM_NOTIFY, kWebsiteLink, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ((std::vector<std::string>{"https://www.example.com/?source=ashgrovehall&url=settings_more"}),
              shell.m_Addresses);

    // A notification while nothing is selected stores nothing.
    for (const UINT nCombo : {kMonitorCombo, kLanguageCombo})
        ChooseItem(hDialog, nCombo, -1);

    // The playlist button is enabled only with this box ticked.
    Click(hDialog, kPlayMyMusic);
    // Posted and not sent: the click opens a modal dialog, and a sent message would not return
    // until that dialog had closed, leaving nobody to close it.
    PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(kEditPlaylist, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(hDialog, kEditPlaylist)));
    // Both dialogs belong to the same thread, so the search names the settings dialog as the one
    // to pass over.
    const HWND hPlaylist = WaitForDialog(0, thread.ThreadId(), hDialog);
    ASSERT_NE(nullptr, hPlaylist);
    EXPECT_EQ(hDialog, GetWindow(hPlaylist, GW_OWNER));
    EXPECT_EQ(L"Playlist", TextOf(hPlaylist));
    Press(hPlaylist, IDCANCEL);
    // Time for the playlist to close and the settings dialog to take input again before its OK is
    // pressed.
    Sleep(100);
    Press(hDialog, IDOK);
    ASSERT_TRUE(thread.WaitForEnd(kWait));

    const auto values = m_Product.Read();
    EXPECT_EQ("2: 1", Value(values, Settings::kUsePlaylist));
    // A handler that used the empty selection unchecked would have stored -1 here.
    EXPECT_NE("2: -1", Value(values, Settings::kCurMonitor));
    EXPECT_EQ("2: 1", Value(values, Settings::kEnableMultiMonitorMode));
    // OK stores the other settings, but no language, since none was really chosen.
    EXPECT_EQ("<none>", Value(values, Settings::kLanguage));
    EXPECT_EQ("<none>", Value(values, CPlaylistDlg::kPlayListValue)) << "the playlist's Cancel";
}

// German and Russian have a folder of their own. English and an unknown code such as "xx" share
// the plain address.
TEST(SettingsDialogValues, WebAddressesPerLanguageOnTheExampleDomain)
{
    EXPECT_EQ("https://www.example.com/de/?source=ashgrovehall&url=settings_more", WebsiteAddress("de"));
    EXPECT_EQ("https://www.example.com/ru/?source=ashgrovehall&url=settings_more", WebsiteAddress("ru"));
    EXPECT_EQ("https://www.example.com/?source=ashgrovehall&url=settings_more", WebsiteAddress("en"));
    EXPECT_EQ("https://www.example.com/?source=ashgrovehall&url=settings_more", WebsiteAddress("xx"));
    // Without an install folder there is no command to build, so the result is empty and not a
    // bare program name.
    EXPECT_EQ("", WallpaperCommand(""));
}
} // namespace
