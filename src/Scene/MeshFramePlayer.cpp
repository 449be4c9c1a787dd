#include "Engine/Scene/MeshFramePlayer.h"

#include <cmath>

MeshFramePlayer::MeshFramePlayer() : m_Timer(GetGlobalTimer()) {}

bool MeshFramePlayer::Play(float fStart, float fEnd, float fTime, float fSpeed, int32_t nRepeat, bool bRewind)
{
    // A window of no length, or a reversed one, has no positions to play.
    if (!(fEnd > fStart))
        return false;
    m_nRepeat = nRepeat;
    m_fStart = fStart;
    m_fDuration = fEnd - fStart;
    m_Timer.SetSpeed(fSpeed);
    m_bRewind = bRewind;
    m_bPlaying = true;
    m_Timer.Reset(fTime);
    return true;
}

void MeshFramePlayer::GetFrame(unsigned& nIndex, float* pFactor, float* pTime)
{
    nIndex = 0;
    if (!m_bPlaying)
        return;
    const float e = float(m_Timer.GetTime());
    const float d = m_fDuration;
    float t = std::fmod(e, d);
    if (m_nRepeat != -1 && std::floor(e / d) >= float(m_nRepeat))
    {
        m_bPlaying = false;
        t = m_bRewind ? 0.0f : d;
    }
    t += m_fStart;
    if (pTime)
        *pTime = t;
    float fFactor = 0.0f;
    FindKey(t, nIndex, fFactor);
    if (pFactor)
        *pFactor = fFactor;
}

void MeshFramePlayer::FindKey(float t, unsigned& nIndex, float& fFactor) const
{
    nIndex = 0;
    fFactor = 0.0f;
    const std::vector<float>& k = m_KeyTimes;
    const unsigned n = unsigned(k.size());
    if (n < 2)
        return;
    // The guess in float: keys without a span, a time before the first key
    // or past the last, and NaN all land outside [0, n) and give key 0.
    const float fGuess = (t - k[0]) * float(n - 1) / (k[n - 1] - k[0]);
    if (!(fGuess >= 0.0f && fGuess < float(n)))
        return;
    const unsigned m = unsigned(fGuess);
    if (m == n - 1)
    {
        nIndex = n - 2;
        fFactor = 1.0f;
        return;
    }
    const auto found = [&](unsigned j)
    {
        if (!(k[j] <= t && t <= k[j + 1]))
            return false;
        const float fGap = k[j + 1] - k[j];
        nIndex = j;
        fFactor = fGap > 0.0f ? (t - k[j]) / fGap : 0.0f;
        return true;
    };
    // The guess fixes the direction of the walk.
    if (k[m] <= t)
    {
        for (unsigned j = m; j < n - 1; ++j)
            if (found(j))
                return;
    }
    else
    {
        for (unsigned j = m; j-- > 0;)
            if (found(j))
                return;
    }
    nIndex = 0;
    fFactor = 0.0f;
}
