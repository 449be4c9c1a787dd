// Figures for loading each of the scene's packs into a scene on the real
// device, against its size, with the shipped effect set.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Support/BenchmarkClock.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"

TEST(ContentBenchmark, EachPackLoadTimeAgainstItsSize)
{
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    CDeviceStateCache::Instance().SetDevice(device.Device());
    EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
    const char* pszFolder = std::getenv("ASHGROVE_CONTENT");
    const std::string folder = pszFolder ? pszFolder : ".";
    Storage::CDiskStorage packs;
    packs.SetRootPath(folder);
    GetMainStorage().AddStorage(&packs, true);
    std::printf("content benchmark: pack, size, load time (best of 3), rate\n");
    for (const char* pszPack : {"Raven.SSS", "Skybox.sss", "AshgroveHall.SSS"})
    {
        const double fMB = TestPaths::FileMB(folder + "\\" + pszPack);
        double fBest = 1e9;
        for (int nRun = 0; nRun < 3; ++nRun)
        {
            Scene scene(device.Device());
            const double fStart = BenchmarkSeconds();
            scene.Load(pszPack, nullptr);
            fBest = std::min(fBest, BenchmarkSeconds() - fStart);
        }
        std::printf("  %-18s %7.2f MB %9.1f ms %8.1f MB/s\n", pszPack, fMB, fBest * 1e3, fMB / fBest);
    }
    GetMainStorage().RemoveStorage(&packs);
    EffectManager::Shutdown();
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    CDeviceStateCache::Instance().SetDevice(nullptr);
}
