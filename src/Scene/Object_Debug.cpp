// A node's debug drawing: its axes, its name (on the screen border when the
// node is off screen) and its key path.

#include "Engine/Scene/Object.h"

#include <algorithm>
#include <cmath>

#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"

namespace
{
// Half a turn, used by PlaneAngle to mirror angles into the left half-plane.
constexpr float kPi = 3.14159265358979f;

// The angle of the direction in the XY plane; 0 when it has none there.
float PlaneAngle(const D3DXVECTOR3& d)
{
    const float fLength = std::sqrt(d.x * d.x + d.y * d.y);
    // The negated test also turns away a NaN length, which a plain comparison with <= would let
    // through.
    if (!(fLength > 0.0f))
        return 0.0f;
    // Rounding can push the quotient just past 1, where asin gives NaN; the clamp prevents that.
    const float fAngle = std::asin(std::clamp(d.y / fLength, -1.0f, 1.0f));
    // asin covers only the right half-plane, so a negative x is mirrored: (-1, 0) gives kPi - 0,
    // and (-1, -1) gives kPi + kPi/4. Results run from -kPi/2 to 3kPi/2.
    return d.x < 0.0f ? kPi - fAngle : fAngle;
}

D3DXVECTOR3 RotatedZ(const D3DXVECTOR3& v, float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    return D3DXVECTOR3(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}
} // namespace

// Reads m_WorldMatrix as it stands, so the matrix must be up to date before the call.
void Object::DrawDebugInfo()
{
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    const D3DXVECTOR3 position(m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43);
    const D3DXCOLOR axisColours[3] = {D3DXCOLOR(1, 0, 0, 1), D3DXCOLOR(0, 1, 0, 1), D3DXCOLOR(0, 0, 1, 1)};
    for (int r = 0; r < 3; ++r)
    {
        D3DXVECTOR3 axis(m_WorldMatrix.m[r][0], m_WorldMatrix.m[r][1], m_WorldMatrix.m[r][2]);
        // Normalising takes the node's scale out of the row, so each axis line is 10 units long.
        D3DXVec3Normalize(&axis, &axis);
        overlay.AddLine(position, position + axis * 10.0f, axisColours[r]);
    }

    // Stays zero without a device; the width is then 0, the on-screen test fails and the label
    // takes the border branch.
    D3DVIEWPORT9 viewport = {};
    if (IDirect3DDevice9* pDevice = CDeviceStateCache::Instance().GetDevice())
        pDevice->GetViewport(&viewport);
    const float fWidth = float(viewport.Width), fHeight = float(viewport.Height);
    D3DXVECTOR3 screen;
    DXUtil::ProjectToScreen(&screen, position);
    if (screen.x >= 0 && screen.x < fWidth && screen.y >= 0 && screen.y < fHeight && screen.z > 0)
        overlay.Print(unsigned(screen.x), unsigned(screen.y), m_Name, D3DXCOLOR(1, 1, 1, 1));
    else if (Camera* pCamera = Camera::GetCurrentCamera())
    {
        const float fLabel = float(overlay.MeasureText(m_Name));
        float x = screen.x;
        // In front of the camera a label that would overrun is pulled back: width 800, label 60
        // and x 780 give 740. With a negative screen.z the sides are swapped, so x 300 in the left
        // half also goes to 740.
        if ((x + fLabel > fWidth && screen.z > 0) || (x < fWidth / 2 && screen.z < 0))
            x = fWidth - fLabel;
        // Tests screen.x because x may have just been moved: the 300 above is now 740 and would be
        // sent on to 0.
        if ((screen.x < 0 && screen.z > 0) || (screen.x >= fWidth / 2 && screen.z < 0))
            x = 0;
        // The height of the node's direction, turned into the view's
        // forward plane and to the edge of the field of view.
        const D3DXVECTOR3 eye = *pCamera->GetWorldPosition();
        D3DXVECTOR3 direction = position - eye;
        D3DXVec3Normalize(&direction, &direction);
        const D3DXMATRIX& view = pCamera->GetViewMatrix();
        // The third column of the view matrix is the camera's forward axis in world space.
        const float fForward = PlaneAngle(D3DXVECTOR3(view._13, view._23, view._33));
        // Turning by the difference of the two angles gives the direction the forward axis's angle
        // about Z and keeps its own height.
        direction = RotatedZ(direction, fForward - PlaneAngle(direction));
        direction = RotatedZ(direction, 0.5f * pCamera->GetAspect() * pCamera->GetFov());
        D3DXVECTOR3 edge;
        DXUtil::ProjectToScreen(&edge, eye + direction * 1000.0f);
        // NaN would pass through the clamp and then be converted to unsigned, which is undefined,
        // so it is replaced first.
        const float y = std::clamp(std::isfinite(edge.y) ? edge.y : 0.0f, 0.0f, fHeight);
        // A label reaching past the bottom is drawn at once.
        const bool bPastBottom = fHeight < y + float(overlay.GetLineHeight());
        // A label wider than the viewport has a negative x here, which must not reach the unsigned
        // conversion.
        overlay.Print(unsigned(std::max(0.0f, x)), unsigned(y), m_Name, D3DXCOLOR(1, 0.7f, 0.7f, 1), bPastBottom);
    }

    if (HasAnimation())
    {
        D3DXMATRIX parentWorld;
        if (m_pParent)
            parentWorld = m_pParent->GetWorldMatrix();
        else
            D3DXMatrixIdentity(&parentWorld);
        // The path starts at the node's present position, so the first segment leads from there to
        // the first key.
        D3DXVECTOR3 from = position;
        for (const D3DXMATRIX& key : *m_pKeyFrames)
        {
            // Keys are relative to the parent; with row vectors the key is applied first and the
            // parent's matrix second.
            const D3DXMATRIX world = key * parentWorld;
            const D3DXVECTOR3 to(world._41, world._42, world._43);
            overlay.AddLine(from, to, D3DXCOLOR(1, 1, 1, 0.5f));
            from = to;
        }
    }
}
