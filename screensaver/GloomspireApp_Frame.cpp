// One frame of the manor scene, in its order: camera, shared states, fog,
// the water's texture passes, sky, scene, water surface, the water's shadow
// and fog, the blended objects; and the height fog and material tuning the
// materials draw with.

#include "GloomspireApp.h"

#include <cstring>
#include <string>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Light.h"
#include "Engine/Scene/LightList.h"
#include "Engine/Utils/TuningControl.h"

namespace
{
constexpr DWORD kMipBiasSamplers = 4;
constexpr int kLinearFog = D3DFOG_LINEAR;
// Just below 1: every sky vertex in front of the camera lies behind the
// scene whatever the far plane.
constexpr uint32_t kSkyDepthBits = 0x3F7FFFEF;

// Direct3D takes float-valued states as the DWORD with the same bits: 1.0f goes in as 0x3F800000,
// where a plain cast would pass 1. Copying the bytes keeps clear of the aliasing rules.
DWORD FloatBits(float fValue)
{
    DWORD nBits = 0;
    std::memcpy(&nBits, &fValue, sizeof(nBits));
    return nBits;
}

float BitsFloat(uint32_t nBits)
{
    float fValue = 0.0f;
    std::memcpy(&fValue, &nBits, sizeof(fValue));
    return fValue;
}

// Clamps, then rounds to the nearest step: 0.5 gives 128, and anything from 1 up gives 255.
uint8_t ColourChannel(float c)
{
    if (c >= 1.0f)
        return 255;
    // Written as a negation so that NaN, which fails both comparisons, gives 0 and never reaches
    // the cast.
    if (!(c > 0.0f))
        return 0;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// A tuning variable and the float member it is read into.
template <class Values>
struct TuningRow
{
    const char* pszName;
    float Values::*pMember;
};

// Reads each row's variable under the prefix (0 when missing, then created).
template <class Values, size_t N>
void ReadTuningRows(TuningControl& tuning, const std::string& prefix, const TuningRow<Values> (&rows)[N],
                    Values& values)
{
    for (const TuningRow<Values>& row : rows)
        values.*row.pMember = tuning.GetOrCreateValue(prefix + row.pszName, 0.0f).GetFloat();
}

// Looks one level down only; an animated grandchild doesn't count. Child slots may be null.
bool IsAnimatingWithChildren(Object& object)
{
    if (object.IsAnimating())
        return true;
    for (Object* pChild : object.GetChildren())
        if (pChild && pChild->IsAnimating())
            return true;
    return false;
}
} // namespace

HRESULT CGloomspireApp::DrawScene()
{
    if (!m_pMainScene)
        return S_OK;
    CDebugInfo::GetInstance().ResetFrame();
    UpdateCamera();
    DrawSceneFrom(m_pMainScene->GetCurrentCamera());
    // The full set of height fog vectors goes to the materials once, after the frame that finds
    // the flag set has been drawn; that frame itself gets only FogParams2, through SetHeightFog.
    if (m_FirstFrame.bHeightFogTuningPending)
    {
        ApplyHeightFogTuning();
        m_FirstFrame.bHeightFogTuningPending = false;
    }
    return S_OK;
}

// Reads these values on the first call and returns the stored copy afterwards, so a tuning change
// made later doesn't reach the ambient colour, fog mode, linear range or reflection density.
const CGloomspireApp::FirstFrameValues& CGloomspireApp::GetFirstFrameValues()
{
    if (!m_FirstFrame.bRead)
    {
        static const TuningRow<FirstFrameValues> kRows[] = {
            {"Ambient.r", &FirstFrameValues::fAmbientR},
            {"Ambient.g", &FirstFrameValues::fAmbientG},
            {"Ambient.b", &FirstFrameValues::fAmbientB},
            {"Fog.Mode", &FirstFrameValues::fFogMode},
            {"Fog.LinearStart", &FirstFrameValues::fLinearStart},
            {"Fog.LinearEnd", &FirstFrameValues::fLinearEnd},
            {"Fog.DensityReflection", &FirstFrameValues::fReflectionFogDensity},
        };
        ReadTuningRows(m_Tuning, "", kRows, m_FirstFrame);
        m_FirstFrame.fFogDensity = GetFogDensity();
        m_FirstFrame.bRead = true;
    }
    return m_FirstFrame;
}

// Runs the passes on device state that carries over from one to the next, so their order matters.
// pCamera may be null: it is then not applied, but still handed to the fog controller and the
// water.
void CGloomspireApp::DrawSceneFrom(Camera* pCamera)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = m_pd3dDevice.Get();
    const FirstFrameValues& first = GetFirstFrameValues();
    const int nFogMode = static_cast<int>(first.fFogMode);

    cache.SetRenderState(D3DRS_AMBIENT, D3DCOLOR_ARGB(255, ColourChannel(first.fAmbientR),
                                                      ColourChannel(first.fAmbientG), ColourChannel(first.fAmbientB)));
    const DWORD nBias = FloatBits(m_Tuning.GetOrCreateValue("MipMapLODBias", 0.0f).GetFloat());
    for (DWORD nSampler = 0; nSampler < kMipBiasSamplers; ++nSampler)
        cache.SetSamplerState(nSampler, D3DSAMP_MIPMAPLODBIAS, nBias);

    if (pCamera)
        pCamera->Apply(pDevice);
    m_pMainScene->GetRoot()->UpdateHierarchy(Camera::GetSceneCamera());

    m_FogController.SetCamera(pCamera);
    D3DXCOLOR fogColour(0.0f, 0.0f, 0.0f, 0.0f);
    m_FogController.GetColor(&fogColour);
    cache.SetRenderState(D3DRS_FOGENABLE, nFogMode != 0);
    cache.SetRenderState(D3DRS_FOGCOLOR, static_cast<D3DCOLOR>(fogColour));
    cache.SetRenderState(D3DRS_FOGVERTEXMODE, static_cast<DWORD>(nFogMode));
    // Direct3D uses start and end for linear fog alone, and density for the exponential modes
    // alone.
    if (nFogMode == kLinearFog)
    {
        cache.SetRenderState(D3DRS_FOGSTART, FloatBits(first.fLinearStart));
        cache.SetRenderState(D3DRS_FOGEND, FloatBits(first.fLinearEnd));
    }
    else
        cache.SetRenderState(D3DRS_FOGDENSITY, FloatBits(first.fFogDensity));
    m_Water.SetReflectionFogColor(fogColour.r, fogColour.g, fogColour.b);
    m_Water.SetReflectionFogDensity(first.fReflectionFogDensity);

    // The water's texture passes draw with zero fog density and zero FogParams2. Fog has to come
    // back on before the sky and scene; the second call also leaves this frame's GetFogDensity in
    // D3DRS_FOGDENSITY, over the value set above.
    SetHeightFog(false);
    m_Water.RenderTextures(pCamera);
    SetHeightFog(true);
    DrawSkybox();
    m_pMainScene->Update();

    // Only the sun lights the water and what follows it.
    const std::vector<Light*>& lights = m_pMainScene->GetLights();
    // Remembers each light's state by index, so the list must keep its order until the restore
    // loop below.
    std::vector<bool> wasEnabled;
    wasEnabled.reserve(lights.size());
    for (Light* pLight : lights)
    {
        wasEnabled.push_back(pLight->IsEnabled());
        if (pLight->GetName() != "Sun")
            pLight->Disable();
    }
    m_pMainScene->GetLightList().Apply();
    // The water surface and its shadow leave no depth of their own, so the fog layer and the
    // blended objects drawn over the same area aren't rejected because of them. Writes come back
    // on before the fog layer.
    cache.SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_Water.Render();
    if (m_pWaterShadow)
        m_pWaterShadow->DrawPart(pDevice, 0);
    cache.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    if (m_pWaterFog)
        m_pWaterFog->DrawPart(pDevice, 0);
    // Restores only what was on, so a light disabled elsewhere isn't woken here.
    for (size_t i = 0; i < lights.size(); ++i)
        if (wasEnabled[i])
            lights[i]->Enable();
    m_pMainScene->GetLightList().Apply();

    // Drawn by hand because ApplyBlendSwitches took these objects out of the render queue. They go
    // in list order, not by distance.
    for (GeomObject* pObject : m_BlendedObjects)
        for (int i = 0; i < pObject->GetMeshCount(); ++i)
            pObject->DrawPart(pDevice, static_cast<unsigned>(i));
}

// Passes the path camera through the mouse look: the selector's camera becomes the look's source,
// its field of view is animated, and the look's turned copy becomes the scene's current camera.
void CGloomspireApp::UpdateCamera()
{
    m_CameraControl.SetFadeTime(m_Tuning.GetOrCreateValue("CameraSelector.BlackTime", 0.0f).GetFloat());
    Camera* pPathCamera = m_CameraControl.Update();
    // Until the start-up fade is over m_fFadeLevel is left alone here, so the camera selector
    // can't override it.
    if (m_Clock.GetTime() > kStartupFadeSeconds)
        m_fFadeLevel = m_CameraControl.GetFadeFactor();
    if (pPathCamera)
        m_MouseLook.SetSourceCamera(pPathCamera);

    Camera* pSource = m_MouseLook.GetSourceCamera();
    if (pSource && IsAnimatingWithChildren(*pSource))
    {
        const auto found = m_FieldsOfView.find(pSource);
        if (found != m_FieldsOfView.end())
        {
            const float p = pSource->GetAnimationProgress();
            // Linear blend over the animation: from 1.0 to 0.6 at progress 0.25 gives 0.75 + 0.15
            // = 0.9. It must come before m_MouseLook.Update, which copies the field of view into
            // its own camera.
            pSource->SetFov(found->second.first * (1.0f - p) + found->second.second * p);
        }
    }
    // Null means there is no source, or that the source is the controlled camera; the scene then
    // keeps its current camera.
    if (Camera* pLook = m_MouseLook.Update())
        m_pMainScene->SetCurrentCamera(pLook);
    if (Camera* pCurrent = m_pMainScene->GetCurrentCamera())
        pCurrent->Apply(m_pd3dDevice.Get());
}

// Called from the frame and, through the callback InitWater registers, before the water's
// reflection. The state changes are undone at the end, so either caller carries on with its own
// fog setting.
void CGloomspireApp::DrawSkybox()
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    Camera* pCamera = m_pMainScene ? m_pMainScene->GetCurrentCamera() : nullptr;
    if (!pCamera)
        return;
    cache.PushStates();
    cache.SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCamera->Apply(m_pd3dDevice.Get());
    D3DXMATRIX sky = pCamera->GetProjectionMatrix();
    sky._33 = 0.0f;
    sky._43 = BitsFloat(kSkyDepthBits);
    const D3DXMATRIX saved = *cache.GetTransform(D3DTS_PROJECTION);
    cache.SetTransform(D3DTS_PROJECTION, &sky);
    m_SkyQueue.Render();
    cache.SetTransform(D3DTS_PROJECTION, &saved);
    cache.PopStates();
}

// --- Height fog and material tuning ------------------------------------------------

float CGloomspireApp::GetFogDensity()
{
    // A float used as a switch: above 0.5 the density comes from the fog controller, which is
    // given the current camera first.
    if (m_Tuning.GetOrCreateValue("Fog.RadialDensity", 0.0f).GetFloat() > 0.5f)
    {
        m_FogController.SetCamera(m_pMainScene ? m_pMainScene->GetCurrentCamera() : nullptr);
        return m_FogController.Update();
    }
    return m_Tuning.GetOrCreateValue("Fog.ExpHeightFog.Density", 0.0f).GetFloat();
}

CGloomspireApp::HeightFogValues CGloomspireApp::ReadHeightFog()
{
    static const TuningRow<HeightFogValues> kRows[] = {
        {"Opacity", &HeightFogValues::fOpacity},
        {"HeightMin", &HeightFogValues::fHeightMin},
        {"HeightMax", &HeightFogValues::fHeightMax},
        {"UseFogMapHeight", &HeightFogValues::fUseFogMapHeight},
        {"FogFalloff", &HeightFogValues::fFalloff},
        {"UseFogMapColor", &HeightFogValues::fUseFogMapColor},
        {"Wave1.Speed.x", &HeightFogValues::fWave1SpeedX},
        {"Wave1.Speed.y", &HeightFogValues::fWave1SpeedY},
        {"Wave1.Height", &HeightFogValues::fWave1Height},
        {"Wave1.Scale", &HeightFogValues::fWave1Scale},
        {"Wave2.Speed.x", &HeightFogValues::fWave2SpeedX},
        {"Wave2.Speed.y", &HeightFogValues::fWave2SpeedY},
        {"Wave2.Height", &HeightFogValues::fWave2Height},
        {"Wave2.Scale", &HeightFogValues::fWave2Scale},
        {"SceneSize.x", &HeightFogValues::fSceneSizeX},
        {"SceneSize.y", &HeightFogValues::fSceneSizeY},
        {"SceneDispl.x", &HeightFogValues::fSceneDisplX},
        {"SceneDispl.y", &HeightFogValues::fSceneDisplY},
    };
    HeightFogValues values = {};
    ReadTuningRows(m_Tuning, "Fog.ExpHeightFog.", kRows, values);
    return values;
}

void CGloomspireApp::ApplyHeightFogTuning()
{
    const float fDensity = GetFogDensity();
    const HeightFogValues fog = ReadHeightFog();
    const float fogParams2[4] = {fog.fOpacity, fDensity, fog.fHeightMin, fog.fHeightMax};
    const float fogParams3[4] = {fog.fUseFogMapHeight, fog.fFalloff, fog.fUseFogMapColor, 0.0f};
    const float wave1[4] = {fog.fWave1SpeedX, fog.fWave1SpeedY, fog.fWave1Height, fog.fWave1Scale};
    const float wave2[4] = {fog.fWave2SpeedX, fog.fWave2SpeedY, fog.fWave2Height, fog.fWave2Scale};
    // The second size is sent negated: a tuned 200 reaches the effect as -200.
    const float sceneSize[4] = {fog.fSceneSizeX, -fog.fSceneSizeY, fog.fSceneDisplX, fog.fSceneDisplY};
    for (Material* pMaterial : m_HeightFogMaterials)
    {
        // Rebuilt before the technique is fetched, because a rebuild may replace it.
        if (pMaterial->IsDirty())
            pMaterial->RebuildEffect();
        Technique* pTechnique = pMaterial->GetTechnique();
        if (!pTechnique)
            continue;
        pTechnique->SetVector("FogParams2", fogParams2);
        pTechnique->SetVector("FogParams3", fogParams3);
        pTechnique->SetVector("Wave1Params", wave1);
        pTechnique->SetVector("Wave2Params", wave2);
        pTechnique->SetVector("SceneSizeFog", sceneSize);
        pTechnique->SetTexture("FogMap", m_pFogMap);
    }
}

// Switches both kinds of fog: the device's density and the materials' FogParams2. The density
// state follows the tuning on each call, while the FogParams2 values are read once and kept.
void CGloomspireApp::SetHeightFog(bool bOn)
{
    const float fDensity = GetFogDensity();
    CDeviceStateCache::Instance().SetRenderState(D3DRS_FOGDENSITY, FloatBits(bOn ? fDensity : 0.0f));
    if (!m_FirstFrame.heightFogParameters)
    {
        const HeightFogValues fog = ReadHeightFog();
        m_FirstFrame.heightFogParameters = D3DXVECTOR4(fog.fOpacity, fDensity, fog.fHeightMin, fog.fHeightMax);
    }
    const D3DXVECTOR4 off(0.0f, 0.0f, 0.0f, 0.0f);
    const D3DXVECTOR4& parameters = bOn ? *m_FirstFrame.heightFogParameters : off;
    for (Material* pMaterial : m_HeightFogMaterials)
        if (Technique* pTechnique = pMaterial->GetTechnique())
            pTechnique->SetVector("FogParams2", parameters);
}

// A group's name becomes part of the prefix: group "Stone" reads under "Materials.Stone.".
// InitSkybox and InitEnvironmentMaterials have to fill the groups first.
void CGloomspireApp::ApplyMaterialTuning()
{
    for (const auto& group : m_MaterialGroups)
    {
        const std::string prefix = "Materials." + group.first + ".";
        for (Material* pMaterial : group.second)
        {
            if (pMaterial->IsDirty())
                pMaterial->RebuildEffect();
            if (Technique* pTechnique = pMaterial->GetTechnique())
                pTechnique->ApplyTuning(m_Tuning, prefix);
        }
    }
}
