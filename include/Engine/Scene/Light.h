#pragma once
// A light source in the scene: a Direct3D light record filled from the pack,
// placed each frame from the node's world matrix, and switched in one of the
// device's eight light slots through the state cache.

#include <string>
#include <vector>

#include "Engine/Scene/Object.h"

namespace ScenePack
{
class Light;
}
class CDeviceStateCache;

class Light : public Object
{
public:
    // Point and spot lights take the pack's range and attenuation (spot
    // lights also falloff, theta and phi); a directional light takes only
    // its colours and has culling range 0. Absent fields read as 0.
    explicit Light(const ScenePack::Light& message);
    explicit Light(const std::string& name);
    ~Light() override = default;

    int GetType() const override { return 1; }
    // A disabled light is not placed; an enabled one takes the world
    // translation as position and minus the node's Z axis as direction.
    void Update(const D3DXMATRIX& parentWorld, BillboardViewer* pViewer) override;

    void Enable() { m_bEnabled = true; }
    void Disable() { m_bEnabled = false; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetSlot(int nSlot) { m_nSlot = nSlot; }
    int GetSlot() const { return m_nSlot; }
    // Switches the light's slot on the device, when the light is enabled
    // and its slot is one of the device's eight.
    void EnableOnDevice(bool bEnable);

    const D3DLIGHT9& GetRecord() const { return m_Record; }
    D3DLIGHT9& GetRecord() { return m_Record; }
    void SetDiffuse(const D3DCOLORVALUE& colour) { m_Record.Diffuse = colour; }
    void SetDiffuse(float r, float g, float b) { m_Record.Diffuse = {r, g, b, 1.0f}; }
    void SetSpecular(const D3DCOLORVALUE& colour) { m_Record.Specular = colour; }
    void SetSpecular(float r, float g, float b) { m_Record.Specular = {r, g, b, 1.0f}; }
    void SetAttenuation(float fConstant, float fLinear, float fQuadratic);
    // The record's range only; culling keeps its own.
    void SetRange(float fRange) { m_Record.Range = fRange; }
    void SetCullingRange(float fRange) { m_fCullingRange = fRange; }
    float GetCullingRange() const { return m_fCullingRange; }
    const D3DVECTOR& GetDirection() const { return m_Record.Direction; }
    void SetShaderAttenuationSmoothness(float f) { m_fShaderAttenuationSmoothness = f; }
    float GetShaderAttenuationSmoothness() const { return m_fShaderAttenuationSmoothness; }

    // Exact, case-sensitive match against the pack's excluded object names.
    bool IsExcluded(const std::string& objectName) const;
    const std::vector<std::string>& GetExcludedObjects() const { return m_ExcludedObjects; }

private:
    D3DLIGHT9 m_Record{};
    bool m_bEnabled = false;
    int m_nSlot = 0;
    std::vector<std::string> m_ExcludedObjects;
    CDeviceStateCache* m_pCache;
    float m_fCullingRange = 0.0f;
    float m_fShaderAttenuationSmoothness = 0.0f;
};
