/*
 * Checks tangent-space mending of indexed meshes: which vertices get copied, how copies map back
 * to the input, and which tangent and binormal each vertex ends up with. The cases run the mender
 * through a helper that hands back the edited vertices, indices and mapping together. Small
 * hand-computed meshes pin single rules. A slow, direct model of the same rules then has to agree
 * bit for bit on random small meshes, and random spheres are checked for general properties. A
 * deliberate change to the smoothing rules or their arithmetic therefore has to be made in the
 * model as well.
 */
#include "Scene/MeshMender.h"

#include "Engine/Utils/Log.h"
#include "TestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <random>

namespace
{
using TestMeshes::Vertex;

struct Mended
{
    std::vector<TangentVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<uint32_t> mapping;
};

// Both meshes are taken by value because MendTangents edits its arguments in place; the caller's
// copies stay unchanged and can serve as the reference afterwards. A false return is recorded with
// EXPECT, so the calling test still runs its own checks on the result.
Mended Mend(std::vector<TangentVertex> vertices, std::vector<uint32_t> indices)
{
    Mended out{std::move(vertices), std::move(indices), {}};
    EXPECT_TRUE(MeshMender().MendTangents(out.vertices, out.indices, out.mapping));
    return out;
}

void ExpectVector(const D3DXVECTOR3& actual, float x, float y, float z, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Stricter than == for zeros, since 0 and -0 differ in their sign bit, and looser for NaN, since a
// NaN matches another with the same bits. Vertices holding NaN positions can therefore still
// compare equal.
bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(const TangentVertex& a, const TangentVertex& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

std::vector<uint32_t> Identity(uint32_t n)
{
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i)
        v[i] = i;
    return v;
}

// The edges are 2 and 3 units long for one unit of s and t, so the raw face vectors are (2, 0, 0)
// and (0, 3, 0). Expecting unit vectors shows that the result is normalized.
TEST(MeshMender, OneTriangleGetsItsFaceFrame)
{
    const Mended m = Mend({Vertex(0, 0, 0, 0, 0), Vertex(2, 0, 0, 1, 0), Vertex(0, 3, 0, 0, 1)}, {0, 1, 2});
    ASSERT_EQ(m.vertices.size(), 3u);
    EXPECT_EQ(m.mapping, Identity(3));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    for (const TangentVertex& v : m.vertices)
    {
        ExpectVector(v.tangent, 1, 0, 0);
        ExpectVector(v.binormal, 0, 1, 0);
        EXPECT_EQ(v.binormalW, 1.0f);
    }
}

TEST(MeshMender, FlatQuadWithSharedTextureMakesNoCopies)
{
    // The second face's tangent leans towards +y: (1, 1/3).
    const Mended m =
        Mend({Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(1, 1, 0, 1, 1), Vertex(0, 1, 0, 0, 1.5f)},
             {0, 1, 2, 0, 2, 3});
    EXPECT_EQ(m.vertices.size(), 4u);
    EXPECT_EQ(m.mapping, Identity(4));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // Vertex 1 belongs to the first face alone and vertex 3 to the second alone, so each shows an
    // unblended frame. Normalizing (1, 1/3) divides by 1.0541 and gives (0.9487, 0.3162).
    ExpectVector(m.vertices[1].tangent, 1, 0, 0);
    ExpectVector(m.vertices[3].tangent, 0.9486833f, 0.3162278f, 0);
    // Vertices on the shared edge average both faces.
    for (const uint32_t v : {0u, 2u})
    {
        // The raw face tangents sum to (2, 1/3), which normalizes to y = 0.164, strictly between
        // the 0 and 0.316 of the two faces.
        EXPECT_GT(m.vertices[v].tangent.y, 0.0f);
        EXPECT_LT(m.vertices[v].tangent.y, m.vertices[3].tangent.y);
    }
}

// Triangle (0, 1, 2) maps s along +x, triangle (0, 2, 3) along -x.
std::vector<TangentVertex> MirroredQuad()
{
    return {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(1, 1, 0, 1, 1), Vertex(0, 1, 0, 2, 1)};
}

// The face tangents (1, 0, 0) and (-1, 0, 0) have a dot product of -1, so they may not be smoothed
// together. The second triangle gets copies 4 and 5 of the shared vertices 0 and 2, while its
// unshared vertex 3 is written in place.
TEST(MeshMender, MirroredQuadCopiesEachSharedVertexOnce)
{
    const Mended m = Mend(MirroredQuad(), {0, 1, 2, 0, 2, 3});
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.mapping, (std::vector<uint32_t>{0, 1, 2, 3, 0, 2}));
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 4, 5, 3}));
    for (const uint32_t v : {0u, 1u, 2u})
        ExpectVector(m.vertices[v].tangent, 1, 0, 0);
    for (const uint32_t v : {3u, 4u, 5u})
        ExpectVector(m.vertices[v].tangent, -1, 0, 0);
    // The binormals of both faces agree, so the copies share one.
    EXPECT_TRUE(SameBits(m.vertices[0].binormal, m.vertices[4].binormal));
    EXPECT_TRUE(SameBits(m.vertices[2].binormal, m.vertices[5].binormal));
}

TEST(MeshMender, CopyOfACopyMapsToTheInputVertex)
{
    // A fan around vertex 0 with its own outer vertices per triangle. The
    // tangent splits triangle 1 from 2 and 3, the binormal 1 and 2 from 3.
    const D3DXVECTOR3 outer[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    const float flipS[3] = {1, -1, -1};
    const float flipT[3] = {1, 1, -1};
    std::vector<TangentVertex> vertices{Vertex(0, 0, 0, 0, 0)};
    std::vector<uint32_t> indices;
    for (int k = 0; k < 3; ++k)
    {
        indices.push_back(0);
        for (int e = 0; e < 2; ++e)
        {
            const D3DXVECTOR3& p = outer[k + e];
            indices.push_back(uint32_t(vertices.size()));
            vertices.push_back(Vertex(p.x, p.y, p.z, flipS[k] * p.x, flipT[k] * p.y));
        }
    }
    // There are 7 input vertices. The tangent pass gives the last two triangles copy 7 of the
    // centre; the binormal pass then splits the last one off again, making copy 8 out of 7. The
    // mapping of 8 must be followed through to 0, not stop at 7.
    const Mended m = Mend(vertices, indices);
    ASSERT_EQ(m.vertices.size(), 9u);
    EXPECT_EQ(m.mapping[7], 0u);
    EXPECT_EQ(m.mapping[8], 0u);
    EXPECT_EQ(m.indices[0], 0u);
    EXPECT_EQ(m.indices[3], 7u);
    EXPECT_EQ(m.indices[6], 8u);
    // The binormal's copy carries the tangent its source got.
    ExpectVector(m.vertices[8].tangent, -1, 0, 0);
    ExpectVector(m.vertices[8].binormal, 0, -1, 0);
    ExpectVector(m.vertices[7].binormal, 0, 1, 0);
}

// The rows cover both choices of helper axis: x when the normal leans more towards y than x,
// otherwise y. Crossing a y normal with the y axis would give a zero tangent.
TEST(MeshMender, DegenerateFramesAreRebuiltFromTheNormal)
{
    // No triangles: every frame is rebuilt from its normal alone.
    struct Row
    {
        const char* name;
        D3DXVECTOR3 normal;
        D3DXVECTOR3 tangent;
        D3DXVECTOR3 binormal;
    };
    const Row rows[] = {
        {"+z", {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}},
        {"-x", {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}},
        {"-y", {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {"+y", {0, 1, 0}, {0, 0, -1}, {-1, 0, 0}},
    };
    std::vector<TangentVertex> vertices;
    for (const Row& row : rows)
        vertices.push_back(Vertex(0, 0, 0, 0, 0, row.normal));
    const Mended m = Mend(vertices, {});
    ASSERT_EQ(m.vertices.size(), std::size(rows));
    EXPECT_EQ(m.mapping, Identity(uint32_t(std::size(rows))));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        ExpectVector(m.vertices[i].tangent, rows[i].tangent.x, rows[i].tangent.y, rows[i].tangent.z);
        ExpectVector(m.vertices[i].binormal, rows[i].binormal.x, rows[i].binormal.y, rows[i].binormal.z);
        // Zero here means no smoothed binormal was written; vertices reached by a triangle carry 1
        // instead.
        EXPECT_EQ(m.vertices[i].binormalW, 0.0f);
    }
}

// Vertex 3 is named by no index, so it gets the frame built from its normal, while the triangle's
// own vertices get smoothed ones. binormalW tells the two apart.
TEST(MeshMender, UnusedVertexKeepsNoSmoothedFrame)
{
    std::vector<TangentVertex> vertices{Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(0, 1, 0, 0, 1),
                                        Vertex(5, 5, 5, 0, 0)};
    const Mended m = Mend(vertices, {0, 1, 2});
    ASSERT_EQ(m.vertices.size(), 4u);
    ExpectVector(m.vertices[3].tangent, -1, 0, 0);
    ExpectVector(m.vertices[3].binormal, 0, -1, 0);
    EXPECT_EQ(m.vertices[3].binormalW, 0.0f);
    EXPECT_EQ(m.vertices[0].binormalW, 1.0f);
}

TEST(MeshMender, TangentAlongTheNormalKeepsItsValue)
{
    // Normals lying in the face plane along +x: the tangent projects to zero.
    const D3DXVECTOR3 n(1, 0, 0);
    const Mended m = Mend({Vertex(0, 0, 0, 0, 0, n), Vertex(1, 0, 0, 1, 0, n), Vertex(0, 1, 0, 0, 1, n)}, {0, 1, 2});
    // With nothing left after removing the part along the normal, there is no direction to
    // normalize, so the smoothed tangent stays, even though it is parallel to the normal.
    ExpectVector(m.vertices[0].tangent, 1, 0, 0);
    ExpectVector(m.vertices[0].binormal, 0, 1, 0);
}

TEST(MeshMender, SignedZeroPositionsAreOnePosition)
{
    // Two faces meeting at x = 0, the right one's vertices there written as
    // -0. Their tangents differ by 60 degrees, so merged corners average.
    const float c = 0.5f, s = 0.8660254f;
    std::vector<TangentVertex> vertices{
        Vertex(0, 0, 0, 0, 0),     Vertex(0, 1, 0, 0, 1),     Vertex(-1, 0, 0, -1, 0),
        Vertex(-0.0f, 0, 0, 0, 0), Vertex(-0.0f, 1, 0, 0, 1), Vertex(1, 0, 0, c, s),
    };
    // The left tangent is (1, 0, 0) and the right one (2, -1.732, 0). Their directions have a dot
    // product of 0.5, so they are averaged wherever the corners count as one position. The
    // vertices themselves stay separate, hence still 6.
    const Mended m = Mend(vertices, {0, 1, 2, 3, 5, 4});
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_TRUE(SameBits(m.vertices[0].tangent, m.vertices[3].tangent));
    EXPECT_TRUE(SameBits(m.vertices[1].tangent, m.vertices[4].tangent));
    EXPECT_FALSE(SameBits(m.vertices[0].tangent, m.vertices[2].tangent));
}

// A zero texture determinant makes the face vectors infinite or NaN; these must become zero before
// they are summed. A zero vector adds nothing to a shared vertex, and a vertex with no other
// contribution, such as 4, falls back to a frame from its normal.
TEST(MeshMender, ZeroTextureAreaStaysFinite)
{
    // Triangles 1 and 2 have no texture area; triangle 3 is non-finite.
    const float inf = INFINITY;
    std::vector<TangentVertex> vertices{
        Vertex(0, 0, 0, 0, 0),       Vertex(1, 0, 0, 1, 0),   Vertex(0, 1, 0, 0, 1),  Vertex(1, 1, 0, 0.5f, 0.5f),
        Vertex(2, 2, 0, 0.5f, 0.5f), Vertex(3, 3, 0, inf, 0), Vertex(4, 4, 0, 0, inf)};
    const Mended m = Mend(vertices, {0, 1, 2, 2, 1, 3, 3, 1, 4, 3, 5, 6});
    for (const TangentVertex& v : m.vertices)
    {
        EXPECT_TRUE(std::isfinite(v.tangent.x) && std::isfinite(v.tangent.y) && std::isfinite(v.tangent.z));
        EXPECT_TRUE(std::isfinite(v.binormal.x) && std::isfinite(v.binormal.y) && std::isfinite(v.binormal.z));
        EXPECT_NEAR(Dot(v.tangent, v.tangent), 1.0f, 1e-5f);
    }
    // Shared vertices are not pulled off the good face's frame.
    ExpectVector(m.vertices[1].tangent, 1, 0, 0);
    ExpectVector(m.vertices[2].tangent, 1, 0, 0);
}

// Seven indices make two whole triangles and one leftover. The triangle naming vertex 7 must be
// reported and passed over, the leftover index kept, and the good triangle still mended.
TEST(MeshMender, BadIndicesAreLeftAsTheyAre)
{
    std::vector<TangentVertex> vertices{Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0, 1, 0), Vertex(0, 1, 0, 0, 1)};
    const Mended m = Mend(vertices, {0, 1, 2, 0, 7, 2, 1});
    EXPECT_NE(g_Log.GetText().find("MeshMender::MendTangents: 1 of 2 triangles name vertices past the 3 given"),
              std::string::npos);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 0, 7, 2, 1}));
    EXPECT_EQ(m.vertices.size(), 3u);
    ExpectVector(m.vertices[0].tangent, 1, 0, 0);
}

// A walk that recursed from neighbour to neighbour could go about 20000 calls deep here. The model
// below does just that, so this mesh is checked by its counts instead.
TEST(MeshMender, LargeFanNeedsNoDeepRecursion)
{
    // A chain of neighbours as long as the fan, a copy per triangle.
    const uint32_t count = 20000;
    const TestMeshes::Mesh fan = TestMeshes::Fan(int(count));
    const Mended m = Mend(fan.vertices, fan.indices);
    EXPECT_EQ(m.indices.size(), fan.indices.size());
    EXPECT_GT(m.vertices.size(), fan.vertices.size() + count / 4);
}

// ---------------------------------------------------------------------------
// A direct model of the smoothing rules, quadratic and recursive, for small
// meshes: the mender must produce the same bits.

struct ModelTriangle
{
    uint32_t corners[3];
    D3DXVECTOR3 face[2];
    bool visited;
    int group;
};

// Float equality, unlike SameBits: -0 and 0 are one position, and a NaN coordinate equals nothing.
bool SamePosition(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Vectors no longer than FLT_EPSILON come back unchanged, which avoids dividing by zero and keeps
// a zero face vector exactly zero. Results are compared by bits, so even reordering the arithmetic
// in these helpers can break the match.
D3DXVECTOR3 ModelNormalize(const D3DXVECTOR3& v)
{
    const float l = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > FLT_EPSILON ? D3DXVECTOR3(v.x / l, v.y / l, v.z / l) : v;
}

D3DXVECTOR3 ModelCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Works in stages: face vectors per triangle, triangles gathered by position, smoothing groups per
// position and kind, then a final pass making each frame perpendicular. Indices must be in range,
// as they are used unchecked. Copies are numbered in the order they are made, so the order of the
// loops is part of the expected result.
Mended ModelMend(std::vector<TangentVertex> vertices, std::vector<uint32_t> indices)
{
    const uint32_t n = uint32_t(vertices.size());
    std::vector<uint32_t> mapping = Identity(n);
    std::vector<ModelTriangle> tris;
    // Written as k + 2 < size so that an empty list or one or two leftover indices give no
    // triangle, without an unsigned subtraction that could wrap.
    for (size_t k = 0; k + 2 < indices.size(); k += 3)
    {
        ModelTriangle tri{{indices[k], indices[k + 1], indices[k + 2]}, {}, false, -1};
        const TangentVertex& v0 = vertices[tri.corners[0]];
        const TangentVertex& v1 = vertices[tri.corners[1]];
        const TangentVertex& v2 = vertices[tri.corners[2]];
        const D3DXVECTOR3 e1 = v1.position - v0.position, e2 = v2.position - v0.position;
        const float ds1 = v1.s - v0.s, dt1 = v1.t - v0.t, ds2 = v2.s - v0.s, dt2 = v2.t - v0.t;
        // Solves e1 = ds1 * T + dt1 * B and e2 = ds2 * T + dt2 * B for T and B. A zero determinant
        // is allowed to give infinity or NaN here, because the loop below replaces such vectors
        // with zero.
        const float r = 1.0f / (ds1 * dt2 - ds2 * dt1);
        tri.face[0] = (e1 * dt2 - e2 * dt1) * r;
        tri.face[1] = (e2 * ds1 - e1 * ds2) * r;
        for (D3DXVECTOR3& f : tri.face)
            if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z))
                f = D3DXVECTOR3(0, 0, 0);
        tris.push_back(tri);
    }
    // Positions in first-seen order; NaN matches nothing, not even itself.
    std::vector<std::pair<D3DXVECTOR3, std::vector<uint32_t>>> positions;
    for (uint32_t k = 0; k < tris.size(); ++k)
        for (const uint32_t v : tris[k].corners)
        {
            const D3DXVECTOR3& p = vertices[v].position;
            auto it = std::find_if(positions.begin(), positions.end(),
                                   [&](const auto& entry) { return SamePosition(entry.first, p); });
            if (it == positions.end())
                it = positions.insert(positions.end(), {p, {}});
            // One entry per corner, so a triangle with two corners at this position is listed
            // twice. Later code reaches such a triangle twice, and visited keeps it from being
            // grown again.
            it->second.push_back(k);
        }
    auto pos = [&](const ModelTriangle& t, int c) { return vertices[t.corners[c]].position; };
    // Compares edges by position and in either direction, so triangles meeting at a seam with
    // separate vertices are still neighbours. An edge with a NaN end matches nothing.
    auto shareEdge = [&](const ModelTriangle& a, const ModelTriangle& b)
    {
        const int ends[3][2] = {{1, 0}, {0, 2}, {2, 1}};
        for (const auto& ea : ends)
            for (const auto& eb : ends)
            {
                const D3DXVECTOR3 a0 = pos(a, ea[0]), a1 = pos(a, ea[1]), b0 = pos(b, eb[0]), b1 = pos(b, eb[1]);
                if ((SamePosition(a0, b0) && SamePosition(a1, b1)) || (SamePosition(a0, b1) && SamePosition(a1, b0)))
                    return true;
            }
        return false;
    };

    for (const auto& [P, L] : positions)
        for (int kind = 0; kind < 2; ++kind)
        {
            // Tangent and binormal are grouped independently, so state from the previous kind or
            // position must be cleared. Resetting this list is enough, since neighbours are looked
            // up in it alone.
            for (const uint32_t k : L)
                tris[k].visited = false, tris[k].group = -1;
            std::vector<std::vector<uint32_t>> groups;
            auto canSmooth = [&](uint32_t a, uint32_t b)
            {
                const D3DXVECTOR3 u = ModelNormalize(tris[a].face[kind]), v = ModelNormalize(tris[b].face[kind]);
                // Directions up to 90 degrees apart may be smoothed. A zeroed face vector has a
                // dot product of 0 with the others and so joins them.
                return Dot(u, v) >= 0.0f || (u == D3DXVECTOR3(0, 0, 0) && v == D3DXVECTOR3(0, 0, 0));
            };
            std::function<void(int)> grow = [&](int t)
            {
                if (t < 0 || tris[t].visited)
                    return;
                int found[2] = {-1, -1}, count = 0;
                // Takes the first two edge neighbours in list order; further triangles on the same
                // edges are ignored. A triangle listed twice can fill both slots.
                for (const uint32_t u : L)
                    if (u != uint32_t(t) && count < 2 && shareEdge(tris[t], tris[u]))
                        found[count++] = int(u);
                // The triangle is added once for each neighbour that accepts it, so it can land in
                // two groups or twice in one. In a closed fan of six that all smooth together,
                // triangle 5 is reached last, finds 0 and 4 already grouped and is added twice, so
                // its face vector counts double in the sum.
                for (const int nb : found)
                    if (nb >= 0 && tris[nb].group >= 0 && canSmooth(t, nb))
                    {
                        groups[tris[nb].group].push_back(t);
                        tris[t].group = tris[nb].group;
                    }
                if (tris[t].group < 0)
                {
                    tris[t].group = int(groups.size());
                    groups.push_back({uint32_t(t)});
                }
                // Must be set before the recursion, or two neighbours would call each other
                // forever.
                tris[t].visited = true;
                grow(found[0]);
                grow(found[1]);
            };
            for (const uint32_t k : L)
                if (!tris[k].visited)
                    grow(int(k));

            // Vertices already written by earlier groups of this position and kind. A group's own
            // vertices are added only once it is finished, so its triangles can share a vertex
            // without forcing a copy.
            std::set<uint32_t> claimed;
            for (const auto& group : groups)
            {
                D3DXVECTOR3 sum(0, 0, 0);
                for (const uint32_t k : group)
                    sum += tris[k].face[kind];
                const D3DXVECTOR3 vec = ModelNormalize(sum);
                std::set<uint32_t> touched;
                for (const uint32_t k : group)
                    for (int c = 0; c < 3; ++c)
                    {
                        uint32_t v = tris[k].corners[c];
                        // Corners elsewhere on the triangle are handled at their own positions. If
                        // P holds a NaN no corner passes, and those vertices keep their input
                        // frame until the final pass.
                        if (!SamePosition(vertices[v].position, P))
                            continue;
                        // A copy taken before push_back can move the array. It also carries along
                        // what was already written, such as the tangent when the binormal is what
                        // splits the vertex.
                        TangentVertex value = vertices[v];
                        (kind == 0 ? value.tangent : value.binormal) = vec;
                        if (kind == 1)
                            value.binormalW = 1.0f;
                        if (!claimed.count(v))
                            vertices[v] = value;
                        else
                        {
                            const uint32_t w = uint32_t(vertices.size());
                            vertices.push_back(value);
                            mapping.push_back(v < n ? v : mapping[v]);
                            // Redirects the whole group at once. Its next triangle then finds w,
                            // which is not yet claimed, and writes it in place, giving one copy
                            // per group rather than one per triangle.
                            for (const uint32_t g : group)
                                for (uint32_t& corner : tris[g].corners)
                                    if (corner == v)
                                        corner = w;
                            v = w;
                        }
                        touched.insert(v);
                    }
                claimed.insert(touched.begin(), touched.end());
            }
        }
    // Writes back whole triangles; leftover indices keep their values.
    for (size_t k = 0; k < tris.size(); ++k)
        std::copy(tris[k].corners, tris[k].corners + 3, indices.begin() + 3 * k);

    for (TangentVertex& v : vertices)
    {
        const D3DXVECTOR3 N = v.normal;
        const D3DXVECTOR3 tp = v.tangent - N * Dot(N, v.tangent);
        const D3DXVECTOR3 bp = v.binormal - N * Dot(N, v.binormal) - tp * Dot(v.binormal, tp);
        const float ltp = sqrtf(Dot(tp, tp)), lbp = sqrtf(Dot(bp, bp));
        // When almost nothing remains after the projection, the earlier value is kept instead of
        // being divided by a tiny length. The checks below then decide from the final lengths
        // whether a vector is usable or has to be rebuilt from the other one.
        if (ltp > FLT_EPSILON)
            v.tangent = tp / ltp;
        if (lbp > FLT_EPSILON)
            v.binormal = bp / lbp;
        const float lt = sqrtf(Dot(v.tangent, v.tangent)), lb = sqrtf(Dot(v.binormal, v.binormal));
        if (lt > 0.001f && lb > 0.001f)
        {
            if (Dot(v.tangent, v.binormal) > 0.999f)
                v.binormal = ModelCross(N, v.tangent);
        }
        else if (lt > 0.5f)
            v.binormal = ModelCross(N, v.tangent);
        else if (lb > 0.5f)
            v.tangent = ModelCross(v.binormal, N);
        else
        {
            // Picks the axis the normal leans on less, so that the cross product does not vanish.
            // For N = (0, 0, 1) the y axis is used, giving tangent (-1, 0, 0) and then binormal
            // (0, -1, 0).
            v.tangent = ModelCross(N, fabsf(N.y) > fabsf(N.x) ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0));
            v.binormal = ModelCross(N, v.tangent);
        }
    }
    return Mended{vertices, indices, mapping};
}

// A small grid mesh with random texture coordinates (so mirrored and
// degenerate texture mappings), shared and seam vertices, repeated
// triangles, signed zeros and the odd NaN.
std::pair<std::vector<TangentVertex>, std::vector<uint32_t>> RandomSmallMesh(std::mt19937& rng)
{
    std::uniform_int_distribution<int> coord(-2, 2);
    std::uniform_int_distribution<int> uv(0, 3);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<TangentVertex> vertices;
    const int count = 4 + int(rng() % 20);
    for (int i = 0; i < count; ++i)
    {
        // Steps of 0.5 from -1 to 1, with z one of -1, 0 and 1, leave so few places that separate
        // vertices often coincide, which makes seams and crowded positions common.
        float x = float(coord(rng)) * 0.5f, y = float(coord(rng)) * 0.5f, z = float(coord(rng) % 2);
        if (x == 0 && percent(rng) < 50)
            x = -0.0f;
        if (percent(rng) < 3)
            y = NAN;
        vertices.push_back(
            Vertex(x, y, z, float(uv(rng)), float(uv(rng)), D3DXVECTOR3(float(coord(rng)), float(coord(rng)), 1)));
    }
    std::vector<uint32_t> indices;
    const int triangles = 1 + int(rng() % 24);
    for (int k = 0; k < triangles; ++k)
    {
        if (k > 0 && percent(rng) < 10)
        {
            const size_t from = 3 * (rng() % k);
            indices.insert(indices.end(), indices.begin() + from, indices.begin() + from + 3);
            continue;
        }
        for (int c = 0; c < 3; ++c)
            indices.push_back(uint32_t(rng() % count));
    }
    return {vertices, indices};
}

TEST(MeshMender, MatchesTheDirectModelOnRandomSmallMeshes)
{
    std::mt19937 rng(1234);
    for (int run = 0; run < 1500; ++run)
    {
        SCOPED_TRACE(run);
        const auto [vertices, indices] = RandomSmallMesh(rng);
        const Mended expected = ModelMend(vertices, indices);
        const Mended actual = Mend(vertices, indices);
        // Indices and mapping are compared first, as a grouping difference shows there more
        // plainly than in the floats. The size check must precede the loop, which indexes both
        // arrays with one counter.
        ASSERT_EQ(actual.indices, expected.indices);
        ASSERT_EQ(actual.mapping, expected.mapping);
        ASSERT_EQ(actual.vertices.size(), expected.vertices.size());
        for (size_t i = 0; i < actual.vertices.size(); ++i)
            ASSERT_TRUE(SameBits(actual.vertices[i], expected.vertices[i])) << "vertex " << i;
    }
}

// A closed UV sphere with random texture coordinates per vertex.
std::pair<std::vector<TangentVertex>, std::vector<uint32_t>> RandomSphere(std::mt19937& rng, int rings, int segments)
{
    std::uniform_real_distribution<float> uv(0.0f, 4.0f);
    std::vector<TangentVertex> vertices;
    auto add = [&](float theta, float phi)
    {
        const D3DXVECTOR3 p(sinf(theta) * cosf(phi), sinf(theta) * sinf(phi), cosf(theta));
        vertices.push_back(Vertex(p.x, p.y, p.z, uv(rng), uv(rng), p));
    };
    add(0, 0);
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            add(3.14159265f * float(r) / float(rings), 6.2831853f * float(s) / float(segments));
    add(3.14159265f, 0);
    const uint32_t last = uint32_t(vertices.size() - 1);
    // Ring r starts after the first pole and r - 1 full rings, and the modulo closes it. With 4
    // segments, ring(2, 4) is 5, the same vertex as ring(2, 0).
    auto ring = [&](int r, int s) { return uint32_t(1 + (r - 1) * segments + (s % segments)); };
    std::vector<uint32_t> indices;
    for (int s = 0; s < segments; ++s)
    {
        indices.insert(indices.end(), {0, ring(1, s), ring(1, s + 1)});
        for (int r = 1; r + 1 < rings; ++r)
            indices.insert(indices.end(), {ring(r, s), ring(r + 1, s), ring(r + 1, s + 1), ring(r, s),
                                           ring(r + 1, s + 1), ring(r, s + 1)});
        indices.insert(indices.end(), {ring(rings - 1, s), last, ring(rings - 1, s + 1)});
    }
    return {vertices, indices};
}

TEST(MeshMender, RandomClosedMeshesKeepTheirShapeAndGetUnitFrames)
{
    std::mt19937 rng(99);
    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE(run);
        // Rings run from 3 to 21 and segments from 3 to 33, both in steps of 3. Run 8, for
        // example, gives 6 rings and 27 segments.
        const auto [input, indices] = RandomSphere(rng, 3 + run % 7 * 3, 3 + run % 11 * 3);
        const Mended m = Mend(input, indices);
        ASSERT_EQ(m.indices.size(), indices.size());
        ASSERT_EQ(m.mapping.size(), m.vertices.size());
        for (size_t k = 0; k < indices.size(); ++k)
            ASSERT_EQ(m.mapping[m.indices[k]], indices[k]);
        for (size_t i = 0; i < m.vertices.size(); ++i)
        {
            const TangentVertex& v = m.vertices[i];
            const TangentVertex& source = input[m.mapping[i]];
            // Input vertices keep their slots and map to themselves; copies come after them.
            ASSERT_TRUE(i >= input.size() || m.mapping[i] == i);
            ASSERT_TRUE(SameBits(v.position, source.position) && SameBits(v.normal, source.normal) && v.s == source.s &&
                        v.t == source.t);
            EXPECT_NEAR(Dot(v.tangent, v.tangent), 1.0f, 1e-4f);
            EXPECT_NEAR(Dot(v.tangent, v.normal), 0.0f, 1e-4f);
            EXPECT_NEAR(Dot(v.binormal, v.binormal), 1.0f, 1e-4f);
        }
    }
}
} // namespace
