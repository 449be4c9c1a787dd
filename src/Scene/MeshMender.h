#pragma once
// Per-vertex tangent frames for normal mapping, from positions, normals and
// one pair of texture coordinates.

#include <cstdint>
#include <vector>

#include <d3dx9math.h>

struct TangentVertex
{
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 normal{0.0f, 0.0f, 0.0f};
    float s = 0.0f;
    float t = 0.0f;
    D3DXVECTOR3 tangent{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 binormal{0.0f, 0.0f, 0.0f};
    // 1.0 where smoothing wrote the binormal; orthogonalisation leaves it.
    float binormalW = 0.0f;
};

class MeshMender
{
public:
    // Averages face tangents and binormals over the triangles that meet at
    // a position, are joined by shared edges and point the same way. A vertex
    // whose triangles fall into several such groups is duplicated: the copies
    // follow the input vertices, each corner of `indices` is moved to the
    // vertex that carries its frame, and `mapping` gets one entry per output
    // vertex naming the input vertex it came from. Every frame is then made
    // orthogonal to its normal; normals are never changed.
    // The index count stays; trailing indices short of a whole triangle and
    // triangles naming a vertex past the input are left as they are.
    // Always returns true.
    bool MendTangents(std::vector<TangentVertex>& vertices, std::vector<uint32_t>& indices,
                      std::vector<uint32_t>& mapping);
};
