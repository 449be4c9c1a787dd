// The screensaver application's keys, mouse and window messages: the hot
// keys, ending the screensaver on user activity, the mute message, the
// tuning editor's keys and the interface font.

#include "Engine/D3DApplication/ScreensaverApp.h"

#include "D3DApplication/Screenshot.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/ControlledCamera.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/SystemInput.h"

#include <exception>
#include <vector>

namespace
{
constexpr int kEscape = 27;
constexpr float kReferenceHeight = 768.0f;
constexpr float kInterfaceLineHeight = 15.0f;
constexpr const char* kTuningValuesFile = "values.txt";
constexpr const char* kDebugCamera = "Camera01";
constexpr const char* kControlledCameraName = "ControlledCamera";
} // namespace

void CScreensaverApp::AddHotKey(int nKey, UINT nMessage, const std::string& label, const std::string& text,
                                std::function<bool(int*)> action, int nArgument)
{
    HotKey hotKey;
    hotKey.nKey = nKey;
    hotKey.nMessage = nMessage;
    hotKey.action = std::move(action);
    hotKey.label = label;
    hotKey.text = text;
    hotKey.nArgument = nArgument;
    m_HotKeys.push_back(std::move(hotKey));
}

bool CScreensaverApp::HandleCommandKey(int nKey)
{
    switch (nKey)
    {
    case VK_F1: ShowHelp(); return true;
    case 'F':
        if (m_bFPSKeyDisabled)
            return false;
        m_bFPSToggled = true;
        m_bShowFPS = m_bShowFPS ? 0 : 1;
        return true;
    case 'M':
        if (m_pSoundSystem)
            m_pSoundSystem->ToggleMuteAllSounds();
        if (m_pMusicPlayer)
            m_pMusicPlayer->ToggleMute();
        return true;
    case 'P':
        m_pGlobalTimer->Pause();
        try
        {
            TakeScreenshot(static_cast<UINT>(m_nCurrentAdapter), m_bMultihead, m_pd3dDevice.Get(), m_AppName);
        }
        catch (const std::exception& error)
        {
            g_Log.Printf("%s\n", error.what());
        }
        m_pGlobalTimer->Resume();
        return true;
    case 'S':
        // Not handled: the key goes on to end the screensaver, and the
        // settings open after the run.
        m_bOpenSettingsAfterExit = true;
        m_bResetBeforeRelease = true;
        return false;
    case VK_F9: return true;
    default: return false;
    }
}

void CScreensaverApp::CloseMainWindow(HWND hWnd)
{
    m_bActive = false;
    PostMessageA(hWnd, WM_CLOSE, 0, 0);
}

bool CScreensaverApp::HandleKey(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM)
{
    // Control skips the hot keys. Its state is a system call: asked only
    // for a bound key.
    int nControlHeld = -1;
    for (HotKey& hotKey : m_HotKeys)
    {
        if (hotKey.nKey != static_cast<int>(wParam) || hotKey.nMessage != uMsg || !hotKey.action)
            continue;
        if (nControlHeld < 0)
            nControlHeld = m_pInput->IsKeyDown(VK_LCONTROL) || m_pInput->IsKeyDown(VK_RCONTROL);
        if (nControlHeld)
            break;
        if (hotKey.action(&hotKey.nArgument))
            return true;
    }
    // The free camera steers with its own keys.
    if (m_pMainScene)
    {
        // A pack's own camera of that name is no controlled camera.
        Camera* pCurrent = m_pMainScene->GetCurrentCamera();
        const auto* pFree = pCurrent && pCurrent->GetName() == kControlledCameraName
                                ? dynamic_cast<const CControlledCamera*>(pCurrent)
                                : nullptr;
        if (pFree && pFree->IsControlKey(static_cast<int>(wParam)))
            return true;
    }
    if (!m_bInputReady)
        return true;
    if (wParam == VK_SNAPSHOT)
        return false;
    if (!(m_bWallpaperMode && m_bWallpaperRenderingActive))
        CloseMainWindow(hWnd);
    return false;
}

bool CScreensaverApp::HandleMouseActivity(HWND hWnd, UINT, WPARAM, LPARAM lParam)
{
    if (!m_bInputReady)
        return true;
    if (GetIntSetting("DisableOnMouseActivate") != 0 || (m_bWallpaperMode && m_bWallpaperRenderingActive))
        return false;
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    if (m_nMouseOriginX == -1)
        m_nMouseOriginX = x;
    if (m_nMouseOriginY == -1)
        m_nMouseOriginY = y;
    if (x != m_nMouseOriginX || y != m_nMouseOriginY)
        CloseMainWindow(hWnd);
    return false;
}

bool CScreensaverApp::HandleMuteMessage(HWND, UINT, WPARAM wParam, LPARAM)
{
    const int nMusicVolume = wParam ? 0 : GetIntSetting("MusicVolumePercentage");
    SetSoundsVolume(wParam ? 0 : 100, false);
    if (m_pMusicPlayer)
        m_pMusicPlayer->SetVolume(nMusicVolume);
    return false;
}

LRESULT CScreensaverApp::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (!m_pd3dDevice)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);

    // On the mode alone: a failed render target clears the rendering flag
    // at run time, and the menu must still work after it.
    if (m_bWallpaperMode && HandleWallpaperMessage(hWnd, uMsg, wParam, lParam))
        return 0;

    if (uMsg == WM_DESTROY)
        CloseMainWindow(hWnd);
    else if (!m_bDesktopChildMode)
    {
        const bool bWallpaperActive = m_bWallpaperMode && m_bWallpaperRenderingActive;
        switch (uMsg)
        {
        case WM_ACTIVATEAPP:
            if (wParam == 0 && !bWallpaperActive)
            {
                if (const HWND hForeground = GetForegroundWindow())
                {
                    std::vector<char> title(2048);
                    if (GetWindowTextA(hForeground, title.data(), static_cast<int>(title.size())) > 0)
                        g_Log.Printf("WM_ACTIVATE received. New foreground window: %s\n", title.data());
                }
                CloseMainWindow(hWnd);
            }
            break;
        case WM_SETCURSOR:
            if (!m_bWallpaperMode && !m_bShowCursorWhenFullscreen && !m_bWindowed)
                SetCursor(nullptr);
            return TRUE;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (!m_bWallpaperMode)
                HandleKey(hWnd, uMsg, wParam, lParam);
            break;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_CLOSE || (wParam & 0xFFF0) == SC_SCREENSAVE)
                return 0;
            break;
        case WM_MOUSEMOVE:
            if (!m_bWallpaperMode)
                HandleMouseActivity(hWnd, uMsg, wParam, lParam);
            break;
        case WM_USER: HandleMuteMessage(hWnd, uMsg, wParam, lParam); break;
        default: break;
        }
    }
    return CD3DApplication::HandleMessage(hWnd, uMsg, wParam, lParam);
}

bool CScreensaverApp::HandleDebugCameraKeys(HWND, UINT uMsg, WPARAM wParam, LPARAM)
{
    if (uMsg != WM_KEYDOWN || (wParam != VK_F1 && wParam != VK_F2) || !m_pMainScene)
        return false;
    if (wParam == VK_F2)
    {
        m_pMainScene->UseControlledCamera();
        return true;
    }
    // The first camera from "Camera01" on, in the order of the names.
    const std::map<std::string, Object*>& objects = m_pMainScene->GetObjects();
    Camera* pCamera = nullptr;
    for (auto it = objects.find(kDebugCamera); it != objects.end() && !pCamera; ++it)
    {
        if (it->second && it->second->GetType() == Scene::kCameraType)
            pCamera = static_cast<Camera*>(it->second);
    }
    m_pMainScene->SetCurrentCamera(pCamera);
    return true;
}

bool CScreensaverApp::HandleTuningKeys(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM)
{
    const float* pEnabled = m_Tuning.GetValuePointer("EnableControl");
    if (!pEnabled || !(*pEnabled > 0.0f))
        return false;
    if (uMsg != WM_KEYDOWN)
        return true;
    if (wParam == kEscape)
    {
        if (m_Tuning.HasModifiedValues() && !m_Tuning.Save(kTuningValuesFile))
            g_Log.Printf("The tuning values could not be saved to \"%s\"\n", kTuningValuesFile);
        CloseMainWindow(hWnd);
    }
    m_Tuning.OnKey(static_cast<int>(wParam));
    return true;
}

void CScreensaverApp::SetUpInterfaceFont()
{
    bool bLoaded = false;
    if (GetLanguage() == "ru")
        bLoaded = m_Font.LoadFromResource("rusfont.fnt");
    else
        bLoaded = m_Font.LoadFromFile("newfont.fnt") || m_Font.LoadFromResource("newfont.fnt");
    if (!bLoaded)
        g_Log.Printf("The interface font could not be loaded\n");
    m_Text.SetFont(&m_Font);

    const uint32_t nLineHeight = m_Font.GetLineHeight();
    if (nLineHeight == 0)
        return;
    m_fFontScale = static_cast<float>(m_d3dsdBackBuffer.Height) / kReferenceHeight * kInterfaceLineHeight /
                   static_cast<float>(nLineHeight) * LoadingScreen::HelpTextScale(m_d3dsdBackBuffer.Width);
}
