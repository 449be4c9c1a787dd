#pragma once
// The scene's lighting state: its lights in the order the scene added them,
// and the enabled ones that hold the device's eight light slots after each
// Apply. Geometry objects cull lights per object against this list.

#include <vector>

#include "Engine/Graphics/Effects/ShaderLightList.h"

class CDeviceStateCache;
class Light;

class LightList : public IShaderLightList
{
public:
    LightList();
    // Clears the cache's current light list when it is this one.
    ~LightList();
    LightList(const LightList&) = delete;
    LightList& operator=(const LightList&) = delete;

    // The list does not own the light.
    void AddLight(Light* pLight) { m_Lights.push_back(pLight); }
    // Every occurrence, also from the lights of the last Apply.
    void RemoveLight(Light* pLight);
    bool HasLight(const Light* pLight) const;
    // Becomes the cache's current list, switches every slot off and gives
    // the first eight enabled lights, in list order, slots 0 to 7; later
    // enabled lights stay dark and keep their slot numbers.
    void Apply();
    // Enabled lights 0, 1, 2, … in list order; disabled lights −1.
    void Renumber();

    int GetLightCount() const { return static_cast<int>(m_Lights.size()); }
    Light* GetLight(int nIndex) const { return m_Lights[nIndex]; }
    int GetEnabledLightCount() const { return static_cast<int>(m_EnabledLights.size()); }
    // Null past the lights of the last Apply.
    Light* GetEnabledLight(int nIndex) const;

    // The enabled lights as the materials read them.
    int GetShaderLightCount() const override { return GetEnabledLightCount(); }
    ShaderLight GetShaderLight(int nIndex) const override;

private:
    std::vector<Light*> m_Lights;
    std::vector<Light*> m_EnabledLights;
    CDeviceStateCache* m_pCache;
};
