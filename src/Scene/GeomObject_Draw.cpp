// The geometry object as a render-queue entry: its parts, their keys, and
// drawing one part with the object's states, lights and debug overlay.

#include "Engine/Scene/GeomObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Graphics/Effects/MaterialScene.h"
#include "Engine/Scene/Camera.h"
#include "Scene/BoundingVolume.h"
#include "Engine/Scene/Light.h"
#include "Engine/Scene/LightList.h"

namespace
{
// Render states are passed as DWORD, and the float ones expect the bit pattern, not a converted
// number: 1.0f must arrive as 0x3F800000, not as 1.
DWORD FloatBits(float f)
{
    DWORD n;
    memcpy(&n, &f, sizeof n);
    return n;
}

// A light without a slot in this range has nothing to switch on the device, so callers test this
// before using the slot as an index.
bool HasDeviceSlot(const Light& light)
{
    return light.GetSlot() >= 0 && light.GetSlot() < int(CDeviceStateCache::kLightCount);
}
} // namespace

// Gives 1 on the side the normal points to, -1 on the other and 0 on the plane itself. Only the
// sign counts, so the plane need not be normalised.
int PlaneSide(const D3DXPLANE& plane, const D3DXVECTOR3& p)
{
    const float f = plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
    return f < 0 ? -1 : (f > 0 ? 1 : 0);
}

// Solves for the fraction t along the segment at which the plane equation becomes zero. For the
// plane x = 2 and a segment from x = 0 to x = 8, the denominator is 8 and t is 0.25, which gives x
// = 2. A segment parallel to the plane is refused, even if it lies in it, and out is written only
// on success.
bool IntersectSegmentPlane(D3DXVECTOR3& out, const D3DXPLANE& plane, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1)
{
    const D3DXVECTOR3 d = p1 - p0;
    const float fDenominator = plane.a * d.x + plane.b * d.y + plane.c * d.z;
    if (std::fabs(fDenominator) <= 1.1920929e-7f)
        return false;
    const float t = -(plane.a * p0.x + plane.b * p0.y + plane.c * p0.z + plane.d) / fDenominator;
    if (t < 0 || t > 1)
        return false;
    out = p0 + d * t;
    return true;
}

// --- GeomObjectPart ------------------------------------------------------------

GeomObjectPart::GeomObjectPart(GeomObject* pOwner, unsigned nMeshIndex, bool bTransparent)
    : m_pOwner(pOwner), m_nMeshIndex(nMeshIndex), m_bTransparent(bTransparent), m_pCache(&CDeviceStateCache::Instance())
{
    // Transparent parts stay in this group unless SetGroupKey changes it; for opaque ones
    // UpdateSortKey replaces it once.
    m_nGroupKey = bTransparent ? kTransparentGroup : kOpaqueGroup;
}

void GeomObjectPart::Draw()
{
    // The part's blend states belong to its scope, so no part hands its
    // blending to the next.
    m_pCache->PushStates();
    // These are defaults for the part. DrawPart applies the object's own overrides later and
    // inside this scope, so they win.
    if (m_bTransparent)
    {
        m_pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_pCache->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }
    else
    {
        m_pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    }
    m_pOwner->DrawPart(m_pCache->GetDevice(), m_nMeshIndex);
    m_pCache->PopStates();
}

// Sorts by distance from the camera to the object's origin, plus a tiny step per mesh so that the
// parts of one object keep a fixed order: at distance 50, mesh 3 gets 50.0003. Without a current
// camera the distance counts as zero.
void GeomObjectPart::UpdateSortKey()
{
    float d = 0.0f;
    if (Camera* pCamera = Camera::GetCurrentCamera())
    {
        const D3DXVECTOR3 eye = *pCamera->GetWorldPosition();
        const D3DXVECTOR3 here = *m_pOwner->GetWorldPosition();
        const D3DXVECTOR3 between = eye - here;
        d = D3DXVec3Length(&between);
        // NaN compares false with everything and would upset a sort, so it becomes zero.
        if (std::isnan(d))
            d = 0.0f;
    }
    m_fDepthKey = d + float(m_nMeshIndex) * 0.0001f;
    if (m_bTransparent)
    {
        // Negated so that ascending order runs from far to near, as blending needs: -80 comes
        // before -50.
        m_fDepthKey = -m_fDepthKey;
        return;
    }
    // The group is worked out once, or not at all if SetGroupKey has set it; only the depth
    // follows the camera on later calls.
    if (m_bKeyFixed)
        return;
    m_bKeyFixed = true;
    Mesh* pMesh = GetMesh();
    // Opaque parts that share a vertex buffer get the same group.
    m_nGroupKey = kOpaqueGroup + VertexBufferOrdinals::Get(pMesh ? pMesh->GetD3DVertexBuffer() : nullptr);
}

void GeomObjectPart::SetGroupKey(int32_t nKey)
{
    m_nGroupKey = nKey;
    m_bKeyFixed = true;
}

// Returns null when the index lies past the owner's meshes, which UpdateSortKey allows for.
Mesh* GeomObjectPart::GetMesh() const
{
    return int(m_nMeshIndex) < m_pOwner->GetMeshCount() ? m_pOwner->GetMesh(int(m_nMeshIndex)) : nullptr;
}

// --- GeomObject ------------------------------------------------------------------

void GeomObject::DrawPart(IDirect3DDevice9* pDevice, unsigned nMeshIndex)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // A hidden or culled object can still show its debug overlay, which needs the world matrix set
    // because the normal path below is not reached.
    if (m_Meshes.empty() || !m_bVisible || m_bOctreeCulled || nMeshIndex >= m_Meshes.size())
    {
        if (m_nDebugFlags)
        {
            cache.PushStates();
            cache.SetTransform(D3DTS_WORLD, &m_WorldMatrix);
            DrawDebug(nMeshIndex);
            cache.PopStates();
        }
        return;
    }
    s_pCurrentlyDrawn = this;
    MaterialScene::SetDrawnObjectName(&GetName());
    cache.SetTransform(D3DTS_WORLD, &m_WorldMatrix);
    Mesh& mesh = *m_Meshes[nMeshIndex];
    // The world matrix has to be in the cache before this point, since the frustum test is not
    // given one.
    if (mesh.IsCullingEnabled())
    {
        // IsOccluded runs the occlusion test itself.
        if (!mesh.IsInFrustum(true) || mesh.IsOccluded())
            return;
    }

    // Opened after the culling returns, so each push is matched by the pop at the end.
    cache.PushStates();
    ApplyRenderStateOverrides(cache);
    std::vector<Light*> switchedOff;
    CullLights(switchedOff);
    mesh.Render(pDevice);
    if (m_nDebugFlags)
        DrawDebug(nMeshIndex);
    // Hands the lights back for the next object. A light is relit only if it is still enabled,
    // still has a slot and is off on the device, so one listed twice is switched on just once.
    for (Light* pLight : switchedOff)
        if (pLight->IsEnabled() && HasDeviceSlot(*pLight) && !cache.IsLightEnabled(DWORD(pLight->GetSlot())))
            cache.LightEnable(DWORD(pLight->GetSlot()), TRUE);
    cache.PopStates();
}

// Depth writing is set for each draw; the other states are touched only when the object has its
// own value, and otherwise keep what the caller set.
void GeomObject::ApplyRenderStateOverrides(CDeviceStateCache& cache)
{
    cache.SetRenderState(D3DRS_ZWRITEENABLE, m_nZWrite);
    if (m_bAmbient)
        cache.SetRenderState(D3DRS_AMBIENT, m_nAmbient);
    if (m_bSrcBlend)
        cache.SetRenderState(D3DRS_SRCBLEND, m_nSrcBlend);
    if (m_bDestBlend)
        cache.SetRenderState(D3DRS_DESTBLEND, m_nDestBlend);
    if (m_bFogColour)
        cache.SetRenderState(D3DRS_FOGCOLOR, m_nFogColour);
    if (m_bAlphaTest)
        cache.SetRenderState(D3DRS_ALPHATESTENABLE, m_nAlphaTest);
    if (m_bFogEnable)
        cache.SetRenderState(D3DRS_FOGENABLE, m_bFogEnableValue ? TRUE : FALSE);
    if (m_bDepthBias)
        cache.SetRenderState(D3DRS_DEPTHBIAS, FloatBits(m_fDepthBias));
    if (m_bAlphaBlend)
        cache.SetRenderState(D3DRS_ALPHABLENDENABLE, m_bAlphaBlendValue ? TRUE : FALSE);
    if (m_bFogDensity)
        cache.SetRenderState(D3DRS_FOGDENSITY, FloatBits(m_fFogDensity));
    if (m_bFogVertexMode)
        cache.SetRenderState(D3DRS_FOGVERTEXMODE, m_nFogVertexMode);
    // Applied last, so an entry in the map wins over a dedicated override of the same state.
    ApplyRenderStateMap(cache);
}

void GeomObject::ApplyRenderStateMap(CDeviceStateCache& cache)
{
    for (const auto& entry : m_RenderStateMap)
        cache.SetRenderState(D3DRENDERSTATETYPE(entry.first), entry.second);
}

// Switches the device slot only. The light itself is not told, so its own enabled flag can still
// tell DrawPart whether to bring it back.
void GeomObject::SwitchOffLight(Light* pLight)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    if (HasDeviceSlot(*pLight) && cache.IsLightEnabled(DWORD(pLight->GetSlot())))
        cache.LightEnable(DWORD(pLight->GetSlot()), FALSE);
}

// Works in two steps: lights excluded by name of the list go first, whatever their reach, then
// those whose range misses the object. Each is noted in switchedOff for DrawPart to restore.
void GeomObject::CullLights(std::vector<Light*>& switchedOff)
{
    if (m_bHasExcludingLights)
        for (Light* pLight : m_ExcludingLights)
            if (pLight->IsEnabled())
            {
                SwitchOffLight(pLight);
                switchedOff.push_back(pLight);
            }
    if (!m_bLightCulling)
        return;
    // Range culling needs the materials of all meshes to be omni passes, so one that is not ends
    // it for the whole object. Meshes without a material do not count.
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        if (pMesh->GetMaterial() && !pMesh->GetMaterial()->IsOmniPass())
            return;
    const auto* pList = static_cast<const LightList*>(CDeviceStateCache::Instance().GetActiveLightList());
    if (!pList)
        return;
    for (int i = 0; i < pList->GetLightCount(); ++i)
    {
        Light* pLight = pList->GetLight(i);
        // Only lights with a reach can miss: a directional light (range 0)
        // lights everything.
        const D3DLIGHTTYPE type = pLight->GetRecord().Type;
        // Written as "not greater than zero" so that a NaN range is skipped too.
        if (!pLight->IsEnabled() || (type != D3DLIGHT_POINT && type != D3DLIGHT_SPOT) ||
            !(pLight->GetCullingRange() > 0.0f))
            continue;
        // The box is that of the whole object, so a light that reaches only one mesh stays on for
        // the others as well.
        if (!SphereIntersectsObjectBox(m_LocalMin, m_LocalMax, pLight->GetCullingRange(), m_WorldMatrix,
                                       *pLight->GetWorldPosition()))
        {
            SwitchOffLight(pLight);
            switchedOff.push_back(pLight);
        }
    }
}

// Expects the world transform to be set by the caller. It runs once for each part drawn, so the
// axes and the box are added by each part, while the name labels are held to part 0.
void GeomObject::DrawDebug(unsigned nPartIndex)
{
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    if ((m_nDebugFlags & kDebugWireframe) && nPartIndex < m_Meshes.size())
        m_Meshes[nPartIndex]->DrawWireframe();
    const D3DXVECTOR3 position(m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43);
    if (m_nDebugFlags & kDebugAxes)
    {
        const D3DXCOLOR colours[3] = {D3DXCOLOR(1, 0, 0, 1), D3DXCOLOR(0, 1, 0, 1), D3DXCOLOR(0, 0, 1, 1)};
        for (int r = 0; r < 3; ++r)
        {
            D3DXVECTOR3 axis(m_WorldMatrix.m[r][0], m_WorldMatrix.m[r][1], m_WorldMatrix.m[r][2]);
            // Normalising takes the object's scale out, so all three axes are drawn at the same
            // length. Red, green and blue stand for rows 0, 1 and 2 of the matrix.
            D3DXVec3Normalize(&axis, &axis);
            overlay.AddLine(position, position + axis * s_fDebugAxisLength, colours[r]);
        }
    }
    if ((m_nDebugFlags & (kDebugLabel | kDebugEdgeLabel)) && nPartIndex == 0)
    {
        D3DVIEWPORT9 viewport = {};
        if (IDirect3DDevice9* pDevice = CDeviceStateCache::Instance().GetDevice())
            pDevice->GetViewport(&viewport);
        const int nWidth = int(viewport.Width), nHeight = int(viewport.Height);
        D3DXVECTOR3 screen;
        DXUtil::ProjectToScreen(&screen, position);
        int x = int(screen.x), y = int(screen.y);
        if (x >= 0 && x < nWidth && y >= 0 && y < nHeight && screen.z > 0)
        {
            if (m_nDebugFlags & kDebugLabel)
                overlay.Print(unsigned(x), unsigned(y), GetName(), D3DXCOLOR(1, 1, 1, 1));
        }
        else if ((m_nDebugFlags & kDebugEdgeLabel) && screen.z > 0)
        {
            // Pulls an off-screen label back to the border. In a viewport 800 wide, x = 950
            // becomes 800; any text starting there would run past the edge, so the horizontal
            // anchor becomes 1 instead of 0.
            x = std::min(std::max(x, 0), nWidth);
            y = std::min(std::max(y, 0), nHeight);
            const D3DXVECTOR2 anchor(x + overlay.MeasureText(GetName()) > nWidth ? 1.0f : 0.0f,
                                     y + overlay.GetLineHeight() > nHeight ? 1.0f : 0.0f);
            overlay.PrintAligned(unsigned(x), unsigned(y), anchor, GetName(), D3DXCOLOR(1, 0.7f, 0.7f, 1));
        }
    }
    if (m_nDebugFlags & kDebugBox)
    {
        const D3DXVECTOR3& lo = m_LocalMin;
        const D3DXVECTOR3& hi = m_LocalMax;
        // Each corner is transformed by itself, so the box turns with the object, unlike the
        // axis-aligned one from GetWorldBounds.
        const D3DXVECTOR3 local[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                      {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        D3DXVECTOR3 corners[8];
        for (int i = 0; i < 8; ++i)
            D3DXVec3TransformCoord(&corners[i], &local[i], &m_WorldMatrix);
        overlay.AddBoxCorners(corners, D3DXCOLOR(1, 1, 1, 1));
    }
    if (m_nDebugFlags)
    {
        overlay.ConsolePrint("Enabled lights:");
        if (const auto* pList = static_cast<const LightList*>(CDeviceStateCache::Instance().GetActiveLightList()))
            for (int i = 0; i < pList->GetEnabledLightCount(); ++i)
                overlay.ConsolePrint("\t" + pList->GetEnabledLight(i)->GetName());
    }
}

// Finds the screen rectangle around the world box. Corners inside the view are projected directly;
// edges with a corner outside add the points where they cross the side planes. If nothing is
// projected, the results keep their start values, with left greater than right.
void GeomObject::GetScreenRect(Camera& camera, float& fLeft, float& fTop, float& fRight, float& fBottom) const
{
    fLeft = fTop = FLT_MAX;
    fRight = fBottom = FLT_MIN;
    D3DVIEWPORT9 viewport = {};
    if (IDirect3DDevice9* pDevice = CDeviceStateCache::Instance().GetDevice())
        pDevice->GetViewport(&viewport);
    const D3DXMATRIX m = camera.GetViewMatrix() * camera.GetProjectionMatrix();

    D3DXVECTOR3 lo, hi;
    GetWorldBounds(lo, hi, false);
    const D3DXVECTOR3 corners[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                                    {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    // The twelve edges of the box, as pairs of corner indices that differ in one coordinate.
    static const int kEdges[12][2] = {{0, 1}, {0, 3}, {0, 4}, {1, 2}, {1, 5}, {2, 3},
                                      {2, 6}, {3, 7}, {4, 5}, {4, 7}, {5, 6}, {6, 7}};
    // Column c of M plus s times column 4 (s = 0: the column alone).
    auto plane = [&m](int c, float s)
    {
        // A point times column 0 gives clip x and times column 3 gives w, so s = 1 yields the
        // plane w + x >= 0 and s = -1 yields w - x >= 0. The inside of the view is the positive
        // side of each.
        return D3DXPLANE(m.m[0][c] * s + m.m[0][3], m.m[1][c] * s + m.m[1][3], m.m[2][c] * s + m.m[2][3],
                         m.m[3][c] * s + m.m[3][3]);
    };
    // Left, right, top, bottom, then near.
    const D3DXPLANE planes[5] = {plane(0, 1), plane(0, -1), plane(1, -1), plane(1, 1),
                                 D3DXPLANE(m.m[0][2], m.m[1][2], m.m[2][2], m.m[3][2])};

    auto grow = [&](const D3DXVECTOR3& p, bool bClamp)
    {
        D3DXVECTOR4 h;
        D3DXVec3Transform(&h, &p, &m);
        // Maps -1 to 1 onto the viewport size, with y turned downwards: at 800 by 600, the point
        // 0.5, 0.5 lands on 600, 150.
        float x = (h.x / h.w + 1.0f) * 0.5f * float(viewport.Width);
        float y = (0.5f - h.y / h.w * 0.5f) * float(viewport.Height);
        // A crossing lies on one side plane but may be far outside the neighbouring ones, so it is
        // held to the viewport.
        if (bClamp)
        {
            x = std::min(std::max(x, float(viewport.X)), float(viewport.X + viewport.Width));
            y = std::min(std::max(y, float(viewport.Y)), float(viewport.Y + viewport.Height));
        }
        fLeft = std::min(fLeft, x), fRight = std::max(fRight, x);
        fTop = std::min(fTop, y), fBottom = std::max(fBottom, y);
    };
    bool inside[8];
    bool bAnyOutside = false;
    for (int i = 0; i < 8; ++i)
    {
        inside[i] = true;
        for (const D3DXPLANE& plane : planes)
            inside[i] = inside[i] && PlaneSide(plane, corners[i]) >= 0;
        if (inside[i])
            grow(corners[i], false);
        bAnyOutside = bAnyOutside || !inside[i];
    }
    // With all corners in view, no edge leaves it and the corners alone give the rectangle.
    if (!bAnyOutside)
        return;
    for (const auto& edge : kEdges)
    {
        // An edge with both ends outside is still tested, because its middle may pass through the
        // view.
        if (inside[edge[0]] && inside[edge[1]])
            continue;
        for (int p = 0; p < 4; ++p)
        {
            D3DXVECTOR3 hit;
            // The side planes continue behind the camera, so a crossing counts only if it lies
            // beyond the near plane, where dividing by w is meaningful.
            if (IntersectSegmentPlane(hit, planes[p], corners[edge[0]], corners[edge[1]]) &&
                PlaneSide(planes[4], hit) > 0)
                grow(hit, true);
        }
    }
}
