#pragma once
// The manor application in-process on a device the test hands in, for the
// frame, reset and benchmark programs: the shipped tuning text, the base
// defaults of the settings, no sound system, and the scene either the
// shipped manor from the resources or a fixture pack under the manor's name
// from a folder in front of them. The clock is the driven debug timer,
// which moves only when the test advances it.

#include <windows.h>

#include <string>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/RenderToTexture.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/Timer.h"
#include "GloomspireApp.h"
#include "Support/TestPaths.h"

class GloomspireFrameProbe : public CGloomspireApp
{
public:
    using CGloomspireApp::AdvanceScene;
    using CGloomspireApp::DrawScene;
    using CScreensaverApp::GetIntSetting;

    GloomspireFrameProbe() : CGloomspireApp(std::string()) { m_bActive = true; }
    // The program's release while the device lives: nothing shared (buffers,
    // effects, the normalization cube) may outlive the test's device.
    ~GloomspireFrameProbe() override
    {
        if (m_pd3dDevice)
            DeleteResources();
        // The device is the test's.
        m_pd3dDevice.Detach();
    }

    // The device as the application's and the state cache's; the present
    // parameters are what a reset hands back to it.
    void UseDevice(IDirect3DDevice9* pDevice, const D3DPRESENT_PARAMETERS& parameters, HWND hWnd = nullptr)
    {
        m_pd3dDevice.Detach();
        m_pd3dDevice.Attach(pDevice);
        m_d3dpp = parameters;
        m_pPresentParameters = &m_d3dpp;
        m_hWnd = hWnd;
        m_bWindowed = true;
        m_d3dsdBackBuffer.Width = parameters.BackBufferWidth;
        m_d3dsdBackBuffer.Height = parameters.BackBufferHeight;
        m_d3dsdBackBuffer.Format = parameters.BackBufferFormat;
        pDevice->GetDeviceCaps(&m_d3dCaps);
        CDeviceStateCache::Instance().SetDevice(pDevice);
    }

    // The program's start before the device: the shipped tuning text and
    // the defaults (sound off, so that no sound system is asked for).
    void PrepareSettings()
    {
        m_Tuning.Load(kTuningResource, TuningControl::LoadMarkUnused);
        m_Tuning.SetChangeHandler(this);
        SetDefaultSettings();
        m_Settings.GetOrCreate("DisableSound") = NodeValue(1);
        m_Settings.GetOrCreate("DisableMusic") = NodeValue(1);
    }

    // A frame as the framework's loop draws it, without the present.
    HRESULT Frame()
    {
        m_pGlobalTimer->UpdateFrame();
        const HRESULT hr = AdvanceScene();
        return FAILED(hr) ? hr : RenderScene();
    }
    // Only the scene application's part of a frame, inside a scene.
    void DrawSceneOnly()
    {
        m_pd3dDevice->BeginScene();
        DrawScene();
        m_pd3dDevice->EndScene();
    }

    ShallowWater& Water() { return GetWater(); }
};

// The main storage, the effect manager and the driven clock for one probe:
// the scene from the fixture pack (under the manor's name) or the shipped
// one. Made after the test's device and gone before it.
class GloomspireStorage
{
public:
    // An empty pack name keeps the shipped manor.
    explicit GloomspireStorage(const std::string& pack)
    {
        SetGlobalTimerMode(kTimerModeDebug);
        GetGlobalTimer()->Reset(0.0f);
        GetGlobalTimer()->SetSpeed(0.0f);
        EffectManager::Shutdown();
        if (pack.empty())
            return;
        const std::string folder = TestPaths::FreshFolder("Manor_" + pack);
        CopyFileA(TestPaths::Pack(pack + ".pack").c_str(), (folder + "\\" + CGloomspireApp::kScenePack).c_str(), FALSE);
        m_Folder.SetRootPath(folder);
        GetMainStorage().AddStorage(&m_Folder, true);
        m_bFolder = true;
    }
    // Before the test's device goes: the depth surfaces the render targets
    // share are kept across users and must not outlive it.
    ~GloomspireStorage()
    {
        CRenderToTexture().ReleaseDeviceResources();
        EffectManager::Shutdown();
        if (m_bFolder)
            GetMainStorage().RemoveStorage(&m_Folder);
        CDeviceStateCache::Instance().SetDevice(nullptr);
        GetGlobalTimer()->SetSpeed(0.01f);
        SetGlobalTimerMode(kTimerModeReal);
    }
    GloomspireStorage(const GloomspireStorage&) = delete;
    GloomspireStorage& operator=(const GloomspireStorage&) = delete;

    // Moves the driven clock on.
    static void Advance(float fSeconds)
    {
        GetGlobalTimer()->SetSpeed(fSeconds);
        GetGlobalTimer()->UpdateFrame();
        GetGlobalTimer()->SetSpeed(0.0f);
    }

private:
    Storage::CDiskStorage m_Folder;
    bool m_bFolder = false;
};
