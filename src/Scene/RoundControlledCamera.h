#pragma once
// The orbiting variant of the controlled camera: it looks from its position
// toward a centre and is turned around it with the cursor and the keys, in
// the scene's own frame. It keeps the same ten states, with the centre, the
// axis and the roll angle.

#include "Engine/Scene/ControlledCamera.h"

class CRoundControlledCamera : public CControlledCamera
{
public:
    // The controlled camera when there is one; otherwise a new orbiting
    // camera that reads (and at its end writes) the states file when
    // bLoadStates, made the controlled one, with the timer started.
    static CControlledCamera* Create(bool bLoadStates);

    explicit CRoundControlledCamera(bool bLoadStates);

    // The view from the position along the axis, rolled about it.
    void UpdateView() override;
    // The cursor turns the axis (the pitch limit undoes a turn too steep),
    // the keys turn, zoom and roll, the digits keep states.
    void UpdateInput() override;
    bool IsControlKey(int nVirtualKey) const override;
    // The position, or (x, z, y) with axis swap set.
    const D3DXVECTOR3* GetWorldPosition() override;

    // Both store the values, then aim the axis at the centre tilted by the
    // middle of the limits.
    void SetPitchLimits(float fMin, float fMax);
    void SetPositionAndAxis(const D3DXVECTOR3& position, const D3DXVECTOR3& axis);
    // The same direction from the centre at that distance.
    void SetDistance(float fDistance);
    const D3DXVECTOR3& GetAxis() const { return m_Axis; }
    const D3DXVECTOR3& GetCentre() const { return m_Centre; }
    float GetRoll() const { return m_fRoll; }
    void SetSwitches(bool bTurnNeedsLeftButton, bool bRollKeys, bool bZoomKeys, bool bPitchLimit);

protected:
    void WriteSlot(ControlledCameraState& state) override;
    void ReadSlot(const ControlledCameraState& state) override;

private:
    void AimAtCentre();
    // Turns the position and the axis about the line through the origin.
    void Turn(const D3DXVECTOR3& about, float fAngle);

    D3DXVECTOR3 m_Centre{0, 0, 0};
    D3DXVECTOR3 m_Axis{0, 1, 0};
    float m_fRoll = 0.0f;
    float m_fMinPitch = 0.5235988f;
    float m_fMaxPitch = 2.0943952f;
    bool m_bTurnNeedsLeftButton = true;
    bool m_bRollKeys = true;
    bool m_bPitchLimit = true;
    bool m_bZoomKeys = true;
    bool m_bHavePrevious = false;
    POINT m_Previous{0, 0};
    D3DXVECTOR3 m_SwappedPosition{0, 0, 0};
};
