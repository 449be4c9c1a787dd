/*
 * Orbits a camera around a centre from a position, a look axis and a roll angle. Input handling
 * changes those three values; the view, the up vector and the world matrix are built from them in
 * a separate step, so a change shows once UpdateView has run. State slots store and restore the
 * same values with the centre and the projection settings. Whether the cursor is hidden, and where
 * it was, is shared program-wide and outlasts a single update.
 */
#include "Scene/RoundControlledCamera.h"

#include <cmath>
#include <cstring>

namespace
{
// The cursor is hidden program-wide while it turns a camera.
bool s_bCursorHidden = false;
// Where the cursor stood when it was hidden; it returns there when the turning ends.
POINT s_HiddenAt{0, 0};

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    D3DXVECTOR3 out;
    return *D3DXVec3Cross(&out, &a, &b);
}

// Turns a direction, not a point. The matrix call normalizes the axis itself, so a plain cross
// product will do for it.
D3DXVECTOR3 Rotated(const D3DXVECTOR3& v, const D3DXVECTOR3& about, float fAngle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &about, fAngle);
    D3DXVECTOR3 out;
    return *D3DXVec3TransformNormal(&out, &v, &rotation);
}
} // namespace

CControlledCamera* CRoundControlledCamera::Create(bool bLoadStates)
{
    // With a camera already installed bLoadStates has no effect, and the camera returned may be of
    // another kind.
    if (CControlledCamera* pExisting = GetInstance())
        return pExisting;
    auto* pCamera = new CRoundControlledCamera(bLoadStates);
    Install(pCamera);
    return pCamera;
}

CRoundControlledCamera::CRoundControlledCamera(bool bLoadStates)
{
    m_bSaveStatesOnDestruction = bLoadStates;
    // The position must differ from the centre, because the view takes its up direction from the
    // offset between them.
    m_Position = D3DXVECTOR3(0, 0, 20000);
    // Only slot 1 is applied at the start; when the file or that slot fails, the defaults stay.
    if (bLoadStates && LoadStatesFromFile(GetStatesPath()) && IsUsable(m_States[1]))
        ReadSlot(m_States[1]);
    UpdateView();
}

const D3DXVECTOR3* CRoundControlledCamera::GetWorldPosition()
{
    if (!GetAxisSwap())
        return &m_Position;
    // The pointer returned leads to a member that is refreshed only by this call, so a kept
    // pointer shows an old position after the camera moves.
    m_SwappedPosition = D3DXVECTOR3(m_Position.x, m_Position.z, m_Position.y);
    return &m_SwappedPosition;
}

// Up is the part of the rolled offset at right angles to the axis. With position (0, 0, 20000),
// centre at the origin, axis (0, 1, 0) and no roll, d is (0, 0, 1), r is (1, 0, 0) and b is (0, 0,
// 1). The axis must not lie along the offset, or the cross product has no direction.
void CRoundControlledCamera::UpdateView()
{
    const D3DXVECTOR3 d = Rotated(Normalized(m_Position - m_Centre), m_Axis, m_fRoll);
    const D3DXVECTOR3 r = Normalized(Cross(m_Axis, d));
    const D3DXVECTOR3 b = Normalized(Cross(r, m_Axis));
    const D3DXVECTOR3& a = m_Axis;
    const D3DXVECTOR3& p = m_Position;
    const D3DXMATRIX view(r.x, b.x, a.x, 0, r.y, b.y, a.y, 0, r.z, b.z, a.z, 0, -D3DXVec3Dot(&p, &r),
                          -D3DXVec3Dot(&p, &b), -D3DXVec3Dot(&p, &a), 1);
    TakeView(view);
    SetUpVector(b);
    D3DXMatrixTranslation(&m_WorldMatrix, p.x, p.y, p.z);
}

bool CRoundControlledCamera::IsControlKey(int nVirtualKey) const
{
    // The extra keys are claimed even when the roll or zoom switch is off; only keyboard flying
    // releases them.
    return IsSharedControlKey(nVirtualKey) ||
           (!m_bKeyboardFlying &&
            IsOneOf(nVirtualKey, {VK_NEXT, VK_END, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_INSERT, VK_DELETE}));
}

void CRoundControlledCamera::UpdateInput()
{
    Input::ISystemInput& input = Input();
    POINT cursor{0, 0};
    input.GetCursorPos(cursor);
    // The first call has no earlier point, and measuring from (0, 0) would turn the camera by the
    // cursor's whole position.
    if (!m_bHavePrevious)
        m_Previous = cursor, m_bHavePrevious = true;
    if (m_bTurnNeedsLeftButton && !IsHeld(VK_LBUTTON))
    {
        if (s_bCursorHidden)
        {
            input.SetCursorPos(s_HiddenAt.x, s_HiddenAt.y);
            input.ShowCursor(true);
            s_bCursorHidden = false;
        }
    }
    else
    {
        if (!s_bCursorHidden)
        {
            input.ShowCursor(false);
            s_HiddenAt = cursor;
            s_bCursorHidden = true;
        }
        // Near the edges the cursor jumps back to 200; the previous point
        // moves with it, so the jump turns nothing.
        bool bMoved = false;
        for (LONG* pCoordinate : {&cursor.x, &cursor.y})
            if (*pCoordinate < 10 || *pCoordinate > 400)
            {
                LONG& previous = pCoordinate == &cursor.x ? m_Previous.x : m_Previous.y;
                // Example: x goes from 398 to 405. The previous x becomes 398 - 205 = 193 and the
                // cursor 200, so dx is still 7.
                previous += 200 - *pCoordinate;
                *pCoordinate = 200;
                bMoved = true;
            }
        if (bMoved)
            input.SetCursorPos(cursor.x, cursor.y);
        const float dx = float(cursor.x - m_Previous.x), dy = float(cursor.y - m_Previous.y);
        if (dx != 0.0f || dy != 0.0f)
        {
            const D3DXVECTOR3 d0 = Normalized(m_Position - m_Centre);
            const D3DXVECTOR3 d = Rotated(d0, m_Axis, m_fRoll);
            // Sideways movement turns the axis about the rolled offset, 0.2 radians for 100
            // pixels; vertical movement tilts it toward or away from that offset, 0.03 radians for
            // 100 pixels.
            m_Axis = Rotated(m_Axis, d, dx * -0.002f);
            const D3DXVECTOR3 a1 = m_Axis;
            m_Axis = Rotated(m_Axis, Cross(m_Axis, d), dy * -0.0003f);
            if (m_bPitchLimit)
            {
                m_Axis = Normalized(m_Axis);
                // The angle between the axis and the direction to the centre. Rounding can push
                // the dot product just past 1, where acos gives NaN, hence the clamp. Beyond a
                // limit only the vertical part is undone, so sideways movement still works there.
                const float fAngle = std::acos(std::max(-1.0f, std::min(1.0f, -D3DXVec3Dot(&d0, &m_Axis))));
                if (fAngle < m_fMinPitch || fAngle > m_fMaxPitch)
                    m_Axis = a1;
            }
        }
    }
    // Kept up to date while not turning too, so that a new turn does not start with all the
    // movement made since the last one.
    m_Previous = cursor;

    bool bLeft, bRight, bForward, bBack, bUp, bDown;
    ReadMoveKeys(bLeft, bRight, bForward, bBack, bUp, bDown);
    const D3DXVECTOR3 d = Normalized(m_Position - m_Centre);
    // Left and right turn about the part of the axis that is at right angles to the offset.
    if (bLeft || bRight)
        Turn(Normalized(Cross(d, Cross(m_Axis, d))), bLeft ? -0.01f : 0.01f);
    // The offset is taken afresh, since the turn above may have moved both position and axis.
    if (bForward || bBack)
        Turn(Normalized(Cross(m_Axis, Normalized(m_Position - m_Centre))), bForward ? -0.01f : 0.01f);
    if (m_bZoomKeys)
    {
        // One step serves both keys, so holding both leaves the distance as it was.
        const D3DXVECTOR3 step = Normalized(m_Position - m_Centre) * 100.0f;
        if (bUp)
            m_Position += step;
        if (bDown)
            m_Position -= step;
    }
    if (m_bRollKeys)
    {
        if (IsHeld(VK_DELETE))
            m_fRoll -= 0.01f;
        if (IsHeld(VK_NEXT))
            m_fRoll += 0.01f;
    }
    HandleSlotKeys();
}

void CRoundControlledCamera::Turn(const D3DXVECTOR3& about, float fAngle)
{
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &about, fAngle);
    // The axis is turned as the difference of two turned points, the position and a tip 1000 units
    // ahead, so both keep their relation.
    const D3DXVECTOR3 tip = m_Position + m_Axis * 1000.0f;
    D3DXVECTOR3 position, turnedTip;
    D3DXVec3TransformCoord(&position, &m_Position, &rotation);
    D3DXVec3TransformCoord(&turnedTip, &tip, &rotation);
    m_Position = position;
    m_Axis = Normalized(turnedTip - position);
}

void CRoundControlledCamera::SetPitchLimits(float fMin, float fMax)
{
    m_fMinPitch = fMin;
    m_fMaxPitch = fMax;
    AimAtCentre();
}

void CRoundControlledCamera::SetPositionAndAxis(const D3DXVECTOR3& position, const D3DXVECTOR3& axis)
{
    m_Position = position;
    m_Axis = axis;
    AimAtCentre();
}

void CRoundControlledCamera::AimAtCentre()
{
    // The previous axis only fixes the plane of the tilt; its own angle is replaced. The default
    // limits give (0.5236 + 2.0944) / 2 = 1.309 radians, or 75 degrees.
    const D3DXVECTOR3 offset = m_Position - m_Centre;
    m_Axis = Rotated(-Normalized(offset), Normalized(Cross(offset, m_Axis)), (m_fMinPitch + m_fMaxPitch) / 2.0f);
}

void CRoundControlledCamera::SetDistance(float fDistance)
{
    m_Position = Normalized(m_Position - m_Centre) * fDistance;
}

void CRoundControlledCamera::SetSwitches(bool bTurnNeedsLeftButton, bool bRollKeys, bool bZoomKeys, bool bPitchLimit)
{
    m_bTurnNeedsLeftButton = bTurnNeedsLeftButton;
    m_bRollKeys = bRollKeys;
    m_bZoomKeys = bZoomKeys;
    m_bPitchLimit = bPitchLimit;
}

void CRoundControlledCamera::WriteSlot(ControlledCameraState& state)
{
    state.fNear = GetNear();
    state.fFar = GetFar();
    std::memcpy(state.position, &m_Position, sizeof(state.position));
    std::memcpy(state.centre, &m_Centre, sizeof(state.centre));
    std::memcpy(state.axis, &m_Axis, sizeof(state.axis));
    state.fRoll = m_fRoll;
    state.fFov = GetFov();
}

// Must take the same fields that WriteSlot stores. The view is not rebuilt here, so UpdateView has
// to follow.
void CRoundControlledCamera::ReadSlot(const ControlledCameraState& state)
{
    SetNear(state.fNear);
    SetFar(state.fFar);
    std::memcpy(&m_Position, state.position, sizeof(state.position));
    std::memcpy(&m_Centre, state.centre, sizeof(state.centre));
    D3DXVECTOR3 axis;
    std::memcpy(&axis, state.axis, sizeof(state.axis));
    // A zero axis gives no view: the current one stays.
    if (D3DXVec3LengthSq(&axis) > 0.0f)
        m_Axis = Normalized(axis);
    m_fRoll = state.fRoll;
    // A field of view of 0 or less would make no projection.
    if (state.fFov > 0.0f)
        SetFov(state.fFov);
    m_bStateLoaded = true;
}
