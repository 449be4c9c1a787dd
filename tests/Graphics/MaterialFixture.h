#pragma once
// The fixture of the material tests: the program's manager over the fixture
// effects, made anew for each test, and the recording device in the state
// cache.

#include <gtest/gtest.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

class MaterialFixture : public testing::Test
{
protected:
    // The effects come from that folder of the test data.
    explicit MaterialFixture(const char* pszEffects = "Effects/Material") : m_pszEffects(pszEffects) {}

    void SetUp() override
    {
        EffectManager::Shutdown();
        m_Effects.SetRootPath(TestPaths::Data(m_pszEffects));
        GetMainStorage().AddStorage(&m_Effects, true);
        CDeviceStateCache::Instance().SetDevice(&m_Device);
    }
    void TearDown() override
    {
        CDeviceStateCache::Instance().SetDevice(nullptr);
        EffectManager::Shutdown();
        GetMainStorage().RemoveStorage(&m_Effects);
    }

    const char* m_pszEffects;
    Storage::CDiskStorage m_Effects;
    RecordingDevice m_Device;
};
