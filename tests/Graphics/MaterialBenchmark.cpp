// Materials of one meta effect rebuilt over a few switch sets: the compiles
// must follow the distinct sets, not the materials. Prints compiles, Lua
// runs per material and ms per material for 100 and 1,000 materials over 1,
// 4 and 16 sets.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Support/BenchmarkClock.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

namespace
{
// Measures Material::RebuildEffect for 100 and 1,000 materials whose metadata cycles through 1, 4
// or 16 different settings. Each round starts from an empty EffectManager, builds its materials,
// times the rebuild alone and then compares the manager's compile count with the number of
// settings. The device, the effect storage and the manager are global, so the test puts them in
// place first and takes them down at the end.
constexpr const char* kModes[] = {"MULTIPLY", "OVERLAY", "ADD", "COLOR", "SCREEN"};

TEST(MaterialBenchmark, MetaEffectCompilesPerSwitchSet)
{
    RecordingDevice device;
    // Calls are not recorded, so that bookkeeping does not weigh on the timing.
    device.SetRecording(false);
    CDeviceStateCache::Instance().SetDevice(&device);
    Storage::CDiskStorage effects;
    effects.SetRootPath(TestPaths::Data("Effects/Material"));
    GetMainStorage().AddStorage(&effects, true);
    for (const int nMaterials : {100, 1000})
        for (const int nSets : {1, 4, 16})
        {
            // Drops what the round before compiled; otherwise the count below would include it.
            EffectManager::Shutdown();
            std::vector<std::unique_ptr<Material>> materials;
            TextureImageBytes images;
            CTextureCache cache;
            for (int i = 0; i < nMaterials; ++i)
            {
                const int nSet = i % nSets;
                MaterialSource source;
                source.name = FormatString("M%d", i);
                // Mode and index together are different for each set: set 2 gives ADD with index
                // 1, set 7 gives ADD with index 2.
                source.metadata =
                    FormatString(R"({"diffuseMixMode":"%s","diffuseMixIndex":%d})", kModes[nSet % 5], 1 + nSet / 5);
                materials.push_back(std::make_unique<Material>(source, images, cache));
                materials.back()->SetMapEnabled(kMapDiffuse, true);
                materials.back()->SetEffectName("MatDiffMix.*");
            }
            // Capturing starts after the materials are built, so the counted lines come from the
            // timed loop.
            LogCapture log;
            const double fStart = BenchmarkSeconds();
            for (const std::unique_ptr<Material>& pMaterial : materials)
                pMaterial->RebuildEffect();
            const double fSeconds = BenchmarkSeconds() - fStart;
            const size_t nCompiles = EffectManager::Instance(GetMainStorage()).GetCompiledMetaEffectCount();
            EXPECT_EQ(nCompiles, static_cast<size_t>(nSets));
            for (const std::unique_ptr<Material>& pMaterial : materials)
                EXPECT_NE(pMaterial->GetTechnique(), nullptr);
            std::printf("Material::RebuildEffect, %d materials over %d switch sets: %zu compiles, %.2f Lua runs per "
                        "material, %.3f ms per material\n",
                        nMaterials, nSets, nCompiles, static_cast<double>(log.Count("- generated")) / nMaterials,
                        fSeconds * 1000 / nMaterials);
        }
    EffectManager::Shutdown();
    GetMainStorage().RemoveStorage(&effects);
    CDeviceStateCache::Instance().SetDevice(nullptr);
}
} // namespace
