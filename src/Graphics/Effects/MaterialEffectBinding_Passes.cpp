// A material's passes: one technique pass each, or under "OmniPass" the
// ambient technique's passes and then the technique's passes once per
// enabled light, drawn over the first without z writes and with a depth
// bias.

#include "Engine/Graphics/Effects/MaterialEffectBinding.h"

#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Graphics/StateTables.h"
#include "Engine/Graphics/Effects/MaterialScene.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"

namespace
{
// Shared by every binding; BeginLightingPass reads it on each pass, so a new value takes effect
// from the next one.
float s_fLightPassDepthBias = 0.001f;

// Indices into m_AmbientGroups; BindAmbientVariables and BeginAmbientPass must pair each one with
// the same map.
enum AmbientGroup
{
    kAmbientDiffuse,
    kAmbientLight,
    kAmbientEnvironment,
    kAmbientBump,
    kAmbientEnvAlpha,
};

// In the order of the light variables.
constexpr const char* kLightVariableNames[8] = {
    "LightPosition",    "LightMaterialDiffuse", "LightMaterialAmbient", "LightMaterialSpecular",
    "LightRangeValues", "LightAttenuations",    "LightRange",           "ShaderLightParameters",
};

// Direct3D 9 takes float render states as the float's bits in a DWORD; a plain conversion would
// turn 0.001f into 0.
DWORD DwordBits(float f)
{
    DWORD n;
    std::memcpy(&n, &f, sizeof(n));
    return n;
}

D3DXVECTOR4 Product(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b)
{
    return D3DXVECTOR4(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// Without an effect stage 0 passes the vertex colour and alpha alone.
constexpr CDeviceStateCache::TTextureStageStateValue kFixedFunctionStage[] = {
    {D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
    {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
};
} // namespace

void SetFixedFunctionStates(CDeviceStateCache& cache)
{
    cache.SetTextureStageStates(0, kFixedFunctionStage);
    cache.SetTextureStageStates(1, StateTables::kStageOff);
}

void MaterialEffectBinding::SetLightPassDepthBias(float fBias)
{
    s_fLightPassDepthBias = fBias;
}

float MaterialEffectBinding::GetLightPassDepthBias()
{
    return s_fLightPassDepthBias;
}

// Under OmniPass the technique repeats for each enabled light: 2 passes, 3 enabled lights and 1
// ambient pass give 2 * 3 + 1 = 7. The count follows the lights enabled at the moment of the call,
// so one taken earlier goes stale when a light is switched.
int MaterialEffectBinding::GetPassCount()
{
    if (!m_pChosenTechnique)
        return 1;
    m_nPassCount = m_pChosenTechnique->GetPassCount();
    if (m_bOmniPass)
        m_nPassCount = m_nPassCount * m_pCache->GetEnabledLightCount() + m_AmbientTechnique.GetPassCount();
    return m_nPassCount;
}

// Turns the n-th enabled light, counted from 0, into its slot. n-- runs on enabled slots alone
// because && stops at a disabled one: with slots 0, 2 and 5 enabled, n = 1 gives slot 2 and n = 3
// gives -1.
int MaterialEffectBinding::GetEnabledSlot(int n) const
{
    for (DWORD nSlot = 0; nSlot < CDeviceStateCache::kLightCount; ++nSlot)
        if (m_pCache->IsLightEnabled(nSlot) && n-- == 0)
            return static_cast<int>(nSlot);
    return -1;
}

// With 1 ambient pass and 2 passes per light, passes 1 and 2 belong to the first enabled light and
// passes 3 and 4 to the second; GetEnabledSlot turns that ordinal into a slot. -1 means there is
// no such light or the technique has no passes.
int MaterialEffectBinding::GetLightForPass(int nPass) const
{
    const int nPerLight = m_pChosenTechnique ? m_pChosenTechnique->GetPassCount() : 0;
    if (nPerLight == 0)
        return -1;
    // Truncated toward zero, so the ambient passes of a technique with more
    // passes than its ambient technique count as the first light's.
    const int n = (nPass - m_AmbientTechnique.GetPassCount()) / nPerLight;
    return n < 0 ? -1 : GetEnabledSlot(n);
}

// Takes the remainder where GetLightForPass takes the quotient: with 1 ambient pass and 2 per
// light, passes 1 to 4 give 0, 1, 0, 1. An ambient pass keeps its number, which then counts within
// the ambient technique.
int MaterialEffectBinding::GetPassInTechnique(int nPass) const
{
    const int nAmbient = m_AmbientTechnique.GetPassCount();
    const int nPerLight = m_pChosenTechnique ? m_pChosenTechnique->GetPassCount() : 0;
    if (!m_bOmniPass || nPass < nAmbient || nPerLight == 0)
        return nPass;
    return (nPass - nAmbient) % nPerLight;
}

// nPass is the material's pass number, so it is first resolved to a technique and a pass within
// it. The range check must come before GetPass because outside OmniPass the number arrives
// unchanged, however large.
bool MaterialEffectBinding::PassNeedsTangents(int nPass) const
{
    if (!m_pChosenTechnique || nPass < 0)
        return false;
    const bool bAmbient = m_bOmniPass && nPass < m_AmbientTechnique.GetPassCount();
    const Technique& technique = bAmbient ? m_AmbientTechnique : *m_pChosenTechnique;
    const int nTechniquePass = bAmbient ? nPass : GetPassInTechnique(nPass);
    return nTechniquePass < technique.GetPassCount() && technique.GetPass(nTechniquePass).NeedsTangents();
}

void MaterialEffectBinding::BeginPass(int nPass)
{
    // The flag drops after the first report, so that a missing effect does not fill the log at
    // every pass.
    if (!m_bEffectFound && m_bReportOnce)
    {
        LogNoEffect(MaterialScene::GetDrawnObjectName());
        m_bReportOnce = false;
    }
    if (!m_pChosenTechnique)
    {
        SetFixedFunctionStates(*m_pCache);
        return;
    }
    const int nTechniquePass = GetPassInTechnique(nPass);
    RefreshTrackedTexCoordIndices();
    // Written before the pass is applied, so that it goes out with this pass's map and light
    // values.
    UpdatePassVariables(GetLightForPass(nPass));
    if (m_bOmniPass)
        BeginLightingPass(nPass);
    else
        m_pChosenTechnique->ApplyPass(nTechniquePass);
}

void MaterialEffectBinding::BeginLightingPass(int nPass)
{
    if (nPass < m_AmbientTechnique.GetPassCount())
    {
        BeginAmbientPass(nPass);
    }
    else
    {
        const int nSlot = GetLightForPass(nPass);
        // Without a light the pass is still applied, with the light variables holding their last
        // values.
        if (nSlot < 0)
            g_Log.Printf("FAILED to setup advanced lighting technique: can't find any light source for material %s.\n",
                         m_pOwner ? m_pOwner->GetName().c_str() : "");
        else
            SetLightVariables(nSlot);
        m_pChosenTechnique->ApplyPass(GetPassInTechnique(nPass));
    }
    // Light passes add to the first one: they neither write depth nor fight it.
    m_pCache->SetRenderState(D3DRS_ZWRITEENABLE, nPass == 0 ? TRUE : FALSE);
    m_pCache->SetRenderState(D3DRS_DEPTHBIAS, nPass == 0 ? 0 : DwordBits(s_fLightPassDepthBias));
}

void MaterialEffectBinding::BeginAmbientPass(int nPass)
{
    // DiffuseAlpha wins over Diffuse when both hold textures; one group serves the two because
    // effects know them by the same name.
    if (m_DiffuseAlpha.GetTextureCount() > 0)
        m_AmbientGroups[kAmbientDiffuse].Apply(m_DiffuseAlpha, true);
    else if (m_Diffuse.GetTextureCount() > 0)
        m_AmbientGroups[kAmbientDiffuse].Apply(m_Diffuse, true);
    if (m_MapList[kMapLight].bEnabled)
        m_AmbientGroups[kAmbientLight].Apply(m_Light, true);
    if (m_MapList[kMapEnvironment].bEnabled)
    {
        m_AmbientGroups[kAmbientEnvironment].Apply(m_Environment, true);
        if (m_MapList[kMapBump].bEnabled)
            m_AmbientGroups[kAmbientBump].Apply(m_Bump, true);
        if (m_MapList[kMapEnvAlpha].bEnabled)
            m_AmbientGroups[kAmbientEnvAlpha].Apply(m_EnvAlpha, true);
    }
    if (m_pAmbientTextureFactor)
        m_pAmbientTextureFactor->SetDword(m_pCache->GetRenderState(D3DRS_AMBIENT));
    m_AmbientTechnique.ApplyPass(nPass);
    // Replaces whatever the pass chose for this argument, so it has to follow ApplyPass, as does
    // the lighting switch below.
    m_pCache->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    m_pCache->SetRenderState(D3DRS_LIGHTING, FALSE);
}

// SetLightVariables addresses these pointers by their place in kLightVariableNames, so the two
// must change together. A technique must be chosen already.
void MaterialEffectBinding::BindLightVariables()
{
    for (int n = 0; n < 8; ++n)
        m_LightVariables[n] = m_pChosenTechnique->GetVariable(kLightVariableNames[n]);
}

void MaterialEffectBinding::SetLightVariables(int nSlot)
{
    D3DLIGHT9 light = {};
    m_pCache->GetLight(static_cast<DWORD>(nSlot), &light);
    // Zeroed first because the device may not have been taken yet; the material is then black and
    // its products with the light come out as 0.
    D3DMATERIAL9 material = {};
    if (m_pDevice)
        m_pDevice->GetMaterial(&material);
    if (!m_LightVariables[0])
        return;
    m_LightVariables[0]->SetVector(D3DXVECTOR4(light.Position.x, light.Position.y, light.Position.z, 0));
    m_LightVariables[1]->SetVector(Product(material.Diffuse, light.Diffuse));
    m_LightVariables[2]->SetVector(Product(material.Ambient, light.Ambient));
    m_LightVariables[3]->SetVector(Product(material.Specular, light.Specular));
    m_LightVariables[4]->SetVector(D3DXVECTOR4(light.Attenuation0, light.Attenuation1, light.Attenuation2,
                                               LinearAttenuationDistance(light.Attenuation1)));
    m_LightVariables[5]->SetVector(D3DXVECTOR4(light.Attenuation0, light.Attenuation1, light.Attenuation2, 0));
}

void MaterialEffectBinding::FindAmbientEffect()
{
    std::vector<std::string> names;
    if (m_MapList[kMapDiffuse].bEnabled || m_MapList[kMapDiffuseAlpha].bEnabled)
        names.push_back("Diffuse");
    if (m_MapList[kMapLight].bEnabled)
        names.push_back("Light");
    // Bump and EnvironmentAlpha are asked for only along with Environment. BindAmbientVariables
    // and BeginAmbientPass nest them the same way, and the three must stay in step.
    if (m_MapList[kMapEnvironment].bEnabled)
    {
        names.push_back("Environment");
        if (m_MapList[kMapBump].bEnabled)
            names.push_back("Bump");
        if (m_MapList[kMapEnvAlpha].bEnabled)
            names.push_back("EnvironmentAlpha");
    }
    EffectManager& manager = EffectManager::Instance(GetMainStorage());
    m_pAmbientEffect = manager.FindEffect(names, m_AmbientEffectPattern);
    if (!m_pAmbientEffect)
    {
        std::string line = FormatString("%s: FAILED to find suitable ambient effect \"%s\" with maps:",
                                        m_pOwner ? m_pOwner->GetName().c_str() : "", m_AmbientEffectPattern.c_str());
        for (const std::string& name : names)
            line += " " + name;
        g_Log.Printf("%s\n", line.c_str());
        return;
    }

    const Effect* pSource = m_pAmbientEffect.get();
    Effect compiled;
    if (m_pAmbientEffect->IsMetaEffect())
    {
        // A private copy made with this material's coordinate indices, shared
        // through the cache; the manager's effect stays as it was listed.
        EffectManager::SwitchValues values = {
            {"BumpTexCoordIndex", static_cast<int32_t>(m_Bump.GetTexCoordIndex())},
            {"LightTexCoordIndex", static_cast<int32_t>(m_Light.GetTexCoordIndex())},
            {"EnvironmentAlphaTexCoordIndex", static_cast<int32_t>(m_EnvAlpha.GetTexCoordIndex())},
        };
        const std::string& fileName = m_pAmbientEffect->GetFileName();
        // Looked up by file name and the three indices, so materials that agree on them share one
        // compiled copy and one that differs gets its own.
        pSource = manager.FindCompiledMetaEffect(fileName, values);
        if (!pSource)
        {
            compiled = *m_pAmbientEffect;
            CLuaMetaText& text = compiled.GetMetaText();
            text.Prepare();
            text.ClearResult();
            LuaVariableTable table;
            // Binding by reference is essential: the table keeps the addresses of the numbers
            // inside values, which outlives the Update call. Copies made by the loop would leave
            // those addresses dangling.
            for (const auto& [name, nValue] : values)
                table[name] = &nValue;
            if (LuaScriptHost* pHost = text.GetHost())
                pHost->Context().fileName = fileName;
            text.Update(table);
            compiled.MarkNotCompiled();
            compiled.CompileMeta();
            manager.AddCompiledMetaEffect(fileName, values, compiled);
            pSource = &compiled;
        }
    }
    // Copied by value, since pSource may point at the local compiled effect, which ends with this
    // call. Binding comes afterwards so that the variable pointers lead into the member copy.
    m_AmbientTechnique = pSource->GetTechniqueCount() > 0 ? pSource->GetTechnique(0) : Technique();
    BindAmbientVariables();
}

void MaterialEffectBinding::BindAmbientVariables()
{
    Technique& technique = m_AmbientTechnique;
    // Reset first so that a map disabled since the last binding keeps no pointers into the former
    // technique.
    for (MapVariableGroup& group : m_AmbientGroups)
        group = MapVariableGroup();
    if (m_MapList[kMapDiffuse].bEnabled || m_MapList[kMapDiffuseAlpha].bEnabled)
        m_AmbientGroups[kAmbientDiffuse].Bind(technique, "Diffuse");
    if (m_MapList[kMapLight].bEnabled)
        m_AmbientGroups[kAmbientLight].Bind(technique, "Light");
    // The variable is optional, so its presence is checked first; null makes BeginAmbientPass skip
    // it.
    m_pAmbientTextureFactor =
        technique.GetVariables().count("TextureFactor") != 0 ? technique.GetVariable("TextureFactor") : nullptr;
    if (m_MapList[kMapEnvironment].bEnabled)
    {
        m_AmbientGroups[kAmbientEnvironment].Bind(technique, "Environment");
        if (m_MapList[kMapBump].bEnabled)
            m_AmbientGroups[kAmbientBump].Bind(technique, "Bump");
        if (m_MapList[kMapEnvAlpha].bEnabled)
            m_AmbientGroups[kAmbientEnvAlpha].Bind(technique, "EnvironmentAlpha");
    }
    // Adds to the chosen technique's rows instead of replacing them, so that one run of
    // UpdateStandardVariables fills both techniques.
    BindStandardVariables(technique);
}
