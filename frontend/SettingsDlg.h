#pragma once
// The settings dialog Windows opens for the screensaver: every change goes
// into the settings tree, which OK writes to the product key. The Run entry
// of the animated wallpaper and the playlist are written at once.

#include <windows.h>

#include <string>
#include <vector>

#include "DisplayAdapters.h"
#include "SettingsStore.h"
#include "WindowImpl.h"

class IShellServices;

namespace SettingsDialog
{
constexpr UINT kTemplateId = 2003;
constexpr const char* kVersion = "1.0";
constexpr const char* kTextBlock = "Screensaver Settings Dialog";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValue = "BrindlecotAnimatedWallpaper";
constexpr const char* kWebsiteQuery = "?source=ashgrovehall&url=settings_more";
// Item data of a monitor's "Multi-monitor" item: the monitor's plus this.
constexpr LRESULT kMultiMonitorItem = 1000;

// Control identifiers.
enum : UINT
{
    kEditPlaylist = 4,
    kMonitorCombo = 1002,
    kSoundsCheck = 1022,
    kExitOnMouseMove = 1023,
    kMusicCheck = 1032,
    kMusicSlider = 1044,
    kMusicLabel = 1045,
    kSoundsLabel = 1046,
    kSoundsSlider = 1047,
    kWebsiteLink = 1063,
    kLanguageCombo = 1064,
    kAntialiasingLabel = 1065,
    kAntialiasingSlider = 1066,
    kCameraSpeedLabel = 1067,
    kCameraSpeedSlider = 1068,
    kPlayMyMusic = 1069,
    kWallpaperAtStartup = 1072,
    kHighQuality = 1073,
    kLookAround = 1075,
    kFollowCursor = 1076,
};

// The labels' texts: translated "Off" below 1, else "70%".
std::string VolumeLabel(int nVolume);
std::string CameraSpeedLabel(int nSpeed);
std::string AntialiasingLabel(int nLevel);

// The renderer's command line for the animated wallpaper in the folder:
// the quoted renderer path and "/w"; "" without a folder.
std::string WallpaperCommand(const std::string& folder);
// The installation's folder: "AppPath", else the uninstall entry's.
std::string FindInstallFolder();

// The maker's web address for the language, with the dialog's query.
std::string WebsiteAddress(const std::string& language);

// Fills the combo with one item per monitor whose adapter has display
// modes (data: its index), then, with two monitors or more on an adapter
// group of two or more, one "Multi-monitor" item per item before (data +
// 1000). Selects what CurMonitor and EnableMultiMonitorMode name.
void FillMonitorCombo(HWND hCombo, const CDisplayAdapters& adapters, UINT nAdaptersInGroup, Node& settings);
} // namespace SettingsDialog

class CSettingsDlg : public CDialogImpl, public CSettingsStore
{
public:
    explicit CSettingsDlg(HINSTANCE hInstance, IShellServices& shell);

    bool ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    CDisplayAdapters& GetDisplayAdapters() { return m_Adapters; }

protected:
    void ShowSaveError(HWND hOwner, const char* pszText, const char* pszCaption) override;
    // Writes the Run entry of the animated wallpaper.
    virtual HRESULT WriteRunValue(const std::string& command);

private:
    void OnInitDialog();
    bool OnCommand(UINT nId, UINT nCode);
    void OnHScroll(HWND hSlider);
    void OnSoundsClicked();
    void OnMusicClicked();
    void OnLookAroundClicked();
    void OnLanguageSelected();
    void OnMonitorSelected();
    void OnWallpaperAtStartupClicked();
    void OnEditPlaylist();
    void VisitWebsite();
    void ApplyGraphicsQuality();
    void UpdateVolumeLabel(HWND hLabel, int nVolume);
    void UpdateCameraSpeedLabel();
    void UpdateAntialiasingLabel();
    // Whether the Run entry holds the wallpaper command now.
    bool IsWallpaperAtStartup() const;

    HWND Item(UINT nId) const { return GetDlgItem(GetHwnd(), static_cast<int>(nId)); }
    bool IsChecked(UINT nId) const { return IsDlgButtonChecked(GetHwnd(), static_cast<int>(nId)) == BST_CHECKED; }
    void Check(UINT nId, bool bChecked);
    void Enable(UINT nId, bool bEnabled) { EnableWindow(Item(nId), bEnabled); }
    int GetInt(const char* pszName) { return GetSettings().GetOrCreate(pszName).GetInt(); }
    void SetInt(const char* pszName, int nValue) { GetSettings().GetOrCreate(pszName) = nValue; }

    HINSTANCE m_hInstance;
    IShellServices& m_Shell;
    CDisplayAdapters m_Adapters;
    std::string m_WallpaperCommand;
    int m_nSavedAntialiasing = 0;
    HICON m_hIcon = nullptr;
};
