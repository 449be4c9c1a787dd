/*
 * Turns occluder quads into volumes that hide what lies behind them. AddOccluder stores a quad in
 * object space, and Update moves it to world space each time, filters it and builds five planes
 * from the quad and the camera position. The results go into two parallel lists, full records and
 * bare planes, which have to be filled and cleared together. Update reads the current frustum
 * planes, so the camera must be applied before it runs.
 */
#include "Scene/OccluderSet.h"

#include <cfloat>
#include <cmath>

#include "Engine/Scene/Camera.h"
#include "Engine/Utils/Log.h"
#include "Engine/Scene/GeomObject.h"

namespace
{
// Below this share of its edges' squared lengths a quad has no area; below
// this share of its size the camera sees it edge-on. Either way the planes
// of its volume would vanish, and zero planes hide every box.
constexpr float kMinAreaShare = 1e-6f;
// Multiplied by the root of the summed squared edges, so the limit grows with the quad.
constexpr float kMinDistanceShare = 1e-4f;

float Distance(const D3DXPLANE& plane, const D3DXVECTOR3& p)
{
    return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

D3DXPLANE Plane(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    D3DXPLANE plane;
    D3DXPlaneFromPoints(&plane, &a, &b, &c);
    return plane;
}

// Rejects a quad only when all four corners lie on or behind the same plane. One that is outside
// but straddles several planes is kept, which costs a volume but loses none.
bool OutsideFrustum(const D3DXPLANE* pPlanes, const D3DXVECTOR3 corners[4])
{
    for (int p = 0; p < 6; ++p)
    {
        bool bAnyInFront = false;
        for (int i = 0; i < 4 && !bAnyInFront; ++i)
            bAnyInFront = Distance(pPlanes[p], corners[i]) > 0.0f;
        if (!bAnyInFront)
            return true;
    }
    return false;
}

bool IsFinite(const D3DXPLANE& plane)
{
    return std::isfinite(plane.a) && std::isfinite(plane.b) && std::isfinite(plane.c) && std::isfinite(plane.d);
}
} // namespace

void OccluderSet::AddOccluder(GeomObject& object)
{
    if (object.GetMeshCount() == 0 || object.GetMesh(0)->GetVertexCount() == 0)
    {
        g_Log.Printf("Occluder %s has no vertices: it hides nothing\n", object.GetName().c_str());
        return;
    }
    // The identity matrix keeps the box in object space; Update applies the owner's world matrix,
    // so the quad follows its object.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    const Mesh& mesh = *object.GetMesh(0);
    const D3DXVECTOR3 lo = mesh.GetBoundsMin(identity), hi = mesh.GetBoundsMax(identity);
    OccluderRecord record;
    record.corners[0] = D3DXVECTOR3(lo.x, lo.y, lo.z);
    record.corners[1] = D3DXVECTOR3(lo.x, hi.y, hi.z);
    record.corners[2] = D3DXVECTOR3(hi.x, hi.y, hi.z);
    record.corners[3] = D3DXVECTOR3(hi.x, lo.y, hi.z);
    record.pOwner = &object;
    m_Occluders.push_back(record);
    m_bEnabled = true;
}

void OccluderSet::Update(Camera* pCamera)
{
    // Comes before the early return, so a disabled set or a null camera leaves no volumes from the
    // previous call.
    Clear();
    m_pCamera = pCamera;
    if (!m_bEnabled || !pCamera)
        return;
    const D3DXPLANE* pFrustum = Camera::GetCurrentFrustumPlanes();
    const D3DXVECTOR3 c = *pCamera->GetWorldPosition();
    m_CameraPosition = c;
    for (const OccluderRecord& occluder : m_Occluders)
    {
        OccluderRecord volume;
        volume.pOwner = occluder.pOwner;
        D3DXVECTOR3* w = volume.corners;
        for (int i = 0; i < 4; ++i)
            D3DXVec3TransformCoord(&w[i], &occluder.corners[i], &occluder.pOwner->GetWorldMatrix());
        if (OutsideFrustum(pFrustum, w))
            continue;

        const D3DXVECTOR3 e1 = w[3] - w[0], e2 = w[1] - w[0];
        D3DXVECTOR3 normal;
        D3DXVec3Cross(&normal, &e1, &e2);
        const float fEdges = D3DXVec3LengthSq(&e1) + D3DXVec3LengthSq(&e2);
        // The cross product's length is the area spanned by the two edges. Edges of 2 and 3 at
        // right angles give 6 against 13 * kMinAreaShare. The negated comparison also drops NaN.
        if (!(D3DXVec3Length(&normal) > kMinAreaShare * fEdges))
            continue;
        const D3DXPLANE r = Plane(w[0], w[3], w[1]);
        const float s = Distance(r, c);
        // With edges of 3 and 4 the size is 5, so a camera within 0.0005 of the quad's plane makes
        // no volume.
        if (!(std::fabs(s) > kMinDistanceShare * std::sqrt(fEdges)))
            continue;

        D3DXPLANE* p = volume.planes;
        // The winding depends on the camera's side, so that the volume lies on the negative side
        // of all five planes. With the camera at the origin and w0 (0,0,-1), w1 (0,1,-1), w3
        // (1,0,-1), s is positive and p[1] faces -x, away from the quad. The other branch reverses
        // each triple.
        if (s > 0.0f)
        {
            p[0] = r;
            p[1] = Plane(c, w[1], w[0]);
            p[2] = Plane(c, w[3], w[2]);
            p[3] = Plane(c, w[2], w[1]);
            p[4] = Plane(c, w[0], w[3]);
        }
        else
        {
            p[0] = Plane(w[0], w[1], w[3]);
            p[1] = Plane(c, w[2], w[3]);
            p[2] = Plane(c, w[0], w[1]);
            p[3] = Plane(c, w[1], w[2]);
            p[4] = Plane(c, w[3], w[0]);
        }
        bool bFinite = true;
        for (int i = 0; i < 5; ++i)
            bFinite = bFinite && IsFinite(p[i]);
        if (!bFinite)
            continue;
        m_Volumes.push_back(volume);
        OcclusionVolume planes;
        for (int i = 0; i < 5; ++i)
            planes.planes[i] = p[i];
        // Pushed right after the record, so an index means the same volume in both lists.
        m_VolumePlanes.push_back(planes);
    }
}

void OccluderSet::Disable()
{
    // The occluders themselves stay, so after Enable the next Update can build their volumes
    // again.
    m_bEnabled = false;
    Clear();
}

void OccluderSet::Clear()
{
    m_Volumes.clear();
    m_VolumePlanes.clear();
}
