// Figures for the water renderer on the real device: RenderTextures plus
// Render per frame, per megapixel of target and per object, at three target
// sizes, with the zoom on and off and with 1 and 20 objects above and below
// the water. Each frame ends with an event-query wait.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "ShallowWater.h"
#include "Support/BenchmarkClock.h"
#include "Support/TestPaths.h"
#include "WaterTestSupport.h"

namespace
{
// Times the water renderer over one fixed scene and prints a line for each of twelve runs: three
// target sizes, zoom off and on, and 1 or 20 objects on each side of the water. Every run gets its
// own tuning values and ShallowWater, draws one untimed frame, and then averages several timed
// ones. The scene, camera and textures are shared by the runs. Nothing is asserted about the
// times; the checks only cover the set-up and that full water is in use.
constexpr UINT kScreen = 512;

TEST(WaterBenchmark, RendererByTargetSizeZoomAndObjects)
{
    TestDevice device(kScreen, kScreen);
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    IDirect3DDevice9* pDevice = device.Device();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetDevice(pDevice);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The effect manager lists the storages once, so one left from before would not find the
    // effects added below.
    EffectManager::Shutdown();
    Storage::CDiskStorage effects;
    effects.SetRootPath(TestPaths::Data("screensaver/WaterScene"));
    GetMainStorage().AddStorage(&effects, true);
    ComPtr<IDirect3DQuery9> pQuery;
    ASSERT_EQ(pDevice->CreateQuery(D3DQUERYTYPE_EVENT, pQuery.GetAddressOf()), S_OK);
    const ComPtr<IDirect3DTexture9> pPlain = WaterTest::SolidTexture(pDevice, 0xFF406080);
    {
        // This block ends before the effect manager is shut down, so the material and objects are
        // gone by then.
        auto pMaterial = std::make_unique<Material>();
        pMaterial->SetMapEnabled(kMapDiffuse, true);
        pMaterial->GetMap(kMapDiffuse)->AddTexture(pPlain.Get());
        pMaterial->SetEffectName("Basic.*");
        MeshTest::FakeScene scene;
        scene.m_Materials["Plain"] = pMaterial.get();
        std::vector<std::unique_ptr<GeomObject>> objects;
        // The vector owns the objects. The returned pointers stay valid as it grows, since it
        // moves only the owning pointers.
        const auto add = [&](const std::string& name, float x, float y, float fHalf, float z)
        {
            objects.push_back(
                std::make_unique<GeomObject>(WaterTest::FlatSquare(name, "Plain", x, y, 0, fHalf), &scene));
            D3DXMATRIX world;
            objects.back()->Update(*D3DXMatrixTranslation(&world, 0, 0, z), nullptr);
            return objects.back().get();
        };
        GeomObject* pWater = add("Water_01", 0, 0, 400, 10);
        std::vector<GeomObject*> above, below;
        for (int i = 0; i < 20; ++i)
        {
            // A grid of five columns and four rows, 60 apart: x runs from -120 to 120 and y from 0
            // to 180, so object 7 lies at (0, 60). Squares of side 50 do not overlap.
            const float x = float(i % 5 - 2) * 60, y = float(i / 5) * 60;
            // At 40 and -20, both sets lie 30 from the water at height 10.
            above.push_back(add("Abovewater_" + std::to_string(i), x, y, 25, 40));
            below.push_back(add("Underwater_" + std::to_string(i), x, y, 25, -20));
        }
        Camera camera("BenchmarkCamera");
        WaterTest::Aim(camera, D3DXVECTOR3(0, -300, 150), D3DXVECTOR3(0, 60, 10));

        std::printf("water renderer: %ux%u screen\n", kScreen, kScreen);
        for (const UINT nSize : {256u, 512u, 1024u})
            for (const bool bZoom : {false, true})
            {
                // The time with one object per side, kept for the run with 20, so the count of 1
                // must come first.
                double fMsOne = 0.0;
                for (const int nObjects : {1, 20})
                {
                    TuningControl tuning;
                    for (const char* pszName : {"Reflection", "Refraction", "Depth"})
                        for (const char* pszSide : {".Width", ".Height"})
                            *tuning.GetOrCreateValuePointer(std::string("Water.") + pszName + "Texture.Low" + pszSide,
                                                            0) = float(nSize);
                    *tuning.GetOrCreateValuePointer("Water.UseTextureSpaceOptimization", 0) = bZoom ? 1.0f : 0.0f;
                    *tuning.GetOrCreateValuePointer("Water.ClipPlaneShift", 0) = 5;
                    ShallowWater water;
                    water.SetMode(1);
                    water.SetWaterObject(pWater);
                    water.SetDiffuseObject(pWater);
                    water.SetBumpTexture(0, pPlain.Get());
                    water.UpdateClipPlanes();
                    water.Init(&tuning, "Water");
                    // Init can fall back to simple water, mode 0, whose times would say nothing
                    // about the targets.
                    ASSERT_EQ(water.GetMode(), 1);
                    for (int i = 0; i < nObjects; ++i)
                    {
                        // One from each side per step, so a run has 2 or 40 objects in all.
                        water.AddAbovewaterObject(above[i]);
                        water.AddUnderwaterObject(below[i], false);
                    }
                    const auto frame = [&]
                    {
                        pDevice->BeginScene();
                        camera.Apply(pDevice);
                        water.RenderTextures(&camera);
                        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
                        water.Render();
                        pDevice->EndScene();
                        // Without the wait the clock would measure only the queuing of the calls.
                        WaterTest::WaitForDevice(pQuery.Get());
                    };
                    frame(); // effects and targets made outside the timing
                    const int nFrames = nSize >= 1024 ? 5 : 10;
                    const double t0 = BenchmarkSeconds();
                    for (int n = 0; n < nFrames; ++n)
                        frame();
                    const double fMs = (BenchmarkSeconds() - t0) * 1000.0 / nFrames;
                    // Reflection, refraction and depth are each nSize square: at 512 that is 3 *
                    // 512 * 512 / 1e6 = 0.79 megapixels.
                    const double fMegapixels = 3.0 * nSize * nSize / 1e6;
                    if (nObjects == 1)
                        fMsOne = fMs;
                    std::printf("  %4u zoom %-3s %2d objects  %8.2f ms/frame  %8.2f ms/megapixel", nSize,
                                bZoom ? "on" : "off", nObjects, fMs, fMs / fMegapixels);
                    // Going from 1 to 20 per side adds 2 * 19 = 38 objects, over which the extra
                    // time is spread.
                    if (nObjects > 1)
                        std::printf("  %6.3f ms/object", (fMs - fMsOne) / (2 * (nObjects - 1)));
                    std::printf("\n");
                    // Rendering the textures hides the water object, which the next run shares.
                    pWater->SetVisible(true, true);
                }
            }
        // The objects go while their scene and material still exist. From here on pWater, above
        // and below must not be used.
        objects.clear();
    }
    EffectManager::Shutdown();
    // The main storage was given the address of this local, so it has to be removed before the
    // function ends.
    GetMainStorage().RemoveStorage(&effects);
    cache.ReleaseDeviceObjects();
    cache.SetDevice(nullptr);
}
} // namespace
