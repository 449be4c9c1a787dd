#pragma once
// The renderer's application for the manor scene: the product's names and
// settings, the scene's set-up (the pack, the per-object switch files, the
// sky box, the multi-materials, the water and its object lists, sounds and
// music), the state of every frame (the start-up fade, the volumes, the
// music) and the frame itself (camera, fog, the water's passes, sky, scene,
// water surface and the blended objects last). The screensaver framework
// owns the windows, the device, the loop, the settings and tuning trees and
// the sounds, and calls the hooks below.

#include <d3dx9.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CameraGroupsLoader.h"
#include "Engine/D3DApplication/ScreensaverApp.h"
#include "Engine/Scene/GeomObject.h"
#include "FogController.h"
#include "FrostvaleCameraControl.h"
#include "InteractiveLook.h"
#include "ObjectList.h"
#include "ShallowWater.h"

class Camera;
class GeomObject;
class Material;

// Draws the scene from the view and projection set on the device, for an
// environment map made at run time.
class CDynamicEnvironmentRenderer
{
public:
    virtual ~CDynamicEnvironmentRenderer() = default;
    virtual void RenderEnvironment() = 0;
};

class CGloomspireApp : public CScreensaverApp, public CDynamicEnvironmentRenderer
{
public:
    static constexpr const char* kScenePack = "AshgroveHall.SSS";
    static constexpr const char* kSkyPack = "Skybox.sss";
    static constexpr const char* kRavenPack = "Raven.SSS";
    static constexpr const char* kWaterObject = "Water_01";
    static constexpr const char* kWaterShadowObject = "Water_shadow_01";
    static constexpr int kSceneMusicResource = 200;
    static constexpr int kRavenSoundResource = 205;
    // Loading steps counted for the sounds unless sound is off.
    static constexpr uint32_t kSoundLoadingSteps = 90;
    // Seconds of the start-up fade of picture, sounds and music.
    static constexpr double kStartupFadeSeconds = 3.0;

    explicit CGloomspireApp(std::string commandLine);
    ~CGloomspireApp() override;

    HRESULT ReadSettings() override;
    void SetDefaultSettings() override;
    bool HandleMouseActivity(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // The reaction to a tuning variable changed by its dotted name.
    void OnChange(const std::string& name);
    void OnTuningValueChanged(const std::string& name, const float& fValue) override;
    // Draws the scene from a camera made of the device's current view and
    // projection, moving no camera of the frame on; the scene's camera is put
    // back afterwards.
    void RenderEnvironment() override;

    // The set-up's steps, in their order within LoadScene.
    void LoadEnvironmentTexture();
    void LoadCameraGroups();
    void InitSkybox();
    void InitMultiMaterials();
    void InitWaterShadow();
    void InitWaterFog();
    void InitWater();
    void InitEnvironmentMaterials();
    void ApplyMaterialTuning();
    void InitHeightFog();

    // Parts of the frame.
    void UpdateCamera();
    // The frame's drawing from the camera, the scene's current one: it moves
    // no camera on.
    void DrawSceneFrom(Camera* pCamera);
    void DrawSkybox();
    float GetFogDensity();
    void SetHeightFog(bool bOn);
    void ApplyHeightFogTuning();
    // The "Fog.ExpHeightFog." variables as the materials take them.
    struct HeightFogValues
    {
        float fOpacity, fHeightMin, fHeightMax, fUseFogMapHeight, fFalloff, fUseFogMapColor;
        float fWave1SpeedX, fWave1SpeedY, fWave1Height, fWave1Scale;
        float fWave2SpeedX, fWave2SpeedY, fWave2Height, fWave2Scale;
        float fSceneSizeX, fSceneSizeY, fSceneDisplX, fSceneDisplY;
    };
    HeightFogValues ReadHeightFog();

    // What tests look at.
    Scene* GetMainScene() const { return m_pMainScene.get(); }
    Scene* GetSkyScene() const { return m_pSkyScene.get(); }
    ShallowWater& GetWater() { return m_Water; }
    TuningControl& GetTuning() { return m_Tuning; }
    TuningControl& GetMultiMaterialTuning() { return m_MultiMaterialTuning; }
    Node& GetSettings() { return m_Settings; }
    const std::vector<GeomObject*>& GetBlendedObjects() const { return m_BlendedObjects; }
    const std::map<std::string, std::set<Material*>>& GetMaterialGroups() const { return m_MaterialGroups; }
    const std::set<Material*>& GetHeightFogMaterials() const { return m_HeightFogMaterials; }
    const std::set<Material*>& GetMultiMaterials() const { return m_MultiMaterials; }
    GeomObject* GetWaterShadowObject() const { return m_pWaterShadow; }
    GeomObject* GetWaterFogObject() const { return m_pWaterFog; }
    const std::shared_ptr<CObjectList>& GetUnderwaterList() const { return m_pUnderwaterList; }
    const std::shared_ptr<CObjectList>& GetAbovewaterList() const { return m_pAbovewaterList; }
    IDirect3DCubeTexture9* GetEnvironmentTexture() const { return m_pEnvironmentTexture; }
    D3DApp::ISound* GetAmbientSound() const { return m_pAmbientSound; }
    D3DApp::ISound* GetRavenSound() const { return m_pRavenSound; }
    FrostvaleCameraControl& GetCameraControl() { return m_CameraControl; }
    InteractiveLook& GetMouseLook() { return m_MouseLook; }
    uint32_t GetMultisampleMode() const { return m_nMultisampleMode; }
    uint32_t GetMultisampleLevel() const { return m_nMultisampleLevel; }
    float GetFadeLevel() const { return m_fFadeLevel; }
    D3DCOLOR GetClearColour() const { return m_ClearColour; }

protected:
    // Per-frame state: the start-up fade, the volumes and the music.
    HRESULT AdvanceScene() override;
    // The scene's set-up, once the device exists.
    HRESULT LoadScene() override;
    // The frame between the framework's clear and its overlays.
    HRESULT DrawScene() override;
    HRESULT ReleaseSceneResources() override;
    // Starts the ambient sound looped while "DisableMusic" is set.
    void ApplyMusicSetting() override;
    // The framework's sound start, then the scene's sounds and music.
    void InitSound() override;

private:
    // The settings steps after the framework's reading.
    void ReadAntialiasingSettings();
    // The switch files' effects on the main scene's objects.
    void ApplyBlendSwitches();
    void ApplyFogSwitches();
    void BindBackgroundColour();
    void SetUpMouseLook();
    // The scene's music or the user's playlist.
    void AddMusicTracks();
    // Every geometry object of the main scene whose whole name matches.
    std::vector<GeomObject*> FindGeomObjects(const std::string& pattern) const;
    // Every mesh material of the main scene's geometry objects, each once,
    // in object order.
    std::vector<Material*> GetMeshMaterials() const;
    void RemoveFromRenderQueue(GeomObject* pObject);
    // Whether the material's technique (rebuilt first when marked) has the
    // variable.
    static bool HasEffectVariable(Material& material, const std::string& name);
    // The labels of every geometry object, on or off.
    void ShowLabels(bool bOn);

    FrostvaleCameraControl m_CameraControl;
    InteractiveLook m_MouseLook;
    FieldOfViewTable m_FieldsOfView;
    D3DXCOLOR m_CameraFadeColour{0.0f, 0.0f, 0.0f, 0.0f};
    D3DApp::ISound* m_pAmbientSound = nullptr; // the framework's
    D3DApp::ISound* m_pRavenSound = nullptr;   // the framework's
    FogController m_FogController;
    IDirect3DTexture9* m_pFogMap = nullptr; // counted by the state cache
    std::set<Material*> m_HeightFogMaterials;
    std::set<Material*> m_MultiMaterials;
    std::unique_ptr<Scene> m_pSkyScene;
    RenderQueue m_SkyQueue;
    ShallowWater m_Water;
    GeomObject* m_pWaterShadow = nullptr; // the scene's
    GeomObject* m_pWaterFog = nullptr;    // the scene's
    std::shared_ptr<CObjectList> m_pUnderwaterList;
    std::shared_ptr<CObjectList> m_pAbovewaterList;
    TuningControl m_MultiMaterialTuning;
    std::map<std::string, std::set<Material*>> m_MaterialGroups;
    IDirect3DCubeTexture9* m_pEnvironmentTexture = nullptr;
    std::vector<GeomObject*> m_BlendedObjects;

    // Read at the first frame of the process and kept.
    struct FirstFrameValues
    {
        bool bRead = false;
        float fAmbientR = 0.0f;
        float fAmbientG = 0.0f;
        float fAmbientB = 0.0f;
        float fFogMode = 0.0f;
        float fLinearStart = 0.0f;
        float fLinearEnd = 0.0f;
        float fReflectionFogDensity = 0.0f;
        float fFogDensity = 0.0f;
        // The materials' height fog tuning, given once the frame is drawn.
        bool bHeightFogTuningPending = true;
        // (opacity, density, height min, height max), taken at the first
        // SetHeightFog.
        std::optional<D3DXVECTOR4> heightFogParameters;
    };
    FirstFrameValues m_FirstFrame;
    // Read at the first use.
    const FirstFrameValues& GetFirstFrameValues();
    bool m_bMusicNotStarted = true;
    bool m_bMusicAtUserLevel = false;
};
