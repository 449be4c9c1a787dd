// The manor scene application: names, settings, the state of each frame,
// tuning changes, input and the sounds and music. The set-up is in
// GloomspireApp_Setup.cpp, the frame in GloomspireApp_Frame.cpp.

#include "GloomspireApp.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/TextFiles.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr int kDesktopFormat = 22; // D3DFMT_X8R8G8B8
constexpr int kMinPixelShaderForQuality = 30;
constexpr uint32_t kMinVideoMegabytesForQuality = 257;
constexpr uint32_t kLabelFlags = GeomObject::kDebugAxes | GeomObject::kDebugLabel;
constexpr float kRavenMaxDistance = 1000000.0f;

bool StartsWith(const std::string& text, const char* pszPrefix)
{
    // compare shortens the count to the text's length, so a text shorter than the prefix is simply
    // unequal.
    return text.compare(0, std::strlen(pszPrefix), pszPrefix) == 0;
}

// A camera that draws with a given view and projection.
class CSimpleCamera : public Camera
{
public:
    CSimpleCamera(const D3DXMATRIX& view, const D3DXMATRIX& projection)
        : Camera(std::string("SimpleCamera")), m_View(view)
    {
        SetProjectionMatrix(projection);
    }
    // Sends just the two stored matrices, through the state cache, so that the cache keeps
    // matching the device.
    void Apply(IDirect3DDevice9*) override
    {
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        cache.SetTransform(D3DTS_VIEW, &m_View);
        cache.SetTransform(D3DTS_PROJECTION, &GetProjectionMatrix());
    }

private:
    // A copy, since the matrix handed in may be the cache's own, which later SetTransform calls
    // change.
    D3DXMATRIX m_View;
};

bool EndsWith(const std::string& text, const char* pszSuffix)
{
    const size_t nLength = std::strlen(pszSuffix);
    // The length test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= nLength && text.compare(text.size() - nLength, nLength, pszSuffix) == 0;
}
} // namespace

CGloomspireApp::CGloomspireApp(std::string commandLine) : CScreensaverApp(std::move(commandLine))
{
    m_AppName = "Ashgrove Hall";
    m_ScreensaverTitle = m_AppName + " 3D Screensaver";
    m_WallpaperTitle = m_AppName + " 3D Animated Wallpaper";
    m_ProductId = "ashgrovehall";
}

CGloomspireApp::~CGloomspireApp()
{
    // Ended without the framework's delete step, the scene outlives the
    // water: the water gives back what it holds of it first.
    if (m_pMainScene)
        m_Water.ReleaseSceneObjects();
    // The sounds go before the sound system the program made them with.
    ReleaseSounds();
}

// --- Settings ----------------------------------------------------------------

void CGloomspireApp::SetDefaultSettings()
{
    CScreensaverApp::SetDefaultSettings();
    // Before the caps are read nothing is known of the device. Drivers may
    // leave the Caps field 0, so the device type tells too.
    if (m_d3dCaps.Caps == 0 && m_d3dCaps.DeviceType == 0)
        return;
    // Starts from the high quality; the checks on the device below can only lower it to 0.
    m_Settings.GetOrCreate("GraphicsQuality") = NodeValue(4);
    m_Settings.GetOrCreate("UseDesktopRes") = NodeValue(1);
    m_Settings.GetOrCreate("ModeFormat") = NodeValue(kDesktopFormat);
    m_Settings.GetOrCreate("MusicVolumePercentage") = NodeValue(50);
    m_Settings.GetOrCreate("SoundsVolumePercentage") = NodeValue(50);
    // Major and minor version make one number: shader model 2.0 gives 20 and falls short, 3.0
    // gives 30 and passes. The memory is cut to whole megabytes, so a card reporting exactly 256
    // also gets quality 0.
    const int nPixelShader = static_cast<int>(D3DSHADER_VERSION_MAJOR(m_d3dCaps.PixelShaderVersion) * 10 +
                                              D3DSHADER_VERSION_MINOR(m_d3dCaps.PixelShaderVersion));
    const uint32_t nMegabytes = GetVideoMemorySize() >> 20;
    if (nPixelShader < kMinPixelShaderForQuality || nMegabytes < kMinVideoMegabytesForQuality)
        m_Settings.GetOrCreate("GraphicsQuality") = NodeValue(0);
}

HRESULT CGloomspireApp::ReadSettings()
{
    const HRESULT hr = CScreensaverApp::ReadSettings();
    // Needs the stored quality and level, so it runs after the framework's reading.
    ReadAntialiasingSettings();
    const struct
    {
        const char* pszName;
        int nDefault;
    } kOwnDefaults[] = {{"CameraSpeed", 2}, {"LookAround", 1}, {"FollowCursor", 1}};
    for (const auto& row : kOwnDefaults)
    {
        NodeValue& value = m_Settings.GetOrCreate(row.pszName);
        // Only a value that is not an integer is replaced, so a stored 0 survives as the user's
        // choice. The defaults are filled in even when the framework's reading failed, and its
        // result is still returned.
        if (value.GetType() != NodeValue::kInt)
            value = NodeValue(row.nDefault);
    }
    return hr;
}

void CGloomspireApp::ReadAntialiasingSettings()
{
    const NodeValue& quality = m_Settings.GetOrCreate("GraphicsQuality");
    NodeValue& level = m_Settings.GetOrCreate("AntialisingLevel");
    if (quality.GetType() == NodeValue::kInt)
    {
        // A level already stored wins over the one derived from the quality. Without one, quality
        // 4 gives level 2 and other qualities give 0; the derived level is written back into the
        // settings.
        if (level.GetType() != NodeValue::kInt)
        {
            level = NodeValue(quality.GetInt() == 4 ? 2 : 0);
            g_Log.Printf("Setting antialiasing level :%i\n", level.GetInt());
        }
        else
            g_Log.Printf("Antialiasing level :%i\n", level.GetInt());
    }
    // The level is an integer here whenever the quality is one. The two older-style settings below
    // therefore count only when neither value is an integer.
    if (level.GetType() == NodeValue::kInt)
    {
        m_nMultisampleMode = 2;
        m_nMultisampleLevel = static_cast<uint32_t>(level.GetInt());
        return;
    }
    if (GetIntSetting("EnableAntialiasing") != 0)
        m_nMultisampleMode = 1;
    m_nMultisampleLevel = static_cast<uint32_t>(GetIntSetting("AntialiasingQualityLevel"));
}

// --- Frame state -------------------------------------------------------------

HRESULT CGloomspireApp::AdvanceScene()
{
    const double fTime = m_Clock.GetTime();
    if (fTime < kStartupFadeSeconds)
    {
        // A quarter sine for picture and music, while the sounds rise in a straight line. At 1.5
        // of 3 seconds the fade is sin(π/4), about 0.71, and the sounds are at 50; a music setting
        // of 50 is then played at 35.
        const float fFade = static_cast<float>(std::sin(fTime / kStartupFadeSeconds * kPi / 2.0));
        m_fFadeLevel = fFade;
        if (m_bSoundAvailable)
            SetSoundsVolume(static_cast<int>(fTime / kStartupFadeSeconds * 100.0), false);
        if (m_bMusicAvailable && m_pMusicPlayer)
        {
            m_pMusicPlayer->SetVolume(static_cast<int>(GetIntSetting("MusicVolumePercentage") * fFade));
            if (m_bMusicNotStarted)
            {
                // Playback begins silent, whatever volume was set just above; the following frames
                // of the ramp raise it.
                m_pMusicPlayer->SetVolume(0);
                m_pMusicPlayer->Play(GetIntSetting("UsePlaylist") == 0, false);
                m_bMusicNotStarted = false;
            }
        }
    }
    else
    {
        int nVolume = 100;
        // The camera fade reaches the sounds only while the selector chooses the cameras and the
        // controlled camera is off. Otherwise they stay at 100.
        const bool bControlled = m_Tuning.GetOrCreateValue("ControlledCamera.Enable", 0.0f).GetFloat() > 0.0f;
        const bool bSelectorFade = m_Tuning.GetOrCreateValue("CameraSelector.Enable", 0.0f).GetFloat() > 0.5f;
        if (!bControlled && bSelectorFade)
            nVolume = static_cast<int>(m_CameraControl.GetFadeFactor() * 100.0f);
        SetSoundsVolume(nVolume, false);
        // The ramp ends a step short of the user's level; the first frame
        // after it sets the level itself.
        if (!m_bMusicAtUserLevel && m_bMusicAvailable && m_pMusicPlayer)
            m_pMusicPlayer->SetVolume(GetIntSetting("MusicVolumePercentage"));
        // Set even when there is no music, so the step above is done at most once and does not
        // overwrite a later volume change on each frame.
        m_bMusicAtUserLevel = true;
    }
    m_FadeColour[0] = m_CameraFadeColour.r;
    m_FadeColour[1] = m_CameraFadeColour.g;
    m_FadeColour[2] = m_CameraFadeColour.b;
    // Called each frame, so a change of "DisableMusic" in the settings is noticed without a
    // restart.
    ApplyMusicSetting();
    if (m_pMusicPlayer)
        m_pMusicPlayer->Update();
    return S_OK;
}

// --- Tuning changes and input ---------------------------------------------------

void CGloomspireApp::OnTuningValueChanged(const std::string& name, const float&)
{
    // The value is dropped: OnChange goes by the name alone and its handlers read what they need
    // from the tuning tree.
    OnChange(name);
}

void CGloomspireApp::OnChange(const std::string& name)
{
    if (StartsWith(name, "Debug"))
        ShowLabels(m_Tuning.GetOrCreateValue("Debug.DrawLabels", 0.0f).GetFloat() > 0.0f);
    else if (StartsWith(name, "Raven") || StartsWith(name, "Sounds."))
        return;
    else if (StartsWith(name, "Materials."))
        ApplyMaterialTuning();
    else if (StartsWith(name, "Fog."))
        ApplyHeightFogTuning();
}

void CGloomspireApp::ShowLabels(bool bOn)
{
    if (!m_pMainScene)
        return;
    // Only the axes and label bits change; an object's other debug flags are kept.
    for (GeomObject* pObject : m_pMainScene->GetGeomObjects())
        pObject->SetDebugFlags(bOn ? pObject->GetDebugFlags() | kLabelFlags : pObject->GetDebugFlags() & ~kLabelFlags);
}

bool CGloomspireApp::HandleMouseActivity(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // While the mouse steers the view, its messages count as handled and do not reach the
    // framework's own reaction.
    if (m_MouseLook.IsEnabled())
        return true;
    return CScreensaverApp::HandleMouseActivity(hWnd, uMsg, wParam, lParam);
}

// --- Sounds and music ------------------------------------------------------------

void CGloomspireApp::ApplyMusicSetting()
{
    // The ambient sound stands in for the music, so it starts only when "DisableMusic" is not 0.
    if (!m_bSoundAvailable || GetIntSetting("DisableMusic") == 0 || !m_pAmbientSound)
        return;
    // AdvanceScene comes here every frame; without this test the loop would be told to start again
    // each time.
    if (!m_pAmbientSound->IsPlaying())
        m_pAmbientSound->Play(true);
}

void CGloomspireApp::InitSound()
{
    // Has to run first, since the availability flag and the music player tested below belong to
    // the framework.
    CScreensaverApp::InitSound();
    if (m_bSoundAvailable)
    {
        m_pAmbientSound = LoadSound(0, "Ashgrove_Hall_ambient.ogg", false, false);
        m_pRavenSound = LoadSound(kRavenSoundResource, "crow.ogg", true, false);
        if (m_pRavenSound)
        {
            // Puts the default of 10000 in place before the binding, which would otherwise create
            // a missing variable with 0.
            m_Tuning.GetOrCreateValue("Sounds.Raven.MinDist", 10000.0f);
            // Bound only when the sound was loaded, because the callback uses the pointer without
            // a test.
            m_Tuning.Bind("Sounds.Raven.MinDist",
                          [this](float fMinDistance)
                          {
                              const D3DVECTOR zero = {0.0f, 0.0f, 0.0f};
                              m_pRavenSound->SetObjectProperties(zero, zero, fMinDistance, kRavenMaxDistance);
                          });
        }
    }
    AddMusicTracks();
}

void CGloomspireApp::AddMusicTracks()
{
    if (!m_pMusicPlayer)
        return;
    // The scene's own track and the user's playlist exclude each other: without "UsePlaylist" one
    // track is added and the registry is not read.
    if (GetIntSetting("UsePlaylist") == 0)
    {
        D3DApp::MusicTrack track;
        track.name = "Ashgrove_Hall.ogg";
        track.nResourceId = kSceneMusicResource;
        track.nKind = D3DApp::MusicTrack::kKindOgg;
        m_pMusicPlayer->AddTrack(track);
        return;
    }
    std::string playlist;
    // A failed read counts as an empty playlist, whatever the call left in the string.
    if (FAILED(RegistryReadString(HKEY_LOCAL_MACHINE, GetSettingsKey(), "PlayList", playlist, true)))
        playlist.clear();
    std::vector<std::string> files;
    FindExistingFiles(files, "", playlist);
    for (const std::string& file : files)
    {
        D3DApp::MusicTrack track;
        track.name = file;
        // Any letter case: only the Ogg player can play Ogg Vorbis.
        std::string lower = file;
        // The cast to unsigned char matters: tolower is undefined for negative values, which a
        // plain char can hold for letters outside ASCII. Only this copy is lowered; the track
        // keeps the file's name as found.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        track.nKind = EndsWith(lower, "ogg") ? D3DApp::MusicTrack::kKindOgg : D3DApp::MusicTrack::kKindMedia;
        m_pMusicPlayer->AddTrack(track);
    }
}

// --- Device resources ------------------------------------------------------------

HRESULT CGloomspireApp::ReleaseSceneResources()
{
    // The main scene goes right after: nothing may keep hold of its objects
    // and materials.
    m_Water.ReleaseSceneObjects();
    // The scene owns the objects and materials behind these plain pointers and sets, so they are
    // forgotten here, not deleted.
    m_pWaterShadow = nullptr;
    m_pWaterFog = nullptr;
    m_BlendedObjects.clear();
    m_pUnderwaterList.reset();
    m_pAbovewaterList.reset();
    m_HeightFogMaterials.clear();
    m_MultiMaterials.clear();
    m_MaterialGroups.clear();
    if (m_pEnvironmentTexture)
        m_pEnvironmentTexture->Release();
    // Cleared after the release, so that a second call does not release the texture twice.
    m_pEnvironmentTexture = nullptr;
    // The fog map goes with the device too; the materials that point at it
    // go with the scene right after.
    if (m_pFogMap)
        m_pFogMap->Release();
    m_pFogMap = nullptr;
    return S_OK;
}

void CGloomspireApp::RenderEnvironment()
{
    if (!m_pMainScene || !m_pd3dDevice)
        return;
    // Remembered before the drawing, since the scene's current camera is replaced for its
    // duration.
    Camera* pCurrent = m_pMainScene->GetCurrentCamera();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Takes over the view and projection the caller has set on the device. It lives on the stack,
    // so the scene, the fog controller and the pond must all have let go of it before this method
    // returns.
    CSimpleCamera temporary(*cache.GetTransform(D3DTS_VIEW), *cache.GetTransform(D3DTS_PROJECTION));
    Camera* pPondCamera = m_Water.GetPond().GetCamera();
    m_pMainScene->SetCurrentCamera(&temporary);
    DrawSceneFrom(&temporary);
    // Nothing may keep the temporary camera.
    m_pMainScene->SetCurrentCamera(pCurrent);
    // The fog controller offers no way to ask for its camera, so it gets the scene's current one;
    // the pond gets back the one it had.
    m_FogController.SetCamera(pCurrent);
    m_Water.GetPond().SetCamera(pPondCamera);
}
