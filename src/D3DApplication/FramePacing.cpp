#include "Engine/D3DApplication/FramePacing.h"

#include "Engine/Utils/Timer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kFallbackFrameRate = 30.0f;
// The splash stops fading a little before the level reaches 1.
constexpr float kFadeComplete = 254.0f / 255.0f;
} // namespace

uint32_t KnownRefreshRate(uint32_t nRefreshRate)
{
    return nRefreshRate ? nRefreshRate : kAssumedRefreshRate;
}

float MaxFrameRateForRefreshRate(uint32_t nRefreshRate)
{
    return KnownRefreshRate(nRefreshRate) % 25 == 0 ? 25.0f : 30.0f;
}

CFrameLimiter::CFrameLimiter() = default;
CFrameLimiter::~CFrameLimiter() = default;

bool CFrameLimiter::IsDue(float fMaxFrameRate)
{
    if (!m_pTimer)
        m_pTimer = std::make_unique<CMultimediaTimer>();
    // NaN fails the comparison too.
    const double fRate = fMaxFrameRate > 0.0f ? fMaxFrameRate : kFallbackFrameRate;
    const double fPeriod = 1.0 / fRate;
    const double fElapsed = m_pTimer->GetTime();
    if (fElapsed < fPeriod)
        return false;
    // An infinite rate has no period to carry a remainder of.
    m_pTimer->Reset(fPeriod > 0.0 ? static_cast<float>(std::fmod(fElapsed, fPeriod)) : 0.0f);
    return true;
}

CFrameRateCounter::CFrameRateCounter() = default;
CFrameRateCounter::~CFrameRateCounter() = default;

void CFrameRateCounter::CountFrame(float& fFramesPerSecond)
{
    if (!m_pTimer)
    {
        m_pTimer = std::make_unique<CMultimediaTimer>();
        m_fMeasurementStart = m_pTimer->GetTime();
    }
    ++m_nFrames;
    const double fNow = m_pTimer->GetTime();
    const double fElapsed = fNow - m_fMeasurementStart;
    if (fElapsed > 1.0)
    {
        fFramesPerSecond = static_cast<float>(m_nFrames / fElapsed);
        m_nFrames = 0;
        m_fMeasurementStart = fNow;
    }
}

FadeDecision DecideFade(float fFadeLevel, bool bSplashExists, bool bSplashReady)
{
    // NaN fails the comparison and counts as dark.
    fFadeLevel = fFadeLevel > 0.0f ? std::min(fFadeLevel, 1.0f) : 0.0f;
    FadeDecision decision;
    if (fFadeLevel >= kFadeComplete)
    {
        decision.action = bSplashExists ? FadeDecision::DeleteSplash : FadeDecision::None;
        return decision;
    }
    decision.fAlpha = 1.0f - fFadeLevel;
    if (bSplashExists && bSplashReady)
    {
        decision.action = FadeDecision::DrawSplash;
        decision.nSplashAlpha = static_cast<BYTE>(decision.fAlpha * 255.0f);
    }
    else
        decision.action = FadeDecision::DrawQuad;
    return decision;
}

RECT CropToAspect(UINT nSourceWidth, UINT nSourceHeight, UINT nDestWidth, UINT nDestHeight)
{
    RECT rect = {0, 0, static_cast<LONG>(nSourceWidth), static_cast<LONG>(nSourceHeight)};
    if (nDestWidth == 0 || nDestHeight == 0)
        return rect;
    const float fWidth = static_cast<float>(nSourceHeight) / nDestHeight * nDestWidth;
    if (fWidth < nSourceWidth)
    {
        const float fLeft = (nSourceWidth - fWidth) * 0.5f;
        rect.left = static_cast<LONG>(fLeft);
        rect.right = static_cast<LONG>(fLeft + fWidth);
    }
    else
    {
        const float fHeight = static_cast<float>(nSourceWidth) / nDestWidth * nDestHeight;
        const float fTop = (nSourceHeight - fHeight) * 0.5f;
        rect.top = static_cast<LONG>(fTop);
        rect.bottom = static_cast<LONG>(fTop + fHeight);
    }
    return rect;
}
