// Figures for the random blur on the real device: ms per render and ns per
// pixel-sample over iterations, steps and sizes, summing up to 8 samples a
// quad or one. Each render ends with an event-query wait, so the time
// includes the drawing.

#include <gtest/gtest.h>

#include <cstdio>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/BlurRender.h"
#include "Support/BenchmarkClock.h"
#include "Support/TestDevice.h"

namespace
{
// Blocks until the device has finished the commands issued before the query's end marker. GetData
// returns S_FALSE while the event is pending, and the flush flag submits buffered commands,
// without which the loop could spin forever. Any other result ends the wait, an error code
// included.
void WaitForDevice(IDirect3DQuery9* pQuery)
{
    pQuery->Issue(D3DISSUE_END);
    while (pQuery->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
    {
    }
}

TEST(BlurBenchmark, RenderCostByIterationsStepsAndSize)
{
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    IDirect3DDevice9* pDevice = device.Device();
    CDeviceStateCache::Instance().SetDevice(pDevice);
    ComPtr<IDirect3DQuery9> pQuery;
    ASSERT_EQ(pDevice->CreateQuery(D3DQUERYTYPE_EVENT, pQuery.GetAddressOf()), S_OK);
    for (const UINT nSide : {256u, 512u, 1024u})
    {
        ComPtr<IDirect3DTexture9> pSource;
        ASSERT_EQ(pDevice->CreateTexture(nSide, nSide, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                         pSource.GetAddressOf(), nullptr),
                  S_OK);
        for (const int nStages : {8, 1})
        {
            CRandomBlur blur(pDevice, pSource.Get(), 0, 0, false);
            blur.LimitTextureStages(nStages);
            // Starts again at zero for each size and stage limit, so ratios compare only runs that
            // share both.
            double fBase = 0.0;
            for (const int nIterations : {1, 3, 5})
                for (const int nSteps : {1, 4, 8})
                {
                    blur.SetParameters(nIterations, nSteps, 0.01f);
                    pDevice->BeginScene();
                    blur.Render(); // targets made outside the timing
                    pDevice->EndScene();
                    // Drains the warm-up render too, or its remaining work would be counted in the
                    // first timed one.
                    WaitForDevice(pQuery.Get());
                    const int nRenders = nSide >= 1024 ? 2 : 5;
                    const double t0 = BenchmarkSeconds();
                    for (int n = 0; n < nRenders; ++n)
                    {
                        pDevice->BeginScene();
                        ASSERT_NE(blur.Render(), nullptr);
                        pDevice->EndScene();
                        // Waiting inside the loop keeps renders from overlapping in the queue, so
                        // the average covers complete renders.
                        WaitForDevice(pQuery.Get());
                    }
                    const double fMs = (BenchmarkSeconds() - t0) * 1e3 / nRenders;
                    // At side 256 with 3 iterations of 4 steps this is 786432 pixel-samples, so 1
                    // ms per render prints as about 1.27 ns each.
                    const double fSamples = double(nSide) * nSide * nIterations * nSteps;
                    // The loops begin with 1 iteration and 1 step, which becomes the base; cost
                    // strictly proportional to samples would show x40 at 5 by 8.
                    if (fBase == 0.0)
                        fBase = fMs;
                    std::printf("blur %4u² stages %d iterations %d steps %d: %8.2f ms per render, %6.2f ns per "
                                "pixel-sample, x%.1f of 1 × 1\n",
                                nSide, nStages, nIterations, nSteps, fMs, fMs * 1e6 / fSamples, fMs / fBase);
                }
        }
    }
    // Runs while the local device still exists, before the shared cache is detached from it.
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    CDeviceStateCache::Instance().SetDevice(nullptr);
}
} // namespace
