// DXUtil's matrix helpers: projection to pixels and frustum tests.

#include "Engine/Graphics/DXUtil.h"

namespace
{
// The sign tells the side of the plane: zero or more is inside for the frustum planes below. Those
// are not normalised, so the size of the result is not a true distance.
float PlaneDistance(const D3DXPLANE& plane, const D3DXVECTOR3& point)
{
    return plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d;
}

D3DXVECTOR4 Column(const D3DXMATRIX& m, int nColumn)
{
    // With row vectors, a clip coordinate is the dot product of the point and one matrix column.
    return D3DXVECTOR4(m(0, nColumn), m(1, nColumn), m(2, nColumn), m(3, nColumn));
}

D3DXPLANE ToPlane(const D3DXVECTOR4& v)
{
    return D3DXPLANE(v.x, v.y, v.z, v.w);
}
} // namespace

namespace DXUtil
{
D3DXVECTOR3* ProjectToScreen(D3DXVECTOR3* pOut, const D3DXVECTOR3& point, const D3DXMATRIX& viewProjection,
                             float fWidth, float fHeight)
{
    D3DXVECTOR4 clip;
    D3DXVec3Transform(&clip, &point, &viewProjection);
    // Example: clip x = 1, y = 1 and w = 2 on an 800 by 600 target give x = 1.5 * 0.5 * 800 = 600
    // and y = 0.25 * 600 = 150. Y is flipped because pixels count downwards.
    pOut->x = (clip.x / clip.w + 1.0f) * 0.5f * fWidth;
    pOut->y = (0.5f - clip.y / clip.w * 0.5f) * fHeight;
    // The depth is not divided by w, unlike x and y.
    pOut->z = clip.z;
    return pOut;
}

// Needs an array of six planes; a point lying on a plane counts as inside.
bool IsPointInPlanes(const D3DXPLANE* pPlanes, const D3DXVECTOR3& point)
{
    for (int i = 0; i < 6; ++i)
        if (PlaneDistance(pPlanes[i], point) < 0.0f)
            return false;
    return true;
}

void ComputeFrustumPlanes(const D3DXMATRIX& view, const D3DXMATRIX& projection, D3DXPLANE* pPlanes)
{
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &view, &projection);
    const D3DXVECTOR4 c1 = Column(viewProjection, 0);
    const D3DXVECTOR4 c2 = Column(viewProjection, 1);
    const D3DXVECTOR4 c3 = Column(viewProjection, 2);
    const D3DXVECTOR4 c4 = Column(viewProjection, 3);
    // A visible point satisfies -w <= x <= w, -w <= y <= w and 0 <= z <= w. Each inequality gives
    // one plane facing inwards: left, right, top, bottom, near and far. The near plane is the
    // third column alone because Direct3D depth starts at 0.
    pPlanes[0] = ToPlane(c4 + c1);
    pPlanes[1] = ToPlane(c4 - c1);
    pPlanes[2] = ToPlane(c4 - c2);
    pPlanes[3] = ToPlane(c4 + c2);
    pPlanes[4] = ToPlane(c3);
    pPlanes[5] = ToPlane(c4 - c3);
}

// Tests the eight corners and is true as soon as one lies inside. It also leaves the six planes in
// pPlanes for the caller.
bool IsCubeVisible(const D3DXMATRIX& view, const D3DXMATRIX& projection, D3DXPLANE* pPlanes, const D3DXVECTOR3& centre,
                   float fHalfEdge)
{
    ComputeFrustumPlanes(view, projection, pPlanes);
    for (int nCorner = 0; nCorner < 8; ++nCorner)
    {
        // The bits of nCorner choose the signs: corner 5 is binary 101, so +x, -y, +z.
        const D3DXVECTOR3 corner(centre.x + (nCorner & 1 ? fHalfEdge : -fHalfEdge),
                                 centre.y + (nCorner & 2 ? fHalfEdge : -fHalfEdge),
                                 centre.z + (nCorner & 4 ? fHalfEdge : -fHalfEdge));
        if (IsPointInPlanes(pPlanes, corner))
            return true;
    }
    return false;
}
} // namespace DXUtil
