// Our face and vertex reorder for the post-transform vertex cache.

#include <gtest/gtest.h>

#include <d3d9.h>

#include "MeshTestSupport.h"
#include "Scene/Geometry/D3DXStandIns.h"

namespace
{
using namespace MeshTest;

// With as many entries as places, being in range and free of repeats is enough: no number can then
// be missing. An empty remap passes, which the case without faces relies on.
bool IsPermutation(const std::vector<DWORD>& remap)
{
    std::vector<bool> seen(remap.size(), false);
    for (DWORD v : remap)
    {
        if (v >= remap.size() || seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}

// Entry n names the old face that moves to place n, so {1, 0} swaps two faces. The vertex remap
// works the other way: it is indexed by the old vertex and holds the new number.
std::vector<uint16_t> ApplyFaceRemap(const std::vector<uint16_t>& indices, const std::vector<DWORD>& remap)
{
    std::vector<uint16_t> out;
    for (DWORD f : remap)
        out.insert(out.end(), indices.begin() + f * 3, indices.begin() + f * 3 + 3);
    return out;
}

struct ReorderCase
{
    const char* name;
    IndexedMesh mesh;
    // Whether a good order exists: then the 32-entry cache misses less than
    // once per face.
    bool bOrderable;
};

std::vector<ReorderCase> Cases()
{
    IndexedMesh degenerate = Grid(6);
    // One face with two equal corners and one with three. They must keep their place in the
    // permutation, not be dropped.
    degenerate.indices.insert(degenerate.indices.end(), {3, 3, 4, 7, 7, 7});
    IndexedMesh unused = Grid(5);
    // Four vertices that no face refers to, yet they need a number in the vertex remap.
    unused.positions.resize(unused.positions.size() + 4, D3DXVECTOR3(9, 9, 9));
    return {
        {"grid in rows", Grid(40), true},
        {"shuffled grid", Shuffled(Grid(60), 1), true},
        {"shuffled sphere", Shuffled(Sphere(30, 40), 2), true},
        {"random faces", RandomFaces(300, 2000, 3), false},
        {"degenerate faces", degenerate, false},
        {"unused vertices", unused, false},
        {"no faces", IndexedMesh{{D3DXVECTOR3(0, 0, 0)}, {}}, false},
    };
}
} // namespace

TEST(MeshReorder, RemapsArePermutationsAndShuffledSurfacesFitTheCache)
{
    for (const ReorderCase& row : Cases())
    {
        SCOPED_TRACE(row.name);
        const UINT nFaces = UINT(row.mesh.indices.size() / 3);
        const UINT nVertices = UINT(row.mesh.positions.size());
        std::vector<DWORD> faceRemap(nFaces), vertexRemap(nVertices);
        ASSERT_EQ(D3DXStandIns::OptimizeFaces(row.mesh.indices.data(), nFaces, nVertices, faceRemap.data()), D3D_OK);
        EXPECT_TRUE(IsPermutation(faceRemap));
        // The vertices are numbered by first use, so they need the faces in their final order.
        const std::vector<uint16_t> ordered = ApplyFaceRemap(row.mesh.indices, faceRemap);
        ASSERT_EQ(D3DXStandIns::OptimizeVertices(ordered.data(), nFaces, nVertices, vertexRemap.data()), D3D_OK);
        EXPECT_TRUE(IsPermutation(vertexRemap));

        // First use numbers the vertices in order, so renumbered faces
        // never skip ahead.
        uint16_t nHighest = 0;
        for (uint16_t v : ordered)
        {
            // A vertex is either known already or gets the number right after the highest so far.
            EXPECT_LE(vertexRemap[v], DWORD(nHighest) + 1);
            nHighest = std::max<uint16_t>(nHighest, uint16_t(vertexRemap[v]));
        }

        const double fBefore = CacheMissRatio(row.mesh.indices.data(), nFaces, 32);
        const double fAfter = CacheMissRatio(ordered.data(), nFaces, 32);
        // The slack covers an order that was already good, such as the grid in rows, and comes out
        // slightly different.
        EXPECT_LE(fAfter, fBefore + 0.05);
        if (row.bOrderable)
        {
            EXPECT_LT(fAfter, 1.0);
        }
    }
}

TEST(MeshReorder, UnusedVerticesGoLast)
{
    const std::vector<uint16_t> indices = {4, 2, 0};
    std::vector<DWORD> remap(6);
    ASSERT_EQ(D3DXStandIns::OptimizeVertices(indices.data(), 1, 6, remap.data()), D3D_OK);
    // Read by old vertex: 4, 2 and 0 get 0, 1 and 2 in order of use, then the unused 1, 3 and 5
    // follow as 3, 4 and 5.
    EXPECT_EQ(remap, (std::vector<DWORD>{2, 3, 1, 4, 0, 5}));
}

TEST(MeshReorder, AnIndexPastTheVerticesIsRefusedUntouched)
{
    // With 5 vertices the highest valid index is 4. The bad one comes last, so a check made while
    // writing would already have changed some of the 77s.
    const std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 5};
    std::vector<DWORD> faceRemap(2, 77), vertexRemap(5, 77);
    EXPECT_EQ(D3DXStandIns::OptimizeFaces(indices.data(), 2, 5, faceRemap.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXStandIns::OptimizeVertices(indices.data(), 2, 5, vertexRemap.data()), D3DERR_INVALIDCALL);
    EXPECT_EQ(faceRemap, std::vector<DWORD>(2, 77));
    EXPECT_EQ(vertexRemap, std::vector<DWORD>(5, 77));
}
