/*
 * Assigns the enabled lights of a list to device slots. Apply makes this list the active one,
 * switches off the slots that are on, then loads enabled lights from slot 0 in list order. It also
 * rebuilds the enabled list, which the index getters read.
 */
#include "Engine/Scene/LightList.h"

#include <algorithm>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Light.h"

LightList::LightList() : m_pCache(&CDeviceStateCache::Instance()) {}

LightList::~LightList()
{
    // Keeps the cache from pointing at a destroyed list.
    if (m_pCache->GetActiveLightList() == this)
        m_pCache->SetActiveLightList(nullptr);
}

void LightList::RemoveLight(Light* pLight)
{
    m_Lights.erase(std::remove(m_Lights.begin(), m_Lights.end(), pLight), m_Lights.end());
    m_EnabledLights.erase(std::remove(m_EnabledLights.begin(), m_EnabledLights.end(), pLight), m_EnabledLights.end());
}

bool LightList::HasLight(const Light* pLight) const
{
    return std::find(m_Lights.begin(), m_Lights.end(), pLight) != m_Lights.end();
}

void LightList::Apply()
{
    m_pCache->SetActiveLightList(this);
    // Slots beyond this list's last enabled light would otherwise stay lit.
    for (DWORD nSlot = 0; nSlot < CDeviceStateCache::kLightCount; ++nSlot)
        if (m_pCache->IsLightEnabled(nSlot))
            m_pCache->LightEnable(nSlot, FALSE);
    m_EnabledLights.clear();
    DWORD nSlot = 0;
    for (Light* pLight : m_Lights)
    {
        if (!pLight->IsEnabled())
            continue;
        pLight->SetSlot(static_cast<int>(nSlot));
        D3DLIGHT9& record = pLight->GetRecord();
        const D3DXVECTOR3* pPosition = pLight->GetWorldPosition();
        // Refreshes the position alone; the direction goes to the device as the record holds it.
        record.Position = {pPosition->x, pPosition->y, pPosition->z};
        m_pCache->SetLight(nSlot, &record);
        if (!m_pCache->IsLightEnabled(nSlot))
            m_pCache->LightEnable(nSlot, TRUE);
        m_EnabledLights.push_back(pLight);
        if (++nSlot == CDeviceStateCache::kLightCount)
            break;
    }
}

void LightList::Renumber()
{
    int nSlot = 0;
    // Changes slot numbers only, not the device or the enabled list: enabled, disabled, enabled
    // gives 0, -1, 1.
    for (Light* pLight : m_Lights)
        pLight->SetSlot(pLight->IsEnabled() ? nSlot++ : -1);
}

Light* LightList::GetEnabledLight(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetEnabledLightCount() ? m_EnabledLights[nIndex] : nullptr;
}

ShaderLight LightList::GetShaderLight(int nIndex) const
{
    // nIndex must lie within the enabled count. The result points to the light's own record, so it
    // must not outlive the light.
    const Light& light = *m_EnabledLights[nIndex];
    const D3DXMATRIX& world = light.GetWorldMatrix();
    return {D3DXVECTOR4(world._41, world._42, world._43, world._44), &light.GetRecord(), light.GetCullingRange(),
            light.GetShaderAttenuationSmoothness()};
}
