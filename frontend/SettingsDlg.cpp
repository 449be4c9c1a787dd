/*
 * Runs the settings dialog: it fills the controls from the settings tree and writes each change
 * back to that tree as it is made. OnInitDialog sets the language, loads the tree and then fills
 * the controls. Afterwards OnCommand and OnHScroll pass clicks, combo choices and slider moves to
 * small handlers, which also keep labels and dependent controls in step. OK saves the tree, while
 * Cancel and closing leave it unsaved. The wallpaper check box bypasses the tree and writes its
 * Run entry at once.
 */
#include "SettingsDlg.h"

#include <commctrl.h>

#include <cstdio>

#include "Engine/Reporting/GoogleAnalytics4.h"
#include "Engine/Reporting/UsageReportingConfig.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Localization.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Engine/Utils/TextConversion.h"
#include "FrontEndResources.h"
#include "Launcher.h"
#include "PlaylistDlg.h"
#include "ShellServices.h"
#include "TranslatedText.h"
#include "UsageReporting.h"

using namespace SettingsDialog;

namespace
{
// Languages of the combo, in its order; the names are wide texts, as no
// one code page holds them all.
const struct
{
    // The code is what gets stored as the language setting and what is compared with the current
    // language to select an item.
    const char* pszCode;
    const wchar_t* pszName;
} kLanguages[] = {{"en", L"English"}, {"de", L"Deutsch"}, {"fr", L"Francais"}, {"ru", L"Русский"}};

// The range goes first because the trackbar clamps a position to the range it has at that moment.
// MAKELPARAM packs the minimum 0 and the maximum into 16 bits each.
void SetSliderRange(HWND hSlider, int nMax, int nPosition)
{
    SendMessageW(hSlider, TBM_SETRANGE, TRUE, MAKELPARAM(0, nMax));
    SendMessageW(hSlider, TBM_SETPOS, TRUE, nPosition);
}

// Adds an item with its data and optionally selects it. The data is attached at the index
// CB_ADDSTRING returns, not at an assumed one. A negative result means the item was not added, and
// then nothing else is touched. When several calls ask for selection, the last one wins.
void AddComboItem(HWND hCombo, const std::wstring& text, LRESULT nData, bool bSelect)
{
    const LRESULT nItem = SendMessageW(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (nItem < 0)
        return;
    SendMessageW(hCombo, CB_SETITEMDATA, static_cast<WPARAM>(nItem), nData);
    if (bSelect)
        SendMessageW(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nItem), 0);
}
} // namespace

namespace SettingsDialog
{
std::string VolumeLabel(int nVolume)
{
    if (nVolume < 1)
        return g_Localization.Translate("Off");
    char szText[32];
    // The format prints at least one digit and a percent sign, so 5 becomes "5%" and 70 becomes
    // "70%". The buffer holds even the longest int.
    std::snprintf(szText, sizeof(szText), "%.01i%%", nVolume);
    return szText;
}

// Maps the slider positions 0 to 4 to speed factors. Position 2, the middle, has no case of its
// own and gets "1x" from the default, as does a stored value outside the range.
std::string CameraSpeedLabel(int nSpeed)
{
    switch (nSpeed)
    {
    case 0: return "0.5x";
    case 1: return "0.75x";
    case 3: return "1.5x";
    case 4: return "2x";
    default: return "1x";
    }
}

// Levels 1 to 3 stand for 2, 4 and 8 samples, each step doubling the one before. Level 0 and
// values outside the range read as "Off".
std::string AntialiasingLabel(int nLevel)
{
    switch (nLevel)
    {
    case 1: return "2x";
    case 2: return "4x";
    case 3: return "8x";
    default: return g_Localization.Translate("Off");
    }
}

std::string WallpaperCommand(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    return "\"" + folder + "\\" + Launcher::kRendererFileName + "\" /w";
}

// The results of the reads are not checked; only an empty folder leads to the second place. If
// that yields nothing either, the empty result makes WallpaperCommand return an empty command, and
// the dialog disables its wallpaper check box.
std::string FindInstallFolder()
{
    std::string folder;
    RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kProduct, "AppPath", folder, true);
    if (folder.empty())
        RegistryReadString(HKEY_LOCAL_MACHINE, Launcher::kUninstallEntry, "InstallLocation", folder, true);
    return folder;
}

std::string WebsiteAddress(const std::string& language)
{
    // English and every code not listed below keep this address. The query is appended as it is
    // and brings its own question mark.
    const char* pszAddress = ASHGROVE_WEBSITE;
    if (language == "de")
        pszAddress = ASHGROVE_WEBSITE_DE;
    else if (language == "fr")
        pszAddress = ASHGROVE_WEBSITE_FR;
    else if (language == "ru")
        pszAddress = ASHGROVE_WEBSITE_RU;
    return std::string(pszAddress) + kWebsiteQuery;
}

void FillMonitorCombo(HWND hCombo, const CDisplayAdapters& adapters, UINT nAdaptersInGroup, Node& settings)
{
    const std::vector<MonitorRecord>& monitors = adapters.GetMonitors();
    const std::vector<AdapterRecord>& adapterList = adapters.GetAdapters();
    const int nCurMonitor = settings.GetOrCreate(Settings::kCurMonitor).GetInt();
    const bool bMultiMonitor = settings.GetOrCreate(Settings::kEnableMultiMonitorMode).GetInt() != 0;

    SendMessageW(hCombo, CB_RESETCONTENT, 0, 0);
    // With a single monitor there is nothing to choose, so the combo is filled but disabled.
    EnableWindow(hCombo, monitors.size() > 1);
    std::vector<int> listed;
    for (size_t i = 0; i < monitors.size(); ++i)
    {
        // Monitors and adapters are matched by index. A monitor with no adapter at its index, or
        // whose adapter has no display modes, is left out. The others keep their own index as item
        // data, so with monitor 0 left out the first item carries 1, and item positions must not
        // be taken for monitor numbers.
        if (i >= adapterList.size() || adapterList[i].device.modes.empty())
            continue;
        const int nMonitor = static_cast<int>(i);
        AddComboItem(hCombo, ToWide(monitors[i].displayName), nMonitor, nMonitor == nCurMonitor);
        listed.push_back(nMonitor);
    }
    if (monitors.size() < 2 || nAdaptersInGroup < 2)
        return;

    const std::string format = g_Localization.TranslateFormat("Multi-monitor: %s master");
    // These items come after the plain ones, so their selection replaces the one made above. With
    // CurMonitor 1 and multi-monitor mode on, the item with data 1 is selected first and then the
    // one with data 1001.
    for (const int nMonitor : listed)
    {
        const std::string text =
            FormatString(format.c_str(), monitors[static_cast<size_t>(nMonitor)].displayName.c_str());
        AddComboItem(hCombo, TranslatedWide(text), kMultiMonitorItem + nMonitor,
                     bMultiMonitor && nMonitor == nCurMonitor);
    }
}
} // namespace SettingsDialog

CSettingsDlg::CSettingsDlg(HINSTANCE hInstance, IShellServices& shell) : m_hInstance(hInstance), m_Shell(shell) {}

bool CSettingsDlg::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    // Branches that set no result of their own answer 0.
    lResult = 0;
    switch (uMsg)
    {
    case WM_INITDIALOG:
        OnInitDialog();
        lResult = TRUE;
        return true;
    case WM_COMMAND: return OnCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_CLOSE: EndDialog(0); return true;
    case WM_HSCROLL: OnHScroll(reinterpret_cast<HWND>(lParam)); return true;
    case WM_NOTIFY:
    {
        const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        // NM_CLICK reports a mouse click on the link and NM_RETURN the Enter key, so the link
        // works from the keyboard too. Other notifications are left unhandled.
        if (pHeader->idFrom != kWebsiteLink || (pHeader->code != NM_CLICK && pHeader->code != NM_RETURN))
            return false;
        VisitWebsite();
        return true;
    }
    case WM_DESTROY:
        // The icon was loaded without LR_SHARED, so the dialog owns it and must destroy it.
        // Clearing the handle keeps it from being destroyed twice.
        if (m_hIcon)
            DestroyIcon(m_hIcon);
        m_hIcon = nullptr;
        PostQuitMessage(0);
        return true;
    default: return false;
    }
}

// The order matters. The language must be set before any text is translated, and the tree must be
// loaded before usage reporting or a control reads it. ApplyGraphicsQuality comes after the
// antialiasing slider has its range and the level has been remembered. The window is shown once
// its controls are filled.
void CSettingsDlg::OnInitDialog()
{
    const std::string language = ReadLanguage();
    g_Localization.SetLanguage(language);
    g_Localization.SetTextBlock(kTextBlock);
    g_Localization.TranslateWindow(GetHwnd());
    // The link's address is a setting of the build, not a text to translate.
    SetTranslatedText(Item(kWebsiteLink),
                      g_Localization.Translate("More screensavers at") + " <a>" + ASHGROVE_WEBSITE_TEXT + "</a>");

    LoadSettings();
    StartUsageReporting(m_Adapters, GetSettings(), BuiltInUsageReportingConfig());

    // The setting has the opposite sense of the check box: 0 means that mouse movement ends the
    // screensaver, so 0 shows as checked. The music and sound settings below are inverted in the
    // same way.
    Check(kExitOnMouseMove, GetInt(Settings::kDisableOnMouseActivate) == 0);
    SetSliderRange(Item(kCameraSpeedSlider), 4, GetInt(Settings::kCameraSpeed));
    UpdateCameraSpeedLabel();
    // This must be remembered before ApplyGraphicsQuality runs. With high quality that method
    // writes the remembered level back into the tree, and the member's initial 0 would replace the
    // loaded level.
    m_nSavedAntialiasing = GetInt(Settings::kAntialisingLevel);
    SetSliderRange(Item(kAntialiasingSlider), 3, m_nSavedAntialiasing);
    UpdateAntialiasingLabel();

    const bool bMusic = GetInt(Settings::kDisableMusic) == 0;
    const bool bSounds = GetInt(Settings::kDisableSound) == 0;
    const bool bPlaylist = GetInt(Settings::kUsePlaylist) != 0;
    Check(kMusicCheck, bMusic);
    SetSliderRange(Item(kMusicSlider), 100, GetInt(Settings::kMusicVolumePercentage));
    Check(kSoundsCheck, bSounds);
    SetSliderRange(Item(kSoundsSlider), 100, GetInt(Settings::kSoundsVolumePercentage));
    Check(kPlayMyMusic, bPlaylist);
    // The playlist button needs both music and the playlist switched on; the other music controls
    // depend on music alone.
    Enable(kEditPlaylist, bMusic && bPlaylist);
    Enable(kSoundsSlider, bSounds);
    Enable(kSoundsLabel, bSounds);
    Enable(kMusicSlider, bMusic);
    Enable(kMusicLabel, bMusic);
    Enable(kPlayMyMusic, bMusic);
    UpdateVolumeLabel(Item(kMusicLabel), GetInt(Settings::kMusicVolumePercentage));
    UpdateVolumeLabel(Item(kSoundsLabel), GetInt(Settings::kSoundsVolumePercentage));

    // Without an installation there is no command to start at logon.
    m_WallpaperCommand = WallpaperCommand(FindInstallFolder());
    // The box shows what the registry holds now, not a value from the tree. An entry with a
    // different command, such as one for another folder, shows as unchecked.
    Check(kWallpaperAtStartup, IsWallpaperAtStartup());
    Enable(kWallpaperAtStartup, !m_WallpaperCommand.empty());

    Check(kHighQuality, GetInt(Settings::kGraphicsQuality) == Settings::kHighQuality);
    FillMonitorCombo(Item(kMonitorCombo), m_Adapters, GetCaps().NumberOfAdaptersInGroup, GetSettings());

    const HWND hLanguages = Item(kLanguageCombo);
    SendMessageW(hLanguages, CB_RESETCONTENT, 0, 0);
    for (const auto& entry : kLanguages)
        AddComboItem(hLanguages, entry.pszName, 0, entry.pszCode == language);

    const std::string caption =
        FormatString(g_Localization.TranslateFormat("%s %s Settings").c_str(), Launcher::kProductName, kVersion);
    SetTranslatedText(GetHwnd(), caption);

    Check(kLookAround, GetInt(Settings::kLookAround) != 0);
    Check(kFollowCursor, GetInt(Settings::kFollowCursor) != 0);
    ApplyGraphicsQuality();
    ShowWindow(GetHwnd(), SW_SHOWNORMAL);

    // Size 0 by 0 together with LR_DEFAULTSIZE asks for the system's standard icon size.
    // WM_DESTROY frees the handle.
    m_hIcon =
        static_cast<HICON>(LoadImageW(m_hInstance, MAKEINTRESOURCEW(IDI_FRONTEND), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    if (m_hIcon)
        SendMessageW(GetHwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
}

bool CSettingsDlg::OnCommand(UINT nId, UINT nCode)
{
    // Control identifiers alone do not tell a combo's choice from a button's click, so the
    // notification code is tested first. Any code other than these two is left unhandled.
    if (nCode == CBN_SELENDOK)
    {
        if (nId == kMonitorCombo)
            OnMonitorSelected();
        else if (nId == kLanguageCombo)
            OnLanguageSelected();
        else
            return false;
        return true;
    }
    if (nCode != BN_CLICKED)
        return false;
    switch (nId)
    {
    case IDOK:
        // The dialog closes even when saving fails; SaveSettings has then already told the user.
        SaveSettings(GetHwnd());
        EndDialog(0);
        return true;
    case IDCANCEL: EndDialog(0); return true;
    case kExitOnMouseMove: SetInt(Settings::kDisableOnMouseActivate, IsChecked(kExitOnMouseMove) ? 0 : 1); return true;
    case kPlayMyMusic:
        SetInt(Settings::kUsePlaylist, IsChecked(kPlayMyMusic) ? 1 : 0);
        // Music need not be tested here, because this check box can only be clicked while music is
        // on.
        Enable(kEditPlaylist, GetInt(Settings::kUsePlaylist) != 0);
        return true;
    case kEditPlaylist: OnEditPlaylist(); return true;
    case kWallpaperAtStartup: OnWallpaperAtStartupClicked(); return true;
    case kHighQuality:
        SetInt(Settings::kGraphicsQuality, IsChecked(kHighQuality) ? Settings::kHighQuality : Settings::kNormalQuality);
        ApplyGraphicsQuality();
        return true;
    case kSoundsCheck: OnSoundsClicked(); return true;
    case kMusicCheck: OnMusicClicked(); return true;
    case kLookAround: OnLookAroundClicked(); return true;
    case kFollowCursor: SetInt(Settings::kFollowCursor, IsChecked(kFollowCursor) ? 1 : 0); return true;
    default: return false;
    }
}

// Handles all four sliders. The position is read from the control itself, so dragging, clicking
// and arrow keys need no separate treatment. The handle is null when the message comes from a
// window's own scroll bar rather than from a control.
void CSettingsDlg::OnHScroll(HWND hSlider)
{
    if (!hSlider)
        return;
    const int nPosition = static_cast<int>(SendMessageW(hSlider, TBM_GETPOS, 0, 0));
    if (hSlider == Item(kSoundsSlider))
    {
        SetInt(Settings::kSoundsVolumePercentage, nPosition);
        UpdateVolumeLabel(Item(kSoundsLabel), nPosition);
    }
    else if (hSlider == Item(kMusicSlider))
    {
        SetInt(Settings::kMusicVolumePercentage, nPosition);
        UpdateVolumeLabel(Item(kMusicLabel), nPosition);
    }
    else if (hSlider == Item(kCameraSpeedSlider))
    {
        SetInt(Settings::kCameraSpeed, nPosition);
        UpdateCameraSpeedLabel();
    }
    else if (hSlider == Item(kAntialiasingSlider))
    {
        SetInt(Settings::kAntialisingLevel, nPosition);
        UpdateAntialiasingLabel();
    }
}

void CSettingsDlg::OnSoundsClicked()
{
    const bool bSounds = IsChecked(kSoundsCheck);
    SetInt(Settings::kDisableSound, bSounds ? 0 : 1);
    Enable(kSoundsSlider, bSounds);
    Enable(kSoundsLabel, bSounds);
}

void CSettingsDlg::OnMusicClicked()
{
    const bool bMusic = IsChecked(kMusicCheck);
    SetInt(Settings::kDisableMusic, bMusic ? 0 : 1);
    Enable(kMusicSlider, bMusic);
    Enable(kMusicLabel, bMusic);
    Enable(kPlayMyMusic, bMusic);
    Enable(kEditPlaylist, bMusic && GetInt(Settings::kUsePlaylist) != 0);
}

// Either way the click turns off ending on mouse movement, as looking around needs the mouse.
// Switching it off again only makes the other check box available; the user has to tick that one
// anew.
void CSettingsDlg::OnLookAroundClicked()
{
    const bool bLookAround = IsChecked(kLookAround);
    SetInt(Settings::kLookAround, bLookAround ? 1 : 0);
    SetInt(Settings::kDisableOnMouseActivate, 1);
    Check(kExitOnMouseMove, false);
    Enable(kExitOnMouseMove, !bLookAround);
}

void CSettingsDlg::OnLanguageSelected()
{
    const LRESULT nItem = SendMessageW(Item(kLanguageCombo), CB_GETCURSEL, 0, 0);
    if (nItem < 0 || static_cast<size_t>(nItem) >= std::size(kLanguages))
        return;
    // The item's position is used directly as an index into kLanguages, so the combo must keep the
    // order in which the items were added. Only the tree changes here: the open dialog keeps its
    // texts, and the new language is read from the registry when the dialog next starts.
    GetSettings().GetOrCreate(Settings::kLanguage) = kLanguages[nItem].pszCode;
}

void CSettingsDlg::OnMonitorSelected()
{
    const HWND hCombo = Item(kMonitorCombo);
    const LRESULT nItem = SendMessageW(hCombo, CB_GETCURSEL, 0, 0);
    if (nItem == CB_ERR)
        return;
    const LRESULT nData = SendMessageW(hCombo, CB_GETITEMDATA, static_cast<WPARAM>(nItem), 0);
    if (nData == CB_ERR)
        return;
    // Reverses the numbering of FillMonitorCombo: data 1 means monitor 1 alone, while 1001 means
    // multi-monitor mode with monitor 1 as master. This works as long as monitor indexes stay
    // below 1000.
    const bool bMultiMonitor = nData >= kMultiMonitorItem;
    SetInt(Settings::kEnableMultiMonitorMode, bMultiMonitor ? 1 : 0);
    SetInt(Settings::kCurMonitor, static_cast<int>(bMultiMonitor ? nData - kMultiMonitorItem : nData));
}

void CSettingsDlg::OnWallpaperAtStartupClicked()
{
    const bool bChecked = IsChecked(kWallpaperAtStartup);
    if (SUCCEEDED(WriteRunValue(bChecked ? m_WallpaperCommand : std::string())))
        return;
    // The write failed, so the box is set back to what the registry really holds instead of
    // showing the user's click.
    ShowSaveError(GetHwnd(), kSaveErrorText, kSaveErrorCaption);
    Check(kWallpaperAtStartup, IsWallpaperAtStartup());
}

// Only logs a failure and returns it; telling the user is left to the caller.
HRESULT CSettingsDlg::WriteRunValue(const std::string& command)
{
    const HRESULT hr = RegistryWriteString(HKEY_CURRENT_USER, kRunKey, kRunValue, command, true);
    if (FAILED(hr))
        g_Log.Printf("CSettingsDlg: the Run value \"%s\" cannot be written\n", kRunValue);
    return hr;
}

bool CSettingsDlg::IsWallpaperAtStartup() const
{
    // Without this test an empty Run value would equal the empty command and show as switched on.
    if (m_WallpaperCommand.empty())
        return false;
    std::string value;
    if (FAILED(RegistryReadString(HKEY_CURRENT_USER, kRunKey, kRunValue, value, true)))
        return false;
    return value == m_WallpaperCommand;
}

void CSettingsDlg::OnEditPlaylist()
{
    CPlaylistDlg dialog(GetSettings(), Launcher::kProductName, m_Shell);
    dialog.DoModal(m_hInstance, CPlaylistDlg::kTemplateId, GetActiveWindow());
}

void CSettingsDlg::VisitWebsite()
{
    // There may be no reporter, in which case the event is skipped and the page still opens.
    if (const std::shared_ptr<GoogleAnalytics4> pReporter = UsageReporter::Get())
        pReporter->SendEvent("VisitWebsiteClicked");
    m_Shell.OpenAddress(GetHwnd(), WebsiteAddress(g_Localization.GetLanguageTag()));
}

// Keeps antialiasing tied to high quality. Switching to normal remembers the level and stores 0;
// switching back restores it, so level 2 goes to 0 and returns as 2. The normal branch must run
// only once per switch, since a second run would remember the 0.
void CSettingsDlg::ApplyGraphicsQuality()
{
    const bool bHighQuality = GetInt(Settings::kGraphicsQuality) == Settings::kHighQuality;
    if (bHighQuality)
        SetInt(Settings::kAntialisingLevel, m_nSavedAntialiasing);
    else
    {
        m_nSavedAntialiasing = GetInt(Settings::kAntialisingLevel);
        SetInt(Settings::kAntialisingLevel, 0);
    }
    SendMessageW(Item(kAntialiasingSlider), TBM_SETPOS, TRUE, GetInt(Settings::kAntialisingLevel));
    UpdateAntialiasingLabel();
    Enable(kAntialiasingSlider, bHighQuality);
    Enable(kAntialiasingLabel, bHighQuality);
}

void CSettingsDlg::UpdateVolumeLabel(HWND hLabel, int nVolume)
{
    SetTranslatedText(hLabel, VolumeLabel(nVolume));
}

void CSettingsDlg::UpdateCameraSpeedLabel()
{
    // These labels are plain ASCII and are not translated, so they need no conversion.
    SetWindowTextA(Item(kCameraSpeedLabel), CameraSpeedLabel(GetInt(Settings::kCameraSpeed)).c_str());
}

void CSettingsDlg::UpdateAntialiasingLabel()
{
    SetTranslatedText(Item(kAntialiasingLabel), AntialiasingLabel(GetInt(Settings::kAntialisingLevel)));
}

void CSettingsDlg::Check(UINT nId, bool bChecked)
{
    CheckDlgButton(GetHwnd(), static_cast<int>(nId), bChecked ? BST_CHECKED : BST_UNCHECKED);
}

// Replaces the plain message box of CSettingsStore with a translated one, for failed saves of the
// tree as well as of the Run entry.
void CSettingsDlg::ShowSaveError(HWND hOwner, const char* pszText, const char* pszCaption)
{
    ShowTranslatedError(hOwner, g_Localization.Translate(pszText), g_Localization.Translate(pszCaption));
}
