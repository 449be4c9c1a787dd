/*
 * Finds an effect whose name pattern and map names suit a material, keeps a private copy of it in
 * its own base part and picks the technique to draw with. FindEffect copies the effect and marks
 * the technique invalid; ChooseTechnique then points into the copied technique list, binds map and
 * standard variables to it and runs its passes once inside a state scope. The variable bindings
 * are pointers into that list, so after TakeEffect a technique must be chosen again before the
 * effect can draw. The map list refers to the binding's own map members, so each constructor
 * builds it anew.
 */
#include "Engine/Graphics/Effects/MaterialEffectBinding.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/ShaderLightList.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Graphics/Effects/LuaMetaText.h"

namespace
{
bool s_bDumpCompiledMetaEffects = false;

// The names effects know the roles by: a DiffuseAlpha map stands in for a
// Diffuse one, an EnvAlpha map is the environment's alpha.
constexpr const char* kEffectMapNames[kMapRoleCount] = {
    "Diffuse", "Diffuse2", "Diffuse3",         "Bump",       "Environment", "Alpha",
    "Light",   "Diffuse",  "EnvironmentAlpha", "Projection", "Specular",
};
} // namespace

MaterialEffectBinding::MaterialEffectBinding(Material* pOwner)
    : m_pCache(&CDeviceStateCache::Instance()), m_pOwner(pOwner), m_Timer(GetGlobalTimer(), 1.0f)
{
    MakeMapList();
}

// Members left off this list, such as m_pChosenTechnique and m_bTechniqueValid, start at their
// defaults, so the copy needs a technique choice of its own. m_pOwner still names the source's
// material until SetOwner is called.
MaterialEffectBinding::MaterialEffectBinding(const MaterialEffectBinding& other)
    : Effect(other), m_bEffectFound(other.m_bEffectFound), m_bMetaReset(other.m_bMetaReset),
      m_EffectPattern(other.m_EffectPattern), m_pDevice(other.m_pDevice), m_pCache(other.m_pCache),
      m_pOwner(other.m_pOwner), m_Timer(other.m_Timer), m_Diffuse(other.m_Diffuse), m_Diffuse2(other.m_Diffuse2),
      m_Diffuse3(other.m_Diffuse3), m_Bump(other.m_Bump), m_Environment(other.m_Environment), m_Alpha(other.m_Alpha),
      m_Light(other.m_Light), m_DiffuseAlpha(other.m_DiffuseAlpha), m_EnvAlpha(other.m_EnvAlpha),
      m_Projection(other.m_Projection), m_Specular(other.m_Specular), m_bOmniPass(other.m_bOmniPass),
      m_AmbientEffectPattern(other.m_AmbientEffectPattern), m_nPassCount(other.m_nPassCount),
      m_bMapsChanged(other.m_bMapsChanged), m_TrackedTexCoordIndices(other.m_TrackedTexCoordIndices),
      m_TechniqueOverride(other.m_TechniqueOverride)
{
    // The source's chosen technique and map pointers lead into the source.
    MakeMapList();
    for (int nRole = 0; nRole < kMapRoleCount; ++nRole)
        m_MapList[nRole].bEnabled = other.m_MapList[nRole].bEnabled;
}

void MaterialEffectBinding::MakeMapList()
{
    // Three orders must agree: this array, kEffectMapNames and the MapRole values. Role 3, for
    // instance, gives the name "Bump" and the address of m_Bump.
    Map* const maps[kMapRoleCount] = {&m_Diffuse, &m_Diffuse2,     &m_Diffuse3, &m_Bump,       &m_Environment, &m_Alpha,
                                      &m_Light,   &m_DiffuseAlpha, &m_EnvAlpha, &m_Projection, &m_Specular};
    m_MapList.assign(kMapRoleCount, MaterialMapEntry());
    for (int nRole = 0; nRole < kMapRoleCount; ++nRole)
    {
        m_MapList[nRole].name = kEffectMapNames[nRole];
        m_MapList[nRole].pMap = maps[nRole];
    }
}

void MaterialEffectBinding::TakeDevice()
{
    if (!m_pDevice)
        m_pDevice = m_pCache->GetDevice();
}

void MaterialEffectBinding::SetMapEnabled(int nRole, bool bEnabled)
{
    if (IsRole(nRole))
        m_MapList[nRole].bEnabled = bEnabled;
}

uint32_t MaterialEffectBinding::GetEnabledMapMask() const
{
    uint32_t nMask = 0;
    for (int nRole = 0; nRole < kMapRoleCount; ++nRole)
        if (m_MapList[nRole].bEnabled)
            nMask |= 1u << nRole;
    return nMask;
}

// DiffuseAlpha shares its name with Diffuse, so with both enabled the list holds "Diffuse" twice.
std::vector<std::string> MaterialEffectBinding::GetEnabledMapNames() const
{
    std::vector<std::string> names;
    for (const MaterialMapEntry& entry : m_MapList)
        if (entry.bEnabled)
            names.push_back(entry.name);
    return names;
}

void MaterialEffectBinding::LogNoEffect(const std::string& who) const
{
    std::string line =
        FormatString("%s: FAILED to find suitable effect \"%s\" with maps:", who.c_str(), m_EffectPattern.c_str());
    for (const std::string& name : GetEnabledMapNames())
        line += " " + name;
    g_Log.Printf("%s\n", line.c_str());
}

// On a miss m_bEffectFound, the old copy and its chosen technique stay as they were; only the
// OmniPass and validity flags drop.
void MaterialEffectBinding::FindEffect()
{
    m_bOmniPass = false;
    const EffectPtr pFound =
        EffectManager::Instance(GetMainStorage()).FindEffect(GetEnabledMapNames(), m_EffectPattern);
    if (pFound)
    {
        m_bEffectFound = true;
        m_bMetaReset = true;
        TakeEffect(*pFound);
        if (IsMetaEffect())
        {
            m_pMetaText->Prepare();
            m_pMetaText->ClearResult();
        }
        // The override named a technique of the former effect. Left in place, it would make
        // SetTechnique refuse the same name in the new one.
        m_TechniqueOverride.clear();
    }
    else
    {
        LogNoEffect(m_pOwner ? m_pOwner->GetName() : std::string());
    }
    m_bTechniqueValid = false;
}

void MaterialEffectBinding::ChooseTechnique()
{
    if (!m_bEffectFound)
        return;
    // The early return stands before the push so that each PushStates meets its PopStates; a
    // return added further down would break the pair.
    m_pCache->PushStates();
    if (m_Techniques.empty())
    {
        m_pChosenTechnique = nullptr;
        g_Log.Printf("Can't find valid technique in selected effect %s\n%s", m_Name.c_str(), "");
    }
    else
    {
        m_pChosenTechnique = &m_Techniques.front();
        RebindMapVariables();
        // BindStandardVariables appends, so the list is emptied first; SetUpOmniPass may then add
        // the ambient technique's rows behind the chosen one's.
        m_StandardBindings.clear();
        BindStandardVariables(*m_pChosenTechnique);
        // Set before the variables are written, since UpdateLightVariable and GetPassCount both
        // branch on it.
        m_bOmniPass = m_pChosenTechnique->GetName() == "OmniPass";
        if (m_bOmniPass)
            SetUpOmniPass();
        else
            m_AmbientTechnique.Clear();
        UpdateStandardVariables(0);
        const int nPasses = GetPassCount();
        UpdatePassVariables(0);
        // Every state the passes set is recorded by the scope and undone.
        for (int nPass = 0; nPass < nPasses; ++nPass)
            m_pChosenTechnique->ApplyPass(nPass);
        m_bTechniqueValid = true;
    }
    m_pCache->PopStates();
}

void MaterialEffectBinding::SetUpOmniPass()
{
    BindLightVariables();
    FindAmbientEffect();
    const IShaderLightList* pLights = m_pCache->GetActiveLightList();
    if (pLights && pLights->GetShaderLightCount() > 0)
        SetLightVariables(0);
}

void MaterialEffectBinding::TakeEffect(const Effect& effect)
{
    // The pointer leads into m_Techniques, which the next line replaces. The cast limits that
    // assignment to the base part, leaving maps, patterns and owner alone.
    m_pChosenTechnique = nullptr;
    static_cast<Effect&>(*this) = effect;
    m_bTechniqueValid = false;
}

bool MaterialEffectBinding::SetTechnique(const std::string& name)
{
    if (!m_bEffectFound || name == m_TechniqueOverride)
        return false;
    for (Technique& technique : m_Techniques)
    {
        if (technique.GetName() != name)
            continue;
        m_pChosenTechnique = &technique;
        RebindMapVariables();
        m_StandardBindings.clear();
        BindStandardVariables(technique);
        m_TechniqueOverride = name;
        return true;
    }
    return false;
}

void MaterialEffectBinding::RefreshTrackedTexCoordIndices()
{
    // The reference writes the index back in place. With role 3 stored as 0 and the bump map now
    // at 1, the flag goes up and 1 is stored; the next call sees no change but leaves the flag for
    // ClearMapsChanged.
    for (auto& [nRole, nIndex] : m_TrackedTexCoordIndices)
    {
        const int32_t nNow = static_cast<int32_t>(m_MapList[nRole].pMap->GetTexCoordIndex());
        if (nNow != nIndex)
            m_bMapsChanged = true;
        nIndex = nNow;
    }
}

void MaterialEffectBinding::SetCompiledMetaEffectsDump(bool bOn)
{
    s_bDumpCompiledMetaEffects = bOn;
}

bool MaterialEffectBinding::IsCompiledMetaEffectsDumpOn()
{
    return s_bDumpCompiledMetaEffects;
}
