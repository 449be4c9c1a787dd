/*
 * Decides whether a mesh needs drawing by testing the eight corners of its box against planes. The
 * frustum answer is cached with the planes and world matrix it was made under, while occlusion is
 * worked out anew on each query. The bounds behind the corners come from folding the vertex
 * positions through a matrix. Both tests lean towards drawing: a box is dropped only when it lies
 * wholly behind planes.
 */
#include <cfloat>
#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Geometry/Mesh.h"

namespace
{
// Whether every point lies on or behind the plane: nothing of the box can
// be on its positive side.
bool AllBehind(const D3DXPLANE& plane, const D3DXVECTOR3 points[8])
{
    for (int i = 0; i < 8; ++i)
        if (plane.a * points[i].x + plane.b * points[i].y + plane.c * points[i].z + plane.d > 0.0f)
            return false;
    return true;
}

const D3DXMATRIX& Identity()
{
    static const D3DXMATRIX s_Identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    return s_Identity;
}
} // namespace

bool Mesh::IsInFrustum(bool bRecompute)
{
    // Without bRecompute this is the answer of the last update, however old.
    if (bRecompute)
        UpdateVisibility();
    return m_bVisible;
}

void Mesh::UpdateVisibility()
{
    const D3DXPLANE* pPlanes = Camera::GetCurrentFrustumPlanes();
    const D3DXMATRIX* pWorld = CDeviceStateCache::Instance().GetTransform(D3DTS_WORLD);
    // Byte equality: the same camera and object give the same answer, and
    // a float compare would treat -0 and NaN differently from the copy.
    if (std::memcmp(m_CachedPlanes, pPlanes, sizeof(m_CachedPlanes)) == 0 &&
        std::memcmp(&m_CachedWorld, pWorld, sizeof(m_CachedWorld)) == 0)
        return;
    std::memcpy(m_CachedPlanes, pPlanes, sizeof(m_CachedPlanes));
    std::memcpy(&m_CachedWorld, pWorld, sizeof(m_CachedWorld));
    m_bVisible = IsInPlanes(pPlanes);
}

// One plane with the whole box behind it is enough to reject. A box outside near a frustum corner
// may still pass, which costs a draw but loses nothing visible.
bool Mesh::IsInPlanes(const D3DXPLANE planes[6]) const
{
    D3DXVECTOR3 points[8];
    TransformCorners(m_pOwner ? m_pOwner->GetWorldMatrix() : Identity(), points);
    for (int p = 0; p < 6; ++p)
        if (AllBehind(planes[p], points))
            return false;
    return true;
}

void Mesh::UpdateOcclusion()
{
    // Cleared first, so that each early return below means not occluded.
    m_bOccluded = false;
    if (!m_pOccluderSet || !m_pOwner || !m_pOwner->IsOcclusionTestEnabled())
        return;
    const std::vector<OcclusionVolume>& volumes = m_pOccluderSet->GetVolumes();
    if (volumes.empty())
        return;
    // The state cache's copy: a pure device cannot report its transforms.
    D3DXVECTOR3 points[8];
    TransformCorners(*CDeviceStateCache::Instance().GetTransform(D3DTS_WORLD), points);
    for (const OcclusionVolume& volume : volumes)
    {
        // One volume must hide the box by itself, behind all five of its planes; two volumes
        // covering half each do not add up.
        bool bInside = true;
        for (int p = 0; p < 5 && bInside; ++p)
            bInside = AllBehind(volume.planes[p], points);
        if (bInside)
        {
            m_bOccluded = true;
            return;
        }
    }
}

bool Mesh::IsOccluded()
{
    UpdateOcclusion();
    return m_bOccluded;
}

D3DXVECTOR3 Mesh::GetBoundsMin(const D3DXMATRIX& transform) const
{
    return FoldPositions(transform, D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX), D3DXVec3Minimize);
}

D3DXVECTOR3 Mesh::GetBoundsMax(const D3DXMATRIX& transform) const
{
    return FoldPositions(transform, D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX), D3DXVec3Maximize);
}

D3DXVECTOR3 Mesh::FoldPositions(const D3DXMATRIX& transform, D3DXVECTOR3 bound,
                                D3DXVECTOR3* (*pfnFold)(D3DXVECTOR3*, const D3DXVECTOR3*, const D3DXVECTOR3*)) const
{
    // The cast below needs the position at the start of each vertex, which AcceptFormat ensures.
    const uint8_t* pVertex = m_pVertexData->data();
    for (uint32_t i = 0; i < m_nVertexCount; ++i, pVertex += m_nStride)
    {
        D3DXVECTOR3 point;
        D3DXVec3TransformCoord(&point, reinterpret_cast<const D3DXVECTOR3*>(pVertex), &transform);
        pfnFold(&bound, &bound, &point);
    }
    return bound;
}

void Mesh::TransformCorners(const D3DXMATRIX& world, D3DXVECTOR3 out[8]) const
{
    for (int i = 0; i < 8; ++i)
        D3DXVec3TransformCoord(&out[i], &m_Corners[i], &world);
}
