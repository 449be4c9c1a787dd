#pragma once
// A growable batch of one primitive kind, gathered in memory during a frame
// and drawn with one indexed call from managed buffers that grow with it
// and never shrink. Every vertex gets the index of its place, so a line is
// two vertices and a triangle three.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Graphics/BufferManager.h"
#include "Graphics/TextVertices.h"

// A world-space vertex of the debug overlay.
struct DebugVertex
{
    static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE;

    float x, y, z;
    D3DCOLOR colour;
};

static_assert(sizeof(DebugVertex) == 16, "DebugVertex layout");

template <class Vertex, D3DPRIMITIVETYPE Primitive>
class SimpleMesh
{
public:
    SimpleMesh() = default;
    SimpleMesh(const SimpleMesh&) = delete;
    SimpleMesh& operator=(const SimpleMesh&) = delete;

    void Add(const Vertex& vertex)
    {
        m_Indices.push_back(static_cast<uint32_t>(m_Vertices.size()));
        m_Vertices.push_back(vertex);
    }
    // Empties the lists; the buffers stay.
    void Clear()
    {
        m_Vertices.clear();
        m_Indices.clear();
    }
    // Draws everything added with the state cache's device and the states
    // as they are; binds its buffers, no vertex shader and its FVF.
    void Draw();

    const std::vector<Vertex>& GetVertices() const { return m_Vertices; }
    size_t GetIndexCount() const { return m_Indices.size(); }
    // In vertices and indices; 0 until the first draw.
    int32_t GetVertexCapacity() const { return m_nVertexCapacity; }
    int32_t GetIndexCapacity() const { return m_nIndexCapacity; }

private:
    std::vector<Vertex> m_Vertices;
    std::vector<uint32_t> m_Indices;
    std::shared_ptr<CManagedVertexBuffer> m_VertexBuffer;
    std::shared_ptr<CManagedIndexBuffer> m_IndexBuffer;
    int32_t m_nVertexCapacity = 0;
    int32_t m_nIndexCapacity = 0;
};

extern template class SimpleMesh<DebugVertex, D3DPT_LINELIST>;
extern template class SimpleMesh<DebugVertex, D3DPT_TRIANGLELIST>;
extern template class SimpleMesh<RectVertex, D3DPT_LINELIST>;
