// A steady frame of 1,000 materials × 3 passes through Material::BeginPass
// on the recording device, with 1, 4 and 8 lights: ns per pass and heap
// allocations per pass, counted by this program's own operator new (none
// are expected: no name is built or looked up per pass).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/ShaderLightList.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Graphics/Effects/NormalizationCubeMap.h"
#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

namespace
{
// Counts heap allocations and time for Material::BeginPass over 1,000 materials of 3 passes with
// 1, 4 and 8 lights. The replaced operator new raises this counter for the whole program. In each
// round the lights go into the state cache, one untimed frame warms up the buffers, and five timed
// frames follow. The test reads the counter before and after those frames and expects no
// difference.
std::atomic<uint64_t> s_nAllocations{0};
} // namespace

// The default array and nothrow forms call this one, so their allocations are counted as well.
void* operator new(std::size_t nSize)
{
    ++s_nAllocations;
    // malloc(0) may return null, which would look like a failure here, while operator new must
    // return a valid pointer even for size 0.
    if (void* p = std::malloc(nSize ? nSize : 1))
        return p;
    throw std::bad_alloc();
}

// Has to be replaced together with operator new, since memory from malloc must go back through
// free.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace
{
class BenchLights : public IShaderLightList
{
public:
    explicit BenchLights(int nCount) : m_Records(static_cast<size_t>(nCount))
    {
        for (D3DLIGHT9& light : m_Records)
        {
            light.Type = D3DLIGHT_POINT;
            light.Diffuse = {1, 1, 1, 1};
            light.Range = 100;
            light.Attenuation1 = 0.5f;
        }
    }
    int GetShaderLightCount() const override { return static_cast<int>(m_Records.size()); }
    ShaderLight GetShaderLight(int i) const override
    {
        // The list hands out pointers into m_Records, which hold because the vector is not resized
        // after construction.
        return {D3DXVECTOR4(float(i), 0, 0, 1), &m_Records[static_cast<size_t>(i)], 100, 10};
    }

private:
    std::vector<D3DLIGHT9> m_Records;
};

TEST(MaterialPassBenchmark, SteadyFrameOfBeginPass)
{
    RecordingDevice device;
    device.SetRecording(false);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetDevice(&device);
    Storage::CDiskStorage effects;
    effects.SetRootPath(TestPaths::Data("Effects/Material"));
    GetMainStorage().AddStorage(&effects, true);
    EffectManager::Shutdown();

    constexpr int kMaterials = 1000;
    constexpr int kPasses = 3;
    std::vector<std::unique_ptr<Material>> materials;
    for (int i = 0; i < kMaterials; ++i)
    {
        materials.push_back(std::make_unique<Material>());
        materials.back()->SetMapEnabled(kMapDiffuse, true);
        materials.back()->SetEffectName("Bench.*");
        // The loops and the figures below count kPasses per material, so another number would make
        // them wrong.
        ASSERT_EQ(materials.back()->GetPassCount(), kPasses);
    }
    for (const int nLights : {1, 4, 8})
    {
        const BenchLights lights(nLights);
        cache.SetActiveLightList(&lights);
        for (int n = 0; n < 8; ++n)
        {
            D3DLIGHT9 light = {};
            light.Type = D3DLIGHT_POINT;
            light.Range = 100;
            cache.SetLight(n, &light);
            // Each round writes all eight slots, so those beyond nLights are switched off: with 4
            // lights, slots 4 to 7.
            cache.LightEnable(n, n < nLights);
        }
        const auto frame = [&]()
        {
            for (const std::unique_ptr<Material>& pMaterial : materials)
                for (int nPass = 0; nPass < kPasses; ++nPass)
                    pMaterial->BeginPass(&device, nPass);
        };
        frame(); // the scratch vectors grow once
        constexpr int kFrames = 5;
        const uint64_t nAllocationsBefore = s_nAllocations;
        const double fStart = BenchmarkSeconds();
        for (int n = 0; n < kFrames; ++n)
            frame();
        const double fSeconds = BenchmarkSeconds() - fStart;
        const double fPasses = double(kFrames) * kMaterials * kPasses;
        // Read before printf, which may allocate itself. The divisor is 5 * 1,000 * 3 = 15,000
        // passes.
        const double fAllocations = double(s_nAllocations - nAllocationsBefore) / fPasses;
        std::printf("Material::BeginPass, %d materials x %d passes, %d lights: %.0f ns per pass, %.3f allocations per "
                    "pass\n",
                    kMaterials, kPasses, nLights, fSeconds * 1e9 / fPasses, fAllocations);
        EXPECT_EQ(fAllocations, 0.0);
    }
    // The list of the last round has gone out of scope, so the cache must not keep its address.
    cache.SetActiveLightList(nullptr);
    // The materials go before the manager whose effects they use, and the device leaves the cache
    // last.
    materials.clear();
    ReleaseNormalizationCubeMap();
    EffectManager::Shutdown();
    GetMainStorage().RemoveStorage(&effects);
    cache.SetDevice(nullptr);
}
} // namespace
