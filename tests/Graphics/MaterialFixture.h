#pragma once
// The fixture of the material tests: the program's manager over the fixture
// effects, made anew for each test, and the recording device in the state
// cache.

#include <gtest/gtest.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/MetaStorage.h"
#include "Graphics/Effects/EffectManager.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

class MaterialFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        EffectManager::Shutdown();
        m_Effects.SetRootPath(TestPaths::Data("Effects/Material"));
        GetMainStorage().AddStorage(&m_Effects, true);
        CDeviceStateCache::Instance().SetDevice(&m_Device);
    }
    void TearDown() override
    {
        CDeviceStateCache::Instance().SetDevice(nullptr);
        EffectManager::Shutdown();
        GetMainStorage().RemoveStorage(&m_Effects);
    }

    Storage::CDiskStorage m_Effects;
    RecordingDevice m_Device;
};
