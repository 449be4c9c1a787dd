#pragma once
// The user's settings as the front end writes them and the renderer reads
// them: the settings tree under the product key, its defaults, and the
// values read directly from the product and maker keys.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <string>

#include "Engine/Reporting/UsageIdentity.h"
#include "Engine/Utils/SettingsTree.h"

// Names of the settings tree's values; all are integers except Language.
namespace Settings
{
constexpr const char* kEnableMultiMonitorMode = "EnableMultiMonitorMode";
constexpr const char* kShowBlackScreens = "ShowBlackScreens";
constexpr const char* kShowFPS = "ShowFPS";
constexpr const char* kGammaControl = "GammaControl";
constexpr const char* kDisableOnMouseActivate = "DisableOnMouseActivate";
constexpr const char* kSoundsVolumePercentage = "SoundsVolumePercentage";
constexpr const char* kMusicVolumePercentage = "MusicVolumePercentage";
constexpr const char* kDisableSound = "DisableSound";
constexpr const char* kDisableMusic = "DisableMusic";
constexpr const char* kMonitorAspectRatio = "MonitorAspectRatio";
constexpr const char* kWidescreenMode = "WidescreenMode";
constexpr const char* kGraphicsQuality = "GraphicsQuality";
constexpr const char* kUseDesktopRes = "UseDesktopRes";
constexpr const char* kModeFormat = "ModeFormat";
constexpr const char* kCameraSpeed = "CameraSpeed";
constexpr const char* kAntialisingLevel = "AntialisingLevel";
constexpr const char* kLookAround = "LookAround";
constexpr const char* kFollowCursor = "FollowCursor";
constexpr const char* kUsePlaylist = "UsePlaylist";
constexpr const char* kCurMonitor = "CurMonitor";
constexpr const char* kModeWidth = "ModeWidth";
constexpr const char* kModeHeight = "ModeHeight";
constexpr const char* kLanguage = "Language";

// GraphicsQuality's two steps.
constexpr int kHighQuality = 4;
constexpr int kNormalQuality = 0;

// Puts every default into the tree, in order. The graphics quality is high
// only with pixel shader 3.0 and at least 257 MiB of video memory; the
// antialiasing follows it.
void SetDefaults(Node& settings, DWORD nPixelShaderVersion, uint32_t nVideoMemoryBytes);

// A display-mode value of one monitor (UseDesktopRes, ModeWidth, ModeHeight,
// ModeFormat): the name followed by the monitor's index, or the plain name
// when that holds nothing.
NodeValue& GetMonitorSetting(Node& settings, const std::string& name, unsigned nMonitor);
} // namespace Settings

// The front end's copy of the settings while its dialog runs: defaults made
// for this machine, overlaid with the product key, written back whole.
class CSettingsStore
{
public:
    static constexpr const char* kSaveErrorText =
        "Error writing to the system registry. Please NOTE: You need to have sufficient administrative rights "
        "to run this program successfully.";
    static constexpr const char* kSaveErrorCaption = "Error!";

    CSettingsStore();
    virtual ~CSettingsStore() = default;
    CSettingsStore(const CSettingsStore&) = delete;
    CSettingsStore& operator=(const CSettingsStore&) = delete;

    // Reads adapter 0's capabilities and identity, makes the defaults and
    // overlays what the product key holds. Without Direct3D the
    // capabilities stay zero.
    void LoadSettings();
    // Writes the whole tree to the product key; on failure tells the user,
    // in a message box owned by the window.
    void SaveSettings(HWND hOwner);

    Node& GetSettings() { return m_Settings; }
    const D3DCAPS9& GetCaps() const { return m_Caps; }
    const D3DADAPTER_IDENTIFIER9& GetAdapterIdentifier() const { return m_AdapterIdentifier; }

protected:
    // Shows the save error; the dialog gives the texts in the user's
    // language.
    virtual void ShowSaveError(HWND hOwner, const char* pszText, const char* pszCaption);

private:
    Node m_Settings;
    D3DCAPS9 m_Caps;
    D3DADAPTER_IDENTIFIER9 m_AdapterIdentifier;
};

// The interface language from the product key: "de", "fr" or "ru" for
// exactly that stored text value, "en" for anything else.
std::string ReadLanguage();
