#pragma once
// A real device shared by the tests of one suite (making one takes seconds
// under Wine), in the state cache during each test.

#include <gtest/gtest.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/TestDevice.h"

template <UINT Width = 256, UINT Height = 256>
class SuiteDevice : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_pDevice = new TestDevice(Width, Height); }
    // The shared buffers let go of the device's buffers before it goes.
    static void TearDownTestSuite()
    {
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        delete s_pDevice;
        s_pDevice = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(s_pDevice->Device(), nullptr) << s_pDevice->Error();
        m_pDevice = s_pDevice->Device();
        CDeviceStateCache::Instance().SetDevice(m_pDevice);
    }
    void TearDown() override
    {
        if (m_pDevice)
            for (DWORD nStage = 0; nStage < 8; ++nStage)
                m_pDevice->SetTexture(nStage, nullptr);
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    static TestDevice* s_pDevice;
    IDirect3DDevice9* m_pDevice = nullptr;
};

template <UINT Width, UINT Height>
TestDevice* SuiteDevice<Width, Height>::s_pDevice = nullptr;
