// Figures for the water surface on the real device: the depth pass over an
// underwater grid plus the surface draw, per frame and per megapixel of the
// depth texture, at three depth sizes. Each frame ends with an event-query
// wait, so the time includes the drawing.

#include <gtest/gtest.h>

#include <cstdio>

#include "Engine/Scene/GeomObject.h"
#include "Scene/MeshTestSupport.h"
#include "Support/BenchmarkClock.h"
#include "WaterTestSupport.h"

namespace
{
constexpr UINT kScreen = 512;

// The lake bed: a grid of side × side vertices 20 units apart at z = -50.
ScenePack::GeomObject LakeBed(int nSide)
{
    MeshTest::IndexedMesh grid = MeshTest::Grid(nSide);
    for (D3DXVECTOR3& p : grid.positions)
        p = D3DXVECTOR3((p.x - nSide / 2) * 20, (p.y - nSide / 2) * 20, -50);
    ScenePack::GeomObject message;
    message.mutable_object()->set_name("Underwater_Bed");
    ScenePack::MeshFrame* pFrame = message.add_meshframe();
    pFrame->set_time(0);
    *pFrame->add_mesh() = MeshTest::StaticMessage(grid);
    return message;
}

TEST(WaterBenchmark, DepthPassAndSurfaceByDepthSize)
{
    TestDevice device(kScreen, kScreen);
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    IDirect3DDevice9* pDevice = device.Device();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetDevice(pDevice);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ComPtr<IDirect3DQuery9> pQuery;
    ASSERT_EQ(pDevice->CreateQuery(D3DQUERYTYPE_EVENT, pQuery.GetAddressOf()), S_OK);
    const ComPtr<IDirect3DTexture9> pBump = WaterTest::SolidTexture(pDevice, 0xFF8080FF);
    const ComPtr<IDirect3DTexture9> pPlain = WaterTest::SolidTexture(pDevice, 0xFF406080);
    const ComPtr<IDirect3DCubeTexture9> pCube = WaterTest::SolidCube(pDevice, 0xFF604020);
    MeshTest::FakeScene scene;
    const int nBedSide = 101;
    GeomObject bed(LakeBed(nBedSide), &scene);
    D3DXMATRIX identity;
    bed.Update(*D3DXMatrixIdentity(&identity), nullptr);
    Camera camera("BenchmarkCamera");
    WaterTest::Aim(camera, D3DXVECTOR3(0, -600, 300), D3DXVECTOR3(0, 0, -50));

    std::printf("water: %ux%u screen, lake bed of %d triangles\n", kScreen, kScreen,
                2 * (nBedSide - 1) * (nBedSide - 1));
    // Depth size 0: the surface alone, the depth texture switched off.
    double fSurfaceMs = 0.0;
    for (const UINT nDepth : {0u, 256u, 512u, 1024u})
    {
        CWaterfallPond pond;
        pond.SetDepthEnabled(nDepth != 0);
        pond.SetDepthTextureSize(nDepth, nDepth);
        for (int i = 0; i < 3; ++i)
            pond.SetBumpTexture(i, pBump.Get());
        pond.SetReflectionTexture(pPlain.Get());
        pond.SetRefractionTexture(pPlain.Get());
        pond.SetEnvironmentTexture(pCube.Get());
        pond.SetSpecularTexture(nullptr);
        WaterTest::BuildWaterSquare(pond.GetWaterMesh(), 5000, 0);
        pond.AddDepthObject(&bed);
        pond.SetCamera(&camera);
        pond.SetClipPlaneShift(50);
        const auto frame = [&]
        {
            pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            pDevice->BeginScene();
            pond.Render();
            pDevice->EndScene();
            WaterTest::WaitForDevice(pQuery.Get());
        };
        frame(); // effects and targets made outside the timing
        ASSERT_NE(pond.GetSurfaceTechnique(), nullptr) << pond.GetCompileMessage();
        ASSERT_EQ(pond.IsDepthEnabled(), nDepth != 0);
        const int nFrames = nDepth >= 1024 ? 5 : 10;
        const double t0 = BenchmarkSeconds();
        for (int n = 0; n < nFrames; ++n)
            frame();
        const double fMs = (BenchmarkSeconds() - t0) * 1000.0 / nFrames;
        if (nDepth == 0)
        {
            fSurfaceMs = fMs;
            std::printf("  surface alone    %8.2f ms/frame\n", fMs);
            continue;
        }
        const double fMegapixels = double(nDepth) * nDepth / 1e6;
        std::printf("  depth %4ux%-4u  %8.2f ms/frame, depth pass %8.2f ms per megapixel\n", nDepth, nDepth, fMs,
                    (fMs - fSurfaceMs) / fMegapixels);
    }
    cache.ReleaseDeviceObjects();
    cache.SetDevice(nullptr);
}
} // namespace
