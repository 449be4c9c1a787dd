// Figures for the geometry kernels; nothing here fails on time.

#include "Scene/Intersection.h"
#include "Scene/MeshMender.h"
#include "Scene/Noise.h"
#include "Engine/Scene/OctreeNode.h"
#include "TestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>

namespace
{
using Clock = std::chrono::steady_clock;

using TestMeshes::Fan;
using TestMeshes::Mesh;
using TestMeshes::Vertex;

// A side x side vertex grid at whole-number coordinates; with `mirrored`,
// every other column runs its texture backwards.
Mesh Grid(int side, bool mirrored)
{
    // Gives 2 * (side - 1)^2 triangles: 64800 for a side of 181 and 130050 for 256.
    Mesh mesh;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const float s = mirrored ? float(x % 2) : float(x) / float(side);
            mesh.vertices.push_back(Vertex(float(x), float(y), 0, s, float(y) / float(side), D3DXVECTOR3(0, 0, 1)));
        }
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x)
        {
            // The cell's first corner; its two triangles share the diagonal from v to v + side +
            // 1. With a side of 3, cell 0 gives 0, 1, 4 and 0, 4, 3.
            const uint32_t v = uint32_t(y * side + x);
            mesh.indices.insert(mesh.indices.end(),
                                {v, v + 1, v + uint32_t(side) + 1, v, v + uint32_t(side) + 1, v + uint32_t(side)});
        }
    return mesh;
}

// A UV sphere whose seam column is doubled, as exporters write it.
Mesh Sphere(int rings, int segments)
{
    Mesh mesh;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const float theta = 3.14159265f * float(r) / float(rings);
            // The remainder brings the last column back to angle 0, so its positions equal the
            // first column's exactly and only the texture coordinate differs, 1 against 0.
            const float phi = 6.2831853f * float(s % segments) / float(segments);
            const D3DXVECTOR3 p(sinf(theta) * cosf(phi), sinf(theta) * sinf(phi), cosf(theta));
            mesh.vertices.push_back(Vertex(p.x, p.y, p.z, float(s) / float(segments), float(r) / float(rings), p));
        }
    // One more than the segments, because the doubled seam column is a column of its own in every
    // ring.
    const uint32_t row = uint32_t(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t v = uint32_t(r) * row + uint32_t(s);
            mesh.indices.insert(mesh.indices.end(), {v, v + row, v + row + 1, v, v + row + 1, v + 1});
        }
    return mesh;
}

// Best of a few runs, in seconds.
double Time(const std::function<void()>& run, int repeats)
{
    double best = INFINITY;
    for (int i = 0; i < repeats; ++i)
    {
        const Clock::time_point start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Mending changes its vectors in place, so each of the five runs starts from fresh copies and the
// source mesh stays as it was. Making those copies is part of the measured time. The duplicates
// are the vertices by which mending enlarged the mesh.
double MendSeconds(const Mesh& mesh, size_t& duplicates)
{
    return Time(
        [&]
        {
            std::vector<TangentVertex> vertices = mesh.vertices;
            std::vector<uint32_t> indices = mesh.indices;
            std::vector<uint32_t> mapping;
            MeshMender().MendTangents(vertices, indices, mapping);
            duplicates = vertices.size() - mesh.vertices.size();
        },
        5);
}

TEST(SceneBenchmarks, MendTangents)
{
    struct Case
    {
        const char* name;
        std::function<Mesh(int)> make;
        int small;
        bool twoDimensional; // size is a side, so the larger size is small * sqrt 2
    };
    const Case cases[] = {
        {"grid", [](int n) { return Grid(n, false); }, 181, true},
        {"mirrored grid", [](int n) { return Grid(n, true); }, 181, true},
        {"sphere with seam", [](int n) { return Sphere(n, 2 * n); }, 128, true},
        {"fan", [](int n) { return Fan(n); }, 10000, false},
    };
    std::printf("%-18s %10s %10s %10s %14s %8s\n", "MendTangents", "triangles", "copies", "ms", "triangles/s",
                "x time");
    for (const Case& c : cases)
    {
        // The larger size has twice the triangles.
        const int large = c.twoDimensional ? int(lround(double(c.small) * 1.41421356)) : 2 * c.small;
        // Zero means no smaller size has been timed yet, so the ratio is printed only on each
        // case's second line.
        double previous = 0;
        // A side of 181 becomes 256 and the sphere's 128 becomes 181, since triangles grow with
        // the square of the side; the fan simply goes from 10000 to 20000.
        for (const int size : {c.small, large})
        {
            const Mesh mesh = c.make(size);
            size_t duplicates = 0;
            const double seconds = MendSeconds(mesh, duplicates);
            const size_t triangles = mesh.indices.size() / 3;
            std::printf("%-18s %10zu %10zu %10.2f %14.0f", c.name, triangles, duplicates, seconds * 1e3,
                        double(triangles) / seconds);
            // With twice the triangles, a ratio near 2 means time grows linearly and one near 4
            // that it grows quadratically.
            if (previous > 0)
                std::printf(" %8.2f", seconds / previous);
            std::printf("\n");
            previous = seconds;
        }
    }
    std::printf("(the grid is 256 x 256 vertices at the larger size; x time: against the smaller)\n");
}

TEST(SceneBenchmarks, EvaluateNoise)
{
    const int count = 1 << 20;
    // Three floats per point, filled before the clock starts so that the random generator is not
    // part of the figure.
    std::vector<float> points(3 * count);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f);
    for (float& p : points)
        p = coordinate(rng);
    // Writing the sum to a volatile keeps the compiler from dropping the loop as having no effect.
    volatile float sink = 0;
    const double seconds = Time(
        [&]
        {
            float sum = 0;
            for (int i = 0; i < count; ++i)
                sum += EvaluateNoise(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
            sink = sum;
        },
        3);
    std::printf("EvaluateNoise: %.1f ns per call\n", seconds * 1e9 / count);
}

TEST(SceneBenchmarks, TriangleOctree)
{
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<D3DXVECTOR3> positions;
    std::vector<TriangleCorners> triangles;
    for (uint32_t k = 0; k < 20000; ++k)
    {
        const D3DXVECTOR3 centre(unit(rng), unit(rng), unit(rng));
        // Corners lie within 0.05 of the centre on each axis, so the triangles are small and no
        // coordinate goes beyond 1.05 either way.
        for (int c = 0; c < 3; ++c)
            positions.push_back(centre + D3DXVECTOR3(unit(rng), unit(rng), unit(rng)) * 0.05f);
        // No corner is shared: triangle k owns positions 3k to 3k + 2.
        triangles.push_back({3 * k, 3 * k + 1, 3 * k + 2});
    }
    OctreeNode root;
    // Run once, as the timed call also leaves behind the tree that the ray queries below use.
    const double build = Time([&] { root = OctreeNode::Build(D3DXVECTOR3(0, 0, 0), 2.2f, triangles, positions); }, 1);

    const int rays = 10000;
    std::vector<D3DXVECTOR3> origins, directions;
    for (int i = 0; i < rays; ++i)
    {
        origins.push_back(D3DXVECTOR3(unit(rng), unit(rng), unit(rng)) * 3.0f);
        // Aimed from the origin at a random point of the cube holding the centres, so every line
        // passes through the cloud. The direction is left at its full length, not normalised.
        directions.push_back(D3DXVECTOR3(unit(rng), unit(rng), unit(rng)) - origins.back());
    }
    int hits = 0;
    const double query = Time(
        [&]
        {
            // Reset inside the timed body, so the count stays that of one pass even with more
            // repeats.
            hits = 0;
            for (int i = 0; i < rays; ++i)
            {
                D3DXVECTOR3 point;
                hits += root.Intersect(origins[i], directions[i], positions, point);
            }
        },
        1);
    const double brute = Time(
        [&]
        {
            // Only the first tenth of the rays is used, since each one meets all 20000 triangles:
            // 1000 rays already make 20 million tests. The figure printed below divides by the
            // same tenth.
            for (int i = 0; i < rays / 10; ++i)
                for (const TriangleCorners& t : triangles)
                {
                    D3DXVECTOR3 point;
                    IntersectLineTriangle(point, positions[t[0]], positions[t[1]], positions[t[2]], origins[i],
                                          directions[i]);
                }
        },
        1);
    std::printf("Octree over %zu triangles: build %.1f ms; %.2f us per ray (%d of %d hit); "
                "testing every triangle %.1f us per ray\n",
                triangles.size(), build * 1e3, query * 1e6 / rays, hits, rays, brute * 1e6 / (rays / 10));
}
} // namespace
