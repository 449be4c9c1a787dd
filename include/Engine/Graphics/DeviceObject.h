#pragma once
// Base of every object that owns Direct3D resources of the default pool.
// Construction registers the object with the device state cache, which asks
// every registered object, in registration order, to let go of its resources
// before the device is reset and before it is released at shutdown.

class CDeviceObject
{
public:
    CDeviceObject();
    virtual ~CDeviceObject();
    CDeviceObject(const CDeviceObject&) = delete;
    CDeviceObject& operator=(const CDeviceObject&) = delete;

    // Releases every resource that does not survive a reset, so that the
    // next use creates it again; keeps sizes and system-memory copies. May be
    // called when nothing is held, and several times in a row.
    virtual void ReleaseDeviceResources() = 0;
};
