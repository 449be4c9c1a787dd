// Figures for the per-pass work of texture maps: HasChanged, UpdateTransform
// and GetTexture over 1,000 maps, static and animated.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Engine/Graphics/Effects/Map.h"
#include "Support/BenchmarkClock.h"

// Times one pass of map work, UpdateTransform, then HasChanged, then GetTexture, over 100 and
// 1,000 DiffuseMap objects, first without and then with texture coordinate animation. The global
// timer is switched to debug mode for the run and back to real mode at the end. The figures are
// printed and not asserted.
TEST(MapBenchmark, PerPassWorkPerMap)
{
    SetGlobalTimerMode(kTimerModeDebug);
    // No texture lives at this address; the loop below compares the pointer with null and does not
    // read through it.
    auto* pFake = reinterpret_cast<IDirect3DBaseTexture9*>(uintptr_t(0x1000));
    for (const bool bAnimated : {false, true})
        for (const int nMaps : {100, 1000})
        {
            std::vector<std::unique_ptr<DiffuseMap>> maps;
            for (int i = 0; i < nMaps; ++i)
            {
                maps.push_back(std::make_unique<DiffuseMap>());
                maps.back()->AddTexture(pFake);
                if (bAnimated)
                {
                    TexCoordAnimation animation;
                    animation.fRotationSpeed = 0.1f;
                    animation.fScrollU = 0.01f;
                    maps.back()->SetTexCoordAnimation(animation, 0);
                }
            }
            constexpr int kPasses = 200;
            size_t nChanged = 0;
            const double t0 = BenchmarkSeconds();
            for (int p = 0; p < kPasses; ++p)
            {
                GetGlobalTimer()->UpdateFrame();
                for (const auto& pMap : maps)
                {
                    pMap->UpdateTransform();
                    // Adding up both results and printing the sum keeps the calls from being
                    // optimised away.
                    nChanged += pMap->HasChanged();
                    nChanged += pMap->GetTexture() != nullptr;
                }
            }
            const double fSeconds = BenchmarkSeconds() - t0;
            std::printf("maps %-8s %5d: %6.1f ns per map and pass (%zu)\n", bAnimated ? "animated" : "static", nMaps,
                        fSeconds * 1e9 / (double(kPasses) * nMaps), nChanged);
        }
    SetGlobalTimerMode(kTimerModeReal);
}
