/*
 * Checks four geometry functions: triangle against the unit cube around the origin, point in
 * triangle, triangle against a box given by two corners, and line through triangle. The fixed
 * cases are tables of rows, and SCOPED_TRACE puts the row's name on a failure. The first two
 * functions return 0 for contact and 1 for a miss, while the last two return true for contact, so
 * the expected columns read in opposite senses. The cube test is also run on random triangles and
 * compared with a separating-axis check written here in double.
 */
#include "Scene/Intersection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

namespace
{
using V = D3DXVECTOR3;

struct TriangleRow
{
    const char* name;
    V a, b, c;
    int32_t expected;
};

// The cube spans -0.5 to 0.5 on each axis, and touching counts as meeting: the large triangle
// lying in z = 0.5 expects 0, the same one at z = 0.6 expects 1. A NaN corner expects a miss.
TEST(TestTriangleUnitCube, Cases)
{
    // centre is the value of x, y and z alike at the small triangle's centroid: (1.5 - 0.001) / 3
    // = 0.499667, just inside the cube's corner.
    const float e = 0.001f, k = 3.0f, centre = (1.5f - e) / 3;
    // A small triangle in the plane x + y + z = 1.5 - e that covers the
    // corner the plane cuts off, its corners and edges all outside.
    auto corner = [&](int axis)
    {
        V p(0.5f, 0.5f, 0.5f);
        (&p.x)[axis] -= e;
        // Scales p away from the centroid by k. For axis 0, p = (0.499, 0.5, 0.5) lies on a cube
        // edge and becomes about (0.49767, 0.50067, 0.50067). Any two of the three results share a
        // coordinate of 0.50067, so each edge stays beyond one face and only the triangle's
        // interior reaches the cube.
        return V(centre + k * (p.x - centre), centre + k * (p.y - centre), centre + k * (p.z - centre));
    };
    const TriangleRow rows[] = {
        {"corner inside", {0, 0, 0}, {5, 5, 5}, {6, 5, 5}, 0},
        {"corner on a face", {0.5f, 0, 0}, {3, 0, 0}, {3, 1, 0}, 0},
        {"all beyond x = 0.5", {0.6f, -100, -100}, {0.7f, 100, -100}, {0.8f, 0, 100}, 1},
        {"through the centre", {-10, -10, 0}, {10, -10, 0}, {0, 10, 0}, 0},
        {"beyond an edge plane", {0.8f, 0.3f, 0}, {0.3f, 0.8f, 0}, {0.7f, 0.7f, 0.3f}, 1},
        {"beyond a corner plane", {0.9f, 0.3f, 0.4f}, {0.3f, 0.9f, 0.4f}, {0.4f, 0.3f, 0.9f}, 1},
        {"edge through the cube", {-2, 0, 0}, {2, 0.1f, 0}, {2, 5, 5}, 0},
        {"edge touching an edge of the cube", {-2, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, {0, 5, 5}, 0},
        {"floor missing the cube", {-10, 10, 0}, {10, 10, 0}, {10, -8, 0}, 1},
        {"wall missing the cube", {0, -10, 10}, {0, 10, 10}, {0, 10, -8}, 1},
        {"floor above the cube", {-10, -10, 0.6f}, {10, -10, 0.6f}, {0, 10, 0.6f}, 1},
        {"floor on the top face", {-10, -10, 0.5f}, {10, -10, 0.5f}, {0, 10, 0.5f}, 0},
        {"small triangle over a corner", corner(0), corner(1), corner(2), 0},
        {"NaN corner", {NAN, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1},
    };
    for (const TriangleRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TestTriangleUnitCube(row.a, row.b, row.c), row.expected);
        // The same triangle with its corners rotated: the answer must not depend on which corner
        // comes first.
        EXPECT_EQ(TestTriangleUnitCube(row.c, row.a, row.b), row.expected);
    }
}

TEST(PointInTriangle, Cases)
{
    struct Row
    {
        const char* name;
        V p, a, b, c;
        int32_t expected;
    };
    // A right triangle whose long edge is x + y = 4, so (2, 2) lies on it and (2.1, 2.1), with a
    // sum of 4.2, is beyond.
    const V a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    // Long and thin: the tolerance does not grow with the height.
    const V tallA(0, 0, 0), tallB(1, 0, 0), tallC(0.5f, 2000, 0);
    // Points on edges and corners count as inside. In the tall triangle the left side is at x =
    // 0.25 when y = 1000, so the point at x = 0.24 is outside by only 0.01 and must still be
    // rejected.
    const Row rows[] = {
        {"inside", {1, 1, 0}, a, b, c, 0},
        {"on an edge", {2, 0, 0}, a, b, c, 0},
        {"on the long edge", {2, 2, 0}, a, b, c, 0},
        {"at a corner", {4, 0, 0}, a, b, c, 0},
        {"beyond the long edge", {2.1f, 2.1f, 0}, a, b, c, 1},
        {"beyond a short edge", {1, -0.1f, 0}, a, b, c, 1},
        {"on the base of a tall triangle", {0.5f, 0, 0}, tallA, tallB, tallC, 0},
        {"below the base of a tall triangle", {0.5f, -0.1f, 0}, tallA, tallB, tallC, 1},
        {"just below the base of a tall triangle", {0.5f, -0.001f, 0}, tallA, tallB, tallC, 1},
        {"near the apex of a tall triangle", {0.5f, 1999, 0}, tallA, tallB, tallC, 0},
        {"beside a long side of a tall triangle", {0.24f, 1000, 0}, tallA, tallB, tallC, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PointInTriangle(row.p, row.a, row.b, row.c), row.expected);
        // Swapping b and c reverses the winding, which must not change the answer.
        EXPECT_EQ(PointInTriangle(row.p, row.a, row.c, row.b), row.expected);
    }
    // Both triangle forms of a floor-like triangle with the origin outside.
    EXPECT_EQ(PointInTriangle(V(0, 0, 0), V(-10, 10, 0), V(10, 10, 0), V(10, -8, 0)), 1);
}

TEST(TriangleIntersectsBox, MapsTheBoxOntoTheCube)
{
    struct Row
    {
        const char* name;
        V boxMin, boxMax;
        V a, b, c;
        bool expected;
    };
    // A box with no thickness, or shrunk to a point, can still be hit, so scaling it to the cube
    // has to cope with zero extents. A box whose minimum exceeds its maximum, or that holds a NaN,
    // meets nothing.
    const Row rows[] = {
        {"inside", {1, 1, 1}, {3, 5, 9}, {2, 2, 2}, {10, 10, 10}, {10, 11, 10}, true},
        {"beside", {1, 1, 1}, {3, 5, 9}, {3.1f, 0, 0}, {4, 10, 0}, {4, 0, 10}, false},
        {"through a long box", {-1, -1, -50}, {1, 1, 50}, {-5, -5, 40}, {5, -5, 40}, {0, 5, 40}, true},
        {"through a flat box", {0, 0, 0.5f}, {1, 1, 0.5f}, {0.5f, 0.5f, -1}, {0.6f, 0.5f, 2}, {0.5f, 0.6f, 2}, true},
        {"beside a flat box", {0, 0, 0.5f}, {1, 1, 0.5f}, {0.5f, 0.5f, 0.6f}, {0.6f, 0.5f, 2}, {0.5f, 0.6f, 2}, false},
        {"point box on a corner", {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {2, 1, 1}, {1, 2, 1}, true},
        {"inverted box", {1, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, {2, 0, 0}, {0, 2, 0}, false},
        {"NaN box", {NAN, 0, 0}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}, {2, 0, 0}, {0, 2, 0}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TriangleIntersectsBox(row.boxMin, row.boxMax, row.a, row.b, row.c), row.expected);
    }
}

// Separating axes of triangle and cube, in double; the cube's half edge is
// `half`. True when no axis separates them.
bool OverlapsBySeparatingAxes(const V& a, const V& b, const V& c, double half)
{
    const double p[3][3] = {{a.x, a.y, a.z}, {b.x, b.y, b.z}, {c.x, c.y, c.z}};
    double edges[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            edges[i][k] = p[(i + 1) % 3][k] - p[i][k];
    // Projects the triangle to [lo, hi] and the cube to [-r, r] on the axis. The axis need not
    // have unit length, since both intervals scale with it.
    auto separates = [&](const double axis[3])
    {
        double lo = INFINITY, hi = -INFINITY;
        for (const auto& q : p)
        {
            const double d = q[0] * axis[0] + q[1] * axis[1] + q[2] * axis[2];
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        const double r = half * (fabs(axis[0]) + fabs(axis[1]) + fabs(axis[2]));
        // The strict comparisons make touching count as overlap. They also make a zero axis, as
        // from an edge parallel to a cube axis, separate nothing: lo, hi and r are then all 0.
        return lo > r || hi < -r;
    };
    for (int k = 0; k < 3; ++k)
    {
        const double axis[3] = {double(k == 0), double(k == 1), double(k == 2)};
        if (separates(axis))
            return false;
        // Together with the cube's three face normals and the triangle's own normal, these nine
        // cross products make the 13 axes that decide the question for a triangle and a cube.
        for (const auto& e : edges)
        {
            const double cross[3] = {axis[1] * e[2] - axis[2] * e[1], axis[2] * e[0] - axis[0] * e[2],
                                     axis[0] * e[1] - axis[1] * e[0]};
            if (separates(cross))
                return false;
        }
    }
    const double n[3] = {edges[0][1] * edges[1][2] - edges[0][2] * edges[1][1],
                         edges[0][2] * edges[1][0] - edges[0][0] * edges[1][2],
                         edges[0][0] * edges[1][1] - edges[0][1] * edges[1][0]};
    return !separates(n);
}

TEST(TestTriangleUnitCube, AgreesWithSeparatingAxes)
{
    // Triangles of many sizes around the cube, and long thin ones with two
    // corners near it and the third far away, where the tolerance must not
    // grow with the height. Those that overlap even a slightly smaller cube
    // must meet it; those clear of a slightly larger one must not.
    const struct
    {
        const char* pszName;
        unsigned nSeed;
        float fMaxLogScale;
        bool bFarCorner;
        int nMinMeeting;
    } rows[] = {
        {"around the cube", 2024, 2.0f, false, 20000},
        {"one corner far away", 2026, 1.0f, true, 10000},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        std::mt19937 rng(row.nSeed);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> logScale(-4.0f, row.fMaxLogScale);
        // Exponents of ten: the far corner ends up between 10 and about 3162 units from the
        // centre.
        std::uniform_real_distribution<float> logLength(1.0f, 3.5f);
        int meeting = 0, missed = 0, falseMeets = 0;
        for (int i = 0; i < 100000; ++i)
        {
            const float scale = exp2f(logScale(rng));
            const V centre(1.2f * unit(rng), 1.2f * unit(rng), 1.2f * unit(rng));
            auto corner = [&]
            { return V(centre.x + scale * unit(rng), centre.y + scale * unit(rng), centre.z + scale * unit(rng)); };
            const V a = corner(), b = corner();
            V c = corner();
            if (row.bFarCorner)
            {
                // Only the direction of the drawn corner is kept; its distance is replaced by the
                // one from logLength.
                V direction = c - centre;
                D3DXVec3Normalize(&direction, &direction);
                c = centre + direction * powf(10.0f, logLength(rng));
            }
            const int32_t result = TestTriangleUnitCube(a, b, c);
            // Results within the margin of touching are not judged, because float rounding may
            // decide them either way. With scale = 1 the margin is 0.002, so the reference cubes
            // have half edges 0.498 and 0.502. With a far corner it stays fixed, so an error that
            // grows with the triangle's length shows up.
            const double margin = row.bFarCorner ? 2e-3 : 1e-3 * (1.0 + scale);
            if (OverlapsBySeparatingAxes(a, b, c, 0.5 - margin))
            {
                ++meeting;
                missed += result != 0;
            }
            else if (!OverlapsBySeparatingAxes(a, b, c, 0.5 + margin))
                falseMeets += result == 0;
        }
        // Guards against an empty pass: without enough overlapping triangles, missed == 0 would
        // prove little.
        EXPECT_GT(meeting, row.nMinMeeting);
        EXPECT_EQ(missed, 0);
        EXPECT_EQ(falseMeets, 0);
    }
}

TEST(IntersectLineTriangle, Cases)
{
    const V p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    struct Row
    {
        const char* name;
        V origin, direction;
        bool hit;
        V point;
    };
    // The line runs both ways from the origin: direction (0, 0, 2) from z = 1 hits at t = -0.5.
    // Edges count as hits, while a line lying in the triangle's plane does not.
    const Row rows[] = {
        {"interior", {0.25f, 0.25f, 1}, {0, 0, -1}, true, {0.25f, 0.25f, 0}},
        {"edge u = 0", {0, 0.5f, 1}, {0, 0, -1}, true, {0, 0.5f, 0}},
        {"edge v = 0", {0.5f, 0, 1}, {0, 0, -1}, true, {0.5f, 0, 0}},
        {"edge u + v = 1", {0.5f, 0.5f, 1}, {0, 0, -1}, true, {0.5f, 0.5f, 0}},
        {"behind the origin", {0.25f, 0.25f, 1}, {0, 0, 2}, true, {0.25f, 0.25f, 0}},
        {"outside", {0.75f, 0.75f, 1}, {0, 0, -1}, false, {}},
        {"in the plane", {-1, 0.25f, 0}, {1, 0, 0}, false, {}},
        {"NaN direction", {0.25f, 0.25f, 1}, {NAN, 0, -1}, false, {}},
        {"infinite origin", {0.25f, 0.25f, INFINITY}, {0, 0, -1}, false, {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The sevens are a marker: on a miss, point must still hold them.
        V point(7, 7, 7);
        float t = 7;
        EXPECT_EQ(IntersectLineTriangle(point, p0, p1, p2, row.origin, row.direction, &t), row.hit);
        if (row.hit)
        {
            EXPECT_FLOAT_EQ(point.x, row.point.x);
            EXPECT_FLOAT_EQ(point.y, row.point.y);
            EXPECT_FLOAT_EQ(point.z, row.point.z);
            // t is measured in multiples of direction, which is not normalised: 1 + (-0.5) * 2 = 0
            // puts the hit on the plane z = 0.
            EXPECT_FLOAT_EQ(row.origin.z + t * row.direction.z, 0.0f);
        }
        else
        {
            EXPECT_EQ(point, V(7, 7, 7));
        }
    }
}
} // namespace
