/*
 * Builds a tree of cubic cells over a triangle list and finds the nearest triangle a ray hits.
 * Build drops unusable triangles, then BuildCell splits cells recursively and passes to each child
 * only the triangles that meet its parent. Triangles sit in the leaves, and one that crosses
 * several cells is listed in each. Intersect checks the root and starts Search, which visits
 * children in the order the ray enters them and shares one best hit to cut off the rest. Positions
 * are not stored, so the caller supplies them again for each query.
 */
#include "Engine/Scene/OctreeNode.h"

#include "Engine/Graphics/DebugInfo.h"
#include "Scene/Intersection.h"

#include <algorithm>
#include <cmath>

namespace
{
// Cells are tested a little larger than they are, so that rounding never
// drops a triangle that touches a cell from that cell or a ray that grazes
// it; the nearest hit then lies in a cell that lists its triangle.
constexpr float kCellSlack = 1.0f + 1.0f / 4096.0f;

// Child centres, in units of a quarter edge.
constexpr float kChildSigns[8][3] = {
    {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1},
};

bool IsFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Maps the triangle into a unit cube around the origin. With edge 4 and centre x 10, a corner at x
// 12 maps to 2 / (4 * kCellSlack), just under 0.5, so a corner on the cell's face counts as
// inside. A result of 0 from the test means they meet.
bool MeetsCell(const OctreeNode::Entry& entry, const std::vector<D3DXVECTOR3>& positions, const D3DXVECTOR3& centre,
               float edge)
{
    const float scale = edge * kCellSlack;
    D3DXVECTOR3 mapped[3];
    for (unsigned c = 0; c < 3; ++c)
    {
        const D3DXVECTOR3& p = positions[entry.corners[c]];
        mapped[c] = D3DXVECTOR3((p.x - centre.x) / scale, (p.y - centre.y) / scale, (p.z - centre.z) / scale);
    }
    return TestTriangleUnitCube(mapped[0], mapped[1], mapped[2]) == 0;
}

struct Ray
{
    D3DXVECTOR3 origin;
    D3DXVECTOR3 direction;
};

// The best hit so far; a triangle of UINT32_MAX means there is none yet.
struct Hit
{
    float t;
    uint32_t triangle;
    D3DXVECTOR3 point;
};

// The ray parameter where the ray enters the cell (0 when it starts inside),
// or false when it misses it, or enters only beyond `limit`.
bool EnterCell(const Ray& ray, const OctreeNode& cell, float limit, float& enter)
{
    const float half = cell.GetEdge() * 0.5f * kCellSlack;
    // Starting at 0 rather than minus infinity ignores cells behind the origin.
    float t0 = 0.0f;
    float t1 = limit;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Indexing from x relies on the vector's three floats lying next to each other.
        const float o = (&ray.origin.x)[axis];
        const float d = (&ray.direction.x)[axis];
        const float lo = (&cell.GetCentre().x)[axis] - half;
        const float hi = (&cell.GetCentre().x)[axis] + half;
        // A ray parallel to the slab is handled apart, as an origin exactly on a face would give 0
        // / 0 below.
        if (d == 0.0f)
        {
            if (o < lo || o > hi)
                return false;
            continue;
        }
        // Slab test: origin 0, direction 2 and a slab from 4 to 6 give 2 and 3. A negative
        // direction gives them in reverse, hence the swap. The ray is inside the cell where the
        // intervals of all three axes overlap.
        float tn = (lo - o) / d;
        float tf = (hi - o) / d;
        if (tn > tf)
            std::swap(tn, tf);
        t0 = std::max(t0, tn);
        t1 = std::min(t1, tf);
        if (t0 > t1)
            return false;
    }
    enter = t0;
    return true;
}

void Search(const OctreeNode& cell, const Ray& ray, const std::vector<D3DXVECTOR3>& positions, Hit& best)
{
    for (const OctreeNode::Entry& entry : cell.GetTriangles())
    {
        const TriangleCorners& k = entry.corners;
        // Checked again although Build did so, because the positions passed to a query may be a
        // shorter list.
        if (k[0] >= positions.size() || k[1] >= positions.size() || k[2] >= positions.size())
            continue;
        D3DXVECTOR3 point;
        float t;
        // The line test can also hit behind the origin, so t must not be negative. On a tie the
        // lower index wins: if triangles 3 and 8 share the edge hit at t 5, the answer is 3
        // whichever cell is visited first.
        if (IntersectLineTriangle(point, positions[k[0]], positions[k[1]], positions[k[2]], ray.origin, ray.direction,
                                  &t) &&
            t >= 0.0f && (t < best.t || (t == best.t && entry.triangle < best.triangle)))
            best = Hit{t, entry.triangle, point};
    }

    // Children nearest along the ray first; the rest only while they could
    // still hold a nearer hit.
    const std::vector<OctreeNode>& children = cell.GetChildren();
    struct Visit
    {
        float enter;
        const OctreeNode* child;
    };
    // Eight slots are enough, since BuildCell gives a cell either no children or eight.
    Visit order[8];
    unsigned count = 0;
    for (const OctreeNode& child : children)
    {
        float enter;
        if (!child.IsEmpty() && EnterCell(ray, child, best.t, enter))
            order[count++] = Visit{enter, &child};
    }
    std::stable_sort(order, order + count, [](const Visit& a, const Visit& b) { return a.enter < b.enter; });
    // Uses <= so that a cell entered exactly at the best distance is still searched for an equal
    // hit with a lower index. best.t shrinks as children are searched, and the sorted order lets
    // the loop stop at the first child beyond it.
    for (unsigned i = 0; i < count && order[i].enter <= best.t; ++i)
        Search(*order[i].child, ray, positions, best);
}
} // namespace

OctreeNode OctreeNode::Build(const D3DXVECTOR3& centre, float edge, const std::vector<TriangleCorners>& triangles,
                             const std::vector<D3DXVECTOR3>& positions, unsigned depth)
{
    // A cell without a usable centre or size becomes a leaf without triangles; the negated
    // comparison is kept beside the finite test.
    if (!IsFinite(centre) || !std::isfinite(edge) || !(edge > 0.0f))
    {
        OctreeNode empty;
        empty.m_Centre = centre;
        empty.m_Edge = edge;
        return empty;
    }

    // NaN corners would meet every cell and infinite ones most, splitting
    // the tree to its full depth.
    std::vector<Entry> candidates;
    candidates.reserve(triangles.size());
    for (size_t k = 0; k < triangles.size(); ++k)
    {
        const TriangleCorners& corners = triangles[k];
        bool usable = true;
        for (const uint32_t index : corners)
            usable = usable && index < positions.size() && IsFinite(positions[index]);
        // Stores the index in the caller's list, not the position among the candidates: if
        // triangle 1 of 0, 1, 2 is unusable, the entries carry 0 and 2.
        if (usable)
            candidates.push_back(Entry{corners, uint32_t(k)});
    }
    return BuildCell(centre, edge, candidates, positions, depth);
}

// Depth counts upwards to kMaxDepth, so a caller that starts above 0 gets fewer levels.
OctreeNode OctreeNode::BuildCell(const D3DXVECTOR3& centre, float edge, const std::vector<Entry>& candidates,
                                 const std::vector<D3DXVECTOR3>& positions, unsigned depth)
{
    OctreeNode node;
    node.m_Centre = centre;
    node.m_Edge = edge;

    std::vector<Entry> kept;
    for (const Entry& entry : candidates)
        if (MeetsCell(entry, positions, centre, edge))
            kept.push_back(entry);

    // A single triangle gains nothing from further splitting, and the depth limit ends the
    // recursion where many triangles meet in one point and would share a cell at any size.
    if (kept.size() < 2 || depth >= kMaxDepth)
    {
        node.m_Triangles = std::move(kept);
        return node;
    }

    node.m_Children.reserve(8);
    // A cell of edge 8 centred on 0 has children of edge 4 centred at -2 or 2 on each axis.
    const float quarter = edge / 4;
    for (const auto& sign : kChildSigns)
    {
        const D3DXVECTOR3 childCentre(centre.x + sign[0] * quarter, centre.y + sign[1] * quarter,
                                      centre.z + sign[2] * quarter);
        node.m_Children.push_back(BuildCell(childCentre, edge / 2, kept, positions, depth + 1));
    }
    return node;
}

// The direction need not be of unit length, as t counts in multiples of it: from z 0 along (0, 0,
// 2), a triangle at z 10 is hit at t 5. The outputs are written only on a hit.
bool OctreeNode::Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction,
                           const std::vector<D3DXVECTOR3>& positions, D3DXVECTOR3& point, uint32_t* pTriangle) const
{
    if (!IsFinite(origin) || !IsFinite(direction) || direction == D3DXVECTOR3(0.0f, 0.0f, 0.0f))
        return false;
    const Ray ray{origin, direction};
    float enter;
    if (IsEmpty() || !EnterCell(ray, *this, INFINITY, enter))
        return false;

    Hit best{INFINITY, UINT32_MAX, D3DXVECTOR3(0.0f, 0.0f, 0.0f)};
    Search(*this, ray, positions, best);
    if (best.triangle == UINT32_MAX)
        return false;
    point = best.point;
    if (pTriangle)
        *pTriangle = best.triangle;
    return true;
}

void OctreeNode::Draw(const D3DXMATRIX& matrix) const
{
    if (!m_Triangles.empty())
    {
        // One face, then the opposite one in the same order.
        constexpr float kSigns[8][3] = {{-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1},
                                        {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}};
        const float half = m_Edge * 0.5f;
        D3DXVECTOR3 corners[8];
        for (int i = 0; i < 8; ++i)
        {
            const D3DXVECTOR3 corner(m_Centre.x + kSigns[i][0] * half, m_Centre.y + kSigns[i][1] * half,
                                     m_Centre.z + kSigns[i][2] * half);
            // Corners are transformed one by one, so the drawn box turns and stretches with the
            // matrix instead of staying aligned to the axes.
            D3DXVec3TransformCoord(&corners[i], &corner, &matrix);
        }
        CDebugInfo::GetInstance().AddBoxCorners(corners, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    }
    for (const OctreeNode& child : m_Children)
        child.Draw(matrix);
}
