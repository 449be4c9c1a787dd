// The wallpaper's control: the notification-area icon, its balloon and menu,
// the commands, the stop, start and pause with their mutes, the watch of the
// desktop picture and the "Run" value that starts it with Windows.

#include "Engine/D3DApplication/RenderToDesktop.h"
#include "Engine/D3DApplication/ScreensaverApp.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamedResource.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/TextConversion.h"
#include "Engine/Utils/Timer.h"

#include <mmsystem.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace
{
// Drives the running wallpaper from window messages and periodic checks. HandleWallpaperMessage
// takes the messages in: commands go to HandleWallpaperCommand, others on to HandleTrayMessage,
// where a right click starts TrayMenuThread, whose choice comes back as a posted WM_COMMAND. Stop,
// start and pause share m_bActive and two muted-by-wallpaper flags that keep the sound toggles in
// balance. A new desktop picture is noticed through an auto-reset event on the registry key, then
// confirmed against m_WallPaperPath. SetUpWallpaperControl must run before the icon and the watch
// are used; TearDownWallpaper releases both.
constexpr const char* kDesktopKey = "Control Panel\\Desktop";
constexpr const char* kWallPaperValue = "WallPaper";
constexpr DWORD kPauseCheckInterval = 1000; // ms
constexpr double kBalloonSeconds = 3.0;

// Lower case by the C locale, used to compare command lines.
std::string Lower(std::string text)
{
    // tolower is undefined for negative values, and a plain char above 0x7F can be negative, hence
    // the step through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// Starts the command line as a normally shown process and logs the outcome
// after the caller's first half of the line.
bool StartLogged(const std::string& commandLine)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a non-const buffer, so the line is copied and given its own zero. With
    // no application name passed, the program is taken from the first, quoted part of this text.
    std::vector<char> text(commandLine.begin(), commandLine.end());
    text.push_back('\0');
    if (!CreateProcessA(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    {
        g_Log.Printf("failed (%u)\n", static_cast<unsigned>(GetLastError()));
        return false;
    }
    g_Log.Printf("succeeded\n");
    // Closing the handles does not end the new process; it only gives up this side's hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// The text in the code page into the record's field of N characters, cut
// to fit with its zero.
template <size_t N>
void CopyText(wchar_t (&target)[N], const std::string& text, UINT nCodePage)
{
    const std::wstring wide = ToWide(text, nCodePage);
    // One place is kept for the zero: a field of 64 takes at most 63 characters, and an empty text
    // leaves just the zero.
    const size_t nLength = std::min(wide.size(), N - 1);
    std::copy_n(wide.begin(), nLength, target);
    target[nLength] = L'\0';
}

// What the menu thread needs, filled in by the window's thread. The state is a snapshot, so the
// menu shows the ticks as they were at the click. The thread owns the request once it has started.
struct TrayMenuRequest
{
    HWND hOwner = nullptr;
    D3DApp::TrayMenuState state;
    std::function<std::string(const std::string&)> translate;
    UINT nCodePage = CP_ACP;
};

// Shows the menu on its own thread, because TrackPopupMenu does not return until the menu closes
// and would hold up the window's thread for that long.
DWORD WINAPI TrayMenuThread(void* pParameter)
{
    const std::unique_ptr<TrayMenuRequest> pRequest(static_cast<TrayMenuRequest*>(pParameter));
    // The menu's owner must belong to the thread that tracks it, so an invisible window is made
    // here rather than using hOwner.
    const HWND hPopup =
        CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    const HMENU hMenu = D3DApp::BuildTrayMenu(pRequest->state, pRequest->translate, pRequest->nCodePage);
    POINT cursor = {};
    // Without a foreground owner the menu would stay open when the user clicks elsewhere.
    if (hPopup && hMenu && GetCursorPos(&cursor) && SetForegroundWindow(hPopup))
    {
        // TPM_RETURNCMD gives the chosen id as the result, and 0 when the menu is dismissed. That
        // 0 is posted too and matches no command in HandleWallpaperCommand.
        const BOOL nId = TrackPopupMenu(hMenu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTALIGN, cursor.x, cursor.y, 0,
                                        hPopup, nullptr);
        // An empty message after tracking makes the owner's thread switch tasks, the customary
        // companion of SetForegroundWindow for notification-area menus.
        PostMessageA(hPopup, WM_NULL, 0, 0);
        PostMessageA(pRequest->hOwner, WM_COMMAND, static_cast<WPARAM>(nId & 0xFFFF), 0);
    }
    if (hMenu)
        DestroyMenu(hMenu);
    if (hPopup)
        DestroyWindow(hPopup);
    return 0;
}
} // namespace

namespace D3DApp
{
// The line serves both the restart and the "Run" value. The quotes keep a path with spaces in one
// piece.
std::string GetWallpaperCommandLine()
{
    return "\"" + GetProcessImagePath(nullptr) + "\" /w";
}

// Case is ignored, so "C:\Apps\A.exe" /w and "c:\apps\a.exe" /W count as equal. An empty value
// means switched off; a different path or switch is not ours.
bool IsRunValueOurs(const std::string& value, const std::string& commandLine)
{
    return !value.empty() && Lower(value) == Lower(commandLine);
}

// The sizes are the present desktop mode and the one found at the renderer's start. Started at
// 1920x1080 and now at 1280x720 gives true. With equal sizes, only desktop child mode without
// composition asks for a restart.
bool NeedsRendererRestart(UINT nWidth, UINT nHeight, UINT nStartWidth, UINT nStartHeight, bool bDesktopChildMode,
                          bool bCompositionEnabled)
{
    return nWidth != nStartWidth || nHeight != nStartHeight || (bDesktopChildMode && !bCompositionEnabled);
}

// Returns a menu that the caller must destroy, or null when none can be created. The English texts
// are the keys handed to translate, so changing one here also changes what is looked up.
HMENU BuildTrayMenu(const TrayMenuState& state, const std::function<std::string(const std::string&)>& translate,
                    UINT nCodePage)
{
    const HMENU hMenu = CreatePopupMenu();
    if (!hMenu)
        return nullptr;
    const UINT nGreyed = MF_GRAYED | MF_DISABLED;
    // Wide: the translations' code page need not be the system's.
    const auto add = [&](UINT nFlags, UINT nId, const char* pszText)
    { AppendMenuW(hMenu, MF_STRING | nFlags, nId, ToWide(translate(pszText), nCodePage).c_str()); };
    const auto separator = [hMenu] { AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr); };
    // Start and Stop exclude each other: while active, Start is greyed and Stop can be chosen, and
    // the other way round when stopped.
    add(state.bActive ? nGreyed : 0, kCommandStart, "Start");
    add(state.bActive ? 0 : nGreyed, kCommandStop, "Stop");
    separator();
    add(0, kCommandRestart, "Restart");
    separator();
    if (state.bSoundsItem)
        add(state.bSounds ? MF_CHECKED : 0, kCommandSounds, "Enable sounds");
    if (state.bMusicItem)
        add(state.bMusic ? MF_CHECKED : 0, kCommandMusic, "Enable music");
    separator();
    add(0, kCommandSettings, "Settings...");
    separator();
    add(state.bRunAtStartup ? MF_CHECKED : 0, kCommandRunAtStartup, "Run at Windows startup");
    separator();
    add(0, kCommandExit, "Exit");
    return hMenu;
}

// Builds the balloon from a copy of the icon's record, whose window and id tell the shell which
// icon is meant. The caller's record keeps its flags for a later add.
NOTIFYICONDATAW MakeTrayBalloon(const NOTIFYICONDATAW& icon, const std::string& title, const std::string& text,
                                UINT nCodePage, double fSeconds)
{
    NOTIFYICONDATAW balloon = icon;
    // NIF_INFO alone leaves the icon, tip and callback message as the shell has them.
    balloon.uFlags = NIF_INFO;
    balloon.dwInfoFlags = NIIF_INFO;
    // Seconds become milliseconds, so 3.0 gives 3000. The field shares its place with uVersion,
    // which is therefore overwritten, but in the copy only.
    balloon.uTimeout = static_cast<UINT>(fSeconds * 1000.0);
    // The title is in the system's code page, while the text was translated and follows the code
    // page of the translations.
    CopyText(balloon.szInfoTitle, title, CP_ACP);
    CopyText(balloon.szInfo, text, nCodePage);
    return balloon;
}
} // namespace D3DApp

// Returns 0 for a message dealt with here and -1 for one that should go on to further handling;
// HandleWallpaperMessage turns this into true or false.
int CScreensaverApp::HandleTrayMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_SETTINGCHANGE && wParam == SPI_SETDESKWALLPAPER)
    {
        // The active flag is tested first because HasWallpaperChanged uses up the event's signal.
        // While stopped, the signal therefore stays pending.
        if (m_bActive && HasWallpaperChanged())
        {
            StopWallpaper();
            ShowTrayBalloon(D3DApp::kWallpaperStoppedText, kBalloonSeconds);
        }
        return 0;
    }
    if (uMsg == D3DApp::kTrayCallbackMessage)
    {
        if (lParam == WM_RBUTTONUP)
        {
            m_hMenuOwner = hWnd;
            auto pRequest = std::make_unique<TrayMenuRequest>();
            pRequest->hOwner = hWnd;
            pRequest->state = GetTrayMenuState();
            // The translations are read-only once loaded.
            pRequest->translate = [this](const std::string& text) { return TranslateText(text); };
            pRequest->nCodePage = GetTextCodePage();
            // The request is released only after the thread exists. If creation fails, the
            // unique_ptr still owns it and frees it; releasing it any earlier would leak it then.
            if (const HANDLE hThread = CreateThread(nullptr, 0, TrayMenuThread, pRequest.get(), 0, nullptr))
            {
                pRequest.release();
                CloseHandle(hThread);
            }
            else
                g_Log.Printf("The tray menu cannot start (%u)\n", static_cast<unsigned>(GetLastError()));
        }
        return 0;
    }
    // The shell broadcasts this message when it builds a new taskbar. The id is 0 until
    // registered, and without the first test WM_NULL, also 0, would match it.
    if (m_nTaskbarCreatedMsg && uMsg == m_nTaskbarCreatedMsg)
    {
        // The change succeeds if the icon is still known; only otherwise is it added. The message
        // is not claimed, so -1 follows.
        if (!Shell_NotifyIconW(NIM_MODIFY, &m_TrayIcon) && !Shell_NotifyIconW(NIM_ADD, &m_TrayIcon))
            g_Log.Printf("The tray icon cannot be added again\n");
    }
    return -1;
}

D3DApp::TrayMenuState CScreensaverApp::GetTrayMenuState()
{
    D3DApp::TrayMenuState state;
    state.bActive = m_bActive;
    state.bSoundsItem = m_bSoundsMenuItem;
    state.bMusicItem = m_bMusicMenuItem;
    state.bSounds = IsSoundsInWallpaper();
    state.bMusic = IsMusicInWallpaper();
    state.bRunAtStartup = m_bRunAtStartup;
    return state;
}

// Carries out one menu command and returns false for an unknown id, including the 0 of a dismissed
// menu.
bool CScreensaverApp::HandleWallpaperCommand(UINT nId)
{
    switch (nId)
    {
    case D3DApp::kCommandExit: CloseMainWindow(m_hWnd); return true;
    case D3DApp::kCommandStart: StartWallpaper(); return true;
    case D3DApp::kCommandStop: StopWallpaper(); return true;
    case D3DApp::kCommandSettings: OpenFrontEnd(); return true;
    case D3DApp::kCommandRunAtStartup:
        // The changed flag has to be set before the write, since WriteRunAtStartup does nothing
        // without it.
        m_bRunAtStartupChanged = true;
        m_bRunAtStartup = !m_bRunAtStartup;
        WriteRunAtStartup();
        return true;
    case D3DApp::kCommandRestart: RestartRenderer(); return true;
    case D3DApp::kCommandSounds: ToggleSoundsInWallpaper(); return true;
    case D3DApp::kCommandMusic: ToggleMusicInWallpaper(); return true;
    default: return false;
    }
}

// Takes the untranslated text, which is the key for TranslateText. A failure is logged and has no
// other effect.
void CScreensaverApp::ShowTrayBalloon(const std::string& text, double fSeconds)
{
    const std::string translated = TranslateText(text);
    g_Log.Printf("Tray balloon: %s\n", translated.c_str());
    NOTIFYICONDATAW balloon =
        D3DApp::MakeTrayBalloon(m_TrayIcon, m_WallpaperTitle, translated, GetTextCodePage(), fSeconds);
    if (!Shell_NotifyIconW(NIM_MODIFY, &balloon))
        g_Log.Printf("The tray balloon cannot be shown\n");
}

// Can be called when already stopped: the mute flags keep the sound from being toggled twice.
void CScreensaverApp::StopWallpaper()
{
    m_bActive = false;
    // A stop ends a pause too: the screensaver's end must not start it.
    m_bPausedForScreensaver = 0;
    if (m_pRenderToDesktop && m_pRenderToDesktop->IsInUse())
    {
        // The counterpart of StartWallpaper: the desktop is put back first, then composition is
        // switched on again if it is off.
        m_pRenderToDesktop->RestoreDesktop();
        if (!IsCompositionEnabled())
            EnableComposition(true);
    }
    else if (m_bDesktopChildMode)
    {
        ShowWindow(m_hWnd, SW_HIDE);
        RefreshDesktopWorker();
    }
    MuteWallpaper();
}

// Either hands over to a new process or resumes in this one. A restart returns early, leaving the
// active flag and the mutes untouched in the process about to close.
void CScreensaverApp::StartWallpaper()
{
    const bool bComposition = IsCompositionEnabled();
    g_Log.Printf("Start wallpaper: composition %s\n", bComposition ? "Enabled" : "Disabled");
    D3DDISPLAYMODE mode = {};
    if (m_pD3D && !m_Adapters.empty() && SUCCEEDED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
    {
        // The front adapter's stored desktop mode serves as the size at the start. If the present
        // mode cannot be read, the restart test is skipped and the wallpaper simply resumes.
        const D3DDISPLAYMODE& start = m_Adapters.front().d3ddmDesktop;
        if (D3DApp::NeedsRendererRestart(mode.Width, mode.Height, start.Width, start.Height, m_bDesktopChildMode,
                                         bComposition))
        {
            RestartRenderer();
            return;
        }
    }

    ResumeWallpaper();
    if (m_pRenderToDesktop && m_pRenderToDesktop->IsInUse())
    {
        m_pRenderToDesktop->SetDesktopBackground();
        m_pRenderToDesktop->ShowOverlay();
        if (IsCompositionEnabled())
            EnableComposition(false);
    }
    else if (m_bDesktopChildMode)
    {
        // SW_SHOWNA shows the window without activating it, so the user's current window keeps the
        // focus.
        ShowWindow(m_hWnd, SW_SHOWNA);
        RefreshDesktopWorker();
        // A picture chosen while stopped is the one watched from now on.
        HasWallpaperChanged();
    }
    UnmuteWallpaper();
}

// Sets the timer to the time it already shows before raising the active flag. Sound is left to the
// caller, which follows up with UnmuteWallpaper.
void CScreensaverApp::ResumeWallpaper()
{
    if (m_pGlobalTimer)
        m_pGlobalTimer->Reset(static_cast<float>(m_pGlobalTimer->GetTime()));
    m_bActive = true;
}

// The sound system and the music player offer a toggle here, not a set, so each flag records that
// this method made the mute. Sounds or music switched off in the settings are left alone.
void CScreensaverApp::MuteWallpaper()
{
    // Muted once: a second stop (from a second menu) would unmute them.
    if (m_bSoundAvailable && m_pSoundSystem && IsSoundsInWallpaper() && !m_bSoundsMutedByWallpaper)
    {
        m_pSoundSystem->ToggleMuteAllSounds();
        m_bSoundsMutedByWallpaper = true;
    }
    if (m_pMusicPlayer && IsMusicInWallpaper() && !m_bMusicMutedByWallpaper)
    {
        m_pMusicPlayer->ToggleMute();
        m_bMusicMutedByWallpaper = true;
    }
}

// Undoes only what MuteWallpaper, or a setting changed while stopped, has marked. Without the
// flags, a start while already running would silence the sound.
void CScreensaverApp::UnmuteWallpaper()
{
    if (m_bSoundAvailable && m_pSoundSystem && IsSoundsInWallpaper() && m_bSoundsMutedByWallpaper)
    {
        m_pSoundSystem->ToggleMuteAllSounds();
        m_bSoundsMutedByWallpaper = false;
    }
    if (m_pMusicPlayer && IsMusicInWallpaper() && m_bMusicMutedByWallpaper)
    {
        m_pMusicPlayer->ToggleMute();
        m_bMusicMutedByWallpaper = false;
    }
}

// Meant to be called often; it does its work at most about once a second. The first call only
// notes the time.
void CScreensaverApp::CheckWallpaperPause()
{
    const DWORD dwNow = timeGetTime();
    if (!m_bPauseCheckStarted)
    {
        m_bPauseCheckStarted = true;
        m_dwLastPauseCheck = dwNow;
        return;
    }
    // Unsigned subtraction stays right when timeGetTime wraps: from 0xFFFFFF00 to 0x00000300 gives
    // 0x400, or 1024 ms, which is past the 1000 ms limit.
    if (dwNow - m_dwLastPauseCheck <= kPauseCheckInterval)
        return;
    m_dwLastPauseCheck = dwNow;

    // Only a pause made below is ended here; a wallpaper stopped by the user has the flag at 0 and
    // stays stopped.
    if (m_bPausedForScreensaver && !m_bActive)
    {
        // The mutex is opened just to learn whether it exists. While it can be opened the pause
        // goes on; when it cannot, the wallpaper resumes.
        if (const HANDLE hMutex = OpenMutexA(SYNCHRONIZE, TRUE, D3DApp::kScreensaverRunningMutex))
            CloseHandle(hMutex);
        else
        {
            ResumeWallpaper();
            UnmuteWallpaper();
            m_bPausedForScreensaver = 0;
        }
    }
    // A wait of zero polls the event without blocking. It is tested only while active, so a
    // wallpaper already stopped is not marked as paused.
    if (m_hPauseEvent && m_bActive && WaitForSingleObject(m_hPauseEvent, 0) == WAIT_OBJECT_0)
    {
        m_bActive = false;
        MuteWallpaper();
        m_bPausedForScreensaver = 1;
    }
}

// Reports a new picture path once and remembers it. The call has side effects: it clears the
// signal, arms the watch again and replaces the stored path.
bool CScreensaverApp::HasWallpaperChanged()
{
    if (!m_hDesktopKeyEvent || WaitForSingleObject(m_hDesktopKeyEvent, 0) != WAIT_OBJECT_0)
        return false;
    // A registry notification fires once, so it is armed again before the value is read. A change
    // made after the read then raises a new signal instead of being lost.
    WatchDesktopKey();
    std::string path;
    if (FAILED(RegistryReadString(HKEY_CURRENT_USER, kDesktopKey, kWallPaperValue, path, false)))
        return false;
    // The key holds other desktop values too, so a signal alone proves nothing; only a different
    // path counts.
    const bool bChanged = path != m_WallPaperPath;
    m_WallPaperPath = path;
    return bChanged;
}

// Arms one notification. The last argument makes the call return at once and signal the event
// later, where it would otherwise block until a change.
void CScreensaverApp::WatchDesktopKey()
{
    if (!m_hDesktopKey || !m_hDesktopKeyEvent)
        return;
    const LONG nResult =
        RegNotifyChangeKeyValue(m_hDesktopKey, FALSE, REG_NOTIFY_CHANGE_LAST_SET, m_hDesktopKeyEvent, TRUE);
    if (nResult != ERROR_SUCCESS)
        g_Log.Printf("The desktop picture cannot be watched (%ld)\n", static_cast<long>(nResult));
}

// Flips the setting in memory, where IsSoundsInWallpaper sees it at once, and stores it in the
// registry.
void CScreensaverApp::ToggleSoundsInWallpaper()
{
    const bool bOn = !IsSoundsInWallpaper();
    m_Settings.GetOrCreate("SoundsInWallpaper") = NodeValue(bOn ? 1 : 0);
    if (m_bActive)
    {
        if (m_pSoundSystem)
            m_pSoundSystem->ToggleMuteAllSounds();
    }
    else
        m_bSoundsMutedByWallpaper = bOn;
    RegistryWriteString(HKEY_LOCAL_MACHINE, GetSettingsKey(), "SoundsInWallpaper", bOn ? "2: 1" : "2: 0", true);
}

// Works as ToggleSoundsInWallpaper does, but without a music player the setting stays unchanged as
// well.
void CScreensaverApp::ToggleMusicInWallpaper()
{
    if (!m_pMusicPlayer)
        return;
    const bool bOn = !IsMusicInWallpaper();
    m_Settings.GetOrCreate("MusicInWallpaper") = NodeValue(bOn ? 1 : 0);
    if (m_bActive)
        m_pMusicPlayer->ToggleMute();
    else
        m_bMusicMutedByWallpaper = bOn;
    RegistryWriteString(HKEY_LOCAL_MACHINE, GetSettingsKey(), "MusicInWallpaper", bOn ? "2: 1" : "2: 0", true);
}

// Starts a second process with the wallpaper's command line, then closes this one's window. The
// log stays open until StartLogged has finished the line begun here.
void CScreensaverApp::RestartRenderer()
{
    const std::string commandLine = D3DApp::GetWallpaperCommandLine();
    g_Log.Printf("Restarting %s ... ", commandLine.c_str());
    if (!StartLogged(commandLine))
        ShellExecuteA(GetDesktopWindow(), "open", commandLine.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    g_Log.Close();
    CloseMainWindow(m_hWnd);
}

void CScreensaverApp::OpenFrontEnd()
{
    const std::string commandLine = "\"" + ChooseFrontEndPath() + "\" /c";
    g_Log.Printf("Opening settings: %s ... ", commandLine.c_str());
    StartLogged(commandLine);
}

// A value that cannot be read leaves m_bRunAtStartup as it was.
void CScreensaverApp::ReadRunAtStartup()
{
    std::string value;
    if (SUCCEEDED(RegistryReadString(HKEY_CURRENT_USER, D3DApp::kRunKey, D3DApp::kRunValueName, value, true)))
        m_bRunAtStartup = D3DApp::IsRunValueOurs(value, D3DApp::GetWallpaperCommandLine());
}

// Writes nothing until the user has used the menu item, so an existing value is not touched by
// merely running. The flag stays set, and TearDownWallpaper writes the choice once more.
void CScreensaverApp::WriteRunAtStartup()
{
    if (!m_bRunAtStartupChanged)
        return;
    // Off leaves an empty value rather than none.
    const std::string text = m_bRunAtStartup ? D3DApp::GetWallpaperCommandLine() : std::string();
    if (FAILED(RegistryWriteString(HKEY_CURRENT_USER, D3DApp::kRunKey, D3DApp::kRunValueName, text, true)))
        g_Log.Printf("The start with Windows cannot be written\n");
}

bool CScreensaverApp::IsSoundsInWallpaper()
{
    return GetIntSetting("SoundsInWallpaper") > 0;
}

bool CScreensaverApp::IsMusicInWallpaper()
{
    return GetIntSetting("MusicInWallpaper") > 0;
}

// Reads the hash from the module's resources on first use and keeps it. If the resource is missing
// the result is empty, and the next call looks again.
std::string CScreensaverApp::GetBuildHash()
{
    if (m_BuildHash.empty())
    {
        const Storage::ResourceBytes bytes =
            Storage::LoadNamedResource(GetModuleHandleA(nullptr), "BUILDHASH", MAKEINTRESOURCEA(10)); // RT_RCDATA
        // Resource data need not end in a zero, so the length is bounded by its size.
        if (const char* pData = static_cast<const char*>(bytes.pData))
            m_BuildHash.assign(pData, strnlen(pData, bytes.nSize));
    }
    return m_BuildHash;
}

// Does nothing unless wallpaper mode is on and its rendering is active; the icon's cbSize then
// stays unset here.
void CScreensaverApp::SetUpWallpaperControl()
{
    if (!m_bWallpaperMode || !m_bWallpaperRenderingActive)
        return;
    if (m_pRenderToDesktop && m_pRenderToDesktop->IsInUse())
        m_pRenderToDesktop->SetDesktopBackground();
    ReadRunAtStartup();

    m_TrayIcon = {};
    // A nonzero cbSize also tells TearDownWallpaper that there is an icon to remove.
    m_TrayIcon.cbSize = sizeof(m_TrayIcon);
    m_TrayIcon.hWnd = m_hWnd;
    m_TrayIcon.uID = D3DApp::kTrayIconId;
    m_TrayIcon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    m_TrayIcon.uCallbackMessage = D3DApp::kTrayCallbackMessage;
    m_TrayIcon.hIcon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(100), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    CopyText(m_TrayIcon.szTip, m_WallpaperTitle, CP_ACP);
    m_TrayIcon.uVersion = NOTIFYICON_VERSION;
    if (!Shell_NotifyIconW(NIM_ADD, &m_TrayIcon))
        g_Log.Printf("The tray icon cannot be added\n");
    m_nTaskbarCreatedMsg = RegisterWindowMessageA("TaskbarCreated");

    // The path read here is the one the first signal is compared with.
    RegistryReadString(HKEY_CURRENT_USER, kDesktopKey, kWallPaperValue, m_WallPaperPath, false);
    // Auto-reset and unsignalled: each successful wait in HasWallpaperChanged takes the signal
    // away. The event must exist before WatchDesktopKey, which returns early without it.
    m_hDesktopKeyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_NOTIFY, &m_hDesktopKey) != ERROR_SUCCESS)
        m_hDesktopKey = nullptr;
    WatchDesktopKey();
}

// Silences at startup what the settings have switched off. These are toggles without a flag, so a
// second call would undo the first. MuteWallpaper skips the same sources, so the two do not cancel
// each other.
void CScreensaverApp::ApplyWallpaperMutes()
{
    if (!m_bWallpaperMode)
        return;
    if (m_bSoundAvailable && m_pSoundSystem && !IsSoundsInWallpaper())
        m_pSoundSystem->ToggleMuteAllSounds();
    if (m_bMusicAvailable && m_pMusicPlayer && !IsMusicInWallpaper())
        m_pMusicPlayer->ToggleMute();
}

// The icon belongs to wallpaper mode, but the desktop rendering and the watch are released in
// either mode. Cleared handles and cbSize keep a repeated call from freeing them twice.
void CScreensaverApp::TearDownWallpaper()
{
    if (m_bWallpaperMode)
    {
        WriteRunAtStartup();
        if (m_TrayIcon.cbSize && !Shell_NotifyIconW(NIM_DELETE, &m_TrayIcon))
            g_Log.Printf("The tray icon cannot be removed\n");
        m_TrayIcon.cbSize = 0;
        if (m_TrayIcon.hIcon)
            DestroyIcon(m_TrayIcon.hIcon);
        m_TrayIcon.hIcon = nullptr;
    }
    TearDownRenderToDesktop();
    // Closing the key signals an event still waiting on it, so the key goes before the event.
    if (m_hDesktopKey)
        RegCloseKey(m_hDesktopKey);
    m_hDesktopKey = nullptr;
    if (m_hDesktopKeyEvent)
        CloseHandle(m_hDesktopKeyEvent);
    m_hDesktopKeyEvent = nullptr;
}

// The same reaction as to WM_SETTINGCHANGE, for callers that poll. Whichever path takes the
// event's signal first does the stop, so one change shows one balloon.
void CScreensaverApp::StopIfWallpaperChanged()
{
    if (m_bWallpaperMode && m_bActive && HasWallpaperChanged())
    {
        StopWallpaper();
        ShowTrayBalloon(D3DApp::kWallpaperStoppedText, kBalloonSeconds);
    }
}

// Returns true when the message needs no further handling.
bool CScreensaverApp::HandleWallpaperMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_COMMAND)
    {
        // A menu choice has 0 in the high word; accelerators and control notifications carry other
        // values and are passed on.
        if (HIWORD(wParam) != 0)
            return false;
        g_Log.Printf("Wallpaper command %u\n", static_cast<unsigned>(LOWORD(wParam)));
        // The result is ignored: an unknown id, such as the 0 of a dismissed menu, still counts as
        // handled.
        HandleWallpaperCommand(LOWORD(wParam));
        return true;
    }
    if (uMsg == WM_DWMCOMPOSITIONCHANGED)
    {
        g_Log.Printf("WM_DWMCOMPOSITIONCHANGED\n");
        ShowTrayBalloon(D3DApp::kWallpaperStoppedText, kBalloonSeconds);
        m_bActive = false;
        ShowWindow(m_hWnd, SW_HIDE);
        RefreshDesktopWorker();
    }
    return HandleTrayMessage(hWnd, uMsg, wParam, lParam) == 0;
}
