/*
 * Registers a CDeviceObject with the device state cache on construction and unregisters it on
 * destruction.
 */
#include "Engine/Graphics/DeviceObject.h"

#include "Engine/Graphics/DeviceStateCache.h"

CDeviceObject::CDeviceObject()
{
    CDeviceStateCache::Instance().AddDeviceObject(this);
}

CDeviceObject::~CDeviceObject()
{
    CDeviceStateCache::Instance().RemoveDeviceObject(this);
}
