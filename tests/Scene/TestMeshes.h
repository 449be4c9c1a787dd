#pragma once
// Meshes for the tangent-frame tests and benchmarks.

#include "Scene/MeshMender.h"

#include <cmath>
#include <vector>

namespace TestMeshes
{
struct Mesh
{
    std::vector<TangentVertex> vertices;
    std::vector<uint32_t> indices;
};

inline TangentVertex Vertex(float x, float y, float z, float s, float t,
                            const D3DXVECTOR3& normal = D3DXVECTOR3(0, 0, 1))
{
    TangentVertex v;
    v.position = D3DXVECTOR3(x, y, z);
    v.normal = normal;
    v.s = s;
    v.t = t;
    return v;
}

// Triangles around one vertex in the plane z = 0, their texture direction
// alternating: every triangle is its own tangent group at the centre.
inline Mesh Fan(int count)
{
    Mesh mesh;
    mesh.vertices.push_back(Vertex(0, 0, 0, 0, 0));
    for (int k = 0; k <= count; ++k)
    {
        const float a = 6.2831853f * float(k) / float(count);
        mesh.vertices.push_back(Vertex(cosf(a), sinf(a), 0, (k % 2 ? -1.0f : 1.0f) * cosf(a), sinf(a)));
    }
    for (uint32_t k = 0; k < uint32_t(count); ++k)
        mesh.indices.insert(mesh.indices.end(), {0, k + 1, k + 2});
    return mesh;
}
} // namespace TestMeshes
