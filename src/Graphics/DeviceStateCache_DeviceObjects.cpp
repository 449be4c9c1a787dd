// The device state cache's registry of device objects: the owners of
// default-pool resources, asked to let go of them around a device reset.

#include "Engine/Graphics/DeviceStateCache.h"

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DeviceObject.h"
#include "Engine/Utils/Log.h"

void CDeviceStateCache::AddDeviceObject(CDeviceObject* pObject)
{
    m_DeviceObjects.push_back(pObject);
}

void CDeviceStateCache::RemoveDeviceObject(CDeviceObject* pObject)
{
    m_DeviceObjects.remove(pObject);
}

void CDeviceStateCache::ReleaseDeviceObjects()
{
    for (CDeviceObject* pObject : m_DeviceObjects)
        pObject->ReleaseDeviceResources();
}

bool CDeviceStateCache::ResetDevice(D3DPRESENT_PARAMETERS* pParameters)
{
    ReleaseDeviceObjects();
    if (!m_pDevice)
    {
        g_Log.Printf("CDeviceStateCache::ResetDevice: no device\n");
        return false;
    }
    if (!CheckResultText(m_pDevice->Reset(pParameters), "FAILED to reset device: %s\n"))
    {
        Sleep(500);
        return false;
    }
    SetDevice(m_pDevice);
    ReapplyTransforms();
    return true;
}
