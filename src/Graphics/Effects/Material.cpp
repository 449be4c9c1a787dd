/*
 * Builds a material from its pack description and keeps its maps, effect technique and integer
 * variables in step. Construction sorts the texture maps into role slots of m_Binding. Changes
 * that affect the choice of effect only set m_bDirty, and the next call that needs the technique
 * runs RebuildEffect, so getters here can do real work. BeginPass sends material colours, render
 * states and variables to the device before the binding starts the pass. When an effect is
 * reloaded, OnEffectUpdate drops the bound variables and marks the material dirty again.
 */
#include "Engine/Graphics/Effects/Material.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Engine/Graphics/Effects/Technique.h"
#include "Graphics/Effects/LuaMetaText.h"

namespace
{
// Pack names of the roles, by role id.
constexpr const char* kRoleNames[kMapRoleCount] = {
    "Diffuse", "Diffuse2",     "Diffuse3", "Bump",       "Environment", "Alpha",
    "Light",   "DiffuseAlpha", "EnvAlpha", "Projection", "Specular",
};
// The Diffuse map's address-mode bit that asks for the next Alpha map to be
// joined with it.
constexpr uint16_t kCombineWithAlpha = 1u << 1;

struct ColourMixMode
{
    const char* pszName;
    int32_t nMode;
};
// Names are matched exactly, case included; a name not listed falls back to kDefaultColourMixMode.
constexpr ColourMixMode kColourMixModes[] = {
    {"MULTIPLY", 1}, {"OVERLAY", 2}, {"ADD", 3}, {"COLOR", 4}, {"SCREEN", 5},
};
constexpr int32_t kDefaultColourMixMode = 1;

std::map<int, bool>& RoleFilter()
{
    // A local static is built on first use, so the filter also works when called while other
    // globals are being initialised.
    static std::map<int, bool> s_Filter;
    return s_Filter;
}

// A JSON number or boolean as a switch value: booleans 0 or 1, fractions
// truncated toward zero, values beyond the 32-bit range clamped.
bool JsonToSwitch(const nlohmann::json& value, int32_t& nValue)
{
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    // Unsigned is tested before integer because the library counts unsigned numbers as integers
    // too, and a large one would turn negative as int64_t. So 3000000000 gives 2147483647, and
    // -2.7 gives -2. For other types nValue is left untouched.
    if (value.is_boolean())
        nValue = value.get<bool>() ? 1 : 0;
    else if (value.is_number_unsigned())
        nValue = static_cast<int32_t>(std::min<uint64_t>(value.get<uint64_t>(), static_cast<uint64_t>(kMax)));
    else if (value.is_number_integer())
        nValue = static_cast<int32_t>(
            std::clamp<int64_t>(value.get<int64_t>(), static_cast<int64_t>(kMin), static_cast<int64_t>(kMax)));
    else if (value.is_number())
        nValue = static_cast<int32_t>(std::clamp(std::trunc(value.get<double>()), kMin, kMax));
    else
        return false;
    return true;
}
} // namespace

// --- Roles ---------------------------------------------------------------------

int MapRoleFromName(const std::string& name)
{
    for (int nRole = 0; nRole < kMapRoleCount; ++nRole)
        if (name == kRoleNames[nRole])
            return nRole;
    return kMapUnknown;
}

void SetMapRoleEnabled(int nRole, bool bEnabled)
{
    RoleFilter()[nRole] = bEnabled;
}

bool IsMapRoleEnabled(int nRole)
{
    const auto found = RoleFilter().find(nRole);
    // Roles that were never set count as enabled. This includes kMapUnknown, which is how an
    // unknown name gets as far as the error message in SortMap.
    return found == RoleFilter().end() || found->second;
}

// --- Construction ----------------------------------------------------------------

Material::Material() : m_Binding(this), m_pSelf(std::make_shared<Material*>(this))
{
    m_D3DMaterial.Diffuse = {1, 1, 1, 1};
    m_D3DMaterial.Ambient = {1, 1, 1, 1};
}

Material::Material(const MaterialSource& source, const TextureImageBytes& images, CTextureCache& cache) : Material()
{
    m_Name = source.name;
    m_D3DMaterial.Ambient = source.ambient;
    m_D3DMaterial.Diffuse = source.diffuse;
    m_D3DMaterial.Specular = source.specular;
    m_D3DMaterial.Emissive = source.emissive;
    m_D3DMaterial.Power = source.fPower;
    if (source.metadata)
    {
        // A broken text must not stop the scene load.
        m_Metadata = nlohmann::json::parse(*source.metadata, nullptr, false);
        if (m_Metadata.is_discarded())
        {
            g_Log.Printf("Error: metadata of material %s is not valid JSON; it is ignored.\n", m_Name.c_str());
            // Null metadata is not an object, so ApplyColourMix returns at once for this material.
            m_Metadata = nullptr;
        }
    }
    m_nAlphaRef = source.alphaRef.value_or(0);
    m_bTwoSided = source.twoSided.value_or(false);
    // The pack's order matters: an Alpha map can be joined only with a Diffuse map that was sorted
    // before it.
    for (const TextureMapSource& map : source.textureMaps)
        SortMap(map, images, cache);
}

// The copy gets an m_pSelf of its own, so tuning callbacks bound through the source go on reaching
// the source and not the copy.
Material::Material(const Material& source, const std::string& name)
    : EffectUpdateObserver(source), m_D3DMaterial(source.m_D3DMaterial), m_Name(name), m_bTwoSided(source.m_bTwoSided),
      m_Binding(source.m_Binding), m_nAlphaRef(source.m_nAlphaRef), m_IntegerVariables(source.m_IntegerVariables),
      m_Metadata(source.m_Metadata), m_pSelf(std::make_shared<Material*>(this))
{
    // The source's variables may be bound into the source's technique.
    for (auto& [variableName, entry] : m_IntegerVariables)
        entry.pVariable.reset();
    m_Binding.TakeDevice();
    // The binding was copied from the source's, so it must be told its new owner before it looks
    // for an effect.
    m_Binding.SetOwner(this);
    m_Binding.FindEffect();
}

Material::~Material() = default;

void Material::SortMap(const TextureMapSource& map, const TextureImageBytes& images, CTextureCache& cache)
{
    const int nRole = MapRoleFromName(map.typeName);
    if (!IsMapRoleEnabled(nRole))
        return;
    switch (nRole)
    {
    case kMapDiffuse:
    case kMapDiffuse2:
    case kMapDiffuse3:
    case kMapBump:
    case kMapLight:
    case kMapEnvAlpha:
        GetMap(nRole)->Load(map, images, cache, std::string());
        m_Binding.SetMapEnabled(nRole, GetMap(nRole)->GetTextureCount() > 0);
        break;
    case kMapEnvironment:
        GetMap(nRole)->Load(map, images, cache, std::string());
        // A cube does not count as a texture in the frame list, so a map that holds only a cube is
        // recognised by GetTexture.
        m_Binding.SetMapEnabled(nRole, GetMap(nRole)->GetTextureCount() > 0 || GetMap(nRole)->GetTexture());
        break;
    case kMapAlpha:
        // Joining needs an enabled Diffuse map whose address-mode word has bit 1 set: 2 or 3
        // qualifies, 1 does not. Otherwise the Alpha map stays a role of its own.
        if (IsMapEnabled(kMapDiffuse) && (GetMap(kMapDiffuse)->GetAddressModeWord() & kCombineWithAlpha))
        {
            DiffuseAlphaMap& combined = m_Binding.GetDiffuseAlphaMap();
            combined.LoadCombined(map, images, cache, &m_Binding.GetDiffuseMap());
            // The joined map takes the place of the separate Diffuse map, so the two are not
            // enabled together.
            m_Binding.SetMapEnabled(kMapDiffuse, false);
            m_Binding.SetMapEnabled(kMapDiffuseAlpha, combined.GetTextureCount() > 0);
        }
        else
        {
            GetMap(kMapAlpha)->Load(map, images, cache, std::string());
            m_Binding.SetMapEnabled(kMapAlpha, GetMap(kMapAlpha)->GetTextureCount() > 0);
        }
        break;
    case kMapDiffuseAlpha:
        // With no colour source, LoadCombined is a plain load and the file supplies both colour
        // and alpha.
        m_Binding.GetDiffuseAlphaMap().LoadCombined(map, images, cache, nullptr);
        m_Binding.SetMapEnabled(kMapDiffuseAlpha, GetMap(kMapDiffuseAlpha)->GetTextureCount() > 0);
        break;
    default:
        // Projection and Specular maps are the program's own, never the pack's.
        g_Log.Printf("ERROR: material %s, unknown map id %s\n", m_Name.c_str(), map.typeName.c_str());
        break;
    }
}

// --- Settings ----------------------------------------------------------------------

void Material::SetMapEnabled(int nRole, bool bEnabled)
{
    // A call that changes nothing leaves m_bDirty alone, so repeating it each frame costs no
    // rebuild. Roles without a map are ignored.
    if (IsMapEnabled(nRole) == bEnabled || !GetMap(nRole))
        return;
    m_Binding.SetMapEnabled(nRole, bEnabled);
    m_bDirty = true;
}

void Material::SetMapFrameRate(int nRole, unsigned nFramesPerSecond)
{
    // No rebuild is needed: the frame rate does not affect the technique, and the running frames
    // show up through Map::HasChanged.
    if (Map* pMap = GetMap(nRole))
        pMap->SetFrameRate(static_cast<float>(nFramesPerSecond));
}

void Material::SetEffectName(const std::string& pattern)
{
    m_Binding.SetEffectPattern(pattern);
    m_bDirty = true;
}

void Material::SetAmbientEffectName(const std::string& pattern)
{
    m_Binding.SetAmbientEffectPattern(pattern);
    m_bDirty = true;
}

// --- The effect --------------------------------------------------------------------

void Material::RebuildEffect()
{
    // The order matters: the device comes before the effect lookup, and the colour mix may switch
    // to another effect and set values, which has to happen before the meta effect is compiled. A
    // technique is chosen at the end only if none is valid by then.
    m_Binding.TakeDevice();
    m_Binding.FindEffect();
    ApplyColourMix();
    CompileMetaEffect();
    if (!m_Binding.IsTechniqueValid())
        m_Binding.ChooseTechnique();
    // Cleared last because SetIntegerVariable, called from ApplyColourMix, can set it again;
    // cleared earlier, every rebuild would ask for another.
    m_bDirty = false;
}

void Material::ApplyColourMix()
{
    if (!m_Metadata.is_object() || !m_Metadata.contains("diffuseMixMode"))
        return;
    // The pattern is switched only if the current effect is not a mixing one already, so later
    // rebuilds skip the second lookup.
    if (m_Binding.GetName().find("MatDiffMix") == std::string::npos)
    {
        m_Binding.SetEffectPattern("MatDiffMix.*");
        m_Binding.TakeDevice();
        m_Binding.FindEffect();
    }
    // Both names are marked before their values are set, because SetIntegerVariable treats marked
    // entries differently.
    MarkUsedByMeta("MatDiffMixType");
    MarkUsedByMeta("MatDiffMixIndex");

    // Stays in force when the mode is not a string or not a known name; the error is logged and
    // the material is still drawn with mixing.
    int32_t nMode = kDefaultColourMixMode;
    const nlohmann::json& mode = m_Metadata.at("diffuseMixMode");
    if (!mode.is_string())
    {
        g_Log.Printf("Error: \"diffuseMixMode\" of material %s is not a string.\n", m_Name.c_str());
    }
    else
    {
        const std::string name = mode.get<std::string>();
        const auto found = std::find_if(std::begin(kColourMixModes), std::end(kColourMixModes),
                                        [&](const ColourMixMode& row) { return name == row.pszName; });
        if (found != std::end(kColourMixModes))
            nMode = found->nMode;
        else
            g_Log.Printf("Error: Unknown color mix mode: %s in material %s.\n", name.c_str(), m_Name.c_str());
    }
    SetIntegerVariable("MatDiffMixType", nMode);

    int32_t nIndex = 0;
    // A missing key leaves the index at 0 without a message. A value of true gives 1, and 2.9
    // gives 2.
    if (m_Metadata.contains("diffuseMixIndex") && !JsonToSwitch(m_Metadata.at("diffuseMixIndex"), nIndex))
    {
        g_Log.Printf("Error: \"diffuseMixIndex\" of material %s is neither a number nor a boolean.\n", m_Name.c_str());
        nIndex = 0;
    }
    SetIntegerVariable("MatDiffMixIndex", nIndex);
}

Material::IntegerVariableEntry& Material::MarkUsedByMeta(const std::string& name)
{
    // The entry is created if the name is new, so a variable can be marked before it has been
    // given a value.
    IntegerVariableEntry& entry = m_IntegerVariables[name];
    entry.bUsedByMeta = true;
    return entry;
}

Technique* Material::GetTechnique()
{
    if (m_bDirty)
        RebuildEffect();
    // Null means that even a rebuild found no valid technique, so callers have to check.
    return m_Binding.IsTechniqueValid() ? m_Binding.GetChosenTechnique() : nullptr;
}

int Material::GetPassCount()
{
    if (m_bDirty)
        RebuildEffect();
    return m_Binding.IsTechniqueValid() ? m_Binding.GetPassCount() : 0;
}

Technique* Material::GetAmbientTechnique()
{
    if (m_bDirty)
        RebuildEffect();
    return m_Binding.IsTechniqueValid() ? &m_Binding.GetAmbientTechnique() : nullptr;
}

bool Material::HasPassWithStateFlag()
{
    const Technique* pTechnique = GetTechnique();
    return pTechnique && pTechnique->NeedsTangents();
}

bool Material::PassNeedsTangents(int nPass)
{
    if (m_bDirty)
        RebuildEffect();
    return m_Binding.IsTechniqueValid() && m_Binding.PassNeedsTangents(nPass);
}

HRESULT Material::BeginPass(IDirect3DDevice9* pDevice, int nPass)
{
    if (m_bDirty)
        RebuildEffect();
    // Nothing has been sent to the device yet at this point, so a failed call leaves its state as
    // it was.
    if (!m_Binding.IsTechniqueValid() || !pDevice)
        return E_FAIL;
    pDevice->SetMaterial(&m_D3DMaterial);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(m_nAlphaRef));
    // A two-sided material turns culling off; otherwise counter-clockwise faces are dropped, which
    // is also Direct3D 9's default.
    cache.SetRenderState(D3DRS_CULLMODE, m_bTwoSided ? D3DCULL_NONE : D3DCULL_CCW);
    // Done before the binding begins the pass, so that the pass starts with the current values.
    ApplyIntegerVariables();
    m_Binding.BeginPass(nPass);
    if (m_Binding.AreMapsChanged())
    {
        // A coordinate index the meta effect's text was made with moved.
        m_Binding.ClearMapsChanged();
        // The text is thrown away now, but the rebuild waits for the next call that checks
        // m_bDirty; the pass just begun keeps its technique.
        m_Binding.GetMetaText().ClearResult();
        m_bDirty = true;
    }
    return S_OK;
}

// --- Integer variables -------------------------------------------------------------

void Material::SetIntegerVariable(const std::string& name, int32_t nValue)
{
    IntegerVariableEntry& entry = m_IntegerVariables[name];
    const int32_t nOld = entry.nValue;
    entry.nValue = nValue;
    // For an ordinary variable, storing the value is enough, as ApplyIntegerVariables sends it
    // with each pass. Only a changed value that the meta effect uses calls for a rebuild.
    if (!entry.bUsedByMeta || nOld == nValue)
        return;
    m_bDirty = true;
    // The nameless placeholder makes the entry count as bound, so ApplyIntegerVariables neither
    // looks the name up in the technique nor rebuilds because of it.
    if (!entry.pVariable)
        entry.pVariable = std::make_shared<EffectVariable>(std::string(), std::string());
}

void Material::ApplyIntegerVariables()
{
    // A rebuild may add or erase entries, so it comes before the walk.
    const auto unbound = [](const auto& item) { return !item.second.pVariable; };
    if (m_bDirty && std::any_of(m_IntegerVariables.begin(), m_IntegerVariables.end(), unbound))
        RebuildEffect();
    Technique* pTechnique = m_Binding.IsTechniqueValid() ? m_Binding.GetChosenTechnique() : nullptr;
    for (auto& [name, entry] : m_IntegerVariables)
    {
        // Looked up once and then kept until OnEffectUpdate drops it, so later passes skip the
        // search by name.
        if (!entry.pVariable && pTechnique)
            entry.pVariable = pTechnique->GetVariable(name);
        // The cast keeps the bits of negative values: -1 is sent as 0xFFFFFFFF.
        if (entry.pVariable)
            entry.pVariable->SetDword(static_cast<uint32_t>(entry.nValue));
    }
}

// --- Tuning, dumps and reloads ---------------------------------------------------------

void Material::BindTuningVariables(TuningControl& tuning, const std::string& prefix)
{
    Technique* pTechnique = GetTechnique();
    if (!pTechnique)
        return;
    // The tuning tree cannot unbind: the callbacks hold the material weakly
    // and work on whatever technique it holds when they run.
    const std::weak_ptr<Material*> pWeakSelf = m_pSelf;
    pTechnique->BindTuning(tuning, prefix,
                           [pWeakSelf]() -> Technique*
                           {
                               // m_pSelf holds the pointer for as long as the material lives. Once
                               // the material is gone, lock gives null and the callback reports no
                               // technique.
                               const std::shared_ptr<Material*> pSelf = pWeakSelf.lock();
                               return pSelf ? (*pSelf)->GetTechnique() : nullptr;
                           });
}

void Material::DumpMaps() const
{
    std::vector<std::string> names;
    for (int nRole = 0; nRole < kMapRoleCount; ++nRole)
        if (IsMapEnabled(nRole))
            names.push_back(kRoleNames[nRole]);
    // Sorted by name and not by role id, so Diffuse and Alpha are listed as "Alpha, Diffuse".
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    g_Log.Printf("Material: %s\n", m_Name.c_str());
    g_Log.Printf("Maps: %s\n", list.c_str());
}

void Material::OnEffectUpdate(const EffectPtr& pEffect)
{
    const EffectPtr& pAmbient = m_Binding.GetAmbientEffect();
    // Effects are compared by name, since a reloaded effect can be a different object. The ambient
    // effect may be absent, hence the null check before its name is read.
    if (!pEffect ||
        (pEffect->GetName() != m_Binding.GetName() && !(pAmbient && pEffect->GetName() == pAmbient->GetName())))
        return;
    m_bDirty = true;
    // The variables may belong to the technique being replaced. The values stay in the entries and
    // are sent again once new variables are found.
    for (auto& [name, entry] : m_IntegerVariables)
        entry.pVariable.reset();
}
