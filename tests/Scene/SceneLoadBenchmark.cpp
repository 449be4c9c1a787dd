// Figures for loading packs of the product's shape into a scene on the real
// device, phase by phase, and for the frame update without drawing, at
// half and full size.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Scene/GeomObject.h"
#include "Support/BenchmarkClock.h"
#include "Support/ProcessMemory.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"

namespace
{
// The time of every step the load reports, and the largest working set (the
// process's peak belongs to whatever ran before).
class StepClock : public Scene::CLoadingProgressHandler
{
public:
    // One time is appended per call, so m_Times[n - 1] is the moment n steps were reported; the
    // phase boundaries in the test below index on that.
    int OnLoadingProgress(int32_t, int32_t) override
    {
        m_Times.push_back(BenchmarkSeconds());
        m_fPeakMB = std::max(m_fPeakMB, GetProcessMemory().fWorkingSetMB);
        return 0;
    }
    std::vector<double> m_Times;
    double m_fPeakMB = 0.0;
};

// The rate divides the whole pack's size by the phase's time, so it compares phases rather than
// giving the bytes a phase read; a phase of zero time prints 0.0 instead of dividing by zero.
void PrintPhase(const char* pszPhase, double fSeconds, double fPackMB)
{
    std::printf("  %-28s %9.2f ms %9.1f MB/s\n", pszPhase, fSeconds * 1e3, fSeconds > 0 ? fPackMB / fSeconds : 0.0);
}
} // namespace

TEST(SceneLoadBenchmark, LoadByPhaseAndTheFrameUpdate)
{
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    CDeviceStateCache::Instance().SetDevice(device.Device());
    Storage::CDiskStorage packs;
    packs.SetRootPath(TestPaths::Pack(""));
    // The storage is handed over by address and must stay alive until RemoveStorage at the end of
    // the test.
    GetMainStorage().AddStorage(&packs, false);

    for (const char* pszName : {"ProductHalf.pack", "Product.pack"})
    {
        const double fMB = TestPaths::FileMB(TestPaths::Pack(pszName));
        std::printf("%s: %.1f MB\n", pszName, fMB);
        {
            // The scene has its own block, so it is gone before the next pack's starting working
            // set is read and before the device is let go.
            Scene scene(device.Device());
            const double fBeforeMB = GetProcessMemory().fWorkingSetMB;
            StepClock clock;
            const double t0 = BenchmarkSeconds();
            // Parsing on its own gives the step count and a time separate from the load that
            // follows.
            const int32_t nSteps = scene.ParseSceneFile(pszName);
            const double t1 = BenchmarkSeconds();
            // Seeds the peak with the size after parsing, so memory the parse took counts even if
            // no later step exceeds it.
            clock.m_fPeakMB = GetProcessMemory().fWorkingSetMB;
            scene.Load(pszName, &clock);
            const double t2 = BenchmarkSeconds();
            ASSERT_EQ(int32_t(clock.m_Times.size()), nSteps);

            // The steps come as images, materials, lights, objects, cameras.
            const size_t nMaterials = size_t(scene.GetMaterialCount());
            const size_t nLights = scene.GetLights().size();
            const size_t nObjects = scene.FindObjects(".*", Scene::kGeomObjectType).size();
            const size_t nCameras = scene.FindObjects(".*", Scene::kCameraType).size();
            // Images have no count of their own, so they are what remains of the steps: 11 steps
            // with 2 materials, 1 light, 4 objects and 1 camera leave 3 images. This holds only
            // while each of the other steps leaves one registered item.
            const size_t nImages = size_t(nSteps) - nMaterials - nLights - nObjects - nCameras;
            // Gives the time at which a number of steps was done, the end of the parse standing
            // for none. With the counts 3, 2, 1, 4 and 1 the boundaries are 3, 5, 10 and 11, and
            // the images took m_Times[2] - t1.
            auto at = [&](size_t nStepsDone) { return nStepsDone == 0 ? t1 : clock.m_Times[nStepsDone - 1]; };
            const size_t b1 = nImages, b2 = b1 + nMaterials, b3 = b2 + nLights + nObjects, b4 = b3 + nCameras;
            PrintPhase("parse and check", t1 - t0, fMB);
            PrintPhase("images", at(b1) - at(0), fMB);
            PrintPhase("materials and textures", at(b2) - at(b1), fMB);
            PrintPhase("lights, objects and meshes", at(b3) - at(b2), fMB);
            PrintPhase("cameras", at(b4) - at(b3), fMB);
            PrintPhase("linking, update, unmount", t2 - at(b4), fMB);
            const double t3 = BenchmarkSeconds();
            // This is an extra update made after the load, a measure of the one inside it; it
            // comes after t2 and so is not in the whole load's time.
            scene.GetRoot()->UpdateHierarchy();
            PrintPhase("  of which one update", BenchmarkSeconds() - t3, fMB);
            PrintPhase("whole load", t2 - t0, fMB);
            std::printf("  %zu images, %zu materials, %zu lights, %zu objects, %zu cameras, %d parts\n", nImages,
                        nMaterials, nLights, nObjects, nCameras, scene.GetRenderQueue().GetCount());
            // The last reading covers growth after the final reported step, which the clock did
            // not see.
            const double fGrowthMB = std::max(clock.m_fPeakMB, GetProcessMemory().fWorkingSetMB) - fBeforeMB;
            std::printf("  working set at its peak %.1f MB above the start, %.2f times the pack\n", fGrowthMB,
                        fMB > 0 ? fGrowthMB / fMB : 0.0);

            constexpr int kFrames = 200;
            const double t4 = BenchmarkSeconds();
            for (int i = 0; i < kFrames; ++i)
                scene.UpdateNodes();
            // The mean over all frames, as one update may be too short to time alone; 0.5 ms over
            // 1,000 nodes would print as 500 ns per node.
            const double fFrame = (BenchmarkSeconds() - t4) / kFrames;
            std::printf("  UpdateNodes %.3f ms per frame over %zu nodes (%.0f ns per node)\n", fFrame * 1e3,
                        scene.GetObjects().size(), fFrame * 1e9 / double(scene.GetObjects().size()));
        }
    }
    // The storage leaves before the local object dies, and the cache releases what it holds before
    // it loses the device. The device was declared first, so it is destroyed last.
    GetMainStorage().RemoveStorage(&packs);
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    CDeviceStateCache::Instance().SetDevice(nullptr);
}
