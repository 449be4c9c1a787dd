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

    // The records of ReadMorphVertices: none for a position format whose
    // vertices have no size.
    explicit SoftwareMesh(const ScenePack::Mesh& message);

    // Null without records.
    const Vertex* GetVertices() const { return m_Vertices.empty() ? nullptr : m_Vertices.data(); }
    uint32_t GetVertexCount() const { return uint32_t(m_Vertices.size()); }

private:
    std::vector<Vertex> m_Vertices;
};

static_assert(sizeof(SoftwareMesh::Vertex) == 24, "SoftwareMesh record layout");
