/*
 * Sorts static objects into a tree of boxes and sets their octree-culled flags from six frustum
 * planes. Build fills a node, then cuts its box into children that filter the node's own list, so
 * an object straddling a cut is listed above it but not below. Cull walks down and lets a box
 * decide for its whole list once it lies outside or fully inside. The records are shared by
 * pointer, so they must stay alive while the tree lists them.
 */
#include "Scene/StaticOctreeNode.h"

#include <algorithm>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Scene/GeomObject.h"

namespace
{
constexpr float kHuge = 3.4028235e38f;

bool Contains(const StaticOctreeNode& node, const StaticObjectRecord& record)
{
    const D3DXVECTOR3 &hi = node.GetMax(), &lo = node.GetMin();
    return hi.x >= record.boundsMax.x && hi.y >= record.boundsMax.y && hi.z >= record.boundsMax.z &&
           record.boundsMin.x >= lo.x && record.boundsMin.y >= lo.y && record.boundsMin.z >= lo.z;
}
} // namespace

StaticOctreeNode::StaticOctreeNode() : m_Corners(8)
{
}

StaticOctreeNode::~StaticOctreeNode() = default;

int StaticOctreeNode::GetChildCount(int nKind)
{
    return nKind == kOctree ? 8 : nKind == kQuadtree ? 4 : 0;
}

void StaticOctreeNode::Build(const std::vector<StaticObjectRecord*>& records, int nKind,
                             const StaticOctreeNode* pParent, int nDepth)
{
    m_Objects.clear();
    if (!pParent)
    {
        m_Objects = records;
        // The box starts inside out, so the first record sets both ends. With no records min stays
        // above max, which DrawBox takes as nothing to draw.
        m_Max = D3DXVECTOR3(-kHuge, -kHuge, -kHuge);
        m_Min = D3DXVECTOR3(kHuge, kHuge, kHuge);
        for (const StaticObjectRecord* pRecord : records)
        {
            D3DXVec3Maximize(&m_Max, &m_Max, &pRecord->boundsMax);
            D3DXVec3Minimize(&m_Min, &m_Min, &pRecord->boundsMin);
        }
    }
    else
        for (StaticObjectRecord* pRecord : records)
            if (Contains(*this, *pRecord))
                m_Objects.push_back(pRecord);
    SetCorners();

    m_Children.clear();
    const int nChildren = GetChildCount(nKind);
    // Empty boxes are divided as well, so the depth alone sets the size: an octree of depth 3 has
    // 8 + 64 + 512 = 584 nodes below its root.
    if (nDepth <= 0 || nChildren == 0)
        return;
    // Halved first: the empty root's ±3.4e38 box must not overflow.
    const D3DXVECTOR3 c = m_Min * 0.5f + m_Max * 0.5f;
    // In an octree box from 0 to 8 on each axis, child 5 (binary 101) gets x 4 to 8, y 4 to 8 and
    // z 0 to 4.
    for (int i = 0; i < nChildren; ++i)
    {
        auto pChild = std::make_unique<StaticOctreeNode>();
        // x: low half for even indices; y: high half for 0, 1, 4, 5; z: high
        // half for 0 to 3. A quadtree child keeps the whole z range.
        pChild->m_Min.x = i & 1 ? c.x : m_Min.x;
        pChild->m_Max.x = i & 1 ? m_Max.x : c.x;
        pChild->m_Min.y = i & 2 ? m_Min.y : c.y;
        pChild->m_Max.y = i & 2 ? c.y : m_Max.y;
        pChild->m_Min.z = nKind == kQuadtree ? m_Min.z : i & 4 ? m_Min.z : c.z;
        pChild->m_Max.z = nKind == kQuadtree ? m_Max.z : i & 4 ? c.z : m_Max.z;
        pChild->Build(m_Objects, nKind, this, nDepth - 1);
        m_Children.push_back(std::move(pChild));
    }
}

void StaticOctreeNode::SetCorners()
{
    const D3DXVECTOR3 &lo = m_Min, &hi = m_Max;
    m_Corners = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z},
                 {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}};
}

void StaticOctreeNode::TestFrustum(const D3DXPLANE* pPlanes)
{
    m_bVisible = true;
    m_bFullyInside = false;
    int nInFront = 0;
    for (int p = 0; p < 6; ++p)
    {
        int nCorners = 0;
        for (const D3DXVECTOR3& corner : m_Corners)
        {
            const D3DXPLANE& plane = pPlanes[p];
            // The comparison binds more loosely than the sums, so each corner adds 1 if in front
            // of the plane, else 0.
            nCorners += plane.a * corner.x + plane.b * corner.y + plane.c * corner.z + plane.d > 0.0f;
        }
        // Eight corners behind one plane prove the box outside. The reverse does not hold: a box
        // beyond an edge of the frustum can pass all six planes, and then counts as visible.
        if (nCorners == 0)
        {
            m_bVisible = false;
            return;
        }
        nInFront += nCorners;
    }
    // 48 is six planes times eight corners.
    m_bFullyInside = nInFront == 48;
}

void StaticOctreeNode::Cull(const D3DXPLANE* pPlanes)
{
    // Children hold subsets of this list, so nothing below needs a visit either. The node's own
    // flags keep their earlier values.
    if (m_Objects.empty())
        return;
    TestFrustum(pPlanes);
    if (m_bVisible && !m_bFullyInside)
    {
        // Objects listed in no child are not touched here and keep the flag they came with; so do
        // those of a leaf that lies across the frustum.
        for (const std::unique_ptr<StaticOctreeNode>& pChild : m_Children)
            pChild->Cull(pPlanes);
        return;
    }
    for (StaticObjectRecord* pRecord : m_Objects)
        pRecord->pObject->SetOctreeCulled(!m_bVisible);
}

void StaticOctreeNode::Remove(const StaticObjectRecord* pRecord)
{
    const auto it = std::find(m_Objects.begin(), m_Objects.end(), pRecord);
    if (it != m_Objects.end())
        m_Objects.erase(it);
    for (const std::unique_ptr<StaticOctreeNode>& pChild : m_Children)
        pChild->Remove(pRecord);
}

void StaticOctreeNode::DrawDebug() const
{
    if (m_Children.empty() && m_Objects.empty())
        DrawBox(m_Min, m_Max, D3DXCOLOR(1, 0, 0, 1));
    for (const std::unique_ptr<StaticOctreeNode>& pChild : m_Children)
        pChild->DrawDebug();
}

void StaticOctreeNode::Clear()
{
    m_Children.clear();
    m_Objects.clear();
}

void StaticOctreeNode::DrawBox(const D3DXVECTOR3& lo, const D3DXVECTOR3& hi, const D3DXCOLOR& colour)
{
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
        return;
    // These run round the low z face, then round the high one. GetCorners uses another order, so
    // the two are not interchangeable.
    const D3DXVECTOR3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                    {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    CDebugInfo::GetInstance().AddBoxCorners(corners, colour);
}
