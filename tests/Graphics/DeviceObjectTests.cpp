// Device objects are told to let go of their resources in registration
// order, before the device is reset, and never after their destruction.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Graphics/DeviceObject.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

using testing::ElementsAre;

namespace
{
// Checks when, in what order and how often the shared cache instance calls ReleaseDeviceResources
// on device objects. The tests do not register their objects by hand, yet expect them to be told:
// construction enters an object and destruction takes it out. Each NamedObject appends its name to
// a vector owned by the test, which is declared first and so outlives the objects.
class NamedObject : public CDeviceObject
{
public:
    NamedObject(std::string name, std::vector<std::string>& told) : m_Name(std::move(name)), m_Told(told) {}

    void ReleaseDeviceResources() override { m_Told.push_back(m_Name); }

private:
    std::string m_Name;
    std::vector<std::string>& m_Told;
};

TEST(DeviceObject, ObjectsAreToldInRegistrationOrder)
{
    std::vector<std::string> told;
    NamedObject first("first", told);
    NamedObject second("second", told);
    {
        NamedObject gone("gone", told);
    }
    NamedObject third("third", told);
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    EXPECT_THAT(told, ElementsAre("first", "second", "third"));
}

TEST(DeviceObject, OneDestructionRemovesADoubleRegistration)
{
    std::vector<std::string> told;
    NamedObject witness("witness", told);
    {
        NamedObject twice("twice", told);
        // Construction has already registered the object, so this adds a second entry and one
        // release tells it twice.
        CDeviceStateCache::Instance().AddDeviceObject(&twice);
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        EXPECT_THAT(told, ElementsAre("witness", "twice", "twice"));
        // Emptied so that the last check sees only what is told after the destruction.
        told.clear();
    }
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    EXPECT_THAT(told, ElementsAre("witness"));
}

// Releases before the device is reset: no Reset has reached the device yet.
class ResetWatcher : public CDeviceObject
{
public:
    explicit ResetWatcher(const RecordingDevice& device) : m_Device(device) {}

    // Notes how many resets the device has seen at this moment; 0 means the release came first.
    void ReleaseDeviceResources() override { m_ResetsSeen.push_back(m_Device.CountOf("Reset")); }

    std::vector<size_t> m_ResetsSeen;

private:
    const RecordingDevice& m_Device;
};

TEST(DeviceObject, AResetTellsTheObjectsBeforeTheDeviceResets)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    RecordingDevice device;
    cache.SetDevice(&device);
    ResetWatcher watcher(device);
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(640, 480);
    EXPECT_TRUE(cache.ResetDevice(&parameters));
    // The shared instance outlives this local device, so it must not keep the pointer.
    cache.SetDevice(nullptr);
    EXPECT_THAT(watcher.m_ResetsSeen, ElementsAre(0u));
    EXPECT_EQ(device.CountOf("Reset"), 1u);
}
} // namespace
