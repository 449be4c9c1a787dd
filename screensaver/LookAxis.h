#pragma once
// One soft-limited look angle: free within ±limit, damped over the overshoot
// beyond it, and eased back to the limit once the input rests.

#include "Engine/Utils/Timer.h"

class LookAxis
{
public:
    LookAxis();

    // Moves by delta radians; true when a return was (re)started.
    bool Move(float fDelta);
    // The angle, eased toward the limit while a return runs.
    float GetValue();
    // Returns from the current value over the seconds.
    void StartReturn(float fSeconds);
    // Straight ahead, with no return running.
    void Reset();
    // Seconds of the return started last.
    float GetReturnDuration() const { return 1.0f / m_fReturnClockSpeed; }

    // A negative limit leaves the angle free.
    void SetLimits(float fLimit, float fOvershoot, float fReturnSpeed);
    void SetMoveThreshold(float fThreshold) { m_fMoveThreshold = fThreshold; }
    float GetLimit() const { return m_fLimit; }
    float GetOvershoot() const { return m_fOvershoot; }
    float GetReturnSpeed() const { return m_fReturnSpeed; }
    float GetMoveThreshold() const { return m_fMoveThreshold; }

private:
    void RestartReturnClock(float fSeconds);

    float m_fValue = 0.0f;
    float m_fLimit = -1.0f;
    float m_fOvershoot = 0.0f;
    float m_fReturnStart = 0.0f;
    float m_fReturnSpeed = 1.0f;
    float m_fMoveThreshold = 0.0001f;
    CLocalTimer m_ReturnClock; // 0 to 1 over the return
    float m_fReturnClockSpeed = 1.0f;
};
