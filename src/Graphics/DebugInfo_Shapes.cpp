// The overlay's world and screen shapes, as lines and triangles.

#include "Engine/Graphics/DebugInfo.h"

#include <cmath>

#include "Engine/Graphics/Colour.h"
#include "Graphics/SimpleMesh.h"

namespace
{
// The count and kCircleStep belong together: 40 steps of 2π / 40 make one full turn, and changing
// only one would leave the circle open or make it overlap itself.
constexpr int kCircleSegments = 40;
constexpr float kCircleStep = 0.15707964f; // 2π / 40
// 21 points lie 20 gaps apart, and 20 × π / 10 = 2π, so the last rim point falls on the first and
// closes the base.
constexpr int kConeRimPoints = 21;
constexpr float kConeStep = 0.31415927f; // π / 10
constexpr int kCylinderSteps = 80;
constexpr float kCylinderStep = 0.07853982f; // 2π / 80
constexpr float kShaftHalfWidth = 0.1f;
constexpr float kHeadHalfWidth = 0.5f;

// The 12 edges of a box whose corners 0-3 and 4-7 are opposite faces.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {4, 0}, {5, 1}, {6, 2}, {7, 3}};

D3DCOLOR Pack(const D3DXCOLOR& colour)
{
    return PackColour(colour.r, colour.g, colour.b, colour.a);
}

// Zero stays zero.
D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    const float fLength = D3DXVec3Length(&v);
    // The test avoids a division by zero. When AddArrow gets from equal to to, the direction and
    // both side axes become zero and the arrow shrinks to a point.
    return fLength > 0.0f ? v / fLength : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 result;
    D3DXVec3Cross(&result, &a, &b);
    return result;
}

// Two unnormalised axes across the normal.
void CircleAxes(const D3DXVECTOR3& n, D3DXVECTOR3& u, D3DXVECTOR3& v)
{
    // Both forms are perpendicular to n. For n = (0, 0, 1) the second would be a zero vector, so
    // the first is taken: u = (-1, 0, 0) and v = (0, -1, 0).
    u = n.z > 0.9f ? D3DXVECTOR3(-n.z, 0.0f, n.x) : D3DXVECTOR3(n.y, -n.x, 0.0f);
    v = Cross(n, u);
}

// The angle runs from u towards v. The distance from the centre is fRadius only when u and v are
// perpendicular unit vectors; other lengths scale it.
D3DXVECTOR3 OnCircle(const D3DXVECTOR3& centre, const D3DXVECTOR3& u, const D3DXVECTOR3& v, float fRadius, float fAngle)
{
    return centre + fRadius * (u * std::cos(fAngle) + v * std::sin(fAngle));
}

// Corners of the box of half extents h in the corner order of AddBoxCorners.
void BoxCorners(const D3DXVECTOR3& h, D3DXVECTOR3* pCorners)
{
    // Corners 0-3 go round the +z face and 4-7 repeat them at -z, so corner i + 4 faces corner i.
    // The last four entries of kBoxEdges join these pairs.
    const D3DXVECTOR3 corners[8] = {{-h.x, -h.y, h.z},  {-h.x, h.y, h.z},  {h.x, h.y, h.z},  {h.x, -h.y, h.z},
                                    {-h.x, -h.y, -h.z}, {-h.x, h.y, -h.z}, {h.x, h.y, -h.z}, {h.x, -h.y, -h.z}};
    std::copy(std::begin(corners), std::end(corners), pCorners);
}
} // namespace

void CDebugInfo::AddWorldLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DCOLOR colour)
{
    // Both ends go in back to back because the vertices count in pairs; a lone vertex would shift
    // the pairing of the lines added after it.
    m_pWorldLines->Add(DebugVertex{from.x, from.y, from.z, colour});
    m_pWorldLines->Add(DebugVertex{to.x, to.y, to.z, colour});
}

void CDebugInfo::AddWorldTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, D3DCOLOR colour)
{
    for (const D3DXVECTOR3* pCorner : {&a, &b, &c})
        m_pWorldTriangles->Add(DebugVertex{pCorner->x, pCorner->y, pCorner->z, colour});
}

void CDebugInfo::AddScreenLine(float x0, float y0, float x1, float y1, D3DCOLOR colour)
{
    m_pScreenLines->Add(RectVertex{x0, y0, 0.0f, 1.0f, colour});
    m_pScreenLines->Add(RectVertex{x1, y1, 0.0f, 1.0f, colour});
}

void CDebugInfo::AddLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXCOLOR& colour)
{
    // Shapes that add vertices themselves call BeginItem once, before the first vertex; shapes
    // built from other shapes leave the call to those.
    BeginItem();
    AddWorldLine(from, to, Pack(colour));
}

void CDebugInfo::AddTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXCOLOR& colour)
{
    BeginItem();
    AddWorldTriangle(a, b, c, Pack(colour));
}

void CDebugInfo::AddBox(const D3DXVECTOR3& centre, float fSizeX, float fSizeY, float fSizeZ, const D3DXCOLOR& colour)
{
    D3DXVECTOR3 corners[8];
    // The sizes are full edge lengths: a size of 2 puts the corners 1 to either side of the
    // centre.
    BoxCorners(D3DXVECTOR3(fSizeX, fSizeY, fSizeZ) * 0.5f, corners);
    for (D3DXVECTOR3& corner : corners)
        corner += centre;
    AddBoxCorners(corners, colour);
}

// pCorners must hold eight points in the order of BoxCorners, or the edge table joins the wrong
// ones. They need not form a true box, as each edge is drawn between the points as given.
void CDebugInfo::AddBoxCorners(const D3DXVECTOR3* pCorners, const D3DXCOLOR& colour)
{
    BeginItem();
    const D3DCOLOR packed = Pack(colour);
    for (const auto& edge : kBoxEdges)
        AddWorldLine(pCorners[edge[0]], pCorners[edge[1]], packed);
}

void CDebugInfo::AddOrientedBox(const D3DXVECTOR3& centre, const D3DXVECTOR3& size, const D3DXMATRIX& matrix,
                                const D3DXCOLOR& colour)
{
    D3DXVECTOR3 corners[8];
    BoxCorners(size * 0.5f, corners);
    for (D3DXVECTOR3& corner : corners)
    {
        D3DXVECTOR3 turned;
        // Only the upper 3x3 part of the matrix is applied, so its translation is ignored and
        // centre alone places the box. A scale in the matrix still stretches it.
        D3DXVec3TransformNormal(&turned, &corner, &matrix);
        corner = turned + centre;
    }
    AddBoxCorners(corners, colour);
}

void CDebugInfo::AddGrid(const D3DXVECTOR3& centre, float fSizeX, float fSizeY, int nCellsX, int nCellsY,
                         const D3DXCOLOR& colour)
{
    // Zero cells would divide by zero below. The return comes before BeginItem, so a refused grid
    // starts no item.
    if (nCellsX < 1 || nCellsY < 1)
        return;
    BeginItem();
    const D3DCOLOR packed = Pack(colour);
    const float fLeft = centre.x - fSizeX / 2, fRight = centre.x + fSizeX / 2;
    const float fBottom = centre.y - fSizeY / 2, fTop = centre.y + fSizeY / 2;
    // n cells need n + 1 lines, hence <=. With centre.x = 0, fSizeX = 10 and nCellsX = 5 the lines
    // stand at x = -5, -3, -1, 1, 3 and 5.
    for (int i = 0; i <= nCellsX; ++i)
    {
        const float x = fLeft + static_cast<float>(i) * fSizeX / static_cast<float>(nCellsX);
        AddWorldLine(D3DXVECTOR3(x, fTop, centre.z), D3DXVECTOR3(x, fBottom, centre.z), packed);
    }
    for (int j = 0; j <= nCellsY; ++j)
    {
        const float y = fBottom + static_cast<float>(j) * fSizeY / static_cast<float>(nCellsY);
        AddWorldLine(D3DXVECTOR3(fRight, y, centre.z), D3DXVECTOR3(fLeft, y, centre.z), packed);
    }
}

void CDebugInfo::AddCircle(const D3DXVECTOR3& centre, const D3DXVECTOR3& normal, float fRadius, const D3DXCOLOR& colour)
{
    BeginItem();
    const D3DCOLOR packed = Pack(colour);
    D3DXVECTOR3 u, v;
    CircleAxes(normal, u, v);
    D3DXVECTOR3 previous = OnCircle(centre, u, v, fRadius, 0.0f);
    for (int k = 1; k <= kCircleSegments; ++k)
    {
        // The angle is computed from k instead of summed up, so rounding errors do not pile up; at
        // k = 40 it reaches 2π and the last segment meets the start.
        const D3DXVECTOR3 point = OnCircle(centre, u, v, fRadius, static_cast<float>(k) * kCircleStep);
        AddWorldLine(previous, point, packed);
        previous = point;
    }
}

void CDebugInfo::AddSphere(const D3DXVECTOR3& centre, float fRadius, const D3DXCOLOR& colour)
{
    // Three circles in the yz, xz and xy planes. For these normals CircleAxes yields unit axes, so
    // each circle has exactly the radius fRadius.
    AddCircle(centre, D3DXVECTOR3(1.0f, 0.0f, 0.0f), fRadius, colour);
    AddCircle(centre, D3DXVECTOR3(0.0f, 1.0f, 0.0f), fRadius, colour);
    AddCircle(centre, D3DXVECTOR3(0.0f, 0.0f, 1.0f), fRadius, colour);
}

void CDebugInfo::AddMarker(const D3DXVECTOR3& centre, float fSize, const D3DXCOLOR& colour)
{
    BeginItem();
    const D3DCOLOR packed = Pack(colour);
    const float h = fSize / 2;
    const D3DXVECTOR3 square[4] = {centre + D3DXVECTOR3(-h, -h, 0.0f), centre + D3DXVECTOR3(-h, h, 0.0f),
                                   centre + D3DXVECTOR3(h, h, 0.0f), centre + D3DXVECTOR3(h, -h, 0.0f)};
    // The marker is an octahedron of 12 lines. With fSize = 2, h is 1: the square reaches 1 from
    // the centre along x and y, and the two tips stand 1.5 above and below.
    const D3DXVECTOR3 top = centre + D3DXVECTOR3(0.0f, 0.0f, 1.5f * h);
    const D3DXVECTOR3 bottom = centre - D3DXVECTOR3(0.0f, 0.0f, 1.5f * h);
    for (int i = 0; i < 4; ++i)
    {
        AddWorldLine(square[i], square[(i + 1) % 4], packed);
        AddWorldLine(square[i], top, packed);
        AddWorldLine(square[i], bottom, packed);
    }
}

void CDebugInfo::AddCone(const D3DXVECTOR3& base, const D3DXVECTOR3& direction, float fLength, float fRadius,
                         const D3DXCOLOR& colour)
{
    BeginItem();
    const D3DCOLOR packed = Pack(colour);
    const D3DXVECTOR3& d = direction;
    // The direction is used as given, so its length scales the distance to the tip. The rim axes
    // are normalised and do not depend on that length.
    const D3DXVECTOR3 tip = base + d * fLength;
    const D3DXVECTOR3 u = Normalized(D3DXVECTOR3(-d.z, 0.0f, d.x));
    // This is the cross product of d and (-d.z, 0, d.x), written out, so it is perpendicular to
    // both the direction and u.
    const D3DXVECTOR3 v = Normalized(D3DXVECTOR3(d.y * d.x, -d.z * d.z - d.x * d.x, d.z * d.y));
    D3DXVECTOR3 previous;
    for (int i = 0; i < kConeRimPoints; ++i)
    {
        const D3DXVECTOR3 point = OnCircle(base, u, v, fRadius, static_cast<float>(i) * kConeStep);
        // The first pass has no previous point yet; it only draws the line to the tip.
        if (i > 0)
            AddWorldLine(previous, point, packed);
        AddWorldLine(point, tip, packed);
        previous = point;
    }
}

void CDebugInfo::AddCylinder(const D3DXVECTOR3& base, const D3DXVECTOR3& direction, float fLength, float fRadius,
                             bool bFarSpokes, bool bNearSpokes, const D3DXCOLOR& colour, float fStartAngle)
{
    BeginItem();
    const D3DCOLOR packed = Pack(colour);
    D3DXVECTOR3 u, v;
    CircleAxes(direction, u, v);
    const D3DXVECTOR3 farCentre = base + direction * fLength;
    for (int k = 0; k < kCylinderSteps; ++k)
    {
        const float fAngle = fStartAngle + static_cast<float>(k) * kCylinderStep;
        // Neighbouring steps share their end angle, so the rims close after 80 steps whatever
        // fStartAngle is. Each step draws two rim segments and one side line, 240 lines in all,
        // and each spoke flag adds 80 more.
        const float fNext = fAngle + kCylinderStep;
        const D3DXVECTOR3 nearPoint = OnCircle(base, u, v, fRadius, fAngle);
        const D3DXVECTOR3 farPoint = OnCircle(farCentre, u, v, fRadius, fAngle);
        AddWorldLine(nearPoint, OnCircle(base, u, v, fRadius, fNext), packed);
        AddWorldLine(farPoint, OnCircle(farCentre, u, v, fRadius, fNext), packed);
        AddWorldLine(nearPoint, farPoint, packed);
        if (bNearSpokes)
            AddWorldLine(base, nearPoint, packed);
        if (bFarSpokes)
            AddWorldLine(base, farPoint, packed);
    }
}

void CDebugInfo::AddArrow(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXCOLOR& colour)
{
    BeginItem();
    const D3DCOLOR packed = Pack(colour);
    const D3DXVECTOR3 d = Normalized(to - from);
    // Straight up or down, the side axis comes from x and z.
    const D3DXVECTOR3 p =
        std::fabs(d.z) < 0.99f ? Normalized(D3DXVECTOR3(d.y, -d.x, 0.0f)) : Normalized(D3DXVECTOR3(-d.z, 0.0f, d.x));
    // q completes the pair of side axes. For an arrow along +z, d = (0, 0, 1) gives p = (-1, 0, 0)
    // and q = (0, -1, 0).
    const D3DXVECTOR3 q = Normalized(Cross(d, p));
    // The head starts at to and reaches one unit beyond it: an arrow from z = 0 to z = 5 ends at z
    // = 6.
    const D3DXVECTOR3 tip = to + d;
    // Two flat arrows crossing at right angles, so that one still shows when the other is seen
    // edge-on. Each has one head triangle and a shaft quad made of two triangles.
    for (const D3DXVECTOR3& side : {p, q})
    {
        AddWorldTriangle(to + side * kHeadHalfWidth, to - side * kHeadHalfWidth, tip, packed);
        const D3DXVECTOR3 offset = side * kShaftHalfWidth;
        AddWorldTriangle(from + offset, from - offset, to - offset, packed);
        AddWorldTriangle(to - offset, to + offset, from + offset, packed);
    }
}

void CDebugInfo::AddLine2D(const D3DXVECTOR2& from, const D3DXVECTOR2& to, const D3DXCOLOR& colour)
{
    BeginItem();
    AddScreenLine(from.x, from.y, to.x, to.y, Pack(colour));
}
