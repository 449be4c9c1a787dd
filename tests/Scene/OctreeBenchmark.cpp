// Figures for the static-object tree: a frame's Cull of generated static
// objects at depths 0 to 5, octree and quadtree, against testing every
// object's box on its own.

#include <gtest/gtest.h>

#include <cstdio>

#include "Engine/Graphics/DeviceStateCache.h"
#include "StaticSceneSupport.h"
#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"

namespace
{
using namespace StaticSceneSupport;
} // namespace

TEST(OctreeBenchmark, CullAgainstABoxTestPerObject)
{
    RecordingDevice device;
    // The cache keeps using this local device, so the end of the test releases the device objects
    // and then clears the pointer before the device goes out of scope.
    CDeviceStateCache::Instance().SetDevice(&device);
    constexpr int kFrames = 200;
    std::printf("%8s %9s %6s %12s %12s %8s %8s\n", "objects", "kind", "depth", "tree us", "per box us", "ratio",
                "culled");
    for (const int nObjects : {274, 548})
    {
        StaticScene scene;
        AddRandomBoxes(scene, nObjects, 1500.0f, 5);
        COctreeManager octree(&scene);
        Camera camera("Eye");
        ApplyCamera(camera, D3DXVECTOR3(-200, -900, 150), D3DXVECTOR3(100, 0, 0));
        camera.SetFar(1200.0f);
        // ApplyCamera ran with the earlier far distance; the second Apply brings the new one into
        // the current frustum planes, which are read next.
        camera.Apply(nullptr);
        const D3DXPLANE* pPlanes = Camera::GetCurrentFrustumPlanes();

        // Depth 0 is enough here: the build is wanted for its records, whose boxes the plain loop
        // tests.
        octree.Build(StaticOctreeNode::kOctree, 0);
        // Adds up over all runs, 3 repeats of 200 frames, so the last line divides by 600 to get
        // the boxes seen in one frame.
        int nSeen = 0;
        const double fPerBox = BestSeconds(
            [&]
            {
                for (int f = 0; f < kFrames; ++f)
                    for (const auto& pRecord : octree.GetStaticObjects())
                        nSeen += BoxMayBeVisible(pRecord->boundsMin, pRecord->boundsMax, pPlanes);
            },
            3);
        for (const int nKind : {int(StaticOctreeNode::kOctree), int(StaticOctreeNode::kQuadtree)})
            for (int nDepth = 0; nDepth <= 5; ++nDepth)
            {
                octree.Build(nKind, nDepth);
                const double fTree = BestSeconds(
                    [&]
                    {
                        for (int f = 0; f < kFrames; ++f)
                            octree.Cull();
                    },
                    3);
                // Times are for 200 frames: 0.002 s prints as 0.002 * 1e6 / 200 = 10 us. The ratio
                // needs no such scaling, and below 1 the tree is the faster.
                std::printf("%8d %9s %6d %12.2f %12.2f %8.2f %8d\n", nObjects,
                            nKind == StaticOctreeNode::kOctree ? "octree" : "quadtree", nDepth, fTree * 1e6 / kFrames,
                            fPerBox * 1e6 / kFrames, fTree / fPerBox, octree.GetCulledCount());
            }
        std::printf("%8d objects: %d of %d boxes seen per frame by the box test\n", nObjects,
                    nSeen / (3 * kFrames), nObjects);
    }
    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    CDeviceStateCache::Instance().SetDevice(nullptr);
}
