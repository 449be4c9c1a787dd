/*
 * Holds one view angle that input may push past a soft limit and that then eases back to it. Move
 * damps the push and restarts a clock; GetValue reads that clock and stores the eased angle, so
 * reading also changes where the next Move starts.
 */
#include "LookAxis.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTiny = 1.1920929e-7f;
constexpr float kPi = 3.14159265358979f;
// Past 1 the return clock has finished.
constexpr float kNoReturn = 2.0f;
} // namespace

LookAxis::LookAxis() : m_ReturnClock(GetGlobalTimer()) {}

void LookAxis::SetLimits(float fLimit, float fOvershoot, float fReturnSpeed)
{
    m_fLimit = fLimit;
    m_fOvershoot = fOvershoot;
    m_fReturnSpeed = fReturnSpeed;
}

bool LookAxis::Move(float fDelta)
{
    const float n = m_fValue + fDelta;
    if (m_fLimit < 0.0f || std::fabs(n) <= m_fLimit)
    {
        m_fValue = n;
        return false;
    }
    // With limit 1, overshoot 0.5, value 1.2 and delta 0.1, the depth is 0.6, so only 0.04 is
    // added.
    const float fDepth = std::clamp((std::fabs(n) - m_fLimit) / std::max(m_fOvershoot, kTiny), 0.0f, 1.0f);
    // Moving back toward the centre is never damped.
    const float fFactor = m_fValue * fDelta < 0.0f ? 1.0f : 1.0f - fDepth;
    m_fValue += fFactor * fDelta;
    if (std::fabs(fDelta) <= m_fMoveThreshold)
        return false;
    m_fReturnStart = m_fValue;
    const float fDuration = (std::fabs(m_fValue) - m_fLimit) / std::max(m_fReturnSpeed, kTiny);
    RestartReturnClock(fDuration);
    return true;
}

void LookAxis::StartReturn(float fSeconds)
{
    m_fReturnStart = m_fValue;
    RestartReturnClock(fSeconds);
}

void LookAxis::RestartReturnClock(float fSeconds)
{
    m_ReturnClock.Reset(0.0f);
    // Damping can leave the angle inside the limit, which makes the duration negative; the floor
    // keeps the speed positive and finite.
    m_fReturnClockSpeed = 1.0f / std::max(fSeconds, kTiny);
    m_ReturnClock.SetSpeed(m_fReturnClockSpeed);
}

float LookAxis::GetValue()
{
    if (m_fLimit >= 0.0f && std::fabs(m_fValue) > m_fLimit)
    {
        const float s = float(m_ReturnClock.GetTime());
        const float fTarget = std::copysign(m_fLimit, m_fValue);
        m_fValue = fTarget;
        if (s < 1.0f)
        {
            // Cosine ease with zero slope at both ends; s = 0.5 gives the halfway angle.
            const float e = 0.5f - std::cos(s * kPi) * 0.5f;
            m_fValue = (1.0f - e) * m_fReturnStart + e * fTarget;
        }
    }
    return m_fValue;
}

void LookAxis::Reset()
{
    m_fValue = 0.0f;
    m_ReturnClock.Reset(kNoReturn);
}
