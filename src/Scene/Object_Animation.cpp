// Key-frame animation of every node: the key tables, playback and events.

#include "Engine/Scene/Object.h"

#include <algorithm>
#include <cmath>

#include "Engine/Utils/Log.h"

namespace
{
// Shorter blends start plainly, which also keeps the division by m_fBlendDuration in StepAnimation
// away from zero.
constexpr float kMinBlendSeconds = 0.005f;
constexpr float kStepEpsilon = 1e-5f;

// Mixes element by element, so rotations are approximate: halfway between no turn and a quarter
// turn about z, the x and y rows shrink to about 0.71 of their length.
D3DXMATRIX Blend(const D3DXMATRIX& a, const D3DXMATRIX& b, float f)
{
    D3DXMATRIX m;
    for (int i = 0; i < 16; ++i)
        m[i] = a[i] * (1.0f - f) + b[i] * f;
    return m;
}
} // namespace

void Object::SetStaticAtFirstKey(const char* pszWhy)
{
    g_Log.Printf("Object \"%s\": %s; it keeps its first key\n", m_Name.c_str(), pszWhy);
    m_pKeyFrames->resize(1);
    m_pKeyTimes->assign(1, 0.0f);
    m_KeySlots = KeySlotTable();
    m_fFrameSlotMs = 0.0f;
}

void Object::BuildKeyTables(const std::vector<int32_t>& timesMs)
{
    // Build returns null on success and otherwise the reason as text. It reads m_nAnimTimeEnd,
    // which must be set first, and fills in the key times itself.
    if (const char* pszFault = KeySlotTable::Build(timesMs, m_nAnimTimeEnd, m_KeySlots, m_fFrameSlotMs, *m_pKeyTimes))
        return SetStaticAtFirstKey(pszFault);
    if (!m_KeySlots.IsDense())
        LogSearchedKeys();
}

void Object::LogSearchedKeys() const
{
    g_Log.Printf("Object \"%s\": %lld key slots for %zu keys; its keys are found by search\n", m_Name.c_str(),
                 static_cast<long long>(m_KeySlots.GetSlotCount()), m_KeySlots.GetKeyCount());
}

void Object::BeginRange(float fOffsetMs, uint32_t nFromMs, uint32_t nToMs, float fSpeed, int32_t nRepeat,
                        bool bRewindAtEnd)
{
    const float fDuration =
        nToMs > nFromMs ? float(nToMs - nFromMs) * 0.001f : m_pKeyTimes->back() - float(nFromMs - nToMs) * 0.001f;
    if (!(fDuration > 0.0f))
    {
        g_Log.Printf("Object \"%s\": animation from %u to %u ms has no length; not started\n", m_Name.c_str(), nFromMs,
                     nToMs);
        return;
    }
    m_nRepeat = nRepeat;
    m_fStart = float(nFromMs) * 0.001f;
    m_fDuration = fDuration;
    m_AnimationTimer.SetSpeed(fSpeed);
    m_AnimationTimer.Reset(fOffsetMs * 0.001f);
    m_bRunning = true;
    m_bRewindAtEnd = bRewindAtEnd;
    // The first step thus looks for events from the start of the range, including those that
    // fOffsetMs jumps over.
    m_fPreviousAnimationTime = m_fStart;
    m_bBlending = false;
    m_fBlendDuration = 0.0f;
}

void Object::StartAnimation(float fOffsetMs, uint32_t nFromMs, uint32_t nToMs, float fSpeed, int32_t nRepeat,
                            bool bRecursive, bool bRewindAtEnd)
{
    if (HasAnimation() && nFromMs != nToMs)
        BeginRange(fOffsetMs, nFromMs, nToMs, fSpeed, nRepeat, bRewindAtEnd);
    // The parent tests m_bAnimationEnabled, so a disabled child cuts off its whole subtree, while
    // a direct call on that child still starts it.
    if (bRecursive)
        for (Object* pChild : GetChildren())
            if (pChild->m_bAnimationEnabled)
                pChild->StartAnimation(fOffsetMs, nFromMs, nToMs, fSpeed, nRepeat, true, bRewindAtEnd);
    if (IsStatic())
        MakeDynamic();
}

void Object::StartAnimationBlended(float fOffsetMs, uint32_t nFromMs, uint32_t nToMs, float fSpeed, float fBlendSeconds,
                                   int32_t nRepeat, bool bRecursive, bool bRewindAtEnd)
{
    if (fBlendSeconds < kMinBlendSeconds)
        return StartAnimation(fOffsetMs, nFromMs, nToMs, fSpeed, nRepeat, bRecursive, bRewindAtEnd);
    if (HasAnimation() && nFromMs != nToMs)
    {
        BeginRange(fOffsetMs, nFromMs, nToMs, fSpeed, nRepeat, bRewindAtEnd);
        if (m_bRunning)
        {
            // Set after BeginRange, which clears the blend state. The pose held now becomes the
            // one to blend from.
            m_BlendSource = m_LocalMatrix;
            m_bBlending = true;
            m_fBlendDuration = fBlendSeconds;
        }
    }
    if (bRecursive)
        for (Object* pChild : GetChildren())
            if (pChild->m_bAnimationEnabled)
                pChild->StartAnimationBlended(fOffsetMs, nFromMs, nToMs, fSpeed, fBlendSeconds, nRepeat, true,
                                              bRewindAtEnd);
    if (IsStatic())
        MakeDynamic();
}

void Object::StopAnimation(bool bRecursive, bool bResetToFirstKey)
{
    if (HasAnimation())
    {
        if (bResetToFirstKey)
            SetLocalMatrix(GetKeyFrameMatrix().matrix);
        m_bRunning = false;
    }
    if (bRecursive)
        for (Object* pChild : GetChildren())
            pChild->StopAnimation(true, bResetToFirstKey);
}

void Object::StepAnimation()
{
    if (!m_bRunning)
        return;
    float t = static_cast<float>(m_AnimationTimer.GetTime());
    if (std::fabs(m_fLastTimerTime - t) <= kStepEpsilon)
        return;
    m_fLastTimerTime = t;
    // The blend runs on the same timer as the range. When it ends, the timer restarts at the
    // overshoot: a 0.5 s blend seen at 0.52 s starts the range at 0.02 s. Until then a stays 0,
    // holding the time at the start of the range.
    if (m_bBlending && t > m_fBlendDuration)
    {
        m_AnimationTimer.Reset(t - m_fBlendDuration);
        m_bBlending = false;
        m_fBlendDuration = 0.0f;
        D3DXMatrixIdentity(&m_BlendSource);
        t = m_fLastTimerTime = static_cast<float>(m_AnimationTimer.GetTime());
    }

    float a = 0.0f;
    if (!m_bBlending)
    {
        // Wraps the time into the range: with a duration of 2 s, 5.5 gives 1.5, and a negative
        // time of -0.5 also gives 1.5.
        a = std::fmod(t, m_fDuration);
        if (a < 0.0f)
            a += m_fDuration;
        // A repeat count of -1 plays without end. With 2 repeats of 2 s the animation ends at 4 s;
        // the step still goes on to write the final pose, at the end of the range or, when
        // rewinding, at its start.
        if (m_nRepeat != -1 && std::floor(t / m_fDuration) >= float(m_nRepeat))
        {
            m_bRunning = false;
            a = m_bRewindAtEnd ? 0.0f : m_fDuration;
        }
    }
    const float fTime = a + m_fStart;
    FireEvents(fTime);

    const std::vector<D3DXMATRIX>& keys = *m_pKeyFrames;
    // From the end time on, the last key holds and the key callbacks below are not reached. Read
    // as unsigned, a negative end time becomes millions of seconds, which in practice turns this
    // shortcut off.
    if (fTime >= float(static_cast<uint32_t>(m_nAnimTimeEnd)) * 0.001f)
    {
        m_LocalMatrix = keys.back();
        return;
    }
    // The end time can lie past the last slot: the slot is held to the grid.
    const double fSlot = m_fFrameSlotMs > 0.0f ? std::floor(double(fTime) * 1000.0 / m_fFrameSlotMs) : 0.0;
    // The bounds are tested as doubles because casting an out-of-range double to an integer is
    // undefined. With 40 ms slots, 0.1 s falls in slot 2.
    const int64_t nSlot = fSlot <= 0 ? 0 : fSlot >= double(m_KeySlots.GetSlotCount()) ? m_KeySlots.GetSlotCount() - 1 : int64_t(fSlot);
    const int32_t k = m_KeySlots.GetKey(nSlot);
    if (size_t(k) + 1 >= keys.size())
        m_LocalMatrix = keys.back();
    else if (!m_bBlending)
    {
        const float t0 = (*m_pKeyTimes)[size_t(k)], t1 = (*m_pKeyTimes)[size_t(k) + 1];
        // At 1.2 s between keys at 1.0 and 1.5 s this is 0.4. Two keys at the same time give 0
        // instead of a division by zero.
        const float f = t1 > t0 ? (fTime - t0) / (t1 - t0) : 0.0f;
        m_LocalMatrix = Blend(keys[size_t(k)], keys[size_t(k) + 1], f);
    }
    else
    {
        const float b = std::clamp(float(m_AnimationTimer.GetTime()) / m_fBlendDuration, 0.0f, 1.0f);
        m_LocalMatrix = Blend(m_BlendSource, keys[size_t(k) + 1], b);
    }
    // A key callback runs on each step that gets this far within its key's interval, not once per
    // pass, and after the local matrix is set.
    for (const auto& [nKey, callback] : m_KeyCallbacks)
        if (nKey == k && callback)
            callback();
}

void Object::FireEvents(float fTime)
{
    const float p = m_fPreviousAnimationTime;
    for (const AnimationEvent& event : m_Events)
    {
        const float te = event.fTime;
        if (te < m_fStart || te > m_fStart + m_fDuration || !event.callback)
            continue;
        // The interval leaves out the previous time and includes the new one, so an event on the
        // border of two advancing steps fires once. A smaller new time is taken as a wrap: going
        // from 1.9 to 0.1 in a 2 s range fires events at 1.95 and 0.05 but not one at 1.0.
        const bool bFires = fTime > p ? (p < te && te <= fTime) : fTime < p ? (te > p || te <= fTime) : te == fTime;
        if (bFires)
            event.callback(event.nValue, this, fTime);
    }
    m_fPreviousAnimationTime = fTime;
}

void Object::SetAnimationEnabled(bool bEnabled, bool bRecursive)
{
    m_bAnimationEnabled = bEnabled;
    if (bRecursive)
        for (Object* pChild : GetChildren())
            pChild->SetAnimationEnabled(bEnabled, true);
}

void Object::SetAnimationSpeed(float fSpeed)
{
    m_AnimationTimer.SetSpeed(fSpeed);
    for (Object* pChild : GetChildren())
        pChild->SetAnimationSpeed(fSpeed);
}

bool Object::IsAnimating() const
{
    if (m_bRunning)
        return true;
    return std::any_of(GetChildren().begin(), GetChildren().end(), [](const Object* p) { return p->IsAnimating(); });
}

KeyFrameRecord Object::GetKeyFrameMatrix(int nIndex) const
{
    KeyFrameRecord record;
    if (nIndex >= 0 && nIndex < GetKeyFrameCount())
    {
        record.matrix = (*m_pKeyFrames)[size_t(nIndex)];
        record.fTime = size_t(nIndex) < m_pKeyTimes->size() ? (*m_pKeyTimes)[size_t(nIndex)] : 0.0f;
    }
    else
        D3DXMatrixIdentity(&record.matrix);
    return record;
}

float Object::GetKeyTime(int nIndex) const
{
    return nIndex >= 0 && size_t(nIndex) < m_pKeyTimes->size() ? (*m_pKeyTimes)[size_t(nIndex)] : 0.0f;
}

void Object::AddKeyFrame(int32_t nTimeMs, const D3DXMATRIX& m)
{
    m_pKeyFrames->push_back(m);
    // The slot grid is left as it was. SetReversed sees from the differing counts that keys were
    // added and builds a new grid.
    m_pKeyTimes->push_back(float(nTimeMs) * 0.001f);
}

void Object::ClearKeyFrames()
{
    m_pKeyFrames->clear();
    m_pKeyTimes->clear();
    m_KeySlots = KeySlotTable();
    m_fFrameSlotMs = 0.0f;
    // Playback must stop, since StepAnimation reads the last key and there is none now.
    m_bRunning = false;
    m_bReversed = false;
}

void Object::SetReversed(bool bReversed)
{
    if (bReversed == m_bReversed)
        return;
    m_bReversed = bReversed;
    if (m_pKeyTimes->empty())
        return;
    // Copies of a node share these vectors; without its own pair, reversing one node would reverse
    // the others.
    MakeKeyFramesUnique();
    std::reverse(m_pKeyFrames->begin(), m_pKeyFrames->end());
    std::reverse(m_pKeyTimes->begin(), m_pKeyTimes->end());
    // The slot grid is turned round as it stands: built again from the
    // snapped key times, it could find them collapsed and lose the keys. Its
    // slots give the times (last − t to the millisecond), which a float
    // subtraction would lose at late times: reversing back restores them.
    if (m_KeySlots.GetKeyCount() == m_pKeyTimes->size())
    {
        m_KeySlots = m_KeySlots.Reversed();
        *m_pKeyTimes = m_KeySlots.GetKeyTimes(m_fFrameSlotMs);
        return;
    }
    // After the reversal the front holds the latest time. Keys at 0, 1 and 3 s now read 3, 1, 0
    // and become 0, 2, 3.
    const float fLast = m_pKeyTimes->front();
    for (float& t : *m_pKeyTimes)
        t = fLast - t;
    // Keys added since the grid was made: a grid of their own, the keys kept
    // whatever it finds.
    std::vector<int32_t> timesMs;
    for (const float t : *m_pKeyTimes)
        timesMs.push_back(int32_t(std::lround(t * 1000.0f)));
    KeySlotTable table;
    float fSlotMs = 0.0f;
    std::vector<float> snapped;
    const bool bBuilt = KeySlotTable::Build(timesMs, m_nAnimTimeEnd, table, fSlotMs, snapped) == nullptr;
    m_KeySlots = bBuilt ? table : KeySlotTable();
    m_fFrameSlotMs = bBuilt ? fSlotMs : 0.0f;
}

void Object::MakeKeyFramesUnique()
{
    m_pKeyFrames = std::make_shared<std::vector<D3DXMATRIX>>(*m_pKeyFrames);
    m_pKeyTimes = std::make_shared<std::vector<float>>(*m_pKeyTimes);
}

float Object::GetAnimationTimeMs()
{
    if (!m_bRunning)
        return 0.0f;
    // This is the time on the key timeline, not since the start: for a 2 s range that begins at 1
    // s, a timer at 2.5 s gives 1500.
    return (std::fmod(float(m_AnimationTimer.GetTime()), m_fDuration) + m_fStart) * 1000.0f;
}

float Object::GetAnimationProgress()
{
    if (!(m_fDuration > 0.0f))
        return 0.0f;
    const float a = m_bRunning ? std::fmod(float(m_AnimationTimer.GetTime()), m_fDuration) + m_fStart : 0.0f;
    return std::clamp((a - m_fStart) / m_fDuration, 0.0f, 1.0f);
}

void Object::AddAnimationEvent(float fTimeSeconds, EventCallback callback, int32_t nValue)
{
    // FireEvents walks this list in the order added, not by time, and checks the range there, so
    // an event outside the current range may be added.
    m_Events.push_back({fTimeSeconds, std::move(callback), nValue});
}

void Object::AddKeyCallback(int32_t nKeyIndex, KeyCallback callback)
{
    m_KeyCallbacks.push_back({nKeyIndex, callback});
}
