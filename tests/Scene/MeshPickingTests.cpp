// Picking a mesh by brute force and through its triangle octree, the
// octree's debug drawing, and morph frames blended into the vertex buffer.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>
#include <random>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Graphics/SimpleMesh.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Scene/Geometry/SoftwareMesh.h"
#include "Support/LogCapture.h"

namespace
{
using namespace MeshTest;

// Position and normal only: format 0x12.
ScenePack::Mesh PositionMessage(const std::vector<D3DXVECTOR3>& positions, const std::vector<uint16_t>& indices)
{
    std::string bytes;
    for (const D3DXVECTOR3& p : positions)
    {
        // Six floats make a 24-byte vertex in the order the format asks for: position first, then
        // the normal. The normal is the same (0, 0, 1) for all, as no test built on this message
        // reads it.
        const float v[6] = {p.x, p.y, p.z, 0.0f, 0.0f, 1.0f};
        bytes.append(reinterpret_cast<const char*>(v), sizeof(v));
    }
    return Message(D3DFVF_XYZ | D3DFVF_NORMAL, int(positions.size()), bytes, int(indices.size()), IndexBytes(indices));
}

// Two unit quads facing z, at z = 0 (triangles 0 and 1) and z = 1 (2, 3).
IndexedMesh TwoQuads()
{
    IndexedMesh mesh;
    // Corners go round each square from (-1, -1), so the quad at z = 0 takes vertices 0 to 3 and
    // the one at z = 1 takes 4 to 7.
    for (const float z : {0.0f, 1.0f})
        for (const D3DXVECTOR3& p :
             {D3DXVECTOR3(-1, -1, z), D3DXVECTOR3(1, -1, z), D3DXVECTOR3(1, 1, z), D3DXVECTOR3(-1, 1, z)})
            mesh.positions.push_back(p);
    // Both quads are cut along the diagonal x = y. Triangles 0 and 2 are the halves where y is
    // below x, 1 and 3 those where y is above it. The expected triangles of the rays below rest on
    // this order.
    mesh.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    return mesh;
}

// Treats p as a point (w = 1), so the matrix's translation counts.
D3DXVECTOR3 Apply(const D3DXMATRIX& m, const D3DXVECTOR3& p)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

// Treats d as a direction (w = 0), so the translation is left out. The result is not normalised:
// under a scaling matrix it comes back with another length, and Intersect is handed it like that.
D3DXVECTOR3 ApplyToDirection(const D3DXMATRIX& m, const D3DXVECTOR3& d)
{
    D3DXVECTOR3 out;
    D3DXVec3TransformNormal(&out, &d, &m);
    return out;
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d);
}

// Counts the nodes at any depth that hold triangles themselves, inner nodes as well as leaves. An
// empty node adds nothing, but its children are still visited.
size_t CellsWithTriangles(const OctreeNode& node)
{
    size_t n = node.GetTriangles().empty() ? 0 : 1;
    for (const OctreeNode& child : node.GetChildren())
        n += CellsWithTriangles(child);
    return n;
}

using MeshPickingTest = StoneMeshTest;
} // namespace

// The rays are written in object space and carried into world space by the same matrix that the
// mesh is tested under. One table of expected triangles therefore serves all the matrices, and the
// expected point is moved in the same way.
TEST_F(MeshPickingTest, NearestHitAndTriangleUnderAnyAffineMatrix)
{
    const IndexedMesh quads = TwoQuads();
    const D3DXMATRIX worlds[] = {
        Transform(D3DXVECTOR3(1, 1, 1), 0, 0, D3DXVECTOR3(5, -3, 2)),
        Transform(D3DXVECTOR3(1, 1, 1), 0.7f, -0.4f, D3DXVECTOR3(0, 0, 0)),
        Transform(D3DXVECTOR3(3, 0.5f, 2), 0.7f, -0.4f, D3DXVECTOR3(1, 2, 3)),
    };
    struct Ray
    {
        const char* name;
        D3DXVECTOR3 origin, direction; // object space
        bool bHit;
        uint32_t triangle;
        D3DXVECTOR3 point;
    };
    // At (0.5, -0.25) y is below x, which picks the first half of a quad: triangle 0 from the
    // front. From behind, the quad at z = 1 comes first and (-0.5, 0.25) lies in its second half,
    // so 3. The slanted ray reaches z = 0 after three steps, at (0, 0.5), where y is above x:
    // triangle 1. The ray with direction (0, 0, -2) shows that the direction need not have unit
    // length.
    const Ray rays[] = {
        {"from in front", {0.5f, -0.25f, -5}, {0, 0, 1}, true, 0, {0.5f, -0.25f, 0}},
        {"from behind", {-0.5f, 0.25f, 5}, {0, 0, -2}, true, 3, {-0.5f, 0.25f, 1}},
        {"between: the quad behind the origin does not count",
         {0.5f, 0.25f, 0.3f},
         {0, 0, 1},
         true,
         2,
         {0.5f, 0.25f, 1}},
        {"slanted", {-3, 0.5f, -1.5f}, {1, 0, 0.5f}, true, 1, {0, 0.5f, 0}},
        {"past the quads", {3, 0, -5}, {0, 0, 1}, false, 0, {0, 0, 0}},
        {"away from them", {0, 0, -5}, {0, 0, -1}, false, 0, {0, 0, 0}},
    };
    for (const bool bOctree : {false, true})
    {
        Mesh mesh(PositionMessage(quads.positions, quads.indices), &m_Scene, &m_Owner, 0, false);
        if (bOctree)
            mesh.BuildOctree();
        for (const D3DXMATRIX& world : worlds)
            for (const Ray& ray : rays)
            {
                SCOPED_TRACE(testing::Message() << ray.name << (bOctree ? ", octree" : ", brute force") << ", matrix "
                                                << (&world - worlds));
                // Marker values that no expected hit has, so that a miss which writes to its
                // outputs is noticed below.
                D3DXVECTOR3 point(7, 7, 7);
                uint32_t triangle = 99;
                const bool bHit = mesh.Intersect(point, triangle, Apply(world, ray.origin),
                                                 ApplyToDirection(world, ray.direction), world);
                // Stops the test here when hit and miss are mixed up, since the checks that follow
                // would then compare the wrong things.
                ASSERT_EQ(bHit, ray.bHit);
                if (!bHit)
                {
                    // A miss must leave both outputs as the caller set them.
                    EXPECT_EQ(point, D3DXVECTOR3(7, 7, 7));
                    EXPECT_EQ(triangle, 99u);
                    continue;
                }
                EXPECT_EQ(triangle, ray.triangle);
                // The point is compared by distance, because the ray and the expected point reach
                // world space through separate roundings.
                EXPECT_LT(Distance(point, Apply(world, ray.point)), 1e-4f);
                D3DXVECTOR3 only;
                EXPECT_TRUE(
                    mesh.Intersect(only, Apply(world, ray.origin), ApplyToDirection(world, ray.direction), world));
                // The overload without a triangle index must give exactly the same point, with no
                // tolerance, as the inputs are identical.
                EXPECT_EQ(only, point);
            }
    }
}

// A ray from z = -3 meets triangles 0 and 1 at distance 3 and triangle 2 at distance 4. The tie
// has to go to the lower index, whichever order the octree's cells are visited in, or the two ways
// of picking would disagree.
TEST_F(MeshPickingTest, EqualDistancesGiveTheFirstTriangle)
{
    // The same face twice, then one behind it: triangles 0 and 1 tie.
    const std::vector<D3DXVECTOR3> positions = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}, {-1, -1, 1}, {1, -1, 1}, {0, 1, 1}};
    // The second triangle lists the same corners starting from another one (2, 0, 1). Its winding
    // and plane stay the same, so the tie is in the distance and not just in the index data.
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 0, 1, 3, 4, 5};
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    for (const bool bOctree : {false, true})
    {
        SCOPED_TRACE(bOctree);
        Mesh mesh(PositionMessage(positions, indices), &m_Scene, &m_Owner, 0, false);
        if (bOctree)
            mesh.BuildOctree();
        D3DXVECTOR3 point;
        uint32_t triangle = 99;
        ASSERT_TRUE(mesh.Intersect(point, triangle, D3DXVECTOR3(0, 0, -3), D3DXVECTOR3(0, 0, 1), world));
        EXPECT_EQ(triangle, 0u);
    }
}

// Brute force is the reference here: two meshes are made from the same message data, one of them
// gets an octree, and both answer the same rays.
TEST_F(MeshPickingTest, OctreeEqualsBruteForceOverManyRays)
{
    const IndexedMesh soup = TriangleSoup(2000, 11);
    const D3DXMATRIX world = Transform(D3DXVECTOR3(2.5f, 0.75f, 1.5f), 1.1f, 0.35f, D3DXVECTOR3(-4, 1, 9));
    const Mesh brute(PositionMessage(soup.positions, soup.indices), &m_Scene, &m_Owner, 0, false);
    Mesh tree(PositionMessage(soup.positions, soup.indices), &m_Scene, &m_Owner, 0, false);
    tree.BuildOctree();
    // With an unsplit root the tree would have one cell, and the comparison would say nothing
    // about walking down through children.
    ASSERT_FALSE(tree.GetOctree().GetChildren().empty());

    // A fixed seed gives the same rays on each run of a build, so the ray number printed on
    // failure can be looked up again.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // C++ leaves the order of the three calls open, so another compiler may swap the components.
    // That does no harm, as both meshes get the same ray.
    const auto randomVector = [&] { return D3DXVECTOR3(unit(random), unit(random), unit(random)); };
    int nHits = 0;
    for (int r = 0; r < 1000; ++r)
    {
        // Half from outside, aimed into the soup; half from inside in any
        // direction, with triangles behind the origin.
        D3DXVECTOR3 origin, direction;
        if (r % 2 == 0)
        {
            D3DXVECTOR3 away = randomVector();
            D3DXVec3Normalize(&away, &away);
            // The start lies at distance 4 from the centre, in a random direction.
            origin = away * 4.0f;
            // A random target within 0.8 of the centre on each axis, minus the origin, gives a ray
            // through that target. Its length varies and is left so.
            direction = randomVector() * 0.8f - origin;
        }
        else
        {
            origin = randomVector() * 0.9f;
            direction = randomVector();
        }
        const D3DXVECTOR3 worldOrigin = Apply(world, origin), worldDirection = ApplyToDirection(world, direction);
        D3DXVECTOR3 bruteHit, treeHit;
        uint32_t bruteTriangle = 0, treeTriangle = 0;
        const bool bBrute = brute.Intersect(bruteHit, bruteTriangle, worldOrigin, worldDirection, world);
        const bool bTree = tree.Intersect(treeHit, treeTriangle, worldOrigin, worldDirection, world);
        // Ends the test at the first disagreement, with the number of the ray.
        ASSERT_EQ(bTree, bBrute) << r;
        if (!bBrute)
            continue;
        ++nHits;
        EXPECT_EQ(treeTriangle, bruteTriangle) << r;
        // The tolerance grows with the size of the coordinates, as float rounding does: a hit at
        // length 20 may be 0.002 off, while below length 1 the limit stays at 0.0001.
        EXPECT_LE(Distance(treeHit, bruteHit), 1e-4f * std::max(1.0f, D3DXVec3Length(&bruteHit))) << r;
    }
    // Misses skip the comparison, so a run of nothing but misses would pass without this. More
    // than half of the 1000 rays must hit.
    EXPECT_GT(nHits, 500);
}

TEST_F(MeshPickingTest, OneTriangleAndATriangleAcrossACellBoundary)
{
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    {
        const std::vector<D3DXVECTOR3> positions = {{-1, -1, 0.5f}, {1, -1, 0.5f}, {0, 1, 0.5f}};
        Mesh mesh(PositionMessage(positions, {0, 1, 2}), &m_Scene, &m_Owner, 0, false);
        mesh.BuildOctree();
        // A single triangle does not split the root, so the ray has to find it in the root's own
        // list.
        ASSERT_TRUE(mesh.GetOctree().GetChildren().empty());
        ASSERT_EQ(mesh.GetOctree().GetTriangles().size(), 1u);
        D3DXVECTOR3 point;
        uint32_t triangle = 99;
        ASSERT_TRUE(mesh.Intersect(point, triangle, D3DXVECTOR3(0.1f, 0, -2), D3DXVECTOR3(0, 0, 1), world));
        EXPECT_EQ(triangle, 0u);
        EXPECT_LT(Distance(point, D3DXVECTOR3(0.1f, 0, 0.5f)), 1e-6f);
    }

    // A wide triangle over x = 0, where the root splits, and a small one
    // that makes it split.
    const std::vector<D3DXVECTOR3> positions = {{-0.9f, -0.5f, 0.2f}, {0.9f, -0.5f, 0.2f}, {0, 0.5f, 0.2f},
                                                {0.8f, 0.8f, 0.8f},   {0.9f, 0.8f, 0.8f},  {0.9f, 0.9f, 0.8f}};
    Mesh mesh(PositionMessage(positions, {0, 1, 2, 3, 4, 5}), &m_Scene, &m_Owner, 0, false);
    mesh.BuildOctree();
    // The root must have split, or the rays below would not test a triangle lying across a
    // boundary.
    ASSERT_EQ(mesh.GetOctree().GetChildren().size(), 8u);
    // At y = 0 the wide triangle reaches from x = -0.45 to 0.45, so both x values hit it, one on
    // either side of the split. Coming from both ends of z also changes which cells the ray meets
    // first.
    for (const float x : {-0.3f, 0.3f})
        for (const float dz : {1.0f, -1.0f})
        {
            SCOPED_TRACE(testing::Message() << x << ", " << dz);
            D3DXVECTOR3 point;
            uint32_t triangle = 99;
            // The ray starts at z = -3 or 3 and heads for the middle. The small triangle, at x of
            // 0.8 and more, is out of its way.
            ASSERT_TRUE(mesh.Intersect(point, triangle, D3DXVECTOR3(x, 0, -3 * dz), D3DXVECTOR3(0, 0, dz), world));
            EXPECT_EQ(triangle, 0u);
            EXPECT_LT(Distance(point, D3DXVECTOR3(x, 0, 0.2f)), 1e-6f);
        }
}

TEST_F(MeshPickingTest, ARebuildReplacesThePositionsAndDrawsTwelveLinesPerCell)
{
    const IndexedMesh soup = TriangleSoup(50, 3);
    Mesh mesh(PositionMessage(soup.positions, soup.indices), &m_Scene, &m_Owner, 0, false);
    mesh.BuildOctree();
    // The second call is the point of the test: if it appended to the positions of the first, the
    // size checked next would be doubled.
    mesh.BuildOctree();
    EXPECT_EQ(mesh.GetPositions().size(), soup.positions.size());

    const size_t nCells = CellsWithTriangles(mesh.GetOctree());
    // A single split gives eight children, so the drawing is checked on more cells than one such
    // set.
    ASSERT_GT(nCells, 8u);
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    // The overlay is shared by the whole program, so lines left from earlier must go before the
    // indices are counted.
    overlay.ResetFrame();
    D3DXMATRIX move;
    D3DXMatrixTranslation(&move, 100, 0, 0);
    mesh.DrawOctree(move);
    // A box has twelve edges and a line takes two indices, which makes 24 per cell; nine cells
    // would give 216. Cells without triangles are not in the count, so drawing them would fail
    // here.
    EXPECT_EQ(overlay.GetWorldLines().GetIndexCount(), 24 * nCells);
    // The root is the largest cell. Moved by 100 along x, the lines must stay within half its edge
    // of x = 100, which shows that the matrix was applied. The small factor allows for rounding.
    const float half = mesh.GetOctree().GetEdge() / 2;
    for (const DebugVertex& v : overlay.GetWorldLines().GetVertices())
    {
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
        EXPECT_LE(std::fabs(v.x - 100), half * 1.0001f);
    }
    // Empties the overlay again, so that the zero expected for the mesh without an octree means
    // that it drew nothing.
    overlay.ResetFrame();

    // No octree: nothing drawn.
    Mesh plain(PositionMessage(soup.positions, soup.indices), &m_Scene, &m_Owner, 0, false);
    plain.DrawOctree(move);
    EXPECT_EQ(overlay.GetWorldLines().GetIndexCount(), 0u);
}

namespace
{
// A frame of the mirrored quad with its positions moved and one normal for
// all.
ScenePack::Mesh QuadFrame(const D3DXVECTOR3& move, const D3DXVECTOR3& normal)
{
    std::vector<TexturedVertex> vertices = MirroredQuad();
    for (TexturedVertex& v : vertices)
    {
        // Texture coordinates are left alone, so two frames differ in position and normal and in
        // nothing else.
        v.position += move;
        v.normal = normal;
    }
    return TexturedMessage(vertices, kQuadIndices);
}

D3DXVECTOR3 VectorAt(const void* pVertices, uint32_t nStride, uint32_t i, uint32_t nOffset)
{
    D3DXVECTOR3 v;
    // Copies 12 bytes, three floats, out of raw vertex memory instead of casting the pointer.
    // Nothing checks i against the buffer, so the caller must keep it within the vertex count.
    std::memcpy(&v, static_cast<const uint8_t*>(pVertices) + size_t(i) * nStride + nOffset, 12);
    return v;
}
} // namespace

TEST_F(MeshPickingTest, MorphFramesBlendPositionsAndNormals)
{
    const ScenePack::Mesh first = QuadFrame(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
    const ScenePack::Mesh second = QuadFrame(D3DXVECTOR3(2, 4, 6), D3DXVECTOR3(0, 1, 0));
    const SoftwareMesh a(first), b(second);
    ASSERT_EQ(a.GetVertexCount(), 4u);
    Mesh mesh(first, &m_Scene, &m_Owner, 0, false);
    // A copy from before any blending, to show later that the blend writes to the vertex buffer
    // and not to this data.
    const std::vector<uint8_t> before = mesh.GetVertexData();
    const std::vector<TexturedVertex> quad = MirroredQuad();
    struct Row
    {
        float t;
        D3DXVECTOR3 move, normal;
    };
    // Halfway, the move is half of (2, 4, 6), and the normals (1, 0, 0) and (0, 1, 0) average to
    // (0.5, 0.5, 0). That has a length of about 0.71, so a renormalising blend would be noticed.
    for (const Row& row :
         {Row{0.0f, {0, 0, 0}, {1, 0, 0}}, Row{1.0f, {2, 4, 6}, {0, 1, 0}}, Row{0.5f, {1, 2, 3}, {0.5f, 0.5f, 0}}})
    {
        SCOPED_TRACE(row.t);
        // Updating first means that the flag checked after the blend was cleared by
        // InterpolateFrames and is not left from the buffer's creation.
        mesh.GetVertexBuffer()->Update();
        mesh.InterpolateFrames(a, b, row.t);
        EXPECT_FALSE(mesh.GetVertexBuffer()->IsUploaded()) << "marked for upload";
        const void* pData = mesh.GetVertexBuffer()->GetData();
        for (uint32_t i = 0; i < 4; ++i)
        {
            // The vertex is 32 bytes: position at 0, normal at 12, texture coordinates at 24. The
            // expected position starts from the unmoved quad in each row, so a blend that built on
            // the row before would fail.
            EXPECT_EQ(VectorAt(pData, 32, i, 0), quad[i].position + row.move);
            EXPECT_EQ(VectorAt(pData, 32, i, 12), row.normal) << "not renormalised";
            float st[2];
            std::memcpy(st, static_cast<const uint8_t*>(pData) + i * 32 + 24, 8);
            EXPECT_EQ(st[0], quad[i].s);
        }
        EXPECT_EQ(mesh.GetVertexData(), before) << "the system vertices stay";
    }

    // After a split the copies move with their pack vertices.
    ASSERT_TRUE(mesh.EnsureTangents());
    ASSERT_EQ(mesh.GetVertexCount(), 6u);
    mesh.InterpolateFrames(a, b, 0.25f);
    // Fetched again, because the pointer taken before the split belongs to the buffer of four
    // vertices.
    const void* pData = mesh.GetVertexBuffer()->GetData();
    for (uint32_t i = 0; i < 6; ++i)
    {
        // The mapping leads from a mesh vertex to the pack vertex it was copied from, which is the
        // index the frames use. At t = 0.25 the move is a quarter of (2, 4, 6).
        const uint32_t v = mesh.GetVertexMapping()[i];
        EXPECT_EQ(VectorAt(pData, 32, i, 0), quad[v].position + D3DXVECTOR3(0.5f, 1, 1.5f)) << i;
    }
}

TEST_F(MeshPickingTest, MorphFramesRefuseShortSnapshotsAndKeepFormatsWithoutANormal)
{
    const ScenePack::Mesh first = QuadFrame(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0));
    std::vector<TexturedVertex> three = MirroredQuad();
    // Three vertices against the mesh's four: a blend that went by the mesh's count would read
    // past the end of this frame.
    three.pop_back();
    const SoftwareMesh a(first), shortFrame(TexturedMessage(three, {0, 1, 2}));
    Mesh mesh(first, &m_Scene, &m_Owner, 0, false);
    const std::vector<uint8_t> before = mesh.GetVertexData();
    LogCapture log;
    mesh.InterpolateFrames(a, shortFrame, 0.5f);
    // The short frame is tried on either side. Both calls are refused, yet the log holds one
    // message for them.
    mesh.InterpolateFrames(shortFrame, a, 0.5f);
    EXPECT_EQ(log.Count("Object Door[0]: morph frames of "), 1u) << log.Text();
    EXPECT_EQ(std::memcmp(mesh.GetVertexBuffer()->GetData(), before.data(), before.size()), 0);

    // XYZ | TEX1: the texture set after the position keeps its values.
    std::string bytes;
    for (int i = 0; i < 3; ++i)
    {
        // Vertices of 20 bytes with the texture set at offset 12, where other formats have the
        // normal. Writing a 12-byte normal there would overwrite it and run on into the next
        // vertex.
        const float v[5] = {float(i), 0, 0, 0.25f, 0.75f};
        bytes.append(reinterpret_cast<const char*>(v), sizeof(v));
    }
    const ScenePack::Mesh plain = Message(D3DFVF_XYZ | D3DFVF_TEX1, 3, bytes, 3, IndexBytes({0, 1, 2}));
    const SoftwareMesh frame(plain);
    // A format without a normal yields a zero normal in the snapshot.
    EXPECT_EQ(frame.GetVertices()[2].normal, D3DXVECTOR3(0, 0, 0));
    Mesh noNormal(plain, &m_Scene, &m_Owner, 0, false);
    // Blending a frame with itself gives back the same positions, so the whole buffer can be
    // compared with the message's bytes.
    noNormal.InterpolateFrames(frame, frame, 0.5f);
    EXPECT_EQ(std::memcmp(noNormal.GetVertexBuffer()->GetData(), bytes.data(), bytes.size()), 0);
}

TEST(SoftwareMesh, RecordsTakeTheNormalPastBlendWeightsAndStopAtTheBytes)
{
    // XYZB4 | LASTBETA_UBYTE4 | NORMAL: 12 + 16 + 12 bytes.
    std::string bytes;
    for (int i = 0; i < 2; ++i)
    {
        // Position and three blend weights take 24 bytes and the four bone bytes come next, which
        // puts the normal at offset 28.
        const float head[6] = {float(i), 1, 2, 0.5f, 0.25f, 0.125f};
        const uint8_t bones[4] = {0, 1, 2, 0xFF};
        const float normal[3] = {0, 0, float(i + 1)};
        bytes.append(reinterpret_cast<const char*>(head), sizeof(head));
        bytes.append(reinterpret_cast<const char*>(bones), sizeof(bones));
        bytes.append(reinterpret_cast<const char*>(normal), sizeof(normal));
    }
    // The message claims three vertices but holds two.
    const SoftwareMesh mesh(Message(0x101C, 3, bytes, 0, ""));
    // The 80 bytes hold two whole vertices of 40, so the count follows the data and not the three
    // that the message claims.
    ASSERT_EQ(mesh.GetVertexCount(), 2u);
    EXPECT_EQ(mesh.GetVertices()[1].position, D3DXVECTOR3(1, 1, 2));
    EXPECT_EQ(mesh.GetVertices()[1].normal, D3DXVECTOR3(0, 0, 2));
    // Two transformed positions of 16 bytes would fit the 32 bytes given, so it is the format that
    // is refused here, not the length.
    EXPECT_EQ(SoftwareMesh(Message(D3DFVF_XYZRHW, 2, std::string(32, '\0'), 0, "")).GetVertexCount(), 0u);
    // With no vertices the pointer is null, so callers must go by the count before they read.
    EXPECT_EQ(SoftwareMesh(Message(D3DFVF_XYZ, 0, "", 0, "")).GetVertices(), nullptr);
}
