/*
 * Checks the triangle octree against answers found without it. Trees are built from random soups
 * or from a few hand-placed triangles, then judged in two ways: rays sent through Intersect must
 * agree with BruteForce, which tries each triangle in turn, and Measure walks the nodes to total
 * their number, depth and listed triangles. Build and Intersect are given the same positions,
 * since the nodes name triangles by number. Broken input such as NaN corners or a cube without a
 * size has to end in a bounded or empty tree.
 */
#include "Engine/Scene/OctreeNode.h"

#include "Scene/Intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
using V = D3DXVECTOR3;

// listed counts a triangle once for each node that lists it, so it can exceed the number of
// triangles; depth is 0 for a root alone.
struct TreeShape
{
    size_t nodes = 0;
    size_t listed = 0;
    unsigned depth = 0;
};

void Measure(const OctreeNode& node, unsigned depth, TreeShape& shape)
{
    ++shape.nodes;
    shape.listed += node.GetTriangles().size();
    shape.depth = std::max(shape.depth, depth);
    for (const OctreeNode& child : node.GetChildren())
        Measure(child, depth + 1, shape);
}

TreeShape Measure(const OctreeNode& node)
{
    TreeShape shape;
    Measure(node, 0, shape);
    return shape;
}

struct Soup
{
    std::vector<V> positions;
    std::vector<TriangleCorners> triangles;
};

// Small triangles scattered through [-1, 1]^3, sharing no vertices.
Soup RandomSoup(std::mt19937& rng, size_t count)
{
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> size(0.02f, 0.3f);
    Soup soup;
    for (size_t k = 0; k < count; ++k)
    {
        const V centre(unit(rng), unit(rng), unit(rng));
        // Corners lie at most 0.3 per axis from a centre within 1, so no coordinate passes 1.3,
        // and the root cube of edge 2.8 reaches 1.4.
        const float s = size(rng);
        const uint32_t first = uint32_t(soup.positions.size());
        for (int c = 0; c < 3; ++c)
            soup.positions.push_back(V(centre.x + s * unit(rng), centre.y + s * unit(rng), centre.z + s * unit(rng)));
        soup.triangles.push_back({first, first + 1, first + 2});
    }
    return soup;
}

// Nearest hit at or ahead of the origin over every triangle; the first in
// order wins a tie.
bool BruteForce(const Soup& soup, const V& origin, const V& direction, V& point, uint32_t& triangle)
{
    float best = INFINITY;
    for (uint32_t k = 0; k < soup.triangles.size(); ++k)
    {
        const TriangleCorners& c = soup.triangles[k];
        V hit;
        float t;
        // The routine tests the whole line, so t >= 0 keeps the hits ahead of the origin. t is
        // read only after a hit, when it has been set.
        if (IntersectLineTriangle(hit, soup.positions[c[0]], soup.positions[c[1]], soup.positions[c[2]], origin,
                                  direction, &t) &&
            t >= 0 && t < best)
        {
            best = t;
            point = hit;
            triangle = k;
        }
    }
    return best != INFINITY;
}

TEST(OctreeNode, NearestHitMatchesBruteForce)
{
    std::mt19937 rng(5);
    const Soup soup = RandomSoup(rng, 2000);
    const OctreeNode root = OctreeNode::Build(V(0, 0, 0), 2.8f, soup.triangles, soup.positions);
    // An unsplit root would leave the search through children untested.
    ASSERT_FALSE(root.GetChildren().empty());

    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 1000; ++i)
    {
        SCOPED_TRACE(i);
        // Half the rays start outside the mesh, half inside it.
        const float reach = i % 2 ? 4.0f : 0.8f;
        const V origin(reach * unit(rng), reach * unit(rng), reach * unit(rng));
        const V target(unit(rng), unit(rng), unit(rng));
        const V direction = target - origin;
        V expected, actual;
        uint32_t expectedTriangle = 0, actualTriangle = 0;
        const bool hit = BruteForce(soup, origin, direction, expected, expectedTriangle);
        ASSERT_EQ(root.Intersect(origin, direction, soup.positions, actual, &actualTriangle), hit);
        if (!hit)
            continue;
        ++hits;
        // Exact equality is meant: the tree has to arrive at the same point as the plain loop and
        // settle ties for the lower triangle number.
        EXPECT_EQ(actualTriangle, expectedTriangle);
        EXPECT_EQ(actual, expected);
    }
    EXPECT_GT(hits, 500);
}

TEST(OctreeNode, ChildrenFollowTheCellOrder)
{
    // Two triangles in opposite corners make the root split once.
    const std::vector<V> positions{{1, 1, 1},    {1.5f, 1, 1},    {1, 1.5f, 1},
                                   {-1, -1, -1}, {-1.5f, -1, -1}, {-1, -1.5f, -1}};
    // The root spans -2 to 2 and its cells have edge 2. Triangle 0 stays within 1 to 1.5 on each
    // axis and triangle 1 mirrors it, so neither touches a middle plane and each lands in one
    // cell.
    const OctreeNode root = OctreeNode::Build(V(0, 0, 0), 4, {{0, 1, 2}, {3, 4, 5}}, positions);
    ASSERT_EQ(root.GetChildren().size(), 8u);
    EXPECT_TRUE(root.GetTriangles().empty());
    // The first four cells are high in y, the last four low. Cell 0 is high in all axes and cell 6
    // low in all, which is where the two triangles must turn up.
    const float signs[8][3] = {{1, 1, 1},  {1, 1, -1},  {-1, 1, -1},  {-1, 1, 1},
                               {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}};
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const OctreeNode& child = root.GetChildren()[i];
        EXPECT_EQ(child.GetCentre(), V(signs[i][0], signs[i][1], signs[i][2]));
        EXPECT_EQ(child.GetEdge(), 2.0f);
    }
    ASSERT_EQ(root.GetChildren()[0].GetTriangles().size(), 1u);
    EXPECT_EQ(root.GetChildren()[0].GetTriangles()[0].triangle, 0u);
    EXPECT_EQ(root.GetChildren()[6].GetTriangles()[0].triangle, 1u);
}

TEST(OctreeNode, SingleTriangleIsARootLeaf)
{
    const std::vector<V> positions{{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    const OctreeNode root = OctreeNode::Build(V(0, 0, 0), 2, {{0, 1, 2}}, positions);
    ASSERT_EQ(root.GetTriangles().size(), 1u);
    EXPECT_TRUE(root.GetChildren().empty());
    V point;
    // 9 is no triangle of this mesh, so reading 0 afterwards shows that Intersect wrote it.
    uint32_t triangle = 9;
    ASSERT_TRUE(root.Intersect(V(0, 0, 5), V(0, 0, -1), positions, point, &triangle));
    EXPECT_EQ(point, V(0, 0, 0));
    EXPECT_EQ(triangle, 0u);
    // Behind the origin is no hit for a ray.
    EXPECT_FALSE(root.Intersect(V(0, 0, 5), V(0, 0, 1), positions, point));
}

TEST(OctreeNode, CoincidentTrianglesStopAtTheDepthLimit)
{
    const std::vector<V> positions{{0.1f, 0.1f, 0.1f}, {0.2f, 0.1f, 0.1f}, {0.1f, 0.2f, 0.1f}};
    // One triangle three times, the last wound the other way. No split can part them, so only the
    // depth limit ends the division.
    const OctreeNode root = OctreeNode::Build(V(0, 0, 0), 2, {{0, 1, 2}, {0, 1, 2}, {2, 1, 0}}, positions);
    const TreeShape shape = Measure(root);
    EXPECT_EQ(shape.depth, OctreeNode::kMaxDepth);
    EXPECT_GE(shape.listed, 3u);
}

TEST(OctreeNode, BadInputBuildsABoundedTree)
{
    std::mt19937 rng(8);
    Soup soup = RandomSoup(rng, 1000);
    // Every other triangle gets a NaN or infinite corner, and a few name a
    // vertex that does not exist.
    for (size_t k = 0; k < soup.triangles.size(); k += 2)
        soup.positions[soup.triangles[k][k % 3]].y = k % 4 ? NAN : INFINITY;
    // k runs 1, 101 up to 901, all odd, so these ten are not among the spoiled even ones. The soup
    // has 3000 vertices, which puts 99999 out of range.
    for (size_t k = 1; k < soup.triangles.size(); k += 100)
        soup.triangles[k][1] = 99999;
    const OctreeNode root = OctreeNode::Build(V(0, 0, 0), 2.8f, soup.triangles, soup.positions);
    const TreeShape shape = Measure(root);
    EXPECT_LT(shape.nodes, 20000u);
    EXPECT_LT(shape.listed, 20000u);

    std::vector<V> allNaN(3000, V(NAN, NAN, NAN));
    const OctreeNode nanTree = OctreeNode::Build(V(0, 0, 0), 2, soup.triangles, allNaN);
    EXPECT_TRUE(nanTree.IsEmpty());

    for (const float edge : {0.0f, -1.0f, NAN, INFINITY})
    {
        SCOPED_TRACE(edge);
        const OctreeNode tree = OctreeNode::Build(V(0, 0, 0), edge, soup.triangles, soup.positions);
        EXPECT_TRUE(tree.IsEmpty());
        // A miss must leave the caller's point as it was.
        V point(7, 7, 7);
        EXPECT_FALSE(tree.Intersect(V(0, 0, 5), V(0, 0, -1), soup.positions, point));
        EXPECT_EQ(point, V(7, 7, 7));
    }
}
} // namespace
