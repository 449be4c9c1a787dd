// Figures for drawing meshes: the triangle sort of transparent meshes per
// size, and a frame of many meshes of one material through Mesh::Render on
// the recording device (device calls and time per pass). Nothing here fails
// on time.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "MeshTestSupport.h"
#include "Scene/Geometry/Mesh.h"
#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

namespace
{
using namespace MeshTest;

bool IsStateCall(const char* pszMethod)
{
    // Held as a string so that == compares the text and not the pointers. Calls outside these
    // three, such as binding a texture or a stream, count as other calls.
    const std::string method = pszMethod;
    return method == "SetRenderState" || method == "SetTextureStageState" || method == "SetSamplerState";
}
} // namespace

TEST(MeshRenderBenchmark, TriangleSort)
{
    std::printf("%-10s %12s %14s\n", "triangles", "us/sort", "ns/triangle");
    FakeScene scene;
    FakeOwner owner;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 1, 2);
    for (const int nTriangles : {2000, 20000, 100000})
    {
        // Random faces over 60000 vertices at most (16-bit indices).
        const IndexedMesh faces = RandomFaces(std::min(nTriangles, 60000), nTriangles, 7);
        Mesh mesh(StaticMessage(faces), &scene, &owner, 0, false);
        // Fewer repeats for the largest size keep the run short. The time is divided by the number
        // of sorts, so the rows still compare.
        const int nSorts = nTriangles >= 100000 ? 5 : 20;
        const double fStart = BenchmarkSeconds();
        for (int i = 0; i < nSorts; ++i)
            mesh.SortTriangles(D3DXVECTOR3(float(i), 0, -5), world, (i & 1) == 0);
        const double fSeconds = (BenchmarkSeconds() - fStart) / nSorts;
        // For example, 2 ms for 20000 triangles prints as 2000 us per sort and 100 ns per
        // triangle.
        std::printf("%-10d %12.1f %14.2f\n", nTriangles, fSeconds * 1e6, fSeconds * 1e9 / nTriangles);
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
    }
}

TEST(MeshRenderBenchmark, FrameOfOneMaterial)
{
    EffectManager::Shutdown();
    Storage::CDiskStorage effects;
    effects.SetRootPath(TestPaths::Data("Scene/Effects"));
    GetMainStorage().AddStorage(&effects, true);
    RecordingDevice device;
    // The cache must know the recording device before the meshes are drawn, so that state set
    // through it is recorded too.
    CDeviceStateCache::Instance().SetDevice(&device);

    std::printf("%-22s %8s %8s %16s %16s %12s\n", "frame", "meshes", "passes", "state calls/pass", "other calls/pass",
                "ns/pass");
    for (const char* pszPattern : {"MeshLit.*", "MeshThreePass.*"})
    {
        Material material;
        material.SetMapEnabled(kMapDiffuse, true);
        material.SetEffectName(pszPattern);
        FakeScene scene;
        scene.m_Materials["Stone"] = &material;
        FakeOwner owner;
        const int nMeshes = 500;
        std::vector<std::unique_ptr<Mesh>> meshes;
        // The meshes have equal geometry and the same material but are separate objects, so what
        // repeats from one to the next is the material's state.
        for (int i = 0; i < nMeshes; ++i)
            meshes.push_back(std::make_unique<Mesh>(StaticMessage(Grid(4)), &scene, &owner, unsigned(i), false));
        // Passes of a whole frame over all 500 meshes, the divisor for the figures below.
        const int nPasses = material.GetPassCount() * nMeshes;

        // One frame recorded, to tell state calls from the rest.
        for (auto& pMesh : meshes)
            pMesh->Render(&device);
        device.ClearCalls();
        for (auto& pMesh : meshes)
            pMesh->Render(&device);
        size_t nStates = 0;
        for (const RecordedCall& call : device.Calls())
            nStates += IsStateCall(call.pszMethod);
        const size_t nOthers = device.Calls().size() - nStates;

        // Recording is off while the clock runs, so that storing the calls is not part of the
        // time.
        device.SetRecording(false);
        const int nFrames = 20;
        const double fStart = BenchmarkSeconds();
        for (int f = 0; f < nFrames; ++f)
            for (auto& pMesh : meshes)
                pMesh->Render(&device);
        const double fSeconds = BenchmarkSeconds() - fStart;
        device.SetRecording(true);
        std::printf("%-22s %8d %8d %16.2f %16.2f %12.0f\n", pszPattern, nMeshes, nPasses, double(nStates) / nPasses,
                    double(nOthers) / nPasses, fSeconds * 1e9 / (double(nFrames) * nPasses));
        // The figures mean nothing without passes, so an effect that gave none fails here.
        EXPECT_GT(nPasses, 0);
        // The meshes go before the cache lets go of its device objects, and while the material and
        // scene they were given still exist.
        meshes.clear();
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
    }
    // The device and the effect storage are locals, so the cache and the main storage must drop
    // their pointers to them before the test returns.
    CDeviceStateCache::Instance().SetDevice(nullptr);
    EffectManager::Shutdown();
    GetMainStorage().RemoveStorage(&effects);
}
