#include "Engine/Scene/ControlledCamera.h"

#include <algorithm>
#include <cmath>

#include "Engine/Utils/Log.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/ObjectInformation.h"

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr UINT kTickMs = 20;

CControlledCamera* s_pInstance = nullptr;
UINT_PTR s_nTimer = 0;
Input::ISystemInput* s_pInput = nullptr;

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// The viewing direction (0, 0, 1) under the orientation.
D3DXVECTOR3 Forward(const D3DXMATRIX& orientation)
{
    const D3DXVECTOR3 z(0, 0, 1);
    D3DXVECTOR3 f;
    D3DXVec3TransformNormal(&f, &z, &orientation);
    return f;
}

// Sideways in the horizontal plane of the Y-up frame.
D3DXVECTOR3 Side(const D3DXVECTOR3& f)
{
    return Normalized(D3DXVECTOR3(f.z, 0, -f.x));
}

void StopTimer()
{
    if (s_nTimer)
        KillTimer(nullptr, s_nTimer);
    s_nTimer = 0;
}
} // namespace

CControlledCamera::CControlledCamera() : Camera("ControlledCamera")
{
    D3DXMatrixIdentity(&m_Orientation);
    SetFov(1.0471976f);
    SetNear(2.0f);
    SetFar(70000.0f);
    SetAspect(1.3333334f);
}

CControlledCamera::~CControlledCamera()
{
    if (m_bSaveStatesOnDestruction)
        SaveStatesToFile(GetStatesPath());
    if (s_pInstance == this)
    {
        s_pInstance = nullptr;
        StopTimer();
    }
}

CControlledCamera* CControlledCamera::Create(Camera* pSource)
{
    if (s_pInstance)
        return s_pInstance;
    auto* pCamera = new CControlledCamera;
    Install(pCamera);
    pCamera->LoadStatesFromFile(GetStatesPath());
    const ControlledCameraState& first = pCamera->m_States[1];
    if (IsUsable(first))
    {
        pCamera->ReadSlot(first);
        pCamera->UpdateView();
        const float fSpeed = first.fFar * 0.0025f;
        pCamera->m_fMoveSpeed = pCamera->m_fSecondSpeed = pCamera->m_fThirdSpeed = fSpeed;
    }
    else if (pSource)
        pCamera->PlaceFromSource(*pSource);
    else
    {
        pCamera->SetDefaultNear();
        pCamera->SetDefaultFar();
    }
    return pCamera;
}

void CControlledCamera::PlaceFromSource(Camera& source)
{
    source.UpdateView();
    // An orthographic source stays orthographic, also when the projection
    // is rebuilt later.
    CopyProjection(source);
    const D3DXMATRIX& world = source.GetWorldMatrix();
    m_Position = D3DXVECTOR3(world._41, world._43, world._42);
    float a = 0, b = 0, c = 0;
    source.GetEulerAngles(a, b, c);
    m_fAngles[0] = a + kPi / 2;
    m_fAngles[1] = c;
    UpdateView();
    const D3DXMATRIX& projection = GetProjectionMatrix();
    const float fNear = -projection._43 / projection._33;
    // The perspective form's far; an orthographic one has its depth range
    // in 1 / m33.
    const float fFar = IsOrthographic() ? fNear + 1.0f / projection._33 : projection._33 * fNear / (projection._33 - 1.0f);
    // A projection no camera can have leaves the source's values.
    if (std::isfinite(fNear) && std::isfinite(fFar) && fFar > fNear && (fNear > 0.0f || IsOrthographic()))
    {
        const D3DXMATRIX copied = projection;
        SetNear(fNear);
        SetFar(fFar);
        SetProjectionMatrix(copied);
        m_fMoveSpeed = m_fSecondSpeed = m_fThirdSpeed = fFar * 0.005f;
    }
}

CControlledCamera* CControlledCamera::GetInstance()
{
    return s_pInstance;
}

void CControlledCamera::SetInstance(CControlledCamera* pCamera)
{
    if (pCamera == s_pInstance)
        return;
    CControlledCamera* pPrevious = s_pInstance;
    if (pCamera)
        Install(pCamera);
    else
    {
        s_pInstance = nullptr;
        StopTimer();
    }
    delete pPrevious;
}

void CControlledCamera::Install(CControlledCamera* pCamera)
{
    s_pInstance = pCamera;
    if (!s_nTimer)
        s_nTimer = SetTimer(nullptr, 0, kTickMs, &CControlledCamera::OnTimer);
}

bool CControlledCamera::IsTimerRunning()
{
    return s_nTimer != 0;
}

void CALLBACK CControlledCamera::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (s_pInstance)
        s_pInstance->UpdateInput();
}

void CControlledCamera::SetInput(Input::ISystemInput* pInput)
{
    s_pInput = pInput;
}

Input::ISystemInput& CControlledCamera::Input()
{
    return s_pInput ? *s_pInput : Input::System();
}

void CControlledCamera::SetPosition(float x, float y, float z)
{
    m_Position = D3DXVECTOR3(x, y, z);
}

void CControlledCamera::UpdateView()
{
    StepFovEasing();
    D3DXMATRIX translation, world;
    D3DXMatrixTranslation(&translation, m_Position.x, m_Position.y, m_Position.z);
    const D3DXMATRIX exchange(1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    world = m_Orientation * translation * exchange;
    D3DXMATRIX view;
    if (!D3DXMatrixInverse(&view, nullptr, &world))
        D3DXMatrixIdentity(&view);
    TakeView(view);
    D3DXMatrixTranslation(&m_WorldMatrix, m_Position.x, m_Position.z, m_Position.y);
}

const D3DXVECTOR3* CControlledCamera::GetWorldPosition()
{
    if (!GetAxisSwap())
        return &m_Position;
    m_SwappedPosition = D3DXVECTOR3(m_Position.x, m_Position.z, m_Position.y);
    return &m_SwappedPosition;
}

void CControlledCamera::GetAngles(float& a, float& b) const
{
    a = m_fAngles[0];
    b = m_fAngles[1];
}

void CControlledCamera::SetAngles(float a, float b)
{
    UpdateView();
    m_fAngles[0] = a;
    m_fAngles[1] = b;
}

void CControlledCamera::SetOrientation(const D3DXMATRIX& orientation)
{
    m_Orientation = orientation;
    UpdateView();
}

void CControlledCamera::SetInputDisabled(bool bDisabled)
{
    m_bInputDisabled = bDisabled;
    m_bCursorLocked = false;
}

void CControlledCamera::SetMotionParameters(float fMoveSpeed, float fSecondSpeed, float fThirdSpeed, float fSmall1,
                                            float fSmall2, float fSmall3)
{
    m_fMoveSpeed = fMoveSpeed;
    m_fSecondSpeed = fSecondSpeed;
    m_fThirdSpeed = fThirdSpeed;
    m_fSmall[0] = fSmall1, m_fSmall[1] = fSmall2, m_fSmall[2] = fSmall3;
}

bool CControlledCamera::IsControlKey(int nVirtualKey) const
{
    return IsSharedControlKey(nVirtualKey) ||
           IsOneOf(nVirtualKey, {VK_RBUTTON, VK_MBUTTON, VK_SHIFT, VK_END, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_INSERT});
}

bool CControlledCamera::IsSharedControlKey(int nVirtualKey) const
{
    if (IsOneOf(nVirtualKey, {'A', 'D', 'F', 'R', 'S', 'W'}))
        return m_bKeyboardFlying;
    return IsOneOf(nVirtualKey, {VK_LBUTTON, VK_CONTROL, VK_CAPITAL, 255}) || (nVirtualKey >= '0' && nVirtualKey <= '9');
}

bool CControlledCamera::IsOneOf(int nVirtualKey, std::initializer_list<int> keys)
{
    return std::find(keys.begin(), keys.end(), nVirtualKey) != keys.end();
}

bool CControlledCamera::IsCursorInside(const POINT& cursor)
{
    RECT rect;
    if (!Input().GetWindowRect(m_hWindow, rect))
        return true;
    return cursor.x >= rect.left && cursor.x <= rect.right && cursor.y >= rect.top && cursor.y <= rect.bottom;
}

void CControlledCamera::ReadMoveKeys(bool& bLeft, bool& bRight, bool& bForward, bool& bBack, bool& bUp, bool& bDown)
{
    const int keys[2][6] = {{VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_END, VK_INSERT}, {'A', 'D', 'W', 'S', 'R', 'F'}};
    const int* k = keys[m_bKeyboardFlying ? 1 : 0];
    bLeft = IsHeld(k[0]), bRight = IsHeld(k[1]), bForward = IsHeld(k[2]);
    bBack = IsHeld(k[3]), bUp = IsHeld(k[4]), bDown = IsHeld(k[5]);
}

void CControlledCamera::UpdateInput()
{
    Input::ISystemInput& input = Input();
    POINT cursor{0, 0};
    input.GetCursorPos(cursor);
    if (!IsCursorInside(cursor))
    {
        // The totals stay current, so nothing jumps when the cursor returns.
        m_bCursorOutside = true;
        m_LastTotals = input.PollMouse();
        return;
    }
    m_bCursorOutside = false;
    float fSpeed = m_fMoveSpeed;
    if (input.IsKeyToggled(VK_CAPITAL))
        fSpeed *= 0.2f;
    bool bLeft, bRight, bForward, bBack, bUp, bDown;
    ReadMoveKeys(bLeft, bRight, bForward, bBack, bUp, bDown);
    const CMouseInput::Totals totals = input.PollMouse();
    const float dx = float(totals.x - m_LastTotals.x), dy = float(totals.y - m_LastTotals.y);
    const float dw = float(totals.wheel - m_LastTotals.wheel);
    m_LastTotals = totals;
    if (m_bInputDisabled)
        return;

    const bool bLooking = IsHeld(VK_LBUTTON), bOrbiting = IsHeld(VK_MBUTTON);
    if (bLooking || bOrbiting)
        Look(dx, dy, bOrbiting);
    LockCursor(bLooking || bOrbiting);

    const D3DXVECTOR3 f = Forward(m_Orientation);
    const D3DXVECTOR3 s = Side(f);
    if (IsHeld(VK_RBUTTON))
    {
        D3DXVECTOR3 u;
        D3DXVec3Cross(&u, &s, &f);
        m_Position += s * (fSpeed * dx * 0.3f) + Normalized(u) * (fSpeed * dy * 0.3f);
    }
    const float fSideways = bLeft ? -1.0f : bRight ? 1.0f : 0.0f;
    m_Position += s * (fSpeed * fSideways);
    if (bForward || bBack || std::fabs(dw) >= 1.0f)
    {
        const D3DXVECTOR3 ahead = Normalized(f);
        // The wheel wins over the keys.
        if (std::fabs(dw) < 1.0f)
            m_Position += ahead * (fSpeed * (bForward ? 1.0f : -1.0f));
        else
            m_Position += ahead * (fSpeed * dw * 0.05f);
    }
    if (bUp)
        m_Position.y += fSpeed;
    if (bDown)
        m_Position.y -= fSpeed;
    HandleSlotKeys();
}

void CControlledCamera::Look(float dx, float dy, bool bAboutPivot)
{
    const float fYaw = dx * 0.002f;
    float fPitch = dy * 0.002f;
    const D3DXVECTOR3 f = Normalized(Forward(m_Orientation));
    const float fFromUp = std::acos(std::max(-1.0f, std::min(1.0f, f.y)));
    // Never within 0.01 rad of straight up or down.
    if (fFromUp + fPitch < 0.01f || fFromUp + fPitch > 3.1315928f)
        fPitch = 0.0f;
    const D3DXVECTOR3 s = Side(f);
    D3DXMATRIX pitch, yaw;
    D3DXMatrixRotationAxis(&pitch, &s, fPitch);
    D3DXMatrixRotationY(&yaw, fYaw);
    const D3DXMATRIX turn = pitch * yaw;
    m_Orientation = m_Orientation * turn;
    if (!bAboutPivot)
        return;
    D3DXVECTOR3 pivot(0, 0, 0);
    if (GeomObject* pSelected = CObjectInformationRegistry::GetInstance().GetSelected())
    {
        const D3DXVECTOR3 p = pSelected->GetPosition();
        pivot = D3DXVECTOR3(p.x, p.z, p.y);
    }
    const D3DXVECTOR3 offset = m_Position - pivot;
    D3DXVECTOR3 turned;
    D3DXVec3TransformCoord(&turned, &offset, &turn);
    m_Position = pivot + turned;
}

void CControlledCamera::LockCursor(bool bLooking)
{
    Input::ISystemInput& input = Input();
    if (bLooking)
    {
        if (!m_bCursorLocked)
        {
            input.GetCursorPos(m_LockedCursor);
            m_bCursorLocked = true;
        }
        input.SetCursorPos(m_LockedCursor.x, m_LockedCursor.y);
    }
    else if (m_bCursorLocked)
    {
        m_bCursorLocked = false;
        input.SetCursorPos(m_LockedCursor.x, m_LockedCursor.y);
    }
}
