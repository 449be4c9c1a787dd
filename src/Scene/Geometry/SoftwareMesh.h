#pragma once
// One morph frame of a mesh: the position and normal of every pack vertex,
// kept in system memory for Mesh::InterpolateFrames.

#include <d3dx9math.h>

#include <cstdint>
#include <vector>

#include "Engine/Utils/RefCounter.h"

namespace ScenePack
{
class Mesh;
}

class SoftwareMesh : public RefCounter
{
public:
    struct Vertex
    {
        D3DXVECTOR3 position;
        D3DXVECTOR3 normal;
    };

    // One record per vertex the message holds (its count cut to its
    // bytes): the position and the normal after the position and any blend
    // data; (0, 0, 0) in a format without a normal. A format without an XYZ
    // position gives no records.
    explicit SoftwareMesh(const ScenePack::Mesh& message);

    // Null without records.
    const Vertex* GetVertices() const { return m_Vertices.empty() ? nullptr : m_Vertices.data(); }
    uint32_t GetVertexCount() const { return uint32_t(m_Vertices.size()); }

private:
    std::vector<Vertex> m_Vertices;
};

static_assert(sizeof(SoftwareMesh::Vertex) == 24, "SoftwareMesh record layout");
