// The screensaver application once the device exists: what it sets up, in
// order, before the first frame, and what it releases, in order, while the
// device still lives.

#include "Engine/D3DApplication/ScreensaverApp.h"

#include "D3DApplication/D3DAppServices.h"
#include "D3DApplication/MessageList.h"
#include "D3DApplication/SplashTarget.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/MaterialEffectBinding.h"
#include "Engine/Graphics/Effects/NormalizationCubeMap.h"
#include "Engine/Graphics/RenderToTexture.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace
{
constexpr float kCameraReferenceAspect = 32.0f / 9.0f;
constexpr float kMultipassDepthBiasDefault = -0.00001f;
// The loading screen's step count that forces its last, 100 % picture.
constexpr uint32_t kFinalLoadingSteps = 100000;

// nKey is a virtual key code. For letters that code equals the upper-case ASCII character, so 'F'
// or 'M' can stand beside VK_F1. pszText is the English text; RegisterHotKeys translates it when
// the key is added, while pszLabel is used as it stands.
struct HotKeyRow
{
    int nKey;
    const char* pszLabel;
    const char* pszText;
};
constexpr HotKeyRow kHelpKey = {VK_F1, "F1", "- Help"};
constexpr HotKeyRow kFpsKey = {'F', "F", "- Show FPS"};
constexpr HotKeyRow kMuteKey = {'M', "M", "- Mute"};
constexpr HotKeyRow kScreenshotKey = {'P', "P", "- Take a screenshot to My Pictures"};
constexpr HotKeyRow kSettingsKey = {'S', "S", "- Open settings"};
constexpr HotKeyRow kRecordingKey = {VK_F9, "F9", "- Start/stop video recording"};

// bRead tells a value that could not be read from one that is present but empty; the returned
// string is empty in both cases.
std::string ReadMakerText(const char* pszValue, bool& bRead)
{
    std::string value;
    bRead = SUCCEEDED(RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kMaker, pszValue, value, true));
    return value;
}
} // namespace

// Settings 0 to 3 and 5 name fixed shapes: 5:4, 4:3, 16:9, 16:10 and 7:3. Setting 4 takes the
// desktop's own shape, unless that is 0 because no display mode was found. An unknown setting
// keeps fCurrent, so the aspect in use survives a bad value.
float D3DApp::ChooseMonitorAspect(int32_t nSetting, float fDesktopAspect, float fCurrent)
{
    switch (nSetting)
    {
    case 0: return 1.25f;
    case 1: return 4.0f / 3.0f;
    case 2: return 16.0f / 9.0f;
    case 3: return 1.6f;
    case 4: return fDesktopAspect > 0.0f ? fDesktopAspect : fCurrent;
    case 5: return 7.0f / 3.0f;
    default: return fCurrent;
    }
}

// Maps the 0..100 slider linearly onto a gamma of 0.5 to 1.5: 0 gives 0.5, 50 gives 1.0 and 100
// gives 1.5. At 50 no ramp is asked for, since a gamma of 1 changes nothing. Above 1 the power
// curve is chosen, otherwise the linear one. A setting of 130 is held at 100, and bHeld lets the
// caller log that.
D3DApp::GammaChoice D3DApp::ChooseGamma(int32_t nGammaControl)
{
    GammaChoice choice;
    // Below 0 the gamma would reach 0 and less: a black screen.
    const int32_t nHeld = nGammaControl < 0 ? 0 : (nGammaControl > 100 ? 100 : nGammaControl);
    choice.bHeld = nHeld != nGammaControl;
    choice.nUsed = nHeld;
    choice.fGamma = static_cast<float>(nHeld) / 100.0f + 0.5f;
    choice.bSetRamp = nHeld != 50;
    choice.bPower = choice.fGamma > 1.0f;
    return choice;
}

// "60" gives 60, while "0" or "-5" gives the refresh rate. Text that does not start with a number,
// the empty string included, gives nullopt with the reason in error. Parsing stops at the first
// character that is not a digit.
std::optional<float> D3DApp::ChooseFrameRateLimit(const std::string& text, float fRefreshRate, std::string& error)
{
    const char* pszText = text.c_str();
    char* pszEnd = nullptr;
    // strtoll sets errno only on failure and never clears it, so a stale ERANGE from an earlier
    // call would reject a good number.
    errno = 0;
    // long has 32 bits on Windows, so the wider type is what lets the range check below see values
    // beyond INT32_MAX.
    const long long nValue = std::strtoll(pszText, &pszEnd, 10);
    if (pszEnd == pszText)
    {
        error = "no number";
        return std::nullopt;
    }
    if (errno == ERANGE || nValue > INT32_MAX || nValue < INT32_MIN)
    {
        error = "beyond 32 bits";
        return std::nullopt;
    }
    return nValue > 0 ? static_cast<float>(nValue) : fRefreshRate;
}

// The order matters. The state cache, the monitor aspect, the hot keys and the splash must exist
// before LoadScene, because the progress handler may draw the loading screen while the scene
// loads, and DrawLoadingScreen does nothing without the cache.
HRESULT CScreensaverApp::InitDeviceObjects()
{
    BindDebugTuning();
    // The handler captures this, so DeleteResources takes it away again before the application
    // goes.
    if (m_pSoundSystem)
        m_pSoundSystem->SetLoadingProgressHandler([this] { OnLoadingProgress(0, 0); });
    Camera::SetScreenAspect(kCameraReferenceAspect);

    m_fMonitorAspect = GetMonitorAspectRatio();
    SetUpInterfaceFont();
    m_pStateCache = &CDeviceStateCache::Instance();
    SetUpGamma();

    // An integer GraphicsQuality decides alone: 2 or more means full-size textures. With any other
    // type the separate HighQualityTextures setting is used.
    const NodeValue& quality = m_Settings.GetOrCreate("GraphicsQuality");
    if (quality.GetType() == NodeValue::kInt)
        m_bHighQualityTextures = quality.GetInt() >= 2 ? 1 : 0;
    else
        m_bHighQualityTextures = GetIntSetting("HighQualityTextures");
    // Registered before LoadScene, so that ModifyTextureSize is already in place when the scene's
    // textures are made.
    Map::SetTextureSizeModifier(this);

    if (!m_bWallpaperMode && !m_bShowCursorWhenFullscreen && !m_bWindowed)
        SetCursor(nullptr);
    ApplyTextureSettings();
    RegisterHotKeys();
    ApplyFrameRateLimit();
    SetUpWallpaperControl();
    CreateSplash();

    LoadScene();
    // Sound starts after LoadScene because ApplyDistanceFactor looks up two objects in the main
    // scene and gives up without one. InitSound clears both flags, so a start that has already
    // happened is not repeated here.
    if (m_bMusicStartPending || m_bSoundStartPending)
    {
        g_Log.Printf("Sound initialization...\n");
        InitSound();
        g_Log.Printf("Sound initialization completed\n");
    }
    ApplyWallpaperMutes();

    if (!m_bFPSKeyDisabled)
        m_bShowFPS = GetIntSetting("ShowFPS") != 0 ? 1 : 0;
    // This must run before the final DrawLoadingScreen, which overwrites m_nLoadingStep. The cast
    // turns the wrapped unsigned difference back into a signed one: step 95 of 100 is logged as
    // -5.
    if (m_nLoadingStep != m_nLoadingSteps)
        g_Log.Printf("Loading index: %u of %u (diff. %i)\n", m_nLoadingStep, m_nLoadingSteps,
                     static_cast<int>(m_nLoadingStep - m_nLoadingSteps));
    DrawLoadingScreen(kFinalLoadingSteps);
    return 0;
}

// Ties tuning variables to setters, so that a value reaches its consumer through the callback.
// Tuning values are floats; the console's position and line height are cut to whole numbers on the
// way.
void CScreensaverApp::BindDebugTuning()
{
    CDebugInfo& debug = CDebugInfo::GetInstance();
    m_Tuning.Bind("Debug.Console.x", "Debug.Console.y", "Debug.Console.LineHeight",
                  [&debug](float x, float y, float fLineHeight)
                  { debug.SetConsole(static_cast<int>(x), static_cast<int>(y), static_cast<int>(fLineHeight)); });
    m_Tuning.Bind("Debug.VectorsLength", [](float fLength) { Mesh::SetDebugLineLength(fLength); });
    // Bound to nothing: the binding keeps the variable in use.
    m_Tuning.Bind("Debug.TimerSpeed", [](float) {});
    // The variable is created with its default before it is bound, so the bias has a value even
    // when the tuning data does not name it.
    m_Tuning.GetOrCreateValuePointer("MultipassDepthBias", kMultipassDepthBiasDefault);
    m_Tuning.Bind("MultipassDepthBias", [](float fBias) { MaterialEffectBinding::SetLightPassDepthBias(fBias); });
}

// m_fGamma is stored even when no ramp is set, either because the setting is 50 or because there
// is no device. Other code can therefore rely on the member after this call.
void CScreensaverApp::SetUpGamma()
{
    const int32_t nSetting = GetIntSetting("GammaControl");
    const D3DApp::GammaChoice gamma = D3DApp::ChooseGamma(nSetting);
    if (gamma.bHeld)
        g_Log.Printf("GammaControl %i lies outside 0..100; %i is used\n", static_cast<int>(nSetting),
                     static_cast<int>(gamma.nUsed));
    m_fGamma = gamma.fGamma;
    if (gamma.bSetRamp && m_pd3dDevice)
        DXUtil::ApplyGammaRamp(m_pd3dDevice.Get(), gamma.bPower ? DXUtil::GammaPower : DXUtil::GammaLinear, m_fGamma);
}

void CScreensaverApp::RegisterHotKeys()
{
    // All rows share one callback, which passes the key code on to HandleCommandKey; a new key
    // needs a row here and a case there.
    const auto add = [this](const HotKeyRow& row)
    {
        AddHotKey(
            row.nKey, WM_KEYDOWN, row.pszLabel, TranslateText(row.pszText),
            [this](int* pKey) { return HandleCommandKey(*pKey); }, row.nKey);
    };
    add(kHelpKey);
    if (!m_bFPSKeyDisabled)
        add(kFpsKey);
    add(kMuteKey);
    add(kScreenshotKey);
    if (!m_bWallpaperMode)
        add(kSettingsKey);
    bool bRead = false;
    // The left side of && is evaluated first, so bRead is already filled in when it is tested.
    if (ReadMakerText("EnableVideoRecording", bRead) == "1" && bRead)
        add(kRecordingKey);
}

// m_fMaxFrameRate keeps its earlier value in wallpaper mode, when the registry value is missing
// and when its text is refused. Only the last case is logged.
void CScreensaverApp::ApplyFrameRateLimit()
{
    if (m_bWallpaperMode)
        return;
    bool bRead = false;
    const std::string text = ReadMakerText("CustomFPSLimit", bRead);
    if (!bRead)
        return;
    std::string error;
    const std::optional<float> limit = D3DApp::ChooseFrameRateLimit(text, m_fRefreshRate, error);
    if (!limit)
    {
        g_Log.Printf("CustomFPSLimit \"%s\" is not used: %s\n", text.c_str(), error.c_str());
        return;
    }
    m_fMaxFrameRate = *limit;
}

void CScreensaverApp::CreateSplash()
{
    if (!m_pd3dDevice)
        return;
    // The target stays in a local until Create succeeds, so m_pSplash never holds a half-made one.
    // Without it, DrawLoadingScreen shows the 100 % picture on the screen itself.
    auto pSplash = std::make_unique<CSplashTarget>();
    if (FAILED(pSplash->Create(m_pd3dDevice.Get(), m_d3dsdBackBuffer)))
    {
        g_Log.Printf("The splash picture cannot be made; the scene fades in from a colour\n");
        return;
    }
    m_pSplash = std::move(pSplash);
}

// Releases from user to provider: the scene first, then the sounds, then DirectSound, on which the
// sound buffers depend, and the graphics managers after that. Moving ReleaseDirectSound ahead of
// ReleaseSounds would leave sounds being stopped on a device that is gone.
HRESULT CScreensaverApp::DeleteResources()
{
    if (m_pMusicPlayer)
        m_pMusicPlayer->StopAndRemoveTracks();
    LogFrameStatistics();
    if (m_bFPSToggled)
        RegistryWriteString(HKEY_LOCAL_MACHINE, GetSettingsKey(), "ShowFPS", m_bShowFPS ? "2: 1" : "2: 0", true);

    g_Log.Printf("Deleting resources...\n");
    ReleaseSceneResources();
    g_Log.Printf("Delete m_pMainScene\n");
    m_pMainScene.reset();
    g_Log.Printf("Delete sounds\n");
    ReleaseSounds();
    g_Log.Printf("Releasing DirectSound\n");
    if (m_pSoundSystem)
    {
        m_pSoundSystem->SetLoadingProgressHandler(nullptr);
        m_pSoundSystem->ReleaseDirectSound();
    }

    g_Log.Printf("Releasing managers\n");
    ReleaseManagers();

    g_Log.Printf("Deleting resources completed\n");
    // Nulling each handle makes a second call harmless and lets OnIdle's null test skip the closed
    // quit event.
    for (HANDLE* pEvent : {&m_hQuitEvent, &m_hPauseEvent})
    {
        if (*pEvent)
            CloseHandle(*pEvent);
        *pEvent = nullptr;
    }
    return 0;
}

// Logs nothing without a frame or without elapsed time, which also keeps the division away from
// zero. 600 frames over 10 seconds give an average of 60.0.
void CScreensaverApp::LogFrameStatistics()
{
    const FrameOverlays::FrameRateStatistics& stats = m_FpsStatistics;
    const double fNow = m_Clock.GetTime();
    if (stats.nFrames <= 0 || fNow <= stats.fStart)
        return;
    g_Log.Printf("\n");
    g_Log.Printf("Average FPS: %.1f (lowest: %.1f, highest: %.1f)\n", stats.nFrames / (fNow - stats.fStart),
                 stats.fLowest, stats.fHighest);
    g_Log.Printf("\n");
}

void CScreensaverApp::ReleaseManagers()
{
    // No effect, shader or Lua state may outlive the device. The shared
    // buffers are device objects, released with the others.
    if (m_pLogo)
        m_pLogo->Release();
    m_pLogo = nullptr;
    EffectManager::Shutdown();
    ReleaseNormalizationCubeMap();
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
}

// Ignores its arguments and counts each call as one loading step. Draining the message queue here
// keeps the window responsive, as the main loop does not run during loading.
int CScreensaverApp::OnLoadingProgress(int32_t, int32_t)
{
    DrawLoadingScreen(1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_CLOSE)
        {
            g_Log.Printf("WM_CLOSE while loading: the renderer ends\n");
            // The icon and the desktop would outlive the process.
            TearDownWallpaper();
            EndProcess(0);
            return 0;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

// Shifting halves each side, so 1024 x 512 becomes 512 x 256, a quarter of the pixels. With high
// quality on, the sizes stay untouched.
void CScreensaverApp::ModifyTextureSize(const std::string&, int32_t& nWidth, int32_t& nHeight)
{
    if (m_bHighQualityTextures)
        return;
    nWidth >>= 1;
    nHeight >>= 1;
}

float CScreensaverApp::GetMonitorAspectRatio()
{
    // The shape of the monitor the scene is drawn on, not of the first.
    float fDesktop = 0.0f;
    if (const AdapterRecord* pAdapter = GetCurrentAdapterRecord())
    {
        const D3DDISPLAYMODE& desktop = pAdapter->d3ddmDesktop;
        // A zero height leaves fDesktop at 0, which ChooseMonitorAspect takes as unknown and
        // answers with the current aspect.
        if (desktop.Height)
            fDesktop = static_cast<float>(desktop.Width) / static_cast<float>(desktop.Height);
    }
    return D3DApp::ChooseMonitorAspect(GetIntSetting("MonitorAspectRatio"), fDesktop, m_fMonitorAspect);
}

// Reports the opacity of the first message in the list, or 0 when the list is empty.
int CScreensaverApp::GetMessageAlpha()
{
    const std::vector<CMessageList::Message>& messages = GetMessageList().GetMessages();
    return messages.empty() ? 0 : messages.front().nOpacity;
}

CMessageList& CScreensaverApp::GetMessageList()
{
    // Built on the first call and shared by all callers afterwards, so the list is not tied to one
    // application object.
    static CMessageList s_Messages(GetGlobalTimer());
    return s_Messages;
}
