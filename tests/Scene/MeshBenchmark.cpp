// Figures for meshes: the vertex cache before and after our reorder, what
// the reorder and a whole construction cost, the visibility tests per mesh,
// tangent frames on first need, picking with and without the octree, and
// morph frames with the upload they cause. Nothing here fails on time.

#include <gtest/gtest.h>

#include <d3d9.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "MeshTestSupport.h"
#include "Scene/Geometry/D3DXStandIns.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Scene/Geometry/SoftwareMesh.h"
#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

namespace
{
using namespace MeshTest;

// Applies the reorder in two steps to a copy of the indices, faces first and vertices second, so
// the miss ratios can be taken without building a Mesh. Only indices are returned; the positions
// are not moved to match, so the result serves for counting and not for drawing.
std::vector<uint16_t> Reordered(const IndexedMesh& mesh)
{
    const UINT nFaces = UINT(mesh.indices.size() / 3), nVertices = UINT(mesh.positions.size());
    std::vector<DWORD> faceRemap(nFaces), vertexRemap(nVertices);
    D3DXStandIns::OptimizeFaces(mesh.indices.data(), nFaces, nVertices, faceRemap.data());
    std::vector<uint16_t> out;
    // faceRemap is read as new place to old face: a remap of {2, 0, 1} copies indices 6 to 8
    // first, then 0 to 2, then 3 to 5.
    for (DWORD f : faceRemap)
        out.insert(out.end(), mesh.indices.begin() + f * 3, mesh.indices.begin() + f * 3 + 3);
    // The vertex remap is worked out from the faces in their new order, so this has to follow the
    // loop above.
    D3DXStandIns::OptimizeVertices(out.data(), nFaces, nVertices, vertexRemap.data());
    // vertexRemap runs the other way from faceRemap: it is looked up by the old vertex number and
    // yields the new one.
    for (uint16_t& v : out)
        v = uint16_t(vertexRemap[v]);
    return out;
}

using MeshBenchmark = StoneMeshTest;
} // namespace

TEST_F(MeshBenchmark, VertexCacheReorder)
{
    struct Case
    {
        const char* name;
        std::function<IndexedMesh(int)> make; // about n triangles
    };
    // A grid of s vertices a side has 2(s - 1)² triangles, hence the + 1. For n = 1000, sqrt(500)
    // is cut to 22, so the side is 23 and the mesh has 968 triangles. For n = 100000 the side is
    // 224, and its 50176 vertices still fit 16-bit indices.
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
            // The timed call repeats the work that made ordered, including the allocation of its
            // vectors; its result is dropped.
            const double fReorder = BestSeconds([&] { Reordered(mesh); }, 3);
            const ScenePack::Mesh message = StaticMessage(mesh);
            // The mesh is built and destroyed inside the timed call, so the figure covers both.
            // The last argument asks for the reorder, which makes its cost part of the
            // construction. This figure is divided by vertices, while the reorder's own is divided
            // by triangles.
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
    // A grid of only nine vertices, as the number of meshes and not their size is what counts
    // here.
    const ScenePack::Mesh message = StaticMessage(Grid(3));
    std::vector<std::unique_ptr<Mesh>> meshes;
    for (int i = 0; i < kMeshes; ++i)
        meshes.push_back(std::make_unique<Mesh>(message, &m_Scene, &m_Owner, 0, false));
    Camera camera("Eye");
    // The camera looks at (1, 1, 0), the middle of a grid that spans 0 to 2 in x and y. The half
    // unit of the second world transform hardly moves it from there.
    ApplyCamera(camera, D3DXVECTOR3(1, -20, 20), D3DXVECTOR3(1, 1, 0));
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DXMATRIX worlds[2];
    D3DXMatrixIdentity(&worlds[0]);
    D3DXMatrixTranslation(&worlds[1], 0.5f, 0, 0);

    // Summed over both measurements of five rounds each, so with every mesh in view the printed
    // count is 100000 and not 10000.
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
    // Has to come after the uncached rounds: the last of them set the world transform that stays
    // in force here, and with no further change the results found under it can be used again.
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
        // A plane of (0, 0, 0, -1) evaluates to -1 at every point, so no box can get free of the
        // volume through it, wherever the box lies.
        for (D3DXPLANE& plane : volume.planes)
            plane = D3DXPLANE(0, 0, 0, -1);
        // This plane evaluates to x + 10. For a grid from 0 to 2, moved by up to half a unit, that
        // is 10 to 12.5, the opposite sign to the other planes.
        volume.planes[4] = D3DXPLANE(1, 0, 0, 10);
        occluders.m_Volumes.assign(size_t(nVolumes), volume);
        // Expected to stay 0, since each volume frees each box. Any other count would mean that a
        // search ended early and that the time per volume covers fewer volumes than it is divided
        // by.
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

TEST_F(MeshBenchmark, TangentFramesOnFirstNeed)
{
    std::printf("%-24s %9s %9s %9s %12s\n", "tangent frames", "vertices", "added", "ms", "ns/vertex");
    // The largest grid has 180 × 180 = 32400 vertices. Even with every vertex split in two that
    // makes 64800, which 16-bit indices can still reach.
    for (const int nSide : {64, 128, 180})
        for (const bool bMirrored : {false, true})
        {
            const ScenePack::Mesh message = TexturedMessage(GridVertices(nSide, bMirrored), GridIndices(nSide, nSide));
            double fBest = 1e30;
            uint32_t nAdded = 0;
            for (int i = 0; i < 3; ++i)
            {
                // Each round needs a new mesh, because the frames are made on first need and a
                // mesh that has them would show nothing of that cost. The clock starts after the
                // constructor, which keeps construction out of the figure.
                Mesh mesh(message, &m_Scene, &m_Owner, 0, false);
                const double fStart = BenchmarkSeconds();
                mesh.EnsureTangents();
                fBest = std::min(fBest, BenchmarkSeconds() - fStart);
                // EnsureTangents may add vertices, so the growth over the grid's own nSide × nSide
                // is read after the call.
                nAdded = mesh.GetVertexCount() - uint32_t(nSide * nSide);
            }
            std::printf("%3d x %-3d grid, %-9s %9d %9u %9.2f %12.1f\n", nSide, nSide, bMirrored ? "mirrored" : "plain",
                        nSide * nSide, nAdded, fBest * 1e3, fBest * 1e9 / (nSide * nSide));
        }
}

TEST_F(MeshBenchmark, PickingWithAndWithoutTheOctree)
{
    constexpr int kRays = 1000;
    const D3DXMATRIX world = Transform(D3DXVECTOR3(2.0f, 0.5f, 1.0f), 0.8f, 0.3f, D3DXVECTOR3(3, -2, 10));
    std::printf("%-10s %10s %14s %14s %12s %8s\n", "picking", "triangles", "octree build ms", "octree us/ray",
                "brute us/ray", "hits");
    for (const int nTriangles : {2000, 20000})
    {
        const IndexedMesh soup = TriangleSoup(nTriangles, 17);
        const ScenePack::Mesh message = StaticMessage(soup);
        // This mesh never gets a BuildOctree call, so its picks are the ones without the tree.
        const Mesh brute(message, &m_Scene, &m_Owner, 0, false);
        Mesh tree(message, &m_Scene, &m_Owner, 0, false);
        // Besides the timing, this leaves the tree in place for the picks below.
        const double fBuild = BestSeconds([&] { tree.BuildOctree(); }, 3);

        // The generator is made anew with the same seed for each triangle count, so both soups are
        // picked with the same rays.
        std::mt19937 random(3);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> rays;
        for (int r = 0; r < kRays; ++r)
        {
            D3DXVECTOR3 origin(unit(random), unit(random), unit(random)), target(unit(random), unit(random), 0);
            D3DXVec3Normalize(&origin, &origin);
            // The origins lie on a sphere of radius 4 around the soup's origin and aim at a square
            // from -1 to 1 in the plane z = 0. The directions keep their length and are not
            // normalized.
            origin *= 4.0f;
            D3DXVECTOR3 worldOrigin, worldDirection;
            const D3DXVECTOR3 direction = target - origin;
            // Origins are points and take the translation of the world matrix; directions go
            // through TransformNormal, which leaves it out. Swapping the two would send the rays
            // past the mesh.
            D3DXVec3TransformCoord(&worldOrigin, &origin, &world);
            D3DXVec3TransformNormal(&worldDirection, &direction, &world);
            rays.emplace_back(worldOrigin, worldDirection);
        }
        int nHits = 0;
        const auto pick = [&](const Mesh& mesh)
        {
            for (const auto& [origin, direction] : rays)
            {
                D3DXVECTOR3 point;
                nHits += mesh.Intersect(point, origin, direction, world);
            }
        };
        const double fTree = BestSeconds([&] { pick(tree); }, 3);
        const double fBrute = BestSeconds([&] { pick(brute); }, 1);
        // nHits holds three rounds over the tree and one without it. If both find 250 hits, the
        // sum is 1000 and a quarter of it is 250 again. The run counts above and this divisor have
        // to change together.
        std::printf("%-10s %10d %14.2f %14.2f %12.2f %8d\n", "soup", nTriangles, fBuild * 1e3, fTree * 1e6 / kRays,
                    fBrute * 1e6 / kRays, nHits / 4);
    }
}

namespace
{
// Meshes of one format that share the vertex buffer of the one in the
// middle, which blends two frames of a grid.
struct MorphScene
{
    MorphScene(int nSide, IMeshScene* pScene, IMeshOwner* pOwner, DWORD nUsage)
        : first(TexturedMessage(GridVertices(nSide, false), GridIndices(nSide, nSide)))
    {
        std::vector<TexturedVertex> moved = GridVertices(nSide, false);
        for (TexturedVertex& v : moved)
            v.position.z = 1.0f;
        second = TexturedMessage(moved, GridIndices(nSide, nSide));
        a = std::make_unique<SoftwareMesh>(first);
        b = std::make_unique<SoftwareMesh>(second);
        // The morphed mesh is made right after the fifth of the nine others, so five meshes come
        // before it and four after.
        for (int i = 0; i < 9; ++i)
        {
            others.push_back(std::make_unique<Mesh>(first, pScene, pOwner, 0, false));
            if (i == 4)
                pMorphed = std::make_unique<Mesh>(first, pScene, pOwner, 1, false);
        }
        // All ten meshes get the same usage, and each is uploaded here once, so that a later Frame
        // has only the morphed mesh's changes to send.
        for (Mesh* pMesh : All())
        {
            pMesh->SetVertexBufferUsage(nUsage);
            pMesh->GetVertexBuffer()->Update();
        }
    }
    std::vector<Mesh*> All()
    {
        std::vector<Mesh*> meshes{pMorphed.get()};
        for (const std::unique_ptr<Mesh>& pMesh : others)
            meshes.push_back(pMesh.get());
        return meshes;
    }
    void Frame(float t)
    {
        pMorphed->InterpolateFrames(*a, *b, t);
        pMorphed->GetVertexBuffer()->Update();
    }

    ScenePack::Mesh first, second;
    std::unique_ptr<SoftwareMesh> a, b;
    std::vector<std::unique_ptr<Mesh>> others;
    std::unique_ptr<Mesh> pMorphed;
};
} // namespace

TEST_F(MeshBenchmark, MorphFramesAndTheirUpload)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    std::printf("%-14s %9s %10s %14s %16s %16s\n", "morph frames", "vertices", "usage", "us/frame", "bytes uploaded",
                "shared buffer");
    TestDevice device(64, 64);
    for (const int nSide : {32, 100})
        for (const DWORD nUsage : {DWORD(D3DUSAGE_WRITEONLY), DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY)})
        {
            const char* pszUsage = nUsage & D3DUSAGE_DYNAMIC ? "dynamic" : "static";
            double fSeconds = 0.0;
            // Without a real device the time stays 0.00 in the row; the byte count below comes
            // from the recording device and is printed all the same.
            if (device.Device())
            {
                cache.SetDevice(device.Device());
                {
                    // The inner block destroys the scene's meshes before the cache lets go of its
                    // device objects.
                    MorphScene scene(nSide, &m_Scene, &m_Owner, nUsage);
                    int nFrame = 0;
                    fSeconds = BestSeconds(
                                   [&]
                                   {
                                       // The blend factor runs through 0.1, 0.2 up to 0.9 and then
                                       // 0, so successive frames differ. One timed run is 100
                                       // frames, hence the division by 100.
                                       for (int i = 0; i < 100; ++i)
                                           scene.Frame(float(++nFrame % 10) / 10.0f);
                                   },
                                   3) /
                               100;
                }
                cache.ReleaseDeviceObjects();
            }

            // What one frame locks, seen on a recording device.
            RecordingDevice recording;
            cache.SetDevice(&recording);
            uint64_t nBytes = 0;
            UINT nShared = 0;
            {
                MorphScene scene(nSide, &m_Scene, &m_Owner, nUsage);
                // Drops the calls made while the scene was set up, so that the locks counted below
                // belong to one frame.
                recording.ClearCalls();
                scene.Frame(0.5f);
                // The arguments are kept in the order of the Direct3D call, so args[1] of Lock is
                // SizeToLock. A lock of the whole buffer given as size 0 would add nothing to the
                // sum.
                for (const RecordedCall& call : recording.Calls())
                    if (std::string(call.pszMethod) == "VertexBuffer::Lock")
                        nBytes += call.args[1];
                const std::shared_ptr<CManagedVertexBuffer>& pPiece = scene.pMorphed->GetVertexBuffer();
                // Looks for the shared buffer that has the morphed mesh's piece among its members.
                // The members are weak pointers; an expired one locks to null and matches no live
                // piece.
                for (const auto& pInfo : CVertexBufferManager::Instance().GetBuffers())
                    for (const std::weak_ptr<CManagedVertexBuffer>& pMember : pInfo->m_Members)
                        if (pMember.lock() == pPiece)
                            nShared = pInfo->m_nSize;
            }
            // The recording device is local to this round, so the cache must give up its objects
            // and then the pointer before the device goes out of scope.
            cache.ReleaseDeviceObjects();
            cache.SetDevice(nullptr);
            std::printf("%-14s %9d %10s %14.2f %16llu %16u\n", "grid", nSide * nSide, pszUsage, fSeconds * 1e6,
                        static_cast<unsigned long long>(nBytes), nShared);
        }
}
