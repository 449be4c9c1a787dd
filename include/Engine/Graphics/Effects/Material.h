#pragma once
// The surface description every mesh part draws with: the fixed-function
// colours, the texture maps sorted into roles, optional JSON metadata and
// the effect the material chooses for itself from its maps. The effect is
// rebuilt at the first use after anything it depends on changed.

#include <windows.h>

#include <d3d9.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "Engine/Graphics/Effects/MaterialSource.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/MaterialEffectBinding.h"

class TuningControl;

// The role of a scene pack's map name; kMapUnknown for any other text.
int MapRoleFromName(const std::string& name);
// The program-wide filter of the roles taken from scene packs; a role never
// written reads as enabled.
void SetMapRoleEnabled(int nRole, bool bEnabled);
bool IsMapRoleEnabled(int nRole);

class Material : public EffectUpdateObserver
{
public:
    struct IntegerVariableEntry
    {
        EffectVariablePtr pVariable;
        bool bUsedByMeta = false;
        int32_t nValue = 0;
    };
    using IntegerVariables = std::map<std::string, IntegerVariableEntry>;

    // White diffuse and ambient, two-sided, no maps.
    Material();
    // Fills the material from the pack and loads its maps through the cache.
    // Metadata that is not JSON is logged; the material is made all the same.
    Material(const MaterialSource& source, const TextureImageBytes& images, CTextureCache& cache);
    // A copy under a new name that shares nothing with the source: its
    // integer variables keep values and flags but no effect variable.
    Material(const Material& source, const std::string& name);
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    ~Material() override;

    std::string GetName() const { return m_Name; }
    const D3DMATERIAL9& GetD3DMaterial() const { return m_D3DMaterial; }
    void SetD3DMaterial(const D3DMATERIAL9& material) { m_D3DMaterial = material; }
    int32_t GetAlphaRef() const { return m_nAlphaRef; }
    void SetAlphaRef(int32_t nAlphaRef) { m_nAlphaRef = nAlphaRef; }
    bool IsTwoSided() const { return m_bTwoSided; }
    void SetTwoSided(bool bTwoSided) { m_bTwoSided = bTwoSided; }

    Map* GetMap(int nRole) const { return m_Binding.GetMap(nRole); }
    bool IsMapEnabled(int nRole) const { return m_Binding.IsMapEnabled(nRole); }
    // A change marks the material dirty.
    void SetMapEnabled(int nRole, bool bEnabled);
    bool HasAlphaMap() const { return m_Binding.HasAlphaMap(); }
    uint32_t GetEnabledMapMask() const { return m_Binding.GetEnabledMapMask(); }
    void SetMapFrameRate(int nRole, unsigned nFramesPerSecond);

    const std::string& GetEffectName() const { return m_Binding.GetEffectPattern(); }
    // Both mark the material dirty.
    void SetEffectName(const std::string& pattern);
    void SetAmbientEffectName(const std::string& pattern);
    const nlohmann::json& GetMetadata() const { return m_Metadata; }
    CLocalTimer& GetTimer() { return m_Binding.GetTimer(); }
    MaterialEffectBinding& GetBinding() { return m_Binding; }
    bool IsDirty() const { return m_bDirty; }

    // Finds the effect, applies the colour mix, compiles a meta effect and
    // chooses the technique when none is valid.
    void RebuildEffect();
    // The meta effect's text for this material's switches, generated until
    // no switch is missing and compiled once per distinct set of values.
    void CompileMetaEffect();
    // Null while no technique is valid.
    Technique* GetTechnique();
    // The passes drawn before the light passes of an OmniPass technique.
    Technique* GetAmbientTechnique();
    bool IsOmniPass() const { return m_Binding.IsOmniPass(); }
    bool SetTechnique(const std::string& name) { return m_Binding.SetTechnique(name); }
    // 0 while no technique is valid.
    int GetPassCount();
    // E_FAIL, touching no device state, while no technique is valid.
    HRESULT BeginPass(IDirect3DDevice9* pDevice, int nPass);
    // Whether the chosen technique needs tangent vectors.
    bool HasPassWithStateFlag();
    // Whether the technique pass that pass nPass applies reads them.
    bool PassNeedsTangents(int nPass);

    // A new value of a switch the meta effect reads marks the material dirty.
    void SetIntegerVariable(const std::string& name, int32_t nValue);
    void ApplyIntegerVariables();
    const IntegerVariables& GetIntegerVariables() const { return m_IntegerVariables; }
    const LuaVariableTable& GetMetaVariables() const { return m_MetaVariables; }

    // The chosen technique's vector components follow the tuning variables
    // prefix + Param, whatever technique the material holds by then.
    void BindTuningVariables(TuningControl& tuning, const std::string& prefix);
    void DumpMaps() const;
    void OnEffectUpdate(const EffectPtr& pEffect) override;

    // Switch sets the meta effect is generated for before it stops asking
    // for more names.
    static constexpr int kMaxMetaRounds = 16;

private:
    IntegerVariableEntry& MarkUsedByMeta(const std::string& name);
    void SortMap(const TextureMapSource& map, const TextureImageBytes& images, CTextureCache& cache);
    void ApplyColourMix();
    // Adds the names the Lua asked for to the switches; false when there
    // were none.
    bool TakeMissingVariables(const std::set<std::string>& missing);
    void DumpCompiledText() const;

    D3DMATERIAL9 m_D3DMaterial = {};
    std::string m_Name;
    bool m_bTwoSided = true;
    MaterialEffectBinding m_Binding;
    int32_t m_nAlphaRef = 0;
    IntegerVariables m_IntegerVariables;
    LuaVariableTable m_MetaVariables; // values point into the entries above
    bool m_bDirty = true;
    nlohmann::json m_Metadata;
    // Where this material lives, for tuning callbacks that hold it weakly.
    std::shared_ptr<Material*> m_pSelf;
};
