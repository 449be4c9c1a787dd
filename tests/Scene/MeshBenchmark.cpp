// Figures for meshes: the vertex cache before and after our reorder, what
// the reorder and a whole construction cost, and the visibility tests per
// mesh. Nothing here fails on time.

#include <gtest/gtest.h>

#include <d3d9.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "MeshTestSupport.h"
#include "Scene/Geometry/D3DXStandIns.h"
#include "Scene/Geometry/Mesh.h"
#include "Support/BenchmarkClock.h"

namespace
{
using namespace MeshTest;

// Best of a few runs, in seconds.
double BestSeconds(const std::function<void()>& run, int nRepeats)
{
    double fBest = 1e30;
    for (int i = 0; i < nRepeats; ++i)
    {
        const double fStart = BenchmarkSeconds();
        run();
        fBest = std::min(fBest, BenchmarkSeconds() - fStart);
    }
    return fBest;
}

std::vector<uint16_t> Reordered(const IndexedMesh& mesh)
{
    const UINT nFaces = UINT(mesh.indices.size() / 3), nVertices = UINT(mesh.positions.size());
    std::vector<DWORD> faceRemap(nFaces), vertexRemap(nVertices);
    D3DXStandIns::OptimizeFaces(mesh.indices.data(), nFaces, nVertices, faceRemap.data());
    std::vector<uint16_t> out;
    for (DWORD f : faceRemap)
        out.insert(out.end(), mesh.indices.begin() + f * 3, mesh.indices.begin() + f * 3 + 3);
    D3DXStandIns::OptimizeVertices(out.data(), nFaces, nVertices, vertexRemap.data());
    for (uint16_t& v : out)
        v = uint16_t(vertexRemap[v]);
    return out;
}

class MeshBenchmark : public testing::Test
{
protected:
    MeshBenchmark() { m_Scene.m_Materials["Stone"] = &m_Material; }

    Material m_Material;
    FakeScene m_Scene;
    FakeOwner m_Owner;
};
} // namespace

TEST_F(MeshBenchmark, VertexCacheReorder)
{
    struct Case
    {
        const char* name;
        std::function<IndexedMesh(int)> make; // about n triangles
    };
    const Case cases[] = {
        {"grid, rows", [](int n) { return Grid(int(std::sqrt(n / 2.0)) + 1); }},
        {"grid, shuffled", [](int n) { return Shuffled(Grid(int(std::sqrt(n / 2.0)) + 1), 1); }},
        {"sphere", [](int n) { return Sphere(int(std::sqrt(n / 4.0)), int(std::sqrt(n / 4.0)) * 2); }},
        {"random faces", [](int n) { return RandomFaces(n / 2, n, 2); }},
    };
    std::printf("%-16s %9s %9s %9s %9s %9s %12s %20s\n", "reorder (LRU)", "triangles", "16 before", "16 after",
                "32 before", "32 after", "ns/triangle", "construct ns/vertex");
    for (const Case& c : cases)
        for (const int n : {1000, 10000, 100000})
        {
            const IndexedMesh mesh = c.make(n);
            const size_t nFaces = mesh.indices.size() / 3;
            const std::vector<uint16_t> ordered = Reordered(mesh);
            const double fReorder = BestSeconds([&] { Reordered(mesh); }, 3);
            const ScenePack::Mesh message = StaticMessage(mesh);
            const double fConstruct = BestSeconds([&] { Mesh built(message, &m_Scene, &m_Owner, 0, true); }, 3);
            std::printf("%-16s %9zu %9.3f %9.3f %9.3f %9.3f %12.1f %20.1f\n", c.name, nFaces,
                        CacheMissRatio(mesh.indices.data(), nFaces, 16), CacheMissRatio(ordered.data(), nFaces, 16),
                        CacheMissRatio(mesh.indices.data(), nFaces, 32), CacheMissRatio(ordered.data(), nFaces, 32),
                        fReorder * 1e9 / double(nFaces), fConstruct * 1e9 / double(mesh.positions.size()));
        }
}

TEST_F(MeshBenchmark, VisibilityTests)
{
    constexpr int kMeshes = 10000;
    const ScenePack::Mesh message = StaticMessage(Grid(3));
    std::vector<std::unique_ptr<Mesh>> meshes;
    for (int i = 0; i < kMeshes; ++i)
        meshes.push_back(std::make_unique<Mesh>(message, &m_Scene, &m_Owner, 0, false));
    Camera camera("Eye");
    ApplyCamera(camera, D3DXVECTOR3(1, 1, -20), D3DXVECTOR3(1, 1, 0));
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DXMATRIX worlds[2];
    D3DXMatrixIdentity(&worlds[0]);
    D3DXMatrixTranslation(&worlds[1], 0.5f, 0, 0);

    int nVisible = 0;
    int nWorld = 0;
    const double fUncached = BestSeconds(
        [&]
        {
            // A new world transform every round keeps the cache missing.
            cache.SetTransform(D3DTS_WORLD, &worlds[++nWorld % 2]);
            for (const std::unique_ptr<Mesh>& pMesh : meshes)
                nVisible += pMesh->IsInFrustum(true);
        },
        5);
    const double fCached = BestSeconds(
        [&]
        {
            for (const std::unique_ptr<Mesh>& pMesh : meshes)
                nVisible += pMesh->IsInFrustum(true);
        },
        5);
    std::printf("IsInFrustum over %d meshes: %.1f ns per mesh uncached, %.1f ns cached (%d visible)\n", kMeshes,
                fUncached * 1e9 / kMeshes, fCached * 1e9 / kMeshes, nVisible);

    FakeOccluders occluders;
    for (const std::unique_ptr<Mesh>& pMesh : meshes)
        pMesh->SetOccluderSet(&occluders);
    for (const int nVolumes : {1, 4, 16})
    {
        // Volumes whose last plane frees the box, so every plane of every
        // volume is tried.
        OcclusionVolume volume;
        for (D3DXPLANE& plane : volume.planes)
            plane = D3DXPLANE(0, 0, 0, -1);
        volume.planes[4] = D3DXPLANE(1, 0, 0, 10);
        occluders.m_Volumes.assign(size_t(nVolumes), volume);
        int nOccluded = 0;
        const double fSeconds = BestSeconds(
            [&]
            {
                for (const std::unique_ptr<Mesh>& pMesh : meshes)
                    nOccluded += pMesh->IsOccluded();
            },
            5);
        std::printf("UpdateOcclusion, %2d volumes: %.1f ns per mesh, %.2f ns per mesh and volume (%d occluded)\n",
                    nVolumes, fSeconds * 1e9 / kMeshes, fSeconds * 1e9 / kMeshes / nVolumes, nOccluded);
    }
}
