// A frame of material quads of the shipped set, every kind in turn: time
// per pass on the real device, and device calls per pass on the recording
// device, at two frame sizes.

#include <gtest/gtest.h>

#include <cstdio>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "MaterialQuads.h"
#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

using namespace MaterialQuads;

namespace
{
// Draws frames of material quads, cycling through a gallery, and prints what a pass costs in two
// ways: wall-clock time on a real device, and counted calls on a recording one. Both tests go
// through DrawFrame, whose returned pass count is what the figures are divided by. They share the
// singletons behind EffectManager and CDeviceStateCache, so the fixture shuts the manager down
// before and after a test, and each test binds its own device to the cache. The timings are
// printed and not checked.
const D3DXVECTOR3 kLightDirection(0.6f, -0.8f, 0.0f);

// Draws nQuads cells, the gallery's materials in turn; returns the passes.
int DrawFrame(Scene& scene, const std::vector<std::unique_ptr<Material>>& gallery, int nQuads)
{
    IDirect3DDevice9* pDevice = scene.Device();
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101010, 1.0f, 0);
    pDevice->BeginScene();
    scene.ApplyLights();
    scene.Begin(0xFF404040);
    int nPasses = 0;
    for (int i = 0; i < nQuads; ++i)
    {
        // The index wraps, so a frame can have more quads than the gallery has materials: with
        // five materials, quad 15 takes material 0. The gallery must not be empty, since the
        // remainder would divide by zero.
        Material& material = *gallery[size_t(i) % gallery.size()];
        nPasses += material.GetPassCount();
        scene.Draw(material, i);
    }
    pDevice->EndScene();
    return nPasses;
}

class MaterialSetBenchmark : public testing::Test
{
protected:
    void SetUp() override
    {
        EffectManager::Shutdown();
        EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
    }
    void TearDown() override
    {
        EffectManager::Shutdown();
        // The device was a local of the test body and is gone by now, while the cache lives on and
        // must not keep pointing at it.
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }
};

TEST_F(MaterialSetBenchmark, FrameOfMaterialQuadsOnTheDevice)
{
    TestDevice device(256, 256);
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    CDeviceStateCache::Instance().SetDevice(device.Device());
    {
        // The inner block ends the scene and the gallery before the cache releases its device
        // objects and before the device itself goes.
        Scene scene(device.Device());
        scene.AddLight(kLightDirection, 0.5f);
        const std::vector<std::unique_ptr<Material>> gallery = MakeGallery(scene);
        for (const int nQuads : {16, 64})
        {
            DrawFrame(scene, gallery, nQuads); // first use builds the passes
            // Drains the warm-up frame, so that its work does not fall into the first timed one.
            device.ReadPixels();
            constexpr int kFrames = 20;
            int nPasses = 0;
            double fSubmit = 0;
            const double fStart = BenchmarkSeconds();
            for (int n = 0; n < kFrames; ++n)
            {
                const double fFrameStart = BenchmarkSeconds();
                nPasses += DrawFrame(scene, gallery, nQuads);
                // Covers the CPU side of issuing the frame. The wait in ReadPixels counts towards
                // fTotal alone.
                fSubmit += BenchmarkSeconds() - fFrameStart;
                // Reading the picture back waits for the device to finish it.
                device.ReadPixels();
            }
            const double fTotal = BenchmarkSeconds() - fStart;
            // nPasses is the sum over all 20 frames, as both times are. 0.02 s over 2000 passes
            // prints 10.0 us.
            std::printf("Material quads, %d a frame (%d passes): %.1f us per pass submitted, %.1f us per pass "
                        "drawn and read back\n",
                        nQuads, nPasses / kFrames, fSubmit * 1e6 / nPasses, fTotal * 1e6 / nPasses);
        }
    }
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
}

TEST_F(MaterialSetBenchmark, DeviceCallsPerPassOnTheRecordingDevice)
{
    RecordingDevice device(256, 256);
    device.SetRecording(false);
    CDeviceStateCache::Instance().SetDevice(&device);
    {
        Scene scene(&device);
        scene.AddLight(kLightDirection, 0.5f);
        const std::vector<std::unique_ptr<Material>> gallery = MakeGallery(scene);
        for (const int nQuads : {16, 64})
        {
            // An uncounted frame first, so that one-time set-up stays out of the figure.
            DrawFrame(scene, gallery, nQuads);
            const uint64_t nBefore = device.CallCount();
            const int nPasses = DrawFrame(scene, gallery, nQuads);
            const double fCalls = double(device.CallCount() - nBefore);
            std::printf("Material quads, %d a frame (%d passes): %.1f device calls per pass\n", nQuads, nPasses,
                        fCalls / nPasses);
            // Holds when some material in the frame takes more than one pass.
            EXPECT_GT(nPasses, nQuads);
        }
        // Per kind, one quad of each in a steady frame.
        for (const std::unique_ptr<Material>& pMaterial : gallery)
        {
            // The first draw brings the cache to this material's states, so the second counts what
            // a repeat of the same material costs.
            scene.Draw(*pMaterial, 0);
            const uint64_t nBefore = device.CallCount();
            scene.Draw(*pMaterial, 0);
            const int nPasses = pMaterial->GetPassCount();
            std::printf("  %-22s %-18s %d passes, %.1f device calls per pass\n", pMaterial->GetName().c_str(),
                        pMaterial->GetBinding().GetName().c_str(), nPasses,
                        double(device.CallCount() - nBefore) / nPasses);
        }
    }
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
}
} // namespace
