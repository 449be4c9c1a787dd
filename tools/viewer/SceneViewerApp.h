#pragma once
// The scene viewer: a framework application that loads scene packs into one
// scene and draws it frame by frame through the chosen camera, moving along
// its path. A developer's tool for looking at any pack.

#include <memory>
#include <string>
#include <vector>

#include "Engine/D3DApplication/d3dapp.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/DiskStorage.h"

// What the viewer's command line asks for: pack files, in load order,
// "/camera=NAME" and "/freecamera" (start with the free camera); the
// framework's own switches ("/TESTINGMODE=...") are left to it.
struct SceneViewerOptions
{
    std::vector<std::string> packs;
    std::string camera;
    bool bFreeCamera = false;
};

// Words split at blanks outside double quotes, the quotes dropped.
SceneViewerOptions ParseSceneViewerCommandLine(const std::string& commandLine);

class CSceneViewerApp : public CD3DApplication, private Scene::CLoadingProgressHandler
{
public:
    static constexpr D3DCOLOR kBackground = 0xFF101820;

    explicit CSceneViewerApp(const std::string& commandLine);
    ~CSceneViewerApp() override;

    std::string GetAppName() override { return "SceneViewer"; }
    HRESULT HandleDeviceReset() override;
    LRESULT HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    Scene* GetScene() const { return m_pScene.get(); }

protected:
    HRESULT PrepareApplication() override;
    // Loads the packs and chooses the camera.
    HRESULT InitDeviceObjects() override;
    HRESULT RenderScene() override;
    HRESULT DeleteResources() override;

private:
    int OnLoadingProgress(int32_t nStep, int32_t nTotal) override;
    // The named camera, else the scene's first; set off along its path.
    void ChooseCamera();
    // The key C switches between the path camera and the free camera that
    // mouse and keys fly.
    void ToggleFreeCamera();

    SceneViewerOptions m_Options;
    // Packs are named by path, relative to the current folder or whole.
    Storage::CDiskStorage m_Files;
    std::unique_ptr<Scene> m_pScene;
    Camera* m_pPathCamera = nullptr; // the scene's
    bool m_bFreeCamera = false;
};
