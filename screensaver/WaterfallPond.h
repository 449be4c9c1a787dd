#pragma once
// The scene's water surface. Each frame it draws the objects under the water
// into a one-channel depth texture, then the surface mesh with the water
// effect: ripples from three scrolling samples of one bump texture, a planar
// reflection mixed with an environment cube, the refracted scene darkened by
// the depth of the water, a Fresnel blend of the two, distance fog and an
// optional additive specular texture. The effect is an XML effect with
// assembly shaders, loaded once per device; its look is tuned live through
// the tuning tree.

#include <windows.h>

#include <d3dx9.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/DeviceObject.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/RenderToTexture.h"
#include "Engine/Utils/Timer.h"
#include "WaterSurfaceMesh.h"

class Camera;
class CDeviceStateCache;
class GeomObject;
class TuningControl;

// One variable of the depth technique written every frame, looked up by name
// at its first refresh.
struct WaterDepthBinding
{
    std::string name;
    EffectVariablePtr pVariable; // null until resolved, and when absent
    Technique* pTechnique = nullptr;
    bool bResolved = false;
    std::function<void(EffectVariable&)> update;
};

// The values the tuning sets, kept because the effect may be rebuilt at any
// time.
struct WaterSurfaceValues
{
    D3DXVECTOR2 bumpSpeed[3] = {D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0)};
    // Advanced by speed × frame time for each layer the effect reads.
    D3DXVECTOR2 bumpOffset[3] = {D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0), D3DXVECTOR2(0, 0)};
    float fBumpTile = 0.0f;
    D3DXVECTOR2 bumpCorrection{0.5f, 0.5f};
    float fRefractIntensity = 0.0f;
    float fRefractAttenuation = 0.0f;
    D3DXVECTOR4 refractFogColor{0, 0, 0, 0};
    D3DXVECTOR4 refractShadeColor{0, 0, 0, 0};
    float fReflectIntensity = 0.0f;
    D3DXVECTOR4 reflectShadeColor{0, 0, 0, 0};
    float fFresnelPower = 0.0f;
    float fReflectionContrast = 0.0f;
    float fReflectionBrightness = 0.0f;
    float fPlanarVsCubemapFactor = 0.0f;
    float fBumpAttenuationMin = 0.0f;
    float fBumpAttenuationMax = 1000000.0f;
    D3DXVECTOR4 projectionScale{1, 1, 1, 1};
    D3DXVECTOR4 projectionShift{0, 0, 0, 0};
    D3DXVECTOR4 waterFogColor{0, 0, 0, 0};
    float fWaterFogDensity = 0.0f;
    // The diffuse layer of the simple water: kept, not drawn.
    D3DXVECTOR2 diffuseTiling{0, 0};
    D3DXVECTOR2 diffuseSpeed{0, 0};
    float fDiffuseAlpha = 0.0f;
    bool bWireframe = false;
};

class CWaterfallPond : public CDeviceObject, public EffectUpdateObserver
{
public:
    // The effect's parameters, in the order they are looked up.
    enum ESemantic : int
    {
        kTextureDiffuse,
        kTextureBump,
        kTextureBump1,
        kTextureBump2,
        kTextureSpecular,
        kTextureEnvironment,
        kTextureReflection,
        kTextureRefraction,
        kTextureDepth,
        kTextureReflectionDepth,
        kMatrixWorld,
        kMatrixWorldView,
        kMatrixWorldViewProjection,
        kBumpTexCoordDispl1,
        kBumpTexCoordDispl2,
        kBumpTexCoordDispl3,
        kBumpTexCoordTile,
        kBumpCorrection,
        kRefractExpansionVertex,
        kRefractDisplVertex,
        kRefractIntensityPixel,
        kRefractDepth,
        kRefractFogColor,
        kRefractShadeColor,
        kRefractAttenuation,
        kReflectIntensityVertex,
        kReflectIntensityPixel,
        kReflectShadeColor,
        kProjectionScale,
        kProjectionShift,
        kFresnelPow,
        kBumpAttenuationMin,
        kBumpAttenuationMax,
        kEyePosition,
        kFogDensity,
        kFogDensity2,
        kFogColor,
        kLightPosition,
        kLightColor,
        kSpecularPower,
        kSpecularLevel,
        kSpecularIntensityPixel,
        kReflectionContrast,
        kReflectionBrightness,
        kPlanarVsCubemapFactor,
        kSemanticCount,
    };
    static const char* GetSemanticName(ESemantic semantic);

    // Registers with the program's effect manager.
    CWaterfallPond();
    ~CWaterfallPond() override;

    // Binds the tuning variables under the prefix ("Water") once: every
    // setter runs at once with the tree's value and again on every change.
    // Called again with the same tree and prefix (as after a device reset)
    // it only runs the bound setters once more with the current values.
    void Init(const std::string& prefix, TuningControl* pTuning, bool bWithWaterFog);

    // Stored (not owned: the owner keeps them alive) and, when the effect
    // reads the parameter, sent at once.
    void SetDiffuseTexture(IDirect3DBaseTexture9* pTexture);
    // Index 0 to 2; others are ignored.
    void SetBumpTexture(int nIndex, IDirect3DBaseTexture9* pTexture);
    // Also switches the specular texture on, a null texture included.
    void SetSpecularTexture(IDirect3DBaseTexture9* pTexture);
    void SetEnvironmentTexture(IDirect3DBaseTexture9* pTexture);
    void SetReflectionTexture(IDirect3DBaseTexture9* pTexture);
    void SetRefractionTexture(IDirect3DBaseTexture9* pTexture);

    // Init reads refraction, simple diffuse and low quality; the effect's
    // load reads refraction and the specular switch; the depth pass reads
    // the depth switch.
    void SetDepthEnabled(bool bEnabled) { m_bDepthEnabled = bEnabled; }
    void SetRefractionEnabled(bool bEnabled) { m_bRefractionEnabled = bEnabled; }
    void SetSimpleDiffuse(bool bSimple) { m_bSimpleDiffuse = bSimple; }
    void SetLowQuality(bool bLow) { m_bLowQuality = bLow; }
    // The camera of the coming Render; not owned.
    void SetCamera(Camera* pCamera) { m_pCamera = pCamera; }
    Camera* GetCamera() const { return m_pCamera; }
    // Filled by the water renderer before the first Render.
    WaterSurfaceMesh& GetWaterMesh() { return m_WaterMesh; }

    // --- The depth texture ---------------------------------------------------
    // Point on the water plane; its z is the water level. UpdateClipPlane
    // follows.
    void SetWaterPosition(const D3DXVECTOR3& position) { m_WaterPosition = position; }
    // For the next CreateDepthTarget; 0 takes the back buffer's.
    void SetDepthTextureSize(UINT nWidth, UINT nHeight);
    // Drawn into the depth texture in the order given; not owned.
    void AddDepthObject(GeomObject* pObject) { m_DepthObjects.push_back(pObject); }
    void ClearDepthObjects() { m_DepthObjects.clear(); }
    // An R16F target with its own depth buffer; a failure switches the depth
    // texture off. E_FAIL while it is off.
    HRESULT CreateDepthTarget();
    // The plane through the water level raised by the shift, keeping what
    // lies below it.
    void UpdateClipPlane();
    void SetClipPlaneShift(float fShift);
    void SetDepthFactor(float fFactor) { m_fDepthFactor = fFactor; }

    // --- Tuned values: stored, and sent when the effect reads them ------------
    // Layer 0 to 2, in texture coordinates per second.
    void SetBumpSpeedU(int nLayer, float fSpeed);
    void SetBumpSpeedV(int nLayer, float fSpeed);
    void SetBumpTile(float fTile);
    void SetBumpCorrection(float x, float y);
    void SetBumpAttenuationMin(float fMin);
    void SetBumpAttenuationMax(float fMax);
    void SetRefractIntensity(float fIntensity);
    void SetRefractAttenuation(float fAttenuation);
    void SetRefractFogColor(float r, float g, float b);
    void SetRefractShadeColor(float r, float g, float b);
    void SetReflectIntensity(float fIntensity);
    void SetReflectShadeColor(float r, float g, float b);
    void SetFresnelPower(float fPower);
    void SetReflectionContrast(float fContrast);
    void SetReflectionBrightness(float fBrightness);
    void SetPlanarVsCubemapFactor(float fFactor);
    // Sent as (x / 2, y / 2, 1, 1): the shader's screen-to-texture factor.
    void SetProjectionScale(float x, float y, float z, float w);
    // Sent as (x, -y, 0, 0): texture v runs down.
    void SetProjectionShift(float x, float y);
    void SetWaterFogColor(float r, float g, float b);
    // Sent as the density and its square.
    void SetWaterFogDensity(float fDensity);
    void SetWireframe(bool bWireframe) { m_Values.bWireframe = bWireframe; }
    void SetDiffuseTiling(float u, float v) { m_Values.diffuseTiling = D3DXVECTOR2(u, v); }
    void SetDiffuseSpeed(float u, float v) { m_Values.diffuseSpeed = D3DXVECTOR2(u, v); }
    void SetDiffuseAlpha(float fAlpha) { m_Values.fDiffuseAlpha = fAlpha; }

    // Draws the depth texture and the water surface; the owner has set the
    // camera and the mesh. The first call after construction or a reset
    // makes the depth target, loads both effects and sends every value.
    void Render();
    // Drops the effect; the next Render loads it again.
    void ReleaseDeviceResources() override;
    // A reload of "WaterDepth" loads the depth effect again.
    void OnEffectUpdate(const EffectPtr& pEffect) override;

    // --- For tools and tests ---------------------------------------------------
    const WaterSurfaceValues& GetValues() const { return m_Values; }
    // Null while there is no effect.
    Technique* GetSurfaceTechnique() const { return m_pTechnique; }
    const std::string& GetCompileMessage() const { return m_CompileMessage; }
    bool IsDepthEnabled() const { return m_bDepthEnabled; }
    bool IsSpecularTextureSet() const { return m_bSpecularTextureSet; }
    CRenderToTexture& GetDepthTarget() { return m_DepthTarget; }
    const Technique& GetDepthTechnique() const { return m_DepthTechnique; }
    const Effect& GetDepthEffect() const { return m_DepthEffect; }
    const std::vector<WaterDepthBinding>& GetDepthBindings() const { return m_DepthBindings; }
    const D3DXPLANE& GetClipPlane() const { return m_ClipPlane; }
    float GetClipPlaneShift() const { return m_fClipPlaneShift; }
    float GetDepthFactor() const { return m_fDepthFactor; }
    const D3DXMATRIX& GetViewProjection() const { return m_ViewProjection; }

    // The effect file read through the main storage; read at the next load.
    static constexpr const char* kEffectFileName = "WaterSurface.xml";
    void SetEffectFileName(const std::string& name) { m_EffectFileName = name; }

private:
    // The selector of the effect's pixel shaders: refraction adds 1, the
    // specular texture 2.
    static constexpr const char* kFeatureSelector = "WaterFeatures";

    // Loads the effect for the current switches; logs a failure.
    HRESULT CreateEffect();
    // Looks up every parameter and sends every stored value.
    void ApplyEffectParameters();
    // The per-frame values: matrices, depth texture, bump offsets, eye.
    void UpdateEffectParameters();
    void DrawSurface(IDirect3DDevice9* pDevice);
    IDirect3DBaseTexture9* GetDepthTexture();

    void LoadDepthEffect();
    void BindDepthVariables();
    void UpdateDepthVariables();
    void RenderDepthTexture(IDirect3DDevice9* pDevice);

    // Setter helpers: nothing while there is no effect or it lacks the
    // parameter. A float goes as (f, 0, 0, 0); matrices transposed.
    void SendFloat(ESemantic semantic, float fValue);
    void SendVector(ESemantic semantic, const D3DXVECTOR4& value);
    void SendMatrix(ESemantic semantic, const D3DXMATRIX& matrix);
    void SendTexture(ESemantic semantic, IDirect3DBaseTexture9* pTexture);
    // Runs the bump, fog, refraction, reflection, diffuse and clip-plane
    // groups of Init.
    void BindTuning(TuningControl& tuning, const std::string& prefix);

    CLocalTimer m_Timer;
    CDeviceStateCache* m_pStateCache = nullptr; // the program's
    WaterSurfaceMesh m_WaterMesh;
    Camera* m_pCamera = nullptr; // not owned
    bool m_bNeedsInit = true;
    D3DXMATRIX m_World;
    D3DXMATRIX m_WorldView;
    D3DXMATRIX m_ViewProjection;

    // Not owned.
    IDirect3DBaseTexture9* m_pDiffuseTexture = nullptr;
    IDirect3DBaseTexture9* m_pBumpTextures[3] = {};
    IDirect3DBaseTexture9* m_pSpecularTexture = nullptr;
    IDirect3DBaseTexture9* m_pEnvironmentTexture = nullptr;
    IDirect3DBaseTexture9* m_pReflectionTexture = nullptr;
    IDirect3DBaseTexture9* m_pRefractionTexture = nullptr;

    bool m_bDepthEnabled = true;
    bool m_bRefractionEnabled = true;
    bool m_bSimpleDiffuse = false;
    bool m_bLowQuality = false;
    bool m_bSpecularTextureSet = false;
    bool m_bWithWaterFog = true;

    WaterSurfaceValues m_Values;

    std::string m_EffectFileName = kEffectFileName;
    EffectPtr m_pEffect;
    Technique* m_pTechnique = nullptr; // in m_pEffect
    std::string m_CompileMessage;
    EffectVariablePtr m_Handles[kSemanticCount];

    std::string m_TuningPrefix;
    TuningControl* m_pTuning = nullptr; // not owned
    // The tree and prefix bound once, and a call per binding that runs its
    // setter again with the tree's current values.
    TuningControl* m_pBoundTuning = nullptr;
    std::string m_BoundPrefix;
    std::vector<std::function<void()>> m_TuningReruns;
    // Where the pond lives, for the tuning callbacks that may outlive it.
    std::shared_ptr<CWaterfallPond*> m_pSelf;

    CRenderToTexture m_DepthTarget;
    UINT m_nDepthWidth = 0;
    UINT m_nDepthHeight = 0;
    std::vector<GeomObject*> m_DepthObjects; // not owned
    Effect m_DepthEffect;
    Technique m_DepthTechnique;
    EffectVariablePtr m_pWorldMatrixVariable;
    EffectVariablePtr m_pDiffuseVariable;
    std::vector<WaterDepthBinding> m_DepthBindings;
    D3DXVECTOR3 m_WaterPosition{0, 0, 0};
    float m_fClipPlaneShift = 0.0f;
    D3DXPLANE m_ClipPlane{0, 0, 0, 0};
    float m_fDepthFactor = 0.01f;
};
