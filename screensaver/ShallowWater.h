#pragma once
// The scene's lake. Each frame it draws the scene mirrored in the water
// plane into a reflection texture and what lies under the water into a
// refraction texture, softens the reflection and hands both to the water
// surface, which draws itself with its effect. When its targets cannot be
// made it falls back to a moving diffuse texture (simple water).
//
// Modes: 2 uses the "Hi" sizes, 1 the "Low" sizes and the ".Smooth.Low."
// blur names, 0 is the simple water; 0 is final.

#include <windows.h>

#include <d3dx9.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Engine/Graphics/BlurRender.h"
#include "Engine/Graphics/ManagedTexture.h"
#include "Engine/Graphics/RenderToTexture.h"
#include "Engine/Graphics/TextureMixer.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/RefCounter.h"
#include "WaterfallPond.h"

class Camera;
class GeomObject;
class Map;
class Material;
class TuningControl;

// One scene object with the materials its meshes draw with in a water pass.
// Both lists are empty until the first clone, then one entry per mesh (null
// where the mesh keeps its own material).
struct WaterObjectMaterials
{
    GeomObject* pObject = nullptr; // not owned
    std::vector<Material*> ownMaterials;
    std::vector<std::unique_ptr<Material>> clones;
};

class ShallowWater
{
public:
    // The screen-space margin of the zoomed passes, a fraction of the
    // viewport on each side.
    static constexpr float kZoomMargin = 0.04f;

    ShallowWater();
    ShallowWater(const ShallowWater&) = delete;
    ShallowWater& operator=(const ShallowWater&) = delete;
    // Touches nothing of the scene: its owner calls ReleaseSceneObjects
    // before the scene goes.
    ~ShallowWater();

    // Lets go of everything the water holds in the scene, while the scene
    // still lives: the diffuse map gets its own texture back, every mesh its
    // own material; the records, the clones, the above-water parts and the
    // mixer go, and the water and diffuse objects are forgotten.
    void ReleaseSceneObjects();

    // --- Set by the scene application before Init -----------------------------
    void SetMode(int nMode) { m_nMode = nMode; }
    int GetMode() const { return m_nMode; }
    // Not owned.
    void SetWaterObject(GeomObject* pObject) { m_pWaterObject = pObject; }
    void SetDiffuseObject(GeomObject* pObject) { m_pDiffuseObject = pObject; }
    void SetEnvironmentTexture(IDirect3DBaseTexture9* pTexture) { m_pEnvironmentTexture = pTexture; }
    // Index 0 to 2; others are ignored. Not owned.
    void SetBumpTexture(int nIndex, IDirect3DTexture9* pTexture);
    void SetRefractionEnabled(bool bEnabled) { m_bRefractionEnabled = bEnabled; }

    // The three planes from the water object's position and the shift;
    // nothing without a water object.
    void UpdateClipPlanes();
    // Builds the surface, reads the sizes, makes the targets (mode 2 tries
    // twice), binds the tuning under the name ("Water"); falls back to the
    // simple water. Requires the water object. Returns 0.
    int Init(TuningControl* pTuning, const std::string& name);

    // The target sizes for the mode, each created with 512 when missing.
    void ReadTextureSizes(TuningControl& tuning, const std::string& name);
    // The refraction and reflection targets and the pond's depth target;
    // on failure the targets made are released and the result returned.
    HRESULT CreateTextures();

    // The object's queue parts draw into the reflection; meshes whose
    // material uses a bump, environment, projection or specular map draw
    // there with a basic clone. An object added before is left as it is.
    void AddAbovewaterObject(GeomObject* pObject);
    // Drawn into the refraction and the depth texture; the land sight keeps
    // its own materials. An object added before is left as it is.
    void AddUnderwaterObject(GeomObject* pObject, bool bLandSight);
    // Called right before and right after the above-water objects are drawn
    // into the reflection.
    void AddBeforeReflectionCallback(std::function<void()> callback)
    {
        m_BeforeReflectionCallbacks.push_back(std::move(callback));
    }
    void AddAfterReflectionCallback(std::function<void()> callback)
    {
        m_AfterReflectionCallbacks.push_back(std::move(callback));
    }

    // The reflection and refraction textures for the frame's camera; before
    // the scene is drawn.
    void RenderTextures(Camera* pCamera);
    // Blurs the reflection, hands the textures to the pond and draws it;
    // after the scene. Returns 0.
    int Render();

    // --- Tuning callbacks -------------------------------------------------------
    void SetClipPlaneShift(float fShift);
    // Off resets the pond's projection scale and shift.
    void SetUseTextureSpaceOptimization(bool bOn);
    void SetReflectionFogColor(float r, float g, float b);
    void SetReflectionFogDensity(float fDensity) { m_fSceneFogDensity = fDensity; }

    // The zoom onto a screen rectangle (pixels, y down) of a viewport: false
    // for an empty or inverted rectangle, which leaves the zoom as it is.
    static bool ComputeZoom(float x0, float y0, float x1, float y1, float fWidth, float fHeight, D3DXVECTOR2& scale,
                            D3DXVECTOR2& shift);

    // --- For the scene application and tests -------------------------------------
    CWaterfallPond& GetPond() { return m_Pond; }
    GeomObject* GetWaterObject() const { return m_pWaterObject; }
    CRenderToTexture& GetReflectionTarget() { return m_ReflectionTarget; }
    CRenderToTexture& GetRefractionTarget() { return m_RefractionTarget; }
    CRandomBlur* GetReflectionBlur() const { return m_pReflectionBlur.get(); }
    IDirect3DTexture9* GetReflectionForPond() const { return m_pReflectionForPond; }
    TextureMixer* GetTextureMixer() const { return m_pTextureMixer.get(); }
    CManagedTexture* GetMixedTexture() const { return m_pMixedTexture.Get(); }
    Map* GetDiffuseMap() const { return m_pDiffuseMap; }
    bool IsRefractionEnabled() const { return m_bRefractionEnabled; }
    bool GetUseTextureSpaceOptimization() const { return m_bUseTextureSpaceOptimization; }
    float GetClipPlaneShift() const { return m_fClipPlaneShift; }
    const D3DXPLANE& GetWaterPlane() const { return m_WaterPlane; }
    const D3DXPLANE& GetReflectionClipPlane() const { return m_ReflectionClipPlane; }
    const D3DXPLANE& GetRefractionClipPlane() const { return m_RefractionClipPlane; }
    int GetReflectionWidth() const { return m_nReflectionWidth; }
    int GetReflectionHeight() const { return m_nReflectionHeight; }
    int GetRefractionWidth() const { return m_nRefractionWidth; }
    int GetRefractionHeight() const { return m_nRefractionHeight; }
    int GetDepthWidth() const { return m_nDepthWidth; }
    int GetDepthHeight() const { return m_nDepthHeight; }
    // How many times CreateTextures ran in the last Init.
    int GetCreateAttempts() const { return m_nCreateAttempts; }
    const std::vector<WaterObjectMaterials>& GetReflectionCloneList() const { return m_ReflectionCloneList; }
    const std::vector<WaterObjectMaterials>& GetUnderwaterList() const { return m_UnderwaterList; }
    int GetAbovewaterPartCount() const { return m_AbovewaterQueue.GetCount(); }

private:
    // The record of an object with a clone for each mesh that needs one.
    static WaterObjectMaterials MakeRecord(GeomObject* pObject, bool bWithClones);
    // Each mesh with a clone draws with it (remembering its own), or gets
    // its own back.
    static void SwapIn(WaterObjectMaterials& record);
    static void SwapOut(WaterObjectMaterials& record);
    // The pass's projection: P × T × S from the pond's scale and shift.
    void ZoomProjection(Camera& camera, bool bFlipShift);
    void RenderReflection(Camera& camera);
    void RenderRefraction(Camera& camera);
    void UpdateMixer();
    // Blur and background colour of the reflection; q is ".Low." or ".".
    void BindReflectionSmoothing(TuningControl& tuning, const std::string& name, const std::string& q);
    void SetupPondTextures();
    void InitSimpleWater(TuningControl& tuning, const std::string& name);
    // Binds through the cell, so a callback that outlives the water does
    // nothing.
    template <class F>
    auto Guarded(F f);

    int m_nMode = 2;
    IDirect3DDevice9* m_pDevice = nullptr;                  // the state cache's
    IDirect3DBaseTexture9* m_pEnvironmentTexture = nullptr; // not owned
    IDirect3DTexture9* m_pBumpTextures[3] = {};             // not owned
    CWaterfallPond m_Pond;
    GeomObject* m_pWaterObject = nullptr;   // not owned
    GeomObject* m_pDiffuseObject = nullptr; // not owned
    CRenderToTexture m_ReflectionTarget;
    std::vector<WaterObjectMaterials> m_ReflectionCloneList;
    RenderQueue m_AbovewaterQueue;
    std::vector<std::function<void()>> m_AfterReflectionCallbacks;
    std::vector<std::function<void()>> m_BeforeReflectionCallbacks;
    std::unique_ptr<CRandomBlur> m_pReflectionBlur;
    IDirect3DTexture9* m_pReflectionForPond = nullptr; // not owned
    int m_nReflectionWidth = 0;
    int m_nReflectionHeight = 0;
    float m_SceneFogColor[3] = {};
    float m_fSceneFogDensity = 0.0f;
    CRenderToTexture m_RefractionTarget;
    int m_nRefractionWidth = 0;
    int m_nRefractionHeight = 0;
    int m_nDepthWidth = 0;
    int m_nDepthHeight = 0;
    Map* m_pDiffuseMap = nullptr;                   // the water material's
    IDirect3DTexture9* m_pDiffuseTexture = nullptr; // the map's own, not owned
    RefPtr<CManagedTexture> m_pMixedTexture;
    std::unique_ptr<TextureMixer> m_pTextureMixer;
    IDirect3DTexture9* m_pTextureMixerTarget = nullptr; // the mixer's, in the diffuse map
    std::vector<WaterObjectMaterials> m_UnderwaterList;
    // Every object added above or below the water, each once.
    std::unordered_set<const GeomObject*> m_AbovewaterObjects;
    std::unordered_set<const GeomObject*> m_UnderwaterObjects;
    bool m_bRefractionEnabled = true;
    D3DXPLANE m_WaterPlane{0, 0, 0, 0};
    D3DXPLANE m_ReflectionClipPlane{0, 0, 0, 0};
    D3DXPLANE m_RefractionClipPlane{0, 0, 0, 0};
    float m_fClipPlaneShift = 0.0f;
    bool m_bUseTextureSpaceOptimization = true;
    int m_nCreateAttempts = 0;
    std::shared_ptr<ShallowWater*> m_pSelf;
};
