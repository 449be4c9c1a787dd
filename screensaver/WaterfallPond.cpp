/*
 * Draws the water surface with the effect's "main" technique and keeps the values and textures it
 * reads. The setters store what they get and, bump speeds aside, send it at once when the effect
 * exists; CreateEffect sends the stored set again, so nothing set earlier is lost. Render drives
 * the frame: while m_bNeedsInit is set it creates the targets and effects, then it draws the depth
 * texture, sends the values that change by the frame and draws the mesh. Values reach the effect
 * through m_Handles, one entry per ESemantic.
 */
#include "WaterfallPond.h"

#include <cmath>
#include <iterator>

#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"

namespace
{
// Indexed by ESemantic, so the order must match the enum; the assertion below checks only the
// number of names. The three bump textures and the three bump displacements must also stay in
// sequence, because code here reaches them by adding an index to the first.
const char* const kSemanticNames[] = {
    "TextureDiffuse",
    "TextureBump",
    "TextureBump1",
    "TextureBump2",
    "TextureSpecular",
    "TextureEnvironment",
    "TextureReflection",
    "TextureRefraction",
    "TextureDepth",
    "TextureReflectionDepth",
    "MatrixWorld",
    "MatrixWorldView",
    "MatrixWorldViewProjection",
    "BumpTexCoordDispl1",
    "BumpTexCoordDispl2",
    "BumpTexCoordDispl3",
    "BumpTexCoordTile",
    "BumpCorrection",
    "RefractExpansionVertex",
    "RefractDisplVertex",
    "RefractIntensityPixel",
    "RefractDepth",
    "RefractFogColor",
    "RefractShadeColor",
    "RefractAttenuation",
    "ReflectIntensityVertex",
    "ReflectIntensityPixel",
    "ReflectShadeColor",
    "ProjectionScale",
    "ProjectionShift",
    "FresnelPow",
    "BumpAttenuationMin",
    "BumpAttenuationMax",
    "EyePosition",
    "FogDensity",
    "FogDensity2",
    "FogColor",
    "LightPosition",
    "LightColor",
    "SpecularPower",
    "SpecularLevel",
    "SpecularIntensityPixel",
    "ReflectionContrast",
    "ReflectionBrightness",
    "PlanarVsCubemapFactor",
};
static_assert(std::size(kSemanticNames) == CWaterfallPond::kSemanticCount, "one name per semantic");

// The technique's variable of that name when a pass reads it; nothing is
// created.
EffectVariablePtr FindUsedVariable(Technique& technique, const std::string& name)
{
    // Null for a variable no pass reads; the Send functions skip such a handle.
    return technique.IsVariableUsed(name) ? technique.GetVariable(name) : nullptr;
}

// The pass draws with its vertex shader and the pixel shader the selector
// value chooses.
bool HasShadersFor(const Pass& pass, uint32_t nSelector)
{
    if (pass.GetVertexShaders().empty())
        return false;
    // A choice without a selector fits every feature value; one with a selector fits only its own.
    for (const Pass::PixelShaderChoice& choice : pass.GetPixelShaders())
        if (choice.pShader && (!choice.pSelector || choice.nSelectorValue == nSelector))
            return true;
    return false;
}

// Takes the first technique named "main" that has passes. If one of its passes lacks a shader for
// the selector value, the search ends with null and does not go on to a later technique. The
// pointer refers into the effect, so the effect must be kept as long as it is used.
Technique* FindSurfaceTechnique(Effect& effect, uint32_t nSelector)
{
    for (int i = 0; i < effect.GetTechniqueCount(); ++i)
    {
        Technique& technique = effect.GetTechnique(i);
        if (technique.GetName() != "main" || technique.GetPassCount() == 0)
            continue;
        for (int nPass = 0; nPass < technique.GetPassCount(); ++nPass)
            if (!HasShadersFor(technique.GetPass(nPass), nSelector))
                return nullptr;
        return &technique;
    }
    return nullptr;
}
} // namespace

const char* CWaterfallPond::GetSemanticName(ESemantic semantic)
{
    // A value outside the enum gives an empty string instead of a read past the table.
    return semantic >= 0 && semantic < kSemanticCount ? kSemanticNames[semantic] : "";
}

CWaterfallPond::CWaterfallPond() : m_Timer(GetGlobalTimer(), 1.0f), m_pSelf(std::make_shared<CWaterfallPond*>(this))
{
    D3DXMatrixIdentity(&m_World);
    D3DXMatrixIdentity(&m_WorldView);
    D3DXMatrixIdentity(&m_ViewProjection);
}

CWaterfallPond::~CWaterfallPond()
{
    // Tuning callbacks left in the tree find no pond from now on.
    *m_pSelf = nullptr;
}

// --- Textures ------------------------------------------------------------------

void CWaterfallPond::SetDiffuseTexture(IDirect3DBaseTexture9* pTexture)
{
    m_pDiffuseTexture = pTexture;
    SendTexture(kTextureDiffuse, pTexture);
}

void CWaterfallPond::SetBumpTexture(int nIndex, IDirect3DBaseTexture9* pTexture)
{
    if (nIndex < 0 || nIndex >= 3)
        return;
    m_pBumpTextures[nIndex] = pTexture;
    // Index 0 is "TextureBump", 1 is "TextureBump1" and 2 is "TextureBump2".
    SendTexture(static_cast<ESemantic>(kTextureBump + nIndex), pTexture);
}

void CWaterfallPond::SetSpecularTexture(IDirect3DBaseTexture9* pTexture)
{
    m_pSpecularTexture = pTexture;
    // Records that the setter was called, even with null. CreateEffect turns it into a feature
    // bit, so a first call after the effect exists changes the shader choice only when the effect
    // is created again.
    m_bSpecularTextureSet = true;
    SendTexture(kTextureSpecular, pTexture);
}

void CWaterfallPond::SetEnvironmentTexture(IDirect3DBaseTexture9* pTexture)
{
    m_pEnvironmentTexture = pTexture;
    SendTexture(kTextureEnvironment, pTexture);
}

void CWaterfallPond::SetReflectionTexture(IDirect3DBaseTexture9* pTexture)
{
    m_pReflectionTexture = pTexture;
    SendTexture(kTextureReflection, pTexture);
}

void CWaterfallPond::SetRefractionTexture(IDirect3DBaseTexture9* pTexture)
{
    m_pRefractionTexture = pTexture;
    SendTexture(kTextureRefraction, pTexture);
}

// --- Tuned values ----------------------------------------------------------------

void CWaterfallPond::SetBumpSpeedU(int nLayer, float fSpeed)
{
    // Not sent: UpdateEffectParameters adds speed times frame time to the layer's offset and sends
    // that. Other layer numbers are ignored.
    if (nLayer >= 0 && nLayer < 3)
        m_Values.bumpSpeed[nLayer].x = fSpeed;
}

void CWaterfallPond::SetBumpSpeedV(int nLayer, float fSpeed)
{
    if (nLayer >= 0 && nLayer < 3)
        m_Values.bumpSpeed[nLayer].y = fSpeed;
}

void CWaterfallPond::SetBumpTile(float fTile)
{
    m_Values.fBumpTile = fTile;
    SendFloat(kBumpTexCoordTile, fTile);
}

void CWaterfallPond::SetBumpCorrection(float x, float y)
{
    m_Values.bumpCorrection = D3DXVECTOR2(x, y);
    // ApplyEffectParameters builds this same vector, constants included, so the two must change
    // together.
    SendVector(kBumpCorrection, D3DXVECTOR4(x, y, 0.5f, 0.0f));
}

void CWaterfallPond::SetBumpAttenuationMin(float fMin)
{
    m_Values.fBumpAttenuationMin = fMin;
    SendFloat(kBumpAttenuationMin, fMin);
}

void CWaterfallPond::SetBumpAttenuationMax(float fMax)
{
    m_Values.fBumpAttenuationMax = fMax;
    SendFloat(kBumpAttenuationMax, fMax);
}

void CWaterfallPond::SetRefractIntensity(float fIntensity)
{
    m_Values.fRefractIntensity = fIntensity;
    SendFloat(kRefractIntensityPixel, fIntensity);
}

void CWaterfallPond::SetRefractAttenuation(float fAttenuation)
{
    m_Values.fRefractAttenuation = fAttenuation;
    SendFloat(kRefractAttenuation, fAttenuation);
}

void CWaterfallPond::SetRefractFogColor(float r, float g, float b)
{
    m_Values.refractFogColor = D3DXVECTOR4(r, g, b, 1.0f);
    SendVector(kRefractFogColor, m_Values.refractFogColor);
}

void CWaterfallPond::SetRefractShadeColor(float r, float g, float b)
{
    m_Values.refractShadeColor = D3DXVECTOR4(r, g, b, 1.0f);
    SendVector(kRefractShadeColor, m_Values.refractShadeColor);
}

void CWaterfallPond::SetReflectIntensity(float fIntensity)
{
    m_Values.fReflectIntensity = fIntensity;
    SendFloat(kReflectIntensityPixel, fIntensity);
}

void CWaterfallPond::SetReflectShadeColor(float r, float g, float b)
{
    m_Values.reflectShadeColor = D3DXVECTOR4(r, g, b, 1.0f);
    SendVector(kReflectShadeColor, m_Values.reflectShadeColor);
}

void CWaterfallPond::SetFresnelPower(float fPower)
{
    m_Values.fFresnelPower = fPower;
    SendFloat(kFresnelPow, fPower);
}

void CWaterfallPond::SetReflectionContrast(float fContrast)
{
    m_Values.fReflectionContrast = fContrast;
    SendFloat(kReflectionContrast, fContrast);
}

void CWaterfallPond::SetReflectionBrightness(float fBrightness)
{
    m_Values.fReflectionBrightness = fBrightness;
    SendFloat(kReflectionBrightness, fBrightness);
}

void CWaterfallPond::SetPlanarVsCubemapFactor(float fFactor)
{
    m_Values.fPlanarVsCubemapFactor = fFactor;
    SendFloat(kPlanarVsCubemapFactor, fFactor);
}

void CWaterfallPond::SetProjectionScale(float x, float y, float z, float w)
{
    m_Values.projectionScale = D3DXVECTOR4(x, y, z, w);
    // The matrices use the full scale, the shader gets half of it: clip space is 2 wide from -1 to
    // 1, a texture 1 wide from 0 to 1. A scale of 2 is thus sent as 1. The z and w given are
    // stored but sent as 1.
    SendVector(kProjectionScale, D3DXVECTOR4(x * 0.5f, y * 0.5f, 1.0f, 1.0f));
}

void CWaterfallPond::SetProjectionShift(float x, float y)
{
    m_Values.projectionShift = D3DXVECTOR4(x, y, 0.0f, 0.0f);
    // Only the sent copy has y negated, as texture coordinates run down while clip space runs up.
    // The stored value keeps its sign, and the code that builds matrices from it flips y itself
    // where needed.
    SendVector(kProjectionShift, D3DXVECTOR4(x, -y, 0.0f, 0.0f));
}

void CWaterfallPond::SetWaterFogColor(float r, float g, float b)
{
    m_Values.waterFogColor = D3DXVECTOR4(r, g, b, 1.0f);
    SendVector(kFogColor, m_Values.waterFogColor);
}

void CWaterfallPond::SetWaterFogDensity(float fDensity)
{
    m_Values.fWaterFogDensity = fDensity;
    // The density and its square go out together so that they cannot disagree: 0.5 sends 0.5 and
    // 0.25.
    SendFloat(kFogDensity, fDensity);
    SendFloat(kFogDensity2, fDensity * fDensity);
}

// --- Sending -------------------------------------------------------------------

void CWaterfallPond::SendFloat(ESemantic semantic, float fValue)
{
    // A single number travels in x, with the other components 0.
    SendVector(semantic, D3DXVECTOR4(fValue, 0.0f, 0.0f, 0.0f));
}

void CWaterfallPond::SendVector(ESemantic semantic, const D3DXVECTOR4& value)
{
    // Both tests are needed: a failed CreateEffect drops the effect but leaves the earlier handles
    // in the array. A value not sent here is not lost, since the setter has stored it for
    // ApplyEffectParameters.
    if (m_pEffect && m_Handles[semantic])
        m_Handles[semantic]->SetVector(value);
}

void CWaterfallPond::SendMatrix(ESemantic semantic, const D3DXMATRIX& matrix)
{
    if (!m_pEffect || !m_Handles[semantic])
        return;
    // The shaders read one column a register.
    D3DXMATRIX transposed;
    m_Handles[semantic]->SetMatrix(*D3DXMatrixTranspose(&transposed, &matrix));
}

void CWaterfallPond::SendTexture(ESemantic semantic, IDirect3DBaseTexture9* pTexture)
{
    if (m_pEffect && m_Handles[semantic])
        m_Handles[semantic]->SetTexture(pTexture);
}

// --- The effect ----------------------------------------------------------------

HRESULT CWaterfallPond::CreateEffect()
{
    // The old effect goes before the new one is tried, so after a failure there is none, and
    // Render stops before the surface.
    m_pEffect.reset();
    m_pTechnique = nullptr;
    m_CompileMessage.clear();
    // Refraction counts 1 and specular 2, so both give 3. The same number is used to check that
    // each pass has a pixel shader and is then set as the selector.
    const uint32_t nFeatures = (m_bRefractionEnabled ? 1u : 0u) + (m_bSpecularTextureSet ? 2u : 0u);

    // This result stands when there is no state cache or no device.
    HRESULT hr = D3DERR_INVALIDCALL;
    EffectPtr pEffect;
    Technique* pTechnique = nullptr;
    if (m_pStateCache && m_pStateCache->GetDevice())
    {
        // The loader's messages, assembler errors among them, are the
        // compile message.
        pEffect = EffectManager::Instance(GetMainStorage()).LoadEffectFile(m_EffectFileName, &m_CompileMessage);
        // An effect without techniques but with messages falls through to the technique search,
        // which finds none, and so counts as invalid data.
        if (!pEffect)
            hr = D3DXERR_INVALIDDATA;
        else if (pEffect->GetTechniqueCount() == 0 && m_CompileMessage.empty())
            hr = D3DERR_NOTFOUND; // a missing or empty file
        else if (!(pTechnique = FindSurfaceTechnique(*pEffect, nFeatures)))
            hr = D3DXERR_INVALIDDATA;
        else
            hr = D3D_OK;
    }
    if (FAILED(hr))
    {
        g_Log.Printf("FAILED to compile effect %s (%s): %s\n", m_EffectFileName.c_str(), DXGetErrorString(hr),
                     m_CompileMessage.c_str());
        return hr;
    }
    m_pEffect = pEffect;
    m_pTechnique = pTechnique;
    // An effect whose passes read no selector has no such variable, and then nothing is set.
    if (EffectVariablePtr pSelector = FindUsedVariable(*pTechnique, kFeatureSelector))
        pSelector->SetDword(nFeatures);
    ApplyEffectParameters();
    return hr;
}

void CWaterfallPond::ApplyEffectParameters()
{
    // The handles come first, because each Send below goes through them. Requires m_pTechnique.
    for (int i = 0; i < kSemanticCount; ++i)
        m_Handles[i] = FindUsedVariable(*m_pTechnique, kSemanticNames[i]);

    SendTexture(kTextureDiffuse, m_pDiffuseTexture);
    for (int i = 0; i < 3; ++i)
        SendTexture(static_cast<ESemantic>(kTextureBump + i), m_pBumpTextures[i]);
    // If the setter was never called, the effect's own specular variable is left alone.
    if (m_bSpecularTextureSet)
        SendTexture(kTextureSpecular, m_pSpecularTexture);
    SendTexture(kTextureEnvironment, m_pEnvironmentTexture);
    SendTexture(kTextureReflection, m_pReflectionTexture);
    SendTexture(kTextureRefraction, m_pRefractionTexture);
    SendTexture(kTextureDepth, GetDepthTexture());

    const WaterSurfaceValues& v = m_Values;
    SendFloat(kBumpTexCoordTile, v.fBumpTile);
    SendVector(kBumpCorrection, D3DXVECTOR4(v.bumpCorrection.x, v.bumpCorrection.y, 0.5f, 0.0f));
    SendFloat(kRefractIntensityPixel, v.fRefractIntensity);
    SendFloat(kRefractAttenuation, v.fRefractAttenuation);
    SendVector(kRefractFogColor, v.refractFogColor);
    SendVector(kRefractShadeColor, v.refractShadeColor);
    SendFloat(kReflectIntensityPixel, v.fReflectIntensity);
    SendVector(kReflectShadeColor, v.reflectShadeColor);
    SendFloat(kFresnelPow, v.fFresnelPower);
    SendFloat(kReflectionContrast, v.fReflectionContrast);
    SendFloat(kReflectionBrightness, v.fReflectionBrightness);
    SendFloat(kPlanarVsCubemapFactor, v.fPlanarVsCubemapFactor);
    SendFloat(kBumpAttenuationMin, v.fBumpAttenuationMin);
    SendFloat(kBumpAttenuationMax, v.fBumpAttenuationMax);
    // Halved and flipped just as in SetProjectionScale and SetProjectionShift; a change there must
    // be made here too.
    SendVector(kProjectionScale, D3DXVECTOR4(v.projectionScale.x * 0.5f, v.projectionScale.y * 0.5f, 1.0f, 1.0f));
    SendVector(kProjectionShift, D3DXVECTOR4(v.projectionShift.x, -v.projectionShift.y, 0.0f, 0.0f));
    SendVector(kFogColor, v.waterFogColor);
    SendFloat(kFogDensity, v.fWaterFogDensity);
    SendFloat(kFogDensity2, v.fWaterFogDensity * v.fWaterFogDensity);
    // The pond stores no values for these, so those the effect reads get 0.
    for (ESemantic unused : {kRefractExpansionVertex, kRefractDisplVertex, kRefractDepth, kReflectIntensityVertex,
                             kSpecularPower, kSpecularLevel, kSpecularIntensityPixel})
        SendFloat(unused, 0.0f);
}

void CWaterfallPond::UpdateEffectParameters()
{
    if (!m_pEffect)
        return;
    SendMatrix(kMatrixWorld, m_World);
    SendMatrix(kMatrixWorldView, m_WorldView);
    // This is view times projection without the world matrix, as the mesh's positions are already
    // in world space. Render must have put back the matrix without the zoom by now.
    SendMatrix(kMatrixWorldViewProjection, m_ViewProjection);
    // Asked for every frame, so that a depth target made anew is picked up.
    SendTexture(kTextureDepth, GetDepthTexture());
    const float dt = static_cast<float>(m_Timer.GetFrameTime());
    for (int k = 0; k < 3; ++k)
    {
        const ESemantic semantic = static_cast<ESemantic>(kBumpTexCoordDispl1 + k);
        // A layer the effect does not read keeps its offset unchanged.
        if (!m_Handles[semantic])
            continue;
        D3DXVECTOR2& offset = m_Values.bumpOffset[k];
        // With offset 0.99, speed 0.5 and frame time 0.04 the sum is 1.01, and fmod leaves 0.01.
        // The sign is kept, so -1.25 becomes -0.25, which is the same place in a repeating
        // texture.
        offset += dt * m_Values.bumpSpeed[k];
        // Whole repeats of the wrapped bump texture show nothing; left to
        // grow over days, the float no longer takes a frame's step.
        offset.x = std::fmod(offset.x, 1.0f);
        offset.y = std::fmod(offset.y, 1.0f);
        SendVector(semantic, D3DXVECTOR4(offset.x, offset.y, 0.0f, 0.0f));
    }
    if (m_pCamera)
    {
        const D3DXVECTOR3 eye = *m_pCamera->GetWorldPosition();
        SendVector(kEyePosition, D3DXVECTOR4(eye.x, eye.y, eye.z, 0.0f));
    }
}

IDirect3DBaseTexture9* CWaterfallPond::GetDepthTexture()
{
    // Null until the target is valid, so the effect never gets a texture from a target that could
    // not be made.
    return m_DepthTarget.IsValid() ? m_DepthTarget.GetTexture() : nullptr;
}

// --- Drawing -------------------------------------------------------------------

void CWaterfallPond::Render()
{
    // Kept in the member because CreateEffect and DrawSurface read it there; CreateEffect fails
    // without it.
    if (!m_pStateCache)
        m_pStateCache = &CDeviceStateCache::Instance();
    CDeviceStateCache& cache = *m_pStateCache;
    IDirect3DDevice9* pDevice = cache.GetDevice();
    if (!pDevice || !m_pCamera)
        return;

    if (m_bNeedsInit)
    {
        // A target that is still valid is kept. The depth effect is loaded only once there is a
        // target to draw into.
        if (!m_DepthTarget.IsValid())
            CreateDepthTarget();
        if (m_DepthTarget.IsValid())
            LoadDepthEffect();
        // Comes before CreateEffect, which sends the values as they stand by then. Without a
        // prefix or a tuning tree the current values stay.
        if (!m_TuningPrefix.empty() && m_pTuning)
            Init(m_TuningPrefix, m_pTuning, m_bWithWaterFog);
        // Cleared whether or not the effect can then be created, so a failure is logged once and
        // not every frame. ReleaseDeviceResources sets it again.
        m_bNeedsInit = false;
        CreateEffect();
    }

    // Through the cache, so that its world matrix stays the device's.
    cache.SetTransform(D3DTS_WORLD, &m_World);
    const D3DXVECTOR4& scale = m_Values.projectionScale;
    const D3DXVECTOR4& shift = m_Values.projectionShift;
    D3DXMATRIX S, T;
    D3DXMatrixScaling(&S, scale.x, scale.y, scale.z);
    // y is flipped here as in the refraction pass, so both textures are drawn under the same zoom.
    D3DXMatrixTranslation(&T, shift.x, -shift.y, shift.z);

    // Applying builds the camera's view of this frame.
    m_pCamera->Apply(pDevice);
    const D3DXMATRIX& view = m_pCamera->GetViewMatrix();
    m_WorldView = m_World * view;
    const D3DXMATRIX viewProjection = view * m_pCamera->GetProjectionMatrix();
    // The depth texture is drawn under the zoom the surface samples it with.
    m_ViewProjection = viewProjection * T * S;
    RenderDepthTexture(pDevice);
    // The surface itself goes to the screen without the zoom; with it left in, the water would be
    // drawn shifted and enlarged.
    m_ViewProjection = viewProjection;

    UpdateEffectParameters();
    // Without an effect the depth texture has still been drawn, but the surface is left out.
    if (!m_pEffect)
        return;
    // Where stencil testing is in use the water covers only the pixels whose
    // stencil value is 0; the states stay for the passes after the water.
    if (cache.GetRenderState(D3DRS_STENCILENABLE))
    {
        // Direct3D compares the reference with the stored value: 1 > 0 passes, 1 > 1 does not.
        // KEEP leaves the stored value as it was where the water is drawn.
        cache.SetRenderState(D3DRS_STENCILFUNC, D3DCMP_GREATER);
        cache.SetRenderState(D3DRS_STENCILREF, 1);
        cache.SetRenderState(D3DRS_STENCILMASK, 0xFF);
        cache.SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    }
    DrawSurface(pDevice);
}

// Requires the state cache and a technique; Render calls it only after both are there. The whole
// mesh is drawn once for each pass.
void CWaterfallPond::DrawSurface(IDirect3DDevice9* pDevice)
{
    m_pStateCache->PushStates();
    for (int nPass = 0; nPass < m_pTechnique->GetPassCount(); ++nPass)
    {
        m_pTechnique->ApplyPass(nPass);
        // The mesh's own format feeds the pass's vertex shader.
        pDevice->SetFVF(m_WaterMesh.nFvf);
        m_WaterMesh.Draw(pDevice);
    }
    m_pStateCache->PopStates();
    // No shader or texture of the effect stays bound: the depth texture is
    // drawn into again next frame.
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    // The passes are walked again because each can use texture stages of its own.
    for (int nPass = 0; nPass < m_pTechnique->GetPassCount(); ++nPass)
        for (const Pass::TextureEntry& entry : m_pTechnique->GetPass(nPass).GetTextures())
            pDevice->SetTexture(entry.nStage, nullptr);
}

// Drops the effect and what refers into it, the technique and the handles. Stored values and
// textures stay, and with m_bNeedsInit set the next Render that has a device and a camera creates
// the effect again and sends them. The depth target is not touched here; Render makes a new one
// only if it is no longer valid.
void CWaterfallPond::ReleaseDeviceResources()
{
    m_pEffect.reset();
    m_pTechnique = nullptr;
    for (EffectVariablePtr& pHandle : m_Handles)
        pHandle.reset();
    m_bNeedsInit = true;
}
