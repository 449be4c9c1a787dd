// Lights from the pack and the lighting state they give the device's eight
// slots, seen on the recording device.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Light.h"
#include "Engine/Scene/LightList.h"
#include "Scene/Scene.pb.h"
#include "Support/RecordingDevice.h"

namespace
{
void SetColour(ScenePack::Color* pColour, float r, float g, float b)
{
    pColour->set_r(r), pColour->set_g(g), pColour->set_b(b), pColour->set_a(1.0f);
}

// Sets every field whatever the type, so that the tests can tell which ones a light of that type
// ignores.
ScenePack::Light PackLight(ScenePack::Light::Type type)
{
    ScenePack::Light message;
    message.mutable_object()->set_name("Lamp");
    message.set_type(type);
    SetColour(message.mutable_diffuse(), 1.0f, 0.5f, 0.25f);
    SetColour(message.mutable_specular(), 0.1f, 0.2f, 0.3f);
    SetColour(message.mutable_ambient(), 0.0f, 0.0f, 0.05f);
    message.set_range(800.0f);
    message.set_falloff(1.5f);
    message.set_attenconst(1.0f);
    message.set_attenlinear(0.01f);
    message.set_attenquad(0.001f);
    message.set_theta(0.4f);
    message.set_phi(0.9f);
    message.add_excludedobject("Water_01");
    message.add_excludedobject("Sky");
    return message;
}

// Points the shared state cache at this fixture's recording device. TearDown detaches it before
// the members are destroyed, so the cache does not keep a pointer to a dead device between tests.
class LightListTest : public ::testing::Test
{
protected:
    void SetUp() override { CDeviceStateCache::Instance().SetDevice(&m_Device); }
    void TearDown() override { CDeviceStateCache::Instance().SetDevice(nullptr); }

    // n lights at x = 10 i, all enabled.
    void MakeLights(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            m_Lights.push_back(std::make_unique<Light>("Light" + std::to_string(i)));
            m_Lights.back()->SetLocalPosition(10.0f * i, 0, 0);
            m_Lights.back()->Enable();
            // Enable has to come first: Update does not place a disabled light, and the record's
            // position would stay at 0.
            m_Lights.back()->Update(*D3DXMatrixIdentity(&m_Identity), nullptr);
            // The list is given a raw pointer and m_Lights keeps ownership. m_List is declared
            // last and so is destroyed first, while the lights still exist.
            m_List.AddLight(m_Lights.back().get());
        }
    }
    // Reads two slots beyond the eight in use, so a light switched on past the limit would show
    // up. The index in the result is the slot number.
    std::vector<bool> DeviceSlotsOn()
    {
        std::vector<bool> on;
        for (DWORD i = 0; i < 10; ++i)
        {
            BOOL bOn = FALSE;
            m_Device.GetLightEnable(i, &bOn);
            on.push_back(bOn != FALSE);
        }
        return on;
    }

    RecordingDevice m_Device;
    D3DXMATRIX m_Identity;
    std::vector<std::unique_ptr<Light>> m_Lights;
    LightList m_List;
};
} // namespace

TEST(LightTest, PackLightsFillTheRecordByType)
{
    const Light spot(PackLight(ScenePack::Light::SPOT));
    const D3DLIGHT9& s = spot.GetRecord();
    EXPECT_EQ(spot.GetType(), 1);
    EXPECT_EQ(spot.GetName(), "Lamp");
    EXPECT_EQ(s.Type, D3DLIGHT_SPOT);
    EXPECT_EQ(s.Diffuse.g, 0.5f);
    EXPECT_EQ(s.Specular.b, 0.3f);
    EXPECT_EQ(s.Ambient.b, 0.05f);
    EXPECT_EQ(s.Range, 800.0f);
    EXPECT_EQ(s.Falloff, 1.5f);
    EXPECT_EQ(s.Theta, 0.4f);
    EXPECT_EQ(s.Phi, 0.9f);
    EXPECT_EQ(s.Attenuation1, 0.01f);
    EXPECT_EQ(spot.GetCullingRange(), 800.0f);
    // A light built from the pack starts disabled, with slot number 0.
    EXPECT_FALSE(spot.IsEnabled());
    EXPECT_EQ(spot.GetSlot(), 0);

    // Falloff, theta and phi belong to spot lights: the message carries 1.5, 0.4 and 0.9, yet a
    // point light's record holds 0 for all three. Range and attenuation are kept.
    const Light point(PackLight(ScenePack::Light::POINT));
    const D3DLIGHT9& p = point.GetRecord();
    EXPECT_EQ(p.Type, D3DLIGHT_POINT);
    EXPECT_EQ(p.Falloff, 0.0f);
    EXPECT_EQ(p.Theta, 0.0f);
    EXPECT_EQ(p.Phi, 0.0f);
    EXPECT_EQ(p.Attenuation0, 1.0f);
    EXPECT_EQ(p.Attenuation2, 0.001f);
    EXPECT_EQ(point.GetCullingRange(), 800.0f);

    // A directional light keeps its colours but drops range, attenuation and cone angles, and its
    // culling range is 0 despite the 800 in the message.
    const Light sun(PackLight(ScenePack::Light::DIRECTIONAL));
    const D3DLIGHT9& d = sun.GetRecord();
    EXPECT_EQ(d.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(d.Diffuse.r, 1.0f);
    EXPECT_EQ(d.Range, 0.0f);
    EXPECT_EQ(d.Attenuation0, 0.0f);
    EXPECT_EQ(d.Theta, 0.0f);
    EXPECT_EQ(sun.GetCullingRange(), 0.0f);

    ScenePack::Light bare = PackLight(ScenePack::Light::POINT);
    bare.clear_range();
    bare.clear_attenconst();
    EXPECT_EQ(Light(bare).GetRecord().Range, 0.0f) << "absent fields read as 0";
    EXPECT_EQ(Light(bare).GetRecord().Attenuation0, 0.0f);
}

TEST(LightTest, ExclusionIsExactAndUpdateFollowsTheNodeOnlyWhenEnabled)
{
    Light light(PackLight(ScenePack::Light::SPOT));
    EXPECT_TRUE(light.IsExcluded("Water_01"));
    EXPECT_TRUE(light.IsExcluded("Sky"));
    EXPECT_FALSE(light.IsExcluded("water_01")) << "case-sensitive";
    EXPECT_FALSE(light.IsExcluded("Water"));

    D3DXMATRIX identity, world;
    D3DXMatrixIdentity(&identity);
    // With D3DX's row vectors the third row, the node's Z axis, becomes (0, -1, 0). The expected
    // direction of (0, 1, 0) is therefore that axis negated.
    D3DXMatrixRotationX(&world, D3DX_PI / 2);
    // The translation goes in after the rotation call, which writes the whole matrix and would
    // reset it to 0.
    world._41 = 5, world._42 = 6, world._43 = 7;
    light.SetLocalMatrix(world);
    light.Update(identity, nullptr);
    EXPECT_EQ(light.GetRecord().Position.x, 0.0f) << "a disabled light is not placed";

    light.Enable();
    light.Update(identity, nullptr);
    EXPECT_EQ(light.GetRecord().Position.x, 5.0f);
    EXPECT_EQ(light.GetRecord().Position.z, 7.0f);
    // Rotated a quarter turn about X, the node's Z axis points along −Y.
    EXPECT_NEAR(light.GetDirection().y, 1.0f, 1e-6f);
    EXPECT_NEAR(light.GetDirection().z, 0.0f, 1e-6f);

    light.SetDiffuse(0.2f, 0.3f, 0.4f);
    EXPECT_EQ(light.GetRecord().Diffuse.a, 1.0f);
    // From here the two ranges differ, as the culling range keeps the 800 it took from the pack.
    light.SetRange(50);
    EXPECT_EQ(light.GetCullingRange(), 800.0f) << "the record's range only";
}

TEST_F(LightListTest, TenLightsFillEightSlotsInListOrderAndApplyTwiceIsStable)
{
    MakeLights(10);
    m_List.Apply();
    EXPECT_EQ(CDeviceStateCache::Instance().GetActiveLightList(), &m_List);
    EXPECT_EQ(m_List.GetEnabledLightCount(), 8);
    EXPECT_EQ(m_List.GetEnabledLight(7), m_Lights[7].get());
    // Asking for an index past the enabled lights gives null.
    EXPECT_EQ(m_List.GetEnabledLight(8), nullptr);
    EXPECT_EQ(m_Device.CountOf("SetLight"), 8u);
    const std::vector<bool> eightOn = {true, true, true, true, true, true, true, true, false, false};
    EXPECT_EQ(DeviceSlotsOn(), eightOn);
    D3DLIGHT9 record;
    m_Device.GetLight(3, &record);
    // Light i stands at x = 10 i, so 30 in slot 3 shows that the slots follow the list order.
    EXPECT_EQ(record.Position.x, 30.0f);
    EXPECT_EQ(CDeviceStateCache::Instance().GetEnabledLightCount(), 8);

    // A second Apply must start its counting afresh; if it added to the old count, the list or the
    // cache would report more than 8.
    m_List.Apply();
    EXPECT_EQ(DeviceSlotsOn(), eightOn);
    EXPECT_EQ(CDeviceStateCache::Instance().GetEnabledLightCount(), 8);
    EXPECT_EQ(m_List.GetEnabledLightCount(), 8);
    // This 0 is the number the light started with, so a slot number of 0 does not by itself mean
    // that the light holds slot 0.
    EXPECT_EQ(m_Lights[9]->GetSlot(), 0) << "a light past the eighth keeps its slot number";
}

TEST_F(LightListTest, ADisabledLightTakesNoSlotAndRenumberSkipsIt)
{
    MakeLights(4);
    m_Lights[1]->Disable();
    m_List.Apply();
    EXPECT_EQ(m_List.GetEnabledLightCount(), 3);
    // Lights after the disabled one move up: light 2 takes slot 1, which is why the device's slot
    // 1 reads x = 20 below.
    EXPECT_EQ(m_Lights[2]->GetSlot(), 1);
    EXPECT_EQ(m_Lights[3]->GetSlot(), 2);
    EXPECT_EQ(DeviceSlotsOn(), std::vector<bool>({true, true, true, false, false, false, false, false, false, false}));
    D3DLIGHT9 record;
    m_Device.GetLight(1, &record);
    EXPECT_EQ(record.Position.x, 20.0f);

    m_List.Renumber();
    // Renumber marks a disabled light with -1 and gives the enabled ones the same numbers as Apply
    // did.
    EXPECT_EQ(m_Lights[1]->GetSlot(), -1);
    EXPECT_EQ(m_Lights[3]->GetSlot(), 2);
    m_Lights[1]->EnableOnDevice(false);
    // The three calls are those Apply made for the enabled lights; the EnableOnDevice call above
    // added none.
    EXPECT_EQ(m_Device.CountOf("LightEnable"), 3u) << "a disabled light never switches a slot";

    // Light 2 holds slot 1, so switching it must change slot 1 in the cache, not slot 2.
    m_Lights[2]->EnableOnDevice(false);
    EXPECT_FALSE(CDeviceStateCache::Instance().IsLightEnabled(1));
    m_Lights[2]->EnableOnDevice(true);
    EXPECT_TRUE(CDeviceStateCache::Instance().IsLightEnabled(1));
}

TEST_F(LightListTest, AFailedLightEnableLeavesTheSlotOffAndADeletedListLeavesTheCache)
{
    MakeLights(2);
    // Only the first LightEnable call fails, so slot 0 is refused and slot 1 succeeds. The cache
    // must record what the device accepted, not what was asked for.
    m_Device.SetResultsOnce("LightEnable", {D3DERR_INVALIDCALL});
    m_List.Apply();
    EXPECT_FALSE(CDeviceStateCache::Instance().IsLightEnabled(0));
    EXPECT_TRUE(CDeviceStateCache::Instance().IsLightEnabled(1));
    EXPECT_EQ(CDeviceStateCache::Instance().GetEnabledLightCount(), 1);
    {
        // This list is empty, so applying it has to switch off slot 1, left on by m_List. It is
        // destroyed at the end of the block while still active, and the cache must then hold null,
        // not a dangling pointer or the earlier list.
        LightList other;
        other.Apply();
        EXPECT_EQ(CDeviceStateCache::Instance().GetActiveLightList(), &other);
        EXPECT_EQ(CDeviceStateCache::Instance().GetEnabledLightCount(), 0);
    }
    EXPECT_EQ(CDeviceStateCache::Instance().GetActiveLightList(), nullptr);
}
