/*
 * Turns a command line into pack files and camera choices, loads the packs into one scene and
 * draws that scene each frame. The constructor parses the options and registers the disk storage;
 * InitDeviceObjects then builds the scene, picks a camera and, if asked, switches to the free one.
 * The scene pointer is the shared state: drawing and the C key depend on it, DeleteResources drops
 * it, and a later InitDeviceObjects builds it again from the same options.
 */
#include "SceneViewerApp.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/ControlledCamera.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"

namespace
{
constexpr const char* kCameraSwitch = "/camera=";
constexpr const char* kFreeCameraSwitch = "/freecamera";

bool StartsWithNoCase(const std::string& text, const char* pszPrefix)
{
    // The prefix length bounds the comparison, so whatever follows the prefix is ignored, and a
    // text shorter than the prefix fails at its terminator.
    return _strnicmp(text.c_str(), pszPrefix, strlen(pszPrefix)) == 0;
}
} // namespace

SceneViewerOptions ParseSceneViewerCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::string word;
    bool bQuoted = false, bInWord = false;
    for (const char c : commandLine)
    {
        // A quote toggles the mode without ending the word, so /camera="Main Cam" stays one word,
        // /camera=Main Cam. An unclosed quote runs to the end of the line.
        if (c == '"')
            bQuoted = !bQuoted, bInWord = true;
        else if ((c == ' ' || c == '\t') && !bQuoted)
        {
            // Runs of blanks add no empty words, because only a started word is stored.
            if (bInWord)
                words.push_back(word);
            word.clear();
            bInWord = false;
        }
        else
            word += c, bInWord = true;
    }
    // The last word usually has no blank after it to store it.
    if (bInWord)
        words.push_back(word);

    SceneViewerOptions options;
    for (const std::string& w : words)
    {
        // The prefix has 8 characters, so /CAMERA=Cam01 yields Cam01, its case kept. A repeated
        // switch overwrites the earlier name, and other words starting with a slash are dropped.
        if (StartsWithNoCase(w, kCameraSwitch))
            options.camera = w.substr(strlen(kCameraSwitch));
        else if (_stricmp(w.c_str(), kFreeCameraSwitch) == 0)
            options.bFreeCamera = true;
        else if (w.empty() || w[0] != '/')
            options.packs.push_back(w);
    }
    return options;
}

CSceneViewerApp::CSceneViewerApp(const std::string& commandLine)
    : CD3DApplication(commandLine), m_Options(ParseSceneViewerCommandLine(commandLine))
{
    m_WindowTitle = "Scene viewer";
    m_dwCreationWidth = 1024;
    m_dwCreationHeight = 576;
    m_Files.SetRootPath("");
    GetMainStorage().AddStorage(&m_Files, false);
}

CSceneViewerApp::~CSceneViewerApp()
{
    // The scene goes while the storage is still registered. The storage is a member registered by
    // address, so it must be unregistered before it is destroyed.
    m_pScene.reset();
    CControlledCamera::SetInstance(nullptr);
    GetMainStorage().RemoveStorage(&m_Files);
}

HRESULT CSceneViewerApp::HandleDeviceReset()
{
    if (!CDeviceStateCache::Instance().ResetDevice(m_pPresentParameters))
        return E_FAIL;
    m_pGlobalTimer->Resume();
    return S_OK;
}

LRESULT CSceneViewerApp::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE)
    {
        PostMessageA(hWnd, WM_CLOSE, 0, 0);
        return 0;
    }
    // ToggleFreeCamera uses the scene unchecked, so the key counts only while one exists. The code
    // is that of the key, so Shift makes no difference.
    if (uMsg == WM_KEYDOWN && wParam == 'C' && m_pScene)
    {
        ToggleFreeCamera();
        return 0;
    }
    return CD3DApplication::HandleMessage(hWnd, uMsg, wParam, lParam);
}

HRESULT CSceneViewerApp::PrepareApplication()
{
    m_bWindowed = true;
    return S_OK;
}

HRESULT CSceneViewerApp::InitDeviceObjects()
{
    // A repeated call keeps the loaded scene; only after DeleteResources are the packs read again.
    if (m_pScene)
        return S_OK;
    if (m_Options.packs.empty())
        g_Log.Printf("Scene viewer: no pack named on the command line\n");
    // Materials draw with the product's effect set, linked in as resources.
    EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
    m_pScene = std::make_unique<Scene>(m_pd3dDevice.Get());
    for (const std::string& pack : m_Options.packs)
    {
        const int32_t nSteps = m_pScene->ParseSceneFile(pack);
        g_Log.Printf("Scene viewer: %s has %d loading steps\n", pack.c_str(), static_cast<int>(nSteps));
        m_pScene->Load(pack, this);
    }
    g_Log.Printf("Scene viewer: %u nodes, %d materials, %u lights, %d parts to draw\n",
                 static_cast<unsigned>(m_pScene->GetObjects().size()), m_pScene->GetMaterialCount(),
                 static_cast<unsigned>(m_pScene->GetLights().size()), m_pScene->GetRenderQueue().GetCount());
    // This comes first because ToggleFreeCamera remembers the current camera as the one to go back
    // to.
    ChooseCamera();
    if (m_Options.bFreeCamera)
        ToggleFreeCamera();
    return S_OK;
}

void CSceneViewerApp::ToggleFreeCamera()
{
    m_bFreeCamera = !m_bFreeCamera;
    if (!m_bFreeCamera)
    {
        m_pScene->SetCurrentCamera(m_pPathCamera);
        g_Log.Printf("Scene viewer: the path camera\n");
        return;
    }
    // Taken before the switch, so that the next toggle can restore it; null if the scene has no
    // current camera.
    m_pPathCamera = m_pScene->GetCurrentCamera();
    CControlledCamera* pCamera = m_pScene->UseControlledCamera();
    pCamera->SetWindow(m_hWnd);
    pCamera->SetAspect(float(m_d3dpp.BackBufferWidth) / float(m_d3dpp.BackBufferHeight));
    // The mouse reads its moves only once acquired for the window.
    if (IDirectInputDevice8A* pMouse = CMouseInput::Instance().GetDevice())
    {
        pMouse->SetCooperativeLevel(m_hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
        pMouse->Acquire();
    }
    g_Log.Printf("Scene viewer: the free camera (mouse and cursor keys; C goes back)\n");
}

void CSceneViewerApp::ChooseCamera()
{
    Camera* pCamera = m_pScene->GetCurrentCamera();
    if (!m_Options.camera.empty())
    {
        if (Camera* pNamed = m_pScene->FindCamera(m_Options.camera))
            pCamera = pNamed;
        else
            g_Log.Printf("Scene viewer: no camera \"%s\" in the scene\n", m_Options.camera.c_str());
    }
    // An unknown name falls back to the scene's current camera, which may be null.
    m_pScene->SetCurrentCamera(pCamera);
    if (!pCamera)
    {
        g_Log.Printf("Scene viewer: the scene has no camera\n");
        return;
    }
    g_Log.Printf("Scene viewer: camera %s\n", pCamera->GetName().c_str());
    // The window's shape, whatever the pack's projection was made for.
    const float fAspect = float(m_d3dpp.BackBufferWidth) / float(m_d3dpp.BackBufferHeight);
    Camera::SetScreenAspect(fAspect);
    pCamera->SetAspect(fAspect);
    if (pCamera->HasAnimation())
        pCamera->StartAnimation(0.0f, uint32_t(pCamera->GetAnimTimeStart()), uint32_t(pCamera->GetAnimTimeEnd()), 1.0f,
                                -1, false, true);
}

HRESULT CSceneViewerApp::RenderScene()
{
    if (!m_pd3dDevice || !m_pScene)
        return E_FAIL;
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    // EndScene must be called only after a BeginScene that succeeded, hence the early return.
    if (FAILED(m_pd3dDevice->BeginScene()))
        return E_FAIL;
    m_pScene->Update();
    m_pd3dDevice->EndScene();
    return S_OK;
}

HRESULT CSceneViewerApp::DeleteResources()
{
    // The scene's textures and buffers go before the device does.
    m_pScene.reset();
    return S_OK;
}

int CSceneViewerApp::OnLoadingProgress(int32_t nStep, int32_t nTotal)
{
    // The window stays responsive while a large pack loads.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // Steps count from zero: with a total of 40, the line is logged at step 39 and reports 40 of
    // 40.
    if (nStep + 1 == nTotal)
        g_Log.Printf("Scene viewer: %d of %d steps loaded\n", static_cast<int>(nStep + 1), static_cast<int>(nTotal));
    return 0;
}
