#pragma once
// A material's private copy of the effect that suits its maps: the effect
// search by name pattern and enabled map names, the technique choice and the
// technique's passes. The material's eleven maps live here by value, listed
// under the names effects know them by.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Utils/Timer.h"
#include "Graphics/Effects/Effect.h"

class Material;
class CDeviceStateCache;

// Role ids, also the map kinds of the maps.
enum MapRole : int
{
    kMapDiffuse = 0,
    kMapDiffuse2 = 1,
    kMapDiffuse3 = 2,
    kMapBump = 3,
    kMapEnvironment = 4,
    kMapAlpha = 5,
    kMapLight = 6,
    kMapDiffuseAlpha = 7,
    kMapEnvAlpha = 8,
    kMapProjection = 9,
    kMapSpecular = 10,
    kMapUnknown = 11,
};
constexpr int kMapRoleCount = 11;

struct MaterialMapEntry
{
    std::string name;    // as effects see the map
    Map* pMap = nullptr; // one of the binding's own maps
    bool bEnabled = false;
};

class MaterialEffectBinding : public Effect
{
public:
    explicit MaterialEffectBinding(Material* pOwner);
    // Shares nothing with the source: the map list points at this binding's
    // own maps, and no technique is chosen until the next choice.
    MaterialEffectBinding(const MaterialEffectBinding& other);
    MaterialEffectBinding& operator=(const MaterialEffectBinding&) = delete;

    // Copies the effect that matches the pattern and the enabled map names;
    // logs when none does and keeps what it held. The technique becomes
    // invalid either way.
    void FindEffect();
    // The first technique; applies every pass once inside one save scope,
    // so that nothing it sets outlives the call.
    void ChooseTechnique();
    // A technique of the current effect by name; false when none was found,
    // the name is the current override, or no technique has it.
    bool SetTechnique(const std::string& name);
    // Another copy of the current effect (a compiled one from the cache);
    // the technique is chosen again.
    void TakeEffect(const Effect& effect);

    // The chosen technique's passes (1 without one).
    int GetPassCount();
    // Refreshes the tracked coordinate indices and applies the pass.
    void BeginPass(int nPass);
    // Marks the maps changed when a tracked map's coordinate index moved.
    void RefreshTrackedTexCoordIndices();

    bool IsEffectFound() const { return m_bEffectFound; }
    bool IsMetaReset() const { return m_bMetaReset; }
    void ClearMetaReset() { m_bMetaReset = false; }
    bool IsTechniqueValid() const { return m_bTechniqueValid; }
    void ClearTechniqueValid() { m_bTechniqueValid = false; }
    bool AreMapsChanged() const { return m_bMapsChanged; }
    void ClearMapsChanged() { m_bMapsChanged = false; }
    bool IsOmniPass() const { return m_bOmniPass; }
    Technique* GetChosenTechnique() const { return m_pChosenTechnique; }
    Material* GetOwner() const { return m_pOwner; }
    void SetOwner(Material* pOwner) { m_pOwner = pOwner; }
    const std::string& GetEffectPattern() const { return m_EffectPattern; }
    void SetEffectPattern(const std::string& pattern) { m_EffectPattern = pattern; }
    const std::string& GetAmbientEffectPattern() const { return m_AmbientEffectPattern; }
    void SetAmbientEffectPattern(const std::string& pattern) { m_AmbientEffectPattern = pattern; }
    const std::string& GetTechniqueOverride() const { return m_TechniqueOverride; }
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }
    // Takes the state cache's device unless one is set.
    void TakeDevice();
    CLocalTimer& GetTimer() { return m_Timer; }

    const std::vector<MaterialMapEntry>& GetMapList() const { return m_MapList; }
    Map* GetMap(int nRole) const { return IsRole(nRole) ? m_MapList[nRole].pMap : nullptr; }
    bool IsMapEnabled(int nRole) const { return IsRole(nRole) && m_MapList[nRole].bEnabled; }
    void SetMapEnabled(int nRole, bool bEnabled);
    uint32_t GetEnabledMapMask() const;
    bool HasAlphaMap() const { return IsMapEnabled(kMapDiffuseAlpha) || IsMapEnabled(kMapAlpha); }
    // The names of the enabled entries, in role order.
    std::vector<std::string> GetEnabledMapNames() const;

    DiffuseMap& GetDiffuseMap() { return m_Diffuse; }
    AlphaMap& GetAlphaMap() { return m_Alpha; }
    DiffuseAlphaMap& GetDiffuseAlphaMap() { return m_DiffuseAlpha; }

    // Coordinate indices by role, read by the meta effect's Lua; values
    // keep their place while the binding lives.
    std::map<int, int32_t>& GetTrackedTexCoordIndices() { return m_TrackedTexCoordIndices; }

    // Program-wide: compiled meta effect texts are written to the folder
    // "CompiledMetaEffects".
    static void SetCompiledMetaEffectsDump(bool bOn);
    static bool IsCompiledMetaEffectsDumpOn();

private:
    static bool IsRole(int nRole) { return nRole >= 0 && nRole < kMapRoleCount; }
    void MakeMapList();
    void LogNoEffect(const std::string& objectName) const;

    // The per-map, standard and light variables are filled in by the
    // standard-variable and multi-light steps; these are their places in the
    // technique choice.
    void RebindMapVariables() {}
    void BindStandardVariables() {}
    void SetUpOmniPass() {}
    void UpdateStandardVariables(int /*nPass*/) {}
    void UpdatePassVariables(int /*nLight*/) {}

    bool m_bEffectFound = false;
    bool m_bMetaReset = false;
    std::string m_EffectPattern = "Basic.*";
    Technique* m_pChosenTechnique = nullptr; // one of this effect's techniques
    IDirect3DDevice9* m_pDevice = nullptr;   // the state cache's
    CDeviceStateCache* m_pCache;             // the program's
    Material* m_pOwner;                      // the material holding this binding
    CLocalTimer m_Timer;
    std::vector<MaterialMapEntry> m_MapList;
    DiffuseMap m_Diffuse, m_Diffuse2, m_Diffuse3, m_Bump;
    EnvironmentMap m_Environment;
    AlphaMap m_Alpha;
    LightMap m_Light;
    DiffuseAlphaMap m_DiffuseAlpha;
    AlphaMap m_EnvAlpha;
    ProjectionMap m_Projection;
    EnvironmentMap m_Specular;
    bool m_bOmniPass = false;
    std::string m_AmbientEffectPattern = "Basic.*";
    int m_nPassCount = 0;
    bool m_bTechniqueValid = false;
    bool m_bMapsChanged = false;
    std::map<int, int32_t> m_TrackedTexCoordIndices;
    std::string m_TechniqueOverride;
};
