#pragma once
// The renderer's application between the framework and the scene: its
// start-up (one renderer per mode, the log, the settings the framework needs
// before the device), the user's settings with their defaults, the display
// mode and texture filtering they choose, the interface language and the
// installation paths. The scene application supplies the pure operations.

#include <windows.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "D3DApplication/InstanceLock.h"
#include "D3DApplication/d3dapp.h"
#include "Engine/Utils/SettingsTree.h"
#include "Engine/Utils/TuningControl.h"

class CLogFile;
class CRendererUsageEvent;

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
} // namespace D3DApp

class CScreensaverApp : public CD3DApplication, public TuningControl::CChangeHandler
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
    HRESULT HandleDeviceReset() override;
    void SetDisplayModes(uint32_t nAdapter) override;
    std::string TranslateText(const std::string& text) override;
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

    void OnTuningValueChanged(const std::string&, const float&) override {}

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
    // The mip-level count the maps load their images with, from
    // "MipMapNumber"; 0 (below 0 too) gives the full chain.
    void SetMapMipLevels(int nLevels);
    // The settings program after the run, when the user asked for it.
    void OpenSettingsProgram();
    // Step 15 of the start: adapter, monitors and multisampling.
    void ApplyStartupSettings();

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

    Node m_Settings;
    TuningControl m_Tuning;
    bool m_bOpenSettingsAfterExit = false;
    int m_nMapMipLevels = 0;

private:
    // A stored base setting that is no integer gives way to its default,
    // logged once by name.
    void KeepUsableDefaults();
    void OpenLog();
    // The log file of this mode by the start's rule; "" for none.
    std::string ChooseRendererLogPath() const;
    void SetUpModeEvents();

    std::string m_CommandLine;
    std::unique_ptr<CRendererUsageEvent> m_pUsageEvent;
    std::once_flag m_LanguageOnce;
    std::set<std::string> m_ReportedSettings;
};
