/*
 * Fills a Direct3D light record from a pack message and keeps it in step with the object's world
 * matrix. Update writes the position and direction into the record, while EnableOnDevice switches
 * the light's slot through the device state cache. A slot outside the cache's range, such as -1,
 * makes no device call.
 */
#include "Engine/Scene/Light.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Scene/Scene.pb.h"

namespace
{
D3DCOLORVALUE ToColour(const ScenePack::Color& c)
{
    return {c.r(), c.g(), c.b(), c.a()};
}
} // namespace

Light::Light(const ScenePack::Light& message) : Object(message.object()), m_pCache(&CDeviceStateCache::Instance())
{
    m_Record.Diffuse = ToColour(message.diffuse());
    m_Record.Specular = ToColour(message.specular());
    m_Record.Ambient = ToColour(message.ambient());
    switch (message.type())
    {
    case ScenePack::Light::SPOT:
        m_Record.Falloff = message.falloff();
        m_Record.Theta = message.theta();
        m_Record.Phi = message.phi();
        // A spot light adds its cone to everything a point light has.
        [[fallthrough]];
    case ScenePack::Light::POINT:
        m_Record.Type = message.type() == ScenePack::Light::SPOT ? D3DLIGHT_SPOT : D3DLIGHT_POINT;
        m_Record.Attenuation0 = message.attenconst();
        m_Record.Attenuation1 = message.attenlinear();
        m_Record.Attenuation2 = message.attenquad();
        m_Record.Range = message.range();
        m_fCullingRange = m_Record.Range;
        break;
    case ScenePack::Light::DIRECTIONAL: m_Record.Type = D3DLIGHT_DIRECTIONAL; break;
    }
    m_ExcludedObjects.assign(message.excludedobject().begin(), message.excludedobject().end());
}

Light::Light(const std::string& name) : Object(name), m_pCache(&CDeviceStateCache::Instance()) {}

void Light::Update(const D3DXMATRIX& parentWorld, BillboardViewer* pViewer)
{
    // A disabled light's record keeps its old position and direction until an Update follows
    // enabling.
    if (!m_bEnabled)
        return;
    Object::Update(parentWorld, pViewer);
    m_Record.Position = {m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43};
    // The light points along the object's negative Z axis, the third matrix row negated: without
    // rotation this is (0, 0, -1). Any scale in the matrix stays in the vector's length.
    m_Record.Direction = {-m_WorldMatrix._31, -m_WorldMatrix._32, -m_WorldMatrix._33};
}

void Light::EnableOnDevice(bool bEnable)
{
    if (m_bEnabled && m_nSlot >= 0 && m_nSlot < static_cast<int>(CDeviceStateCache::kLightCount))
        m_pCache->LightEnable(static_cast<DWORD>(m_nSlot), bEnable ? TRUE : FALSE);
}

void Light::SetAttenuation(float fConstant, float fLinear, float fQuadratic)
{
    m_Record.Attenuation0 = fConstant;
    m_Record.Attenuation1 = fLinear;
    m_Record.Attenuation2 = fQuadratic;
}

bool Light::IsExcluded(const std::string& objectName) const
{
    for (const std::string& name : m_ExcludedObjects)
        if (name == objectName)
            return true;
    return false;
}
