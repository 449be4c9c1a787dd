/*
 * Plays vertex morph animation on a scene object. PlayMeshAnimation starts the player over a time
 * range and readies the object for changing vertices; UpdateFrame then asks the player for a key
 * index and blend factor, fires the time events passed since the last update, and blends two
 * neighbouring key frames into the meshes. Play ranges and frame times come in as milliseconds but
 * are held in seconds, and the getters convert back.
 */
#include <algorithm>
#include <cmath>

#include "Engine/Scene/GeomObject.h"
#include "Scene/Geometry/SoftwareMesh.h"

bool GeomObject::PlayMeshAnimation(uint32_t nStartMs, uint32_t nEndMs, uint32_t nTimeMs, float fSpeed, int32_t nRepeat,
                                   bool bRewind)
{
    if (m_Player.GetKeyCount() < 2 || nStartMs >= nEndMs)
        return false;
    if (!m_Player.Play(float(nStartMs) * 0.001f, float(nEndMs) * 0.001f, float(nTimeMs) * 0.001f, fSpeed, nRepeat,
                       bRewind))
        return false;
    // UpdateFrame skips static objects, so without this the animation would start but never move.
    if (IsStatic())
        MakeDynamic();
    // The blend rewrites the vertices every frame.
    for (const RefPtr<Mesh>& pMesh : m_Meshes)
        pMesh->SetVertexBufferUsage(pMesh->GetVertexBufferUsage() | D3DUSAGE_DYNAMIC);
    return true;
}

float GeomObject::GetMeshAnimationProgress()
{
    unsigned nIndex;
    float fTime = 0.0f;
    m_Player.GetFrame(nIndex, nullptr, &fTime);
    const float fDuration = m_Player.GetDuration();
    // Written as a negated test so that a NaN duration also gives 0 instead of reaching the
    // division.
    if (!(fDuration > 0.0f))
        return 0.0f;
    return std::clamp(fTime / fDuration, 0.0f, 1.0f);
}

const MeshKeyFrame* GeomObject::GetMeshKeyFrame(int nIndex) const
{
    return nIndex >= 0 && nIndex < int(m_KeyFrames.size()) ? &m_KeyFrames[nIndex] : nullptr;
}

int32_t GeomObject::GetFirstKeyFrameTimeMs() const
{
    return m_KeyFrames.empty() ? 0 : int32_t(m_KeyFrames.front().fTime * 1000.0f);
}

int32_t GeomObject::GetLastKeyFrameTimeMs() const
{
    return m_KeyFrames.empty() ? 0 : int32_t(m_KeyFrames.back().fTime * 1000.0f);
}

int64_t GeomObject::GetCurrentKeyTime()
{
    unsigned nIndex;
    m_Player.GetFrame(nIndex, nullptr, nullptr);
    return nIndex < m_Player.GetKeyCount() ? int64_t(m_Player.GetKeyTime(nIndex) * 1000.0f) : 0;
}

void GeomObject::AddMeshFrame(uint32_t nTimeMs, const std::vector<RefPtr<SoftwareMesh>>& meshes)
{
    // Appended without sorting: callers add frames in time order, because the first and last
    // getters read the ends and UpdateFrame blends neighbours.
    m_KeyFrames.push_back(MeshKeyFrame{float(nTimeMs) * 0.001f, meshes});
}

void GeomObject::AddTimeEvent(float fSeconds, TimeEvent::Callback callback, int32_t nArgument)
{
    m_Events.push_back(TimeEvent{fSeconds, std::move(callback), nArgument});
}

void GeomObject::UpdateFrame()
{
    if (IsStatic() || !m_Player.IsPlaying())
        return;
    unsigned i;
    float f = 0.0f, now = 0.0f;
    m_Player.GetFrame(i, &f, &now);

    const float fStart = m_Player.GetStart(), fEnd = fStart + m_Player.GetDuration();
    const float prev = m_fPreviousEventTime;
    // By index: a callback may add events.
    for (size_t e = 0; e < m_Events.size(); ++e)
    {
        const float t = m_Events[e].fTime;
        if (!m_Events[e].callback || t < fStart || t > fEnd)
            continue;
        const bool bForward = prev < now && prev < t && t <= now;
        // Time ran back, as when a loop restarts: with prev 1.9 and now 0.1, events at 1.95 and
        // 0.05 both fire, one at 1.0 does not.
        const bool bWrapped = now < prev && (prev < t || t <= now);
        if (bForward || bWrapped || now == t)
        {
            // Copied because a callback that adds events can reallocate the list and destroy the
            // function while it runs.
            const TimeEvent::Callback callback = m_Events[e].callback;
            callback(m_Events[e].nArgument, this, now);
        }
    }
    m_fPreviousEventTime = now;

    // The last key frame has no successor to blend towards, so the vertices stay as they are.
    if (size_t(i) + 1 >= m_KeyFrames.size())
        return;
    const MeshKeyFrame &a = m_KeyFrames[i], &b = m_KeyFrames[i + 1];
    // Only what both frames and the object have: frames added in code are
    // not checked like the pack's.
    const size_t nMeshes = std::min({a.meshes.size(), b.meshes.size(), m_Meshes.size()});
    for (size_t j = 0; j < nMeshes; ++j)
        if (a.meshes[j] && b.meshes[j])
            m_Meshes[j]->InterpolateFrames(*a.meshes[j], *b.meshes[j], f);
}
