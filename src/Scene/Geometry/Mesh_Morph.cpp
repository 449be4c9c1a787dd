/*
 * Blends two snapshots of a mesh into its vertex buffer, writing positions and, where the format
 * has them, normals. Other attributes and the vertex list in memory keep their values.
 */
#include <algorithm>
#include <cstring>

#include "Engine/Utils/Log.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Scene/Geometry/SoftwareMesh.h"
#include "Scene/Geometry/VertexFormat.h"

void Mesh::InterpolateFrames(const SoftwareMesh& a, const SoftwareMesh& b, float t)
{
    if (!m_pVertexBuffer)
        return;
    // Snapshots are indexed by pack vertex, so a shorter one would be read past its end.
    if (a.GetVertexCount() < m_nPackVertexCount || b.GetVertexCount() < m_nPackVertexCount)
    {
        if (!m_bShortSnapshotLogged)
            g_Log.Printf("Object %s[%u]: morph frames of %u and %u vertices refused for a mesh of %u\n", OwnerName(),
                         m_nMeshIndex, a.GetVertexCount(), b.GetVertexCount(), m_nPackVertexCount);
        // Logged once per mesh, as this can be reached on every frame.
        m_bShortSnapshotLogged = true;
        return;
    }
    const bool bNormal = DescribeVertexFormat(m_Fvf).hasNormal;
    const SoftwareMesh::Vertex* pA = a.GetVertices();
    const SoftwareMesh::Vertex* pB = b.GetVertices();
    // At t = 0.25 a coordinate going from 0 to 8 becomes 2.
    const float s = 1.0f - t;
    uint8_t* pVertex = static_cast<uint8_t*>(m_pVertexBuffer->Lock(true));
    const uint32_t nVertices = std::min(m_nVertexCount, m_pVertexBuffer->GetSize() / m_nStride);
    for (uint32_t i = 0; i < nVertices; ++i, pVertex += m_nStride)
    {
        // A copy made by the split moves with its pack vertex.
        const uint32_t v = RemapIndex(i, m_VertexMapping);
        const D3DXVECTOR3 position = s * pA[v].position + t * pB[v].position;
        std::memcpy(pVertex, &position, sizeof(position));
        if (bNormal)
        {
            const D3DXVECTOR3 normal = s * pA[v].normal + t * pB[v].normal;
            // The normal directly follows the 12-byte position, since blend weights were stripped
            // at load.
            std::memcpy(pVertex + 12, &normal, sizeof(normal));
        }
    }
}
