#include "Engine/DeviceObject.h"

#include "Engine/DeviceStateCache.h"

CDeviceObject::CDeviceObject()
{
    CDeviceStateCache::Instance().AddDeviceObject(this);
}

CDeviceObject::~CDeviceObject()
{
    CDeviceStateCache::Instance().RemoveDeviceObject(this);
}
