#pragma once
// A real device shared by the tests of one suite: making one takes seconds
// under Wine. SharedDevice only keeps the device; SuiteDevice also puts it in
// the state cache during each test.

#include <gtest/gtest.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/TestDevice.h"

template <UINT Width = 256, UINT Height = 256>
class SharedDevice : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_pDevice = new TestDevice(Width, Height); }
    static void TearDownTestSuite()
    {
        delete s_pDevice;
        s_pDevice = nullptr;
    }

    void SetUp() override { ASSERT_NE(s_pDevice->Device(), nullptr) << s_pDevice->Error(); }

    static IDirect3DDevice9* Device() { return s_pDevice->Device(); }

    static TestDevice* s_pDevice;
};

template <UINT Width, UINT Height>
TestDevice* SharedDevice<Width, Height>::s_pDevice = nullptr;

template <UINT Width = 256, UINT Height = 256>
class SuiteDevice : public SharedDevice<Width, Height>
{
protected:
    // The shared buffers let go of the device's buffers before it goes.
    static void TearDownTestSuite()
    {
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        SharedDevice<Width, Height>::TearDownTestSuite();
    }

    void SetUp() override
    {
        SharedDevice<Width, Height>::SetUp();
        if (this->HasFatalFailure())
            return;
        m_pDevice = this->Device();
        CDeviceStateCache::Instance().SetDevice(m_pDevice);
    }
    void TearDown() override
    {
        if (m_pDevice)
            for (DWORD nStage = 0; nStage < 8; ++nStage)
                m_pDevice->SetTexture(nStage, nullptr);
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    IDirect3DDevice9* m_pDevice = nullptr;
};
