/*
 * Finds where a ray meets the mesh and builds the octree that answers such queries. A query is
 * carried into object space and put to the octree; with an empty octree or a singular world matrix
 * it falls back to testing the buffers' triangles one by one in world space. The octree works on
 * positions copied from m_pVertexData when it was built, while the fallback reads the buffers'
 * present memory, so a later change to the buffers shows only in the fallback.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/Scene/Geometry/Mesh.h"
#include "Scene/Intersection.h"

bool Mesh::Intersect(D3DXVECTOR3& point, uint32_t& triangle, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                     const D3DXMATRIX& world) const
{
    D3DXMATRIX inverse;
    // A singular matrix has no object space to carry the ray into.
    if (m_Octree.IsEmpty() || !D3DXMatrixInverse(&inverse, nullptr, &world))
        return IntersectTriangles(point, triangle, origin, direction, world);

    // Exact for any affine matrix: points and directions both go through
    // the inverse, so t means the same in both spaces.
    D3DXVECTOR3 localOrigin, localDirection, localPoint;
    // The origin is a point and takes the matrix's translation; the direction takes only the upper
    // 3x3 part. It must not be normalised here, or t would change its scale under a scaled world
    // matrix.
    D3DXVec3TransformCoord(&localOrigin, &origin, &inverse);
    D3DXVec3TransformNormal(&localDirection, &direction, &inverse);
    if (!m_Octree.Intersect(localOrigin, localDirection, m_Positions, localPoint, &triangle))
        return false;
    D3DXVec3TransformCoord(&point, &localPoint, &world);
    return true;
}

bool Mesh::Intersect(D3DXVECTOR3& point, const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                     const D3DXMATRIX& world) const
{
    uint32_t triangle;
    return Intersect(point, triangle, origin, direction, world);
}

bool Mesh::IntersectTriangles(D3DXVECTOR3& point, uint32_t& triangle, const D3DXVECTOR3& origin,
                              const D3DXVECTOR3& direction, const D3DXMATRIX& world) const
{
    if (!m_pVertexBuffer || !m_pIndexBuffer)
        return false;
    // What is drawn: the buffers' memory, morphed or sorted as it may be.
    const uint8_t* pVertices = static_cast<const uint8_t*>(m_pVertexBuffer->GetData());
    const uint16_t* pIndices = static_cast<const uint16_t*>(m_pIndexBuffer->GetData());
    // A stride of zero gives zero vertices instead of a division by zero, and the corner check
    // below then skips every triangle.
    const uint32_t nVertices = std::min(m_nVertexCount, m_nStride ? m_pVertexBuffer->GetSize() / m_nStride : 0);
    // Three 16-bit indices take 6 bytes, so a buffer of 100 bytes holds 16 whole triangles.
    const uint32_t nTriangles = std::min(m_nTriangleCount, m_pIndexBuffer->GetSize() / 6);

    // Each vertex is transformed once, however many triangles share it.
    std::vector<D3DXVECTOR3> corners(nVertices);
    for (uint32_t i = 0; i < nVertices; ++i)
        D3DXVec3TransformCoord(&corners[i], reinterpret_cast<const D3DXVECTOR3*>(pVertices + size_t(i) * m_nStride),
                               &world);

    float best = INFINITY;
    for (uint32_t k = 0; k < nTriangles; ++k)
    {
        const uint16_t* p = pIndices + size_t(k) * 3;
        if (p[0] >= nVertices || p[1] >= nVertices || p[2] >= nVertices)
            continue;
        D3DXVECTOR3 hit;
        float t;
        // Strictly nearer only: the first of equal hits stays.
        if (IntersectLineTriangle(hit, corners[p[0]], corners[p[1]], corners[p[2]], origin, direction, &t) &&
            t >= 0.0f && t < best)
        {
            // The outputs are written only for an accepted hit, so a miss leaves the caller's
            // point and triangle as they were.
            best = t;
            point = hit;
            triangle = k;
        }
    }
    return best != INFINITY;
}

void Mesh::BuildOctree()
{
    // m_pIndexData must hold at least three entries for each of the m_nTriangleCount triangles;
    // nothing here checks the length.
    std::vector<TriangleCorners> triangles(m_nTriangleCount);
    const std::vector<uint16_t>& indices = *m_pIndexData;
    for (uint32_t k = 0; k < m_nTriangleCount; ++k)
        triangles[k] = {indices[k * 3], indices[k * 3 + 1], indices[k * 3 + 2]};

    m_Positions.resize(m_nVertexCount);
    const uint8_t* pVertex = m_pVertexData->data();
    for (uint32_t i = 0; i < m_nVertexCount; ++i, pVertex += m_nStride)
        std::memcpy(&m_Positions[i], pVertex, sizeof(D3DXVECTOR3));

    // A cube around the object-space origin that holds the box.
    float extent = 0.0f;
    for (const D3DXVECTOR3& corner : m_Corners)
        extent = std::max({extent, std::fabs(corner.x), std::fabs(corner.y), std::fabs(corner.z)});
    // The farthest coordinate on any axis sets the size: a corner at (-7, 2, 5) gives an extent of
    // 7 and a size of 14, from -7 to 7.
    m_Octree = OctreeNode::Build(D3DXVECTOR3(0.0f, 0.0f, 0.0f), 2.0f * extent, triangles, m_Positions);
}

void Mesh::DrawOctree(const D3DXMATRIX& matrix) const
{
    m_Octree.Draw(matrix);
}
