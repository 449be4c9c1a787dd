#pragma once
// A material's private copy of the effect that suits its maps: the effect
// search by name pattern and enabled map names, the technique choice and the
// technique's passes. The material's eleven maps live here by value, listed
// under the names effects know them by.

#include <windows.h>

#include <d3dx9.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Utils/Timer.h"
#include "Engine/Graphics/Effects/Effect.h"
#include "Engine/Graphics/Effects/MapVariableGroup.h"

class Material;
class CDeviceStateCache;
class IShaderLightList;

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

// The standard variables a technique may declare, filled from the state
// cache, the applied camera, the lights, the maps and the material's timer.
enum StandardVariableId : int
{
    kStdWorldViewProjectionMatrix = 0,
    kStdViewProjectionMatrix = 1,
    kStdWorldViewMatrix = 2,
    kStdWorldMatrix = 3,
    kStdInverseWorldMatrix = 4,
    kStdEyePosition = 5,
    kStdTextureFactor = 6,
    kStdInverseTransposeWorldMatrix = 7,
    kStdNormalizationCubeMap = 8,
    kStdLightPosition = 9,
    kStdLightRangeValues = 10,
    kStdLightMaterialAmbient = 11,
    kStdLightMaterialDiffuse = 12,
    kStdLightMaterialSpecular = 13,
    kStdMaterialDiffuse = 14,
    kStdEnvironmentType = 15,
    kStdInverseTransposeWorldViewMatrix = 16,
    kStdSpecularType = 17,
    kStdInverseTransposeViewMatrix = 18,
    kStdFogColor = 20,
    kStdFogDensity = 21,
    kStdFogLinearParameters = 22,
    kStdAmbient = 23,
    kStdAmbientColor = 24,
    kStdLightRange = 25,
    kStdLightDirection = 26,
    kStdShaderLightParameters = 27,
    kStdTime = 28,
    kStdProjectionMatrix = 29,
    kStdViewMatrix = 30,
    kStdDepthBias = 31,
    kStdClipPlane = 32,
    kStdFogParams = 33,
};

// 0.04 / Attenuation1; 0 without a linear term.
float LinearAttenuationDistance(float fAttenuation1);
// (−1 / range, −1 / smoothness, range / smoothness + 1, its inverse), finite
// for a range of 0 and a smoothness of 0.
D3DXVECTOR4 ShaderLightParameters(float fRange, float fSmoothness);
// Without any technique: the interpolated diffuse colour and alpha, stage 1
// off.
void SetFixedFunctionStates(CDeviceStateCache& cache);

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

    // 1 without a technique; the technique's passes, under OmniPass once per
    // enabled light slot after the ambient technique's passes.
    int GetPassCount();
    // Writes the pass's variables and applies its states; without a
    // technique, the fixed-function states (and once a line that no effect
    // was found).
    void BeginPass(int nPass);
    // The light slot a pass draws, or −1.
    int GetLightForPass(int nPass) const;
    // The technique pass a pass applies.
    int GetPassInTechnique(int nPass) const;
    // Whether that pass (an ambient one under OmniPass) reads tangent frames.
    bool PassNeedsTangents(int nPass) const;
    // Marks the maps changed when a tracked map's coordinate index moved.
    void RefreshTrackedTexCoordIndices();

    // The multi-light steps.
    void BindLightVariables();
    // From the slot's light record and the device's material.
    void SetLightVariables(int nSlot);
    void FindAmbientEffect();
    void BindAmbientVariables();
    void BeginAmbientPass(int nPass);
    void BeginLightingPass(int nPass);

    // The per-map groups, bound to the chosen technique and written with
    // force.
    void RebindMapVariables();
    // Appends the standard names the technique declares to the bindings.
    void BindStandardVariables(Technique& technique);
    // Every bound standard variable, the pass's light being the light at
    // that position of the current light list.
    void UpdateStandardVariables(int nLight);
    // The enabled maps' groups (unforced), then the standard variables.
    void UpdatePassVariables(int nLight);

    // Program-wide: the depth bias of every light pass after the first.
    static void SetLightPassDepthBias(float fBias);
    static float GetLightPassDepthBias();

    bool IsEffectFound() const { return m_bEffectFound; }
    bool IsMetaReset() const { return m_bMetaReset; }
    void ClearMetaReset() { m_bMetaReset = false; }
    bool IsTechniqueValid() const { return m_bTechniqueValid; }
    void ClearTechniqueValid() { m_bTechniqueValid = false; }
    bool AreMapsChanged() const { return m_bMapsChanged; }
    void ClearMapsChanged() { m_bMapsChanged = false; }
    bool IsOmniPass() const { return m_bOmniPass; }
    bool SetOmniPass(bool bOmniPass)
    {
        m_bOmniPass = bOmniPass;
        return true;
    }
    const EffectPtr& GetAmbientEffect() const { return m_pAmbientEffect; }
    Technique& GetAmbientTechnique() { return m_AmbientTechnique; }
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

    struct StandardBinding
    {
        EffectVariablePtr pVariable;
        StandardVariableId id;
    };
    struct PassInputs;
    void SetUpOmniPass();
    void UpdateLightVariable(const StandardBinding& binding, PassInputs& inputs, int nLight);
    // One entry per light of the list, padded to the declared size.
    void UpdateLightArray(const StandardBinding& binding, PassInputs& inputs, const IShaderLightList& list);
    static int ScratchIndex(StandardVariableId id);
    uint8_t GetTextureFactorOpacity() const;
    // The n-th enabled light slot, counted from slot 0; −1 beyond them.
    int GetEnabledSlot(int n) const;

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
    std::vector<MapVariableGroup> m_MapGroups; // one per map-list entry
    std::vector<StandardBinding> m_StandardBindings;
    bool m_bOmniPass = false;
    bool m_bReportOnce = true;
    EffectPtr m_pAmbientEffect; // the manager's
    Technique m_AmbientTechnique;
    EffectVariablePtr m_LightVariables[8];
    // Diffuse, Light, Environment, Bump and EnvironmentAlpha.
    MapVariableGroup m_AmbientGroups[5];
    EffectVariablePtr m_pAmbientTextureFactor;
    // The array light rows' values, kept between passes with their capacity.
    std::vector<D3DXVECTOR4> m_LightScratch[8];
    std::string m_AmbientEffectPattern = "Basic.*";
    int m_nPassCount = 0;
    bool m_bTechniqueValid = false;
    bool m_bMapsChanged = false;
    std::map<int, int32_t> m_TrackedTexCoordIndices;
    std::string m_TechniqueOverride;
};
