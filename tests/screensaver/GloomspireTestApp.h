#pragma once
// The manor scene application driven in-process, without its loop: the
// recording sound system, a held clock, settable caps and video memory, no
// loading picture, the device of the test, and the framework's insides in
// reach.

#include <d3d9.h>

#include <functional>
#include <memory>
#include <string>

#include "D3DApplication/RecordingSoundSystem.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "GloomspireApp.h"

class CGloomspireTestApp : public CGloomspireApp
{
public:
    using CGloomspireApp::AdvanceScene;
    using CGloomspireApp::ApplyMusicSetting;
    using CGloomspireApp::DrawScene;
    using CGloomspireApp::GetIntSetting;
    using CGloomspireApp::InitSound;
    using CGloomspireApp::LoadScene;
    using CGloomspireApp::ReleaseSceneResources;

    CGloomspireTestApp() : CGloomspireApp(std::string())
    {
        SetSoundSystem(&m_Sound);
        m_Clock.SetSpeed(0.0f);
        m_Clock.Reset(0.0f);
    }
    // The sounds go before the sound system they were made by.
    ~CGloomspireTestApp() override { ReleaseSounds(); }

    // The application clock stands at the time.
    void SetTime(double fSeconds) { m_Clock.Reset(static_cast<float>(fSeconds)); }
    // Caps as the device reports them; a zero device type with zero Caps
    // stands for caps not yet read.
    void SetCaps(DWORD dwPixelShaderVersion, D3DDEVTYPE deviceType = D3DDEVTYPE_HAL, DWORD dwCaps = 0)
    {
        m_d3dCaps = D3DCAPS9{};
        m_d3dCaps.PixelShaderVersion = dwPixelShaderVersion;
        m_d3dCaps.DeviceType = deviceType;
        m_d3dCaps.Caps = dwCaps;
    }
    void SetVideoMemory(uint32_t nBytes) { m_nVideoMemorySize = nBytes; }
    void SetSetting(const std::string& name, int nValue) { m_Settings.GetOrCreate(name) = NodeValue(nValue); }
    // The renderer's tuning defaults, as its start-up loads them.
    void LoadTuningDefaults() { m_Tuning.Load(kTuningResource, TuningControl::LoadMarkUnused); }

    // The device and window of the test as the application's.
    void UseDevice(IDirect3DDevice9* pDevice, HWND hWnd)
    {
        m_pd3dDevice = pDevice;
        m_hWnd = hWnd;
        m_pStateCache = &CDeviceStateCache::Instance();
        m_pStateCache->SetDevice(pDevice);
    }
    // A scene loaded by the test as the main one, for the set-up's steps
    // one by one without LoadScene.
    Scene& UseMainScene(std::unique_ptr<Scene> pScene)
    {
        m_pMainScene = std::move(pScene);
        return *m_pMainScene;
    }
    // One frame as the loop runs it: the frame state, then the scene
    // between a clear and the end of the scene.
    HRESULT Frame()
    {
        AdvanceScene();
        m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, m_ClearColour, 1.0f, 0);
        if (FAILED(m_pd3dDevice->BeginScene()))
            return E_FAIL;
        const HRESULT hr = DrawScene();
        m_pd3dDevice->EndScene();
        return hr;
    }

    // Called once, when the sky pack starts loading: the main scene is
    // loaded and its switch files applied, no later step has run.
    std::function<void(Scene& main)> BeforeSkyLoad;
    int OnLoadingProgress(int32_t, int32_t) override
    {
        Scene* pSky = GetSkyScene();
        if (BeforeSkyLoad && pSky && pSky->GetSceneFileName() == kSkyPack)
        {
            BeforeSkyLoad(*GetMainScene());
            BeforeSkyLoad = nullptr;
        }
        return 0;
    }
    void DrawLoadingScreen(uint32_t) override {}

    RecordingSoundSystem m_Sound;
};
