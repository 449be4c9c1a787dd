// The renderer's start and end: the diagnostic switches, one renderer per
// mode, the events of the modes, the log file with its header, and the
// settings the framework needs before it makes the windows and the device.

#include "Engine/D3DApplication/ScreensaverApp.h"

#include "D3DApplication/CrashReport.h"
#include "D3DApplication/D3DAppServices.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace
{
#if defined(__x86_64__) || defined(_M_X64)
constexpr const char* kArchitecture = "x64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr const char* kArchitecture = "ARM64";
#else
constexpr const char* kArchitecture = "x86";
#endif

// An unreadable value comes back as an empty string, which the log path choice treats as not set.
std::string ReadMakerText(const char* pszValue)
{
    std::string value;
    RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kMaker, pszValue, value, true);
    return value;
}

// A folder from a call that takes the buffer's size and returns the length
// it needs (with its zero when the buffer is too small).
template <class Query>
std::string ReadFolder(Query query)
{
    std::vector<char> buffer(MAX_PATH + 1);
    for (int nTry = 0; nTry < 3; ++nTry)
    {
        const UINT nLength = query(buffer.data(), static_cast<UINT>(buffer.size()));
        if (nLength == 0)
            return std::string();
        // On success the length excludes the closing zero, so it is smaller than the buffer. A
        // length of 300 against the first 261 bytes means too small; the buffer grows to 301 and
        // the query is repeated, at most three times in all.
        if (nLength < buffer.size())
            return std::string(buffer.data(), nLength);
        buffer.resize(nLength + 1);
    }
    return std::string();
}
} // namespace

std::string D3DApp::GetSystemFolder()
{
    return ReadFolder([](char* pszBuffer, UINT nSize) { return GetSystemDirectoryA(pszBuffer, nSize); });
}

// "1" in disableLogging gives an empty path, which OpenLog takes as no log file. Otherwise
// "D:\Logs" and "D:\Logs\" both give "D:\Logs\Name.log", and an empty root falls back to the
// system folder.
std::string D3DApp::ChooseLogFilePath(const std::string& disableLogging, const std::string& logsRootDir,
                                      const std::string& systemFolder, const std::string& logName)
{
    if (disableLogging == "1")
        return std::string();
    if (logsRootDir.empty())
        return systemFolder + "\\" + logName + ".log";
    const bool bClosed = logsRootDir.back() == '\\';
    return logsRootDir + (bClosed ? "" : "\\") + logName + ".log";
}

bool D3DApp::OpenRendererLog(CLogFile& log, const std::string& path, const std::string& systemFolder)
{
    if (log.Open(path.c_str(), "w+"))
        return true;
    // Read at once, because the second Open may overwrite the error of the first.
    const DWORD dwError = GetLastError();
    const size_t nSlash = path.find_last_of('\\');
    const std::string fallback = systemFolder + "\\" + (nSlash == std::string::npos ? path : path.substr(nSlash + 1));
    // If the path already lay in the system folder, the fallback is the same file and a second try
    // would be pointless.
    if (fallback == path || !log.Open(fallback.c_str(), "w+"))
        return false;
    log.Printf("The log folder could not take \"%s\" (error %lu); logging to the system folder\n", path.c_str(),
               static_cast<unsigned long>(dwError));
    return true;
}

// StartUp runs before the framework's Create because it reads the settings that windows and device
// depend on. When it fails, neither is made.
HRESULT CScreensaverApp::Create(HINSTANCE hInstance)
{
    const HRESULT hr = StartUp();
    if (FAILED(hr))
        return hr;
    return CD3DApplication::Create(hInstance);
}

HRESULT CScreensaverApp::StartUp()
{
    // The copy that offers a crash report gets the wallpaper's switch too,
    // so that it finds the wallpaper's log.
    CrashReport::SetProduct(m_ScreensaverTitle, m_bWallpaperMode ? " /w" : "");
    CrashReport::SetReportDateHook(&RememberReportDate);

    // Handled before the instance lock, since the copy that started this one may still be ending
    // and holding it.
    if (m_CommandLine.find(kShowNoResSwitch) != std::string::npos)
    {
        const std::string text = TranslateText("Can't find the resource file! Please reinstall screensaver.");
        const std::string caption = TranslateText("Error!");
        GetProcessControl().ShowError(text.c_str(), caption.c_str(), GetTextCodePage());
        GetProcessControl().EndProcess(0);
        return E_FAIL;
    }
    // The path is only worked out here. Opening the log would truncate the file that the dialog is
    // to offer.
    if (m_CommandLine.find(CrashReport::kShowExceptionSwitch) != std::string::npos)
    {
        const std::string logPath = ChooseRendererLogPath();
        ReadSettings();
        ShowCrashReportDialog({logPath, CrashReport::GetDumpPath()});
    }

    // Taken before OpenLog, so a second renderer of the same mode leaves without truncating the
    // running one's log.
    if (!m_InstanceLock.Acquire(D3DApp::GetInstanceNames(m_bWallpaperMode)))
    {
        g_Log.Printf("Another renderer keeps \"%s\"; this one does not start\n",
                     D3DApp::GetInstanceNames(m_bWallpaperMode).pszMutex);
        return E_FAIL;
    }
    SetUpModeEvents();

    // In testing mode the generator stays unseeded, so rand gives the same sequence on each run.
    if (!m_bTestingMode)
        std::srand(static_cast<unsigned>(std::time(nullptr)));

    SYSTEMTIME now = {};
    GetSystemTime(&now);
    char notice[64];
    std::snprintf(notice, sizeof(notice), " (C) %u Brindlecot", static_cast<unsigned>(now.wYear));
    m_WindowTitle = (m_bWallpaperMode ? m_WallpaperTitle : m_ScreensaverTitle) + notice;

    OpenLog();
    CrashReport::InstallHandlers();

    m_Tuning.Load(kTuningResource, TuningControl::LoadMarkUnused);

    std::string appPath;
    RegistryReadString(HKEY_LOCAL_MACHINE, GetSettingsKey(), "AppPath", appPath, true);
    g_Log.Printf("Installation directory: %s\n", appPath.c_str());

    // Set after Load, so the values read from the resource do not reach this handler.
    m_Tuning.SetChangeHandler(this);
    ReadSettings();
    ApplyStartupSettings();

    // Being a child of Explorer is taken as an automatic start, though a start by double click
    // looks the same. The five seconds pass before the windows and the device are made.
    if (m_bWallpaperMode && IsStartedByExplorer())
    {
        g_Log.Printf("Autorun\n");
        Sleep(5000);
    }
    return S_OK;
}

// The events are auto-reset and start unsignalled, so each signal is consumed by one wait. The
// wallpaper creates the pause event; a screensaver only opens and signals it, and if no wallpaper
// is running the open fails and nothing happens.
void CScreensaverApp::SetUpModeEvents()
{
    m_hQuitEvent = CreateEventA(nullptr, FALSE, FALSE, D3DApp::GetInstanceNames(m_bWallpaperMode).pszQuitEvent);
    if (m_bWallpaperMode)
    {
        m_hPauseEvent = CreateEventA(nullptr, FALSE, FALSE, D3DApp::kWallpaperPauseEvent);
        return;
    }
    if (const HANDLE hPause = OpenEventA(EVENT_MODIFY_STATE, FALSE, D3DApp::kWallpaperPauseEvent))
    {
        SetEvent(hPause);
        CloseHandle(hPause);
    }
}

std::string CScreensaverApp::ChooseRendererLogPath() const
{
    // The wallpaper keeps a log of its own: a screensaver started meanwhile
    // would truncate it.
    const std::string logName = m_bWallpaperMode ? m_AppName + " Wallpaper" : m_AppName;
    return D3DApp::ChooseLogFilePath(ReadMakerText("DisableLogging"), ReadMakerText("LogsRootDir"),
                                     D3DApp::GetSystemFolder(), logName);
}

void CScreensaverApp::OpenLog()
{
    const std::string systemFolder = D3DApp::GetSystemFolder();
    const std::string path = ChooseRendererLogPath();
    if (!path.empty())
        D3DApp::OpenRendererLog(g_Log, path, systemFolder);

    g_Log.Printf("%s %s (%s %s)\n", m_bWallpaperMode ? m_WallpaperTitle.c_str() : m_ScreensaverTitle.c_str(),
                 m_Version.c_str(), __DATE__, __TIME__);
    g_Log.Printf("Architecture: %s\n", kArchitecture);
    g_Log.Printf("Build Hash: %s\n", GetBuildHash().c_str());
}

// An integer AntialisingLevel selects mode 2 with that level. Otherwise the older pair of settings
// applies: mode 1 if antialiasing is enabled, and the mode left as it was if not.
// DisableMonitorSleep can only switch the flag on here.
void CScreensaverApp::ApplyStartupSettings()
{
    m_nCurrentAdapter = GetIntSetting("CurMonitor");
    m_bMultihead = GetIntSetting("EnableMultiMonitorMode") != 0;
    m_bShowBlackScreens = GetIntSetting("ShowBlackScreens") != 0;
    const NodeValue& level = m_Settings.GetOrCreate("AntialisingLevel");
    if (level.GetType() == NodeValue::kInt)
    {
        m_nMultisampleMode = 2;
        m_nMultisampleLevel = level.GetUInt();
    }
    else
    {
        if (GetIntSetting("EnableAntialiasing") != 0)
            m_nMultisampleMode = 1;
        m_nMultisampleLevel = static_cast<uint32_t>(GetIntSetting("AntialiasingQualityLevel"));
    }
    if (GetIntSetting("DisableMonitorSleep") != 0)
        m_bDisableMonitorSleep = true;
}

// Walks one process snapshot twice: first to find this process and its parent's id, then to find
// that parent and compare its name. If the parent has already ended, or no snapshot can be taken,
// the answer is false.
bool CScreensaverApp::IsStartedByExplorer()
{
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return false;
    const DWORD dwSelf = GetCurrentProcessId();
    DWORD dwParent = 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32First(hSnapshot, &entry); bMore && !dwParent; bMore = Process32Next(hSnapshot, &entry))
    {
        if (entry.th32ProcessID == dwSelf)
            dwParent = entry.th32ParentProcessID;
    }
    bool bExplorer = false;
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = dwParent && Process32First(hSnapshot, &entry); bMore && !bExplorer;
         bMore = Process32Next(hSnapshot, &entry))
    {
        bExplorer = entry.th32ProcessID == dwParent && lstrcmpiA(entry.szExeFile, "explorer.exe") == 0;
    }
    CloseHandle(hSnapshot);
    return bExplorer;
}

void CScreensaverApp::OnIdle()
{
    // A timeout of 0 only polls, so the frame loop is not held up. WM_CLOSE is posted, not sent,
    // and is handled after this call returns.
    if (m_hQuitEvent && WaitForSingleObject(m_hQuitEvent, 0) == WAIT_OBJECT_0)
    {
        m_bActive = false;
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    }
    if (m_bWallpaperMode)
        CheckWallpaperPause();
}

// The wallpaper is taken down before the settings program opens, and the loop's result is returned
// unchanged by either step.
int CScreensaverApp::Run()
{
    const int nResult = CD3DApplication::Run();
    TearDownWallpaper();
    if (m_bOpenSettingsAfterExit)
        OpenSettingsProgram();
    return nResult;
}

// On an NTFS drive C: the name with underscores is preferred if that file exists: "My Saver.scr"
// is looked for as "My_Saver.scr". The plain name is returned without a check, so the caller must
// cope with a missing file.
std::string CScreensaverApp::ChooseFrontEndPath() const
{
    char szFileSystem[MAX_PATH + 1] = {};
    const bool bNtfs =
        GetVolumeInformationA("C:\\", nullptr, 0, nullptr, nullptr, nullptr, szFileSystem, sizeof(szFileSystem)) &&
        lstrcmpiA(szFileSystem, "NTFS") == 0;
    const std::string name = m_ScreensaverTitle + ".scr";
    const std::string systemFolder = D3DApp::GetSystemFolder();
    if (bNtfs)
    {
        std::string joined = name;
        for (char& c : joined)
        {
            if (c == ' ')
                c = '_';
        }
        if (GetFileAttributesA((systemFolder + "\\" + joined).c_str()) != INVALID_FILE_ATTRIBUTES)
            return systemFolder + "\\" + joined;
    }
    return systemFolder + "\\" + name;
}

void CScreensaverApp::OpenSettingsProgram()
{
    const std::string path = ChooseFrontEndPath();
    g_Log.Printf("Opening settings window: %s ... ", path.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    // Without this flag the new process ignores wShowWindow.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // Quoted: unquoted, a program named by the path's first words would run.
    const std::string quoted = "\"" + path + "\"";
    // CreateProcessA takes a pointer to non-const text, hence the zero-terminated copy.
    std::vector<char> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back('\0');
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        g_Log.Printf("failed (%u)\n", static_cast<unsigned>(GetLastError()));
        // When the program cannot start, a page named after the screensaver in the Windows folder
        // is opened instead.
        const std::string windowsFolder =
            ReadFolder([](char* pszBuffer, UINT nSize) { return GetWindowsDirectoryA(pszBuffer, nSize); });
        const std::string page = windowsFolder + "\\" + m_ScreensaverTitle + ".html";
        ShellExecuteA(GetDesktopWindow(), "open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    g_Log.Printf("succeeded\n");
    // Waits until the program's first thread ends, at most one minute. Closing the handles
    // afterwards does not end the program.
    WaitForSingleObject(process.hThread, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
