/*
 * Sends the gathered vertices and indices to the device. Draw sizes two dynamic buffers, locks and
 * fills them, then binds them and issues one indexed call; empty lists or a missing device end it
 * early.
 */
#include "Graphics/SimpleMesh.h"

#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Graphics/TextVertices.h"

namespace
{
constexpr DWORD kDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

// Room for a fifth more than needed, so a batch that varies a little from
// frame to frame keeps its buffers.
int32_t GrownCapacity(size_t nCount)
{
    // The cast drops the fraction: 100 gives 120, but 4 gives 4 and so no spare room. For a count
    // of one or more the result is not below the count.
    return static_cast<int32_t>(static_cast<double>(nCount) * 1.2);
}
} // namespace

template <class Vertex, D3DPRIMITIVETYPE Primitive>
void SimpleMesh<Vertex, Primitive>::Draw()
{
    if (m_Vertices.empty() || m_Indices.empty())
        return;
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance().GetDevice();
    if (!pDevice)
        return;

    if (m_Vertices.size() > static_cast<size_t>(m_nVertexCapacity))
    {
        m_nVertexCapacity = GrownCapacity(m_Vertices.size());
        m_VertexBuffer = CVertexBufferManager::Instance().CreateBuffer(
            static_cast<UINT>(m_nVertexCapacity) * sizeof(Vertex), Vertex::kFVF, kDynamicUsage, D3DPOOL_DEFAULT, true,
            "SimpleMesh");
    }
    if (m_Indices.size() > static_cast<size_t>(m_nIndexCapacity))
    {
        m_nIndexCapacity = GrownCapacity(m_Indices.size());
        m_IndexBuffer = CIndexBufferManager::Instance().CreateBuffer(
            static_cast<UINT>(m_nIndexCapacity) * sizeof(uint32_t), D3DFMT_INDEX32, kDynamicUsage, D3DPOOL_DEFAULT,
            false, "SimpleMesh");
    }

    const size_t nVertexBytes = m_Vertices.size() * sizeof(Vertex);
    const size_t nIndexBytes = m_Indices.size() * sizeof(uint32_t);
    void* pVertexData = m_VertexBuffer->Lock(true);
    void* pIndexData = m_IndexBuffer->Lock(true);
    // A piece that could not get its memory is logged by its manager.
    if (!pVertexData || !pIndexData || m_VertexBuffer->GetSize() < nVertexBytes ||
        m_IndexBuffer->GetSize() < nIndexBytes)
    {
        // Zero capacities make the next Draw with content ask for both buffers afresh.
        m_nVertexCapacity = 0;
        m_nIndexCapacity = 0;
        return;
    }
    std::memcpy(pVertexData, m_Vertices.data(), nVertexBytes);
    std::memcpy(pIndexData, m_Indices.data(), nIndexBytes);

    IDirect3DVertexBuffer9* pVertices = m_VertexBuffer->GetBuffer();
    IDirect3DIndexBuffer9* pIndices = m_IndexBuffer->GetBuffer();
    if (!pVertices || !pIndices)
        return;
    pDevice->SetStreamSource(0, pVertices, m_VertexBuffer->GetOffset(), sizeof(Vertex));
    pDevice->SetIndices(pIndices);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetFVF(Vertex::kFVF);
    const UINT nIndices = static_cast<UINT>(m_Indices.size());
    // The division drops an unfinished primitive: 7 indices give 3 lines or 2 triangles.
    const UINT nPrimitives = Primitive == D3DPT_LINELIST ? nIndices / 2 : nIndices / 3;
    // The vertex offset went into SetStreamSource in bytes, so the base vertex stays 0. The index
    // offset must be turned into a count of indices: 400 bytes at 4 each start at index 100.
    pDevice->DrawIndexedPrimitive(Primitive, 0, 0, static_cast<UINT>(m_Vertices.size()),
                                  m_IndexBuffer->GetOffset() / m_IndexBuffer->GetStride(), nPrimitives);
}

// The body of Draw is visible only here, so a new vertex and primitive pair needs a line here and
// an extern one in the header.
template class SimpleMesh<DebugVertex, D3DPT_LINELIST>;
template class SimpleMesh<DebugVertex, D3DPT_TRIANGLELIST>;
template class SimpleMesh<RectVertex, D3DPT_LINELIST>;
