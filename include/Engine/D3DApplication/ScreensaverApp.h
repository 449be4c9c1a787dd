#pragma once
// The renderer's application between the framework and the scene: its
// start-up (one renderer per mode, the log, the settings the framework needs
// before the device), the user's settings with their defaults, the display
// mode and texture filtering they choose, the interface language and the
// installation paths; once the device exists its set-up in order (tuning
// bindings, font, gamma, hot keys, scene, sounds) and at the end the release
// in order; the keys, the mouse and the window messages; the sounds over the
// sound system the program hands in. The scene application supplies the pure
// operations.

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Engine/D3DApplication/FrameOverlays.h"
#include "Engine/D3DApplication/InstanceLock.h"
#include "Engine/D3DApplication/LoadingScreen.h"
#include "Engine/D3DApplication/SoundSystem.h"
#include "Engine/D3DApplication/d3dapp.h"
#include "Engine/Graphics/BitmapFont.h"
#include "Engine/Graphics/CachedText.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/Timer.h"
#include "Engine/Utils/TuningControl.h"

#include <d3dx9math.h>

#include <functional>
#include <optional>

class Camera;
class CDeviceStateCache;
class CLogFile;
class CMessageList;
class CRendererUsageEvent;
namespace Input
{
class ISystemInput;
}

namespace D3DApp
{
// The log file of a start, "" for none: "DisableLogging" "1" opens none;
// else the folder "LogsRootDir" (one "\" between) or the system folder.
std::string ChooseLogFilePath(const std::string& disableLogging, const std::string& logsRootDir,
                              const std::string& systemFolder, const std::string& logName);

// Opens the log file; when its folder cannot take it, the same name in the
// system folder, whose first line says why. False when neither opens.
bool OpenRendererLog(CLogFile& log, const std::string& path, const std::string& systemFolder);

// The system folder, of any length; "" when it cannot be read.
std::string GetSystemFolder();

// "MonitorAspectRatio": 0 to 5 pick 1.25, 4:3, 16:9, 1.6, the desktop's and
// 7:3; anything else keeps the current aspect.
float ChooseMonitorAspect(int32_t nSetting, float fDesktopAspect, float fCurrent);

// The gamma of "GammaControl" (0 when missing), held to 0..100: 50 sets no
// ramp; up to 1.0 the ramp is linear, above it a power curve.
struct GammaChoice
{
    float fGamma = 1.0f;
    bool bSetRamp = false;
    bool bPower = false;
    bool bHeld = false; // the setting lay outside 0..100
    int32_t nUsed = 0;  // the setting as held
};
GammaChoice ChooseGamma(int32_t nGammaControl);

// The frame-rate limit of a "CustomFPSLimit" text: its leading decimal
// integer (blanks skipped, the rest ignored), the refresh value for one of 0
// or less; none, with the reason, for a text without a number or with one
// beyond 32 bits.
std::optional<float> ChooseFrameRateLimit(const std::string& text, float fRefreshRate, std::string& error);

// Whether a sound's name reads as RIFF/WAVE: longer than 4 characters and
// ending in ".wav" or ".WAV" exactly; anything else is Ogg Vorbis.
bool IsWaveSoundName(const char* pszName);

// The listener's distance factor of two dummies one metre apart: 1 / their
// distance; none when they lie at one place.
std::optional<float> ChooseDistanceFactor(const D3DXVECTOR3& a, const D3DXVECTOR3& b);

// The listener's front (the view matrix's third column) and top (the
// camera's up, y and z exchanged when the camera swaps its axes).
void ChooseListenerAxes(const D3DXMATRIX& view, const D3DXVECTOR3& up, bool bAxisSwap, D3DVECTOR& front,
                        D3DVECTOR& top);

// The listener of the camera: its world position, and the axes above
// after its view is brought up to date.
void ListenerFromCamera(Camera& camera, D3DVECTOR& position, D3DVECTOR& front, D3DVECTOR& top);

// The wallpaper's tray commands (the menu's ids) and the icon's callback.
enum WallpaperCommand : UINT
{
    kCommandExit = 1001,
    kCommandStart = 1002,
    kCommandStop = 1003,
    kCommandSettings = 1004,
    kCommandRunAtStartup = 1006,
    kCommandRestart = 1007,
    kCommandSounds = 1008,
    kCommandMusic = 1009,
};
constexpr UINT kTrayCallbackMessage = WM_USER + 1000;
constexpr UINT kTrayIconId = 15;
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kRunValueName = "BrindlecotAnimatedWallpaper";
constexpr const char* kScreensaverRunningMutex = "Brindlecot Screensaver mutex";
constexpr const char* kWallpaperStoppedText = "Wallpaper has been stopped.";

// "\"<renderer's path>\" /w", for a path of any length.
std::string GetWallpaperCommandLine();
// Whether a "Run" value starts this renderer: the command line in any
// letter case; an empty value does not.
bool IsRunValueOurs(const std::string& value, const std::string& commandLine);
// Whether Start must restart the renderer: the size of the adapter's
// display mode now differs from the desktop its record kept at the start,
// or a child of the desktop lost composition.
bool NeedsRendererRestart(const D3DDISPLAYMODE& mode, UINT nAdapter, const std::vector<AdapterRecord>& adapters,
                          bool bDesktopChildMode, bool bCompositionEnabled);

// What the tray menu shows, taken on the main thread.
struct TrayMenuState
{
    bool bActive = false;
    bool bSoundsItem = true;
    bool bMusicItem = true;
    bool bSounds = false;
    bool bMusic = false;
    bool bRunAtStartup = false;
};
// The tray menu of that state, its texts through translate, which gives
// them in the code page; the caller destroys it.
HMENU BuildTrayMenu(const TrayMenuState& state, const std::function<std::string(const std::string&)>& translate,
                    UINT nCodePage = CP_ACP);
// The tray icon's record for a balloon of the title and the text (in the
// code page), each cut to its field, shown for the time.
NOTIFYICONDATAW MakeTrayBalloon(const NOTIFYICONDATAW& icon, const std::string& title, const std::string& text,
                                UINT nCodePage, double fSeconds);
} // namespace D3DApp

// A key bound to an action, shown in the hot-key list and the help.
struct HotKey
{
    int nKey = 0;      // virtual-key code
    UINT nMessage = 0; // the window message that triggers it
    // Given the argument; true when it handled the key.
    std::function<bool(int*)> action;
    std::string label; // "F1"
    std::string text;  // "- Help", translated
    int nArgument = 0;
};

class CScreensaverApp : public CD3DApplication,
                        public TuningControl::CChangeHandler,
                        public Scene::CLoadingProgressHandler,
                        public Map::CTextureSizeModifier
{
public:
    // The switch that shows the missing-resource box and ends; the
    // renderer's tuning resource.
    static constexpr const char* kShowNoResSwitch = "/SHOWNORES";
    static constexpr int kTuningResource = 108;

    explicit CScreensaverApp(std::string commandLine);
    ~CScreensaverApp() override;

    HRESULT Create(HINSTANCE hInstance) override;
    int Run() override;
    void OnIdle() override;

    HRESULT PrepareApplication() override;
    // Once the device exists: bindings, font, gamma, hot keys, the scene,
    // the sounds; returns 0.
    HRESULT InitDeviceObjects() override;
    HRESULT HandleDeviceReset() override;
    // Everything the scene, the sounds and the managers hold, in the logged
    // order, while the device still lives; returns 0.
    HRESULT DeleteResources() override;
    LRESULT HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void SetDisplayModes(uint32_t nAdapter) override;
    std::string TranslateText(const std::string& text) override;
    UINT GetTextCodePage() override;
    std::string GetAppName() override { return m_AppName; }
    std::string GetAppTitle() override { return m_ProductId; }
    std::string GetAppVersion() override { return m_Version; }
    std::string GetLanguage() override;

    // The full path of the first installation candidate holding the file,
    // else "".
    virtual std::string FindFile(std::string name);
    // The folder (ending in "\") of the external scene file; when it is
    // missing the renderer restarts itself with the missing-resource box
    // and ends, and "" comes back only when that restart failed.
    virtual std::string FindExternalScene();
    // Fills m_Settings: the defaults, then the settings key; returns 0.
    virtual HRESULT ReadSettings();
    virtual void SetDefaultSettings();
    // Sampler filters, fixed render states and the maps' mip-level count.
    virtual void ApplyTextureSettings();

    // The scene application applies "DisableMusic".
    virtual void ApplyMusicSetting() {}
    // The loading screen at this step; the last one forces 100 %.
    virtual void DrawLoadingScreen(uint32_t nSteps);
    // Appends the hot-key lines to m_Text (x, y and the line step in
    // 1024 × 768 units).
    virtual void DrawHotKeyList(D3DCOLOR colour, float x, float y, float fStep);
    virtual void DrawLoadingOverlay() {}
    // The opacity (0..255) of the oldest on-screen message; 0 for none.
    virtual int GetMessageAlpha();
    // The help lines of the hot keys (F1).
    virtual void ShowHelp();
    // Clears, draws the scene, the sounds and the overlays; always 0.
    HRESULT RenderScene() override;

    // Input (ScreensaverApp_Input.cpp). Each true when the message was
    // taken.
    virtual bool HandleKey(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool HandleMouseActivity(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // WM_USER: wParam non-zero silences sounds and music, zero restores them.
    virtual bool HandleMuteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Not routed by the framework.
    virtual bool HandleDebugCameraKeys(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool HandleTuningKeys(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Sound (ScreensaverApp_Sound.cpp). Starts DirectSound and the music
    // player, each once.
    virtual void InitSound();
    // (percent, only the sounds with a 3D buffer) scaled by
    // "SoundsVolumePercentage".
    virtual void SetSoundsVolume(int nPercent, bool b3DOnly);
    // Frees every sound and the music player.
    virtual void ReleaseSounds();
    // Once per frame while sound is available: every sound, the listener
    // from the camera.
    virtual void UpdateSounds();

    // The action of every registered hot key.
    virtual bool HandleCommandKey(int nKey);
    virtual void AddHotKey(int nKey, UINT nMessage, const std::string& label, const std::string& text,
                           std::function<bool(int*)> action, int nArgument);

    void OnTuningValueChanged(const std::string&, const float&) override {}
    // Halves the texture unless high-quality textures are on.
    void ModifyTextureSize(const std::string& name, int32_t& nWidth, int32_t& nHeight) override;
    // Redraws the loading screen and takes the waiting messages; a WM_CLOSE
    // among them ends the process at once.
    int OnLoadingProgress(int32_t nStep, int32_t nTotal) override;

    // A new sound (the first one warmed up), appended to the sounds and
    // returned even when its buffer failed; null without a sound system.
    D3DApp::ISound* LoadSound(int nId, const char* pszName, bool b3D, bool bFrequencyControl);
    // Not owned; null means no sound. Set before InitDeviceObjects.
    void SetSoundSystem(D3DApp::ISoundSystem* pSystem) { m_pSoundSystem = pSystem; }

    // Wallpaper mode (ScreensaverApp_Wallpaper.cpp). 0 when the message
    // was consumed, -1 when not.
    virtual int HandleTrayMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The menu's commands, the change of composition and the tray
    // messages; true when the message was consumed.
    bool HandleWallpaperMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // A menu command; false for an unknown id.
    bool HandleWallpaperCommand(UINT nId);
    void StartWallpaper();
    void StopWallpaper();
    void RestartRenderer();
    void ToggleSoundsInWallpaper();
    void ToggleMusicInWallpaper();
    void OpenFrontEnd();
    void ReadRunAtStartup();
    void WriteRunAtStartup();
    void ShowTrayBalloon(const std::string& text, double fSeconds);
    bool HasWallpaperChanged();
    bool IsSoundsInWallpaper();
    bool IsMusicInWallpaper();
    std::string GetBuildHash() override;
    D3DApp::TrayMenuState GetTrayMenuState();
    // The pause while a screensaver runs and the resume after it, at most
    // once a second.
    void CheckWallpaperPause();
    // After a frame: a changed desktop picture stops a running wallpaper.
    void StopIfWallpaperChanged();

    // The timed on-screen texts, made on first use.
    static CMessageList& GetMessageList();
    float GetMonitorAspectRatio();

    // "Software\Brindlecot\" and the screensaver title.
    std::string GetSettingsKey() const;
    // Whether the parent process is the Windows shell.
    static bool IsStartedByExplorer();

protected:
    virtual HRESULT LoadScene() = 0;
    virtual HRESULT ReleaseSceneResources() = 0;
    virtual HRESULT DrawScene() = 0;
    // AdvanceScene is the fourth, left pure by the framework's contract.
    HRESULT AdvanceScene() override = 0;

    // Where FindFile looks, in order: beside the renderer, "AppPath" (else
    // the two uninstall entries), Program Files and the current folder.
    std::vector<std::string> GetInstallCandidates(const std::string& name);
    // Create's steps before the framework's start; S_OK lets it start.
    HRESULT StartUp();
    // An integer setting; 0 when missing or of another type.
    int32_t GetIntSetting(const std::string& key);
    // The record of the adapter the scene is drawn on ("CurMonitor"); null
    // when there is none.
    const AdapterRecord* GetCurrentAdapterRecord() const;
    // The mip-level count the maps load their images with, from
    // "MipMapNumber"; 0 (below 0 too) gives the full chain.
    void SetMapMipLevels(int nLevels);
    // The settings program after the run, when the user asked for it.
    void OpenSettingsProgram();
    // Step 15 of the start: adapter, monitors and multisampling.
    void ApplyStartupSettings();
    // The interface font of the language and its scale.
    void SetUpInterfaceFont();
    void BindDebugTuning();
    void SetUpGamma();
    void RegisterHotKeys();
    void ApplyFrameRateLimit();
    // 1 / the distance of "Dummy_meter01" and "Dummy_meter02" to the
    // listener, when the scene has both.
    void ApplyDistanceFactor();
    // The render target the loading screen's last picture goes to; none
    // when it cannot be made.
    void CreateSplash();
    // The FPS line logged at exit.
    void LogFrameStatistics();
    void ReleaseManagers();
    // Ends the screensaver: no more frames, the window closes.
    void CloseMainWindow(HWND hWnd);

    // Name texts.
    std::string m_AppName = "Simple";
    std::string m_ScreensaverTitle;
    std::string m_WallpaperTitle;
    std::string m_ProductId = "simple";
    std::string m_Version = "1.0";
    std::string m_SceneText;
    std::string m_BuildHash;

    D3DApp::CInstanceLock m_InstanceLock;
    HANDLE m_hQuitEvent = nullptr;
    HANDLE m_hPauseEvent = nullptr;

    BitmapFont m_Font;
    CachedText m_Text;
    float m_fFontScale = 1.0f;
    std::unique_ptr<Scene> m_pMainScene;
    D3DXCOLOR m_FontColour{110.0f / 255.0f, 110.0f / 255.0f, 110.0f / 255.0f, 1.0f};

    D3DApp::ISoundSystem* m_pSoundSystem = nullptr; // not owned
    std::unique_ptr<D3DApp::IMusicPlayer> m_pMusicPlayer;
    std::vector<std::unique_ptr<D3DApp::ISound>> m_Sounds;
    bool m_bMusicStartPending = true;
    bool m_bMusicAvailable = false;
    bool m_bSoundStartPending = true;
    bool m_bSoundAvailable = false;

    Node m_Settings;
    bool m_b64BitWindows = false;
    float m_fGamma = 1.0f;
    int m_bShowFPS = 0;
    bool m_bFPSToggled = false;
    CDeviceStateCache* m_pStateCache = nullptr;
    CLocalTimer m_Clock;
    bool m_bFPSKeyDisabled = true;
    uint32_t m_nLoadingStep = 0;
    uint32_t m_nLoadingSteps = 0;
    float m_fMonitorAspect = 4.0f / 3.0f;
    int m_nHelpOffsetY = 0;
    D3DCOLOR m_ClearColour = 0xFF000000;
    // Set when drawing of the first frame begins; keys and the mouse do not
    // end the screensaver before.
    bool m_bInputReady = false;
    int m_bHighQualityTextures = 1;
    bool m_bOpenSettingsAfterExit = false;
    TuningControl m_Tuning;
    std::vector<HotKey> m_HotKeys;

    FrameOverlays::FrameRateStatistics m_FpsStatistics;

    int m_nMouseOriginX = -1;
    int m_nMouseOriginY = -1;
    // Where the modifier keys are read (not owned); tests replace it.
    Input::ISystemInput* m_pInput;
    int m_nMapMipLevels = 0;

    // The hot keys' label and text, in order.
    std::vector<LoadingScreen::HotKeyText> GetHotKeyTexts() const;
    // The logo, loaded at the first picture and placed on the back buffer.
    void PrepareLogo(float fWindowScaleY);
    void DrawProgressBar(unsigned nPercent, float fScaleX, float fScaleY);
    // The on-screen messages and the overlays of a frame into m_Text.
    void AddFrameOverlays();

    LoadingScreen::CProgress m_LoadingProgress;
    IDirect3DTexture9* m_pLogo = nullptr; // counted by the state cache
    bool m_bLogoTried = false;
    RECT m_LogoRect = {};
    float m_fLowestLogoBottom = -1.0f; // fixed at the first picture
    LoadingScreen::CHelp m_Help;
    std::unique_ptr<CLocalTimer> m_pHelpClock;
    // Read at the first frame, kept for the run.
    std::optional<FrameOverlays::Settings> m_FrameSettings;
    std::optional<uint32_t> m_FpsTextColour;
    bool m_bFirstFrameDrawn = false;

    // Wallpaper mode.
    int m_bPausedForScreensaver = 0;
    bool m_bSoundsMutedByWallpaper = false;
    bool m_bMusicMutedByWallpaper = false;
    bool m_bSoundsMenuItem = true;
    bool m_bMusicMenuItem = true;
    bool m_bRunAtStartup = false;
    bool m_bRunAtStartupChanged = false;
    std::string m_WallPaperPath;
    HANDLE m_hDesktopKeyEvent = nullptr;
    HKEY m_hDesktopKey = nullptr;
    UINT m_nTaskbarCreatedMsg = 0;
    HWND m_hMenuOwner = nullptr;
    NOTIFYICONDATAW m_TrayIcon = {};
    DWORD m_dwLastPauseCheck = 0;
    bool m_bPauseCheckStarted = false;

private:
    // A stored base setting that is no integer gives way to its default,
    // logged once by name.
    void KeepUsableDefaults();
    // The program's "major.minor" file version; kept when it has none.
    void ReadVersion();
    void OpenLog();
    // The log file of this mode by the start's rule; "" for none.
    std::string ChooseRendererLogPath() const;
    void SetUpModeEvents();
    // The tray icon, the "TaskbarCreated" message and the watch of the
    // desktop picture; the start-up mutes of the wallpaper.
    void SetUpWallpaperControl();
    void ApplyWallpaperMutes();
    // Removes the tray icon and gives the desktop back.
    void TearDownWallpaper();
    void WatchDesktopKey();
    void ResumeWallpaper();
    // Silences what plays in the wallpaper until UnmuteWallpaper.
    void MuteWallpaper();
    void UnmuteWallpaper();
    // The front end: its name without blanks on NTFS when that file exists.
    std::string ChooseFrontEndPath() const;

    std::string m_CommandLine;
    bool m_bAutorunSwitch = false; // "/a"
    std::unique_ptr<CRendererUsageEvent> m_pUsageEvent;
    std::once_flag m_LanguageOnce;
    std::set<std::string> m_ReportedSettings;
};
