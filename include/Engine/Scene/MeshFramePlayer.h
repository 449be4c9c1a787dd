#pragma once
// Mesh-frame animation of a geometry object: the player that walks a time
// window over the object's key times with a repeat count, the key frames
// (a software mesh per mesh of the object, blended into its meshes), and
// the timed events fired while the window plays.

#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/Utils/RefCounter.h"
#include "Engine/Utils/Timer.h"

class GeomObject;
class SoftwareMesh;

struct MeshKeyFrame
{
    float fTime = 0.0f; // seconds
    // One per mesh of the object, in mesh order; shared by copies.
    std::vector<RefPtr<SoftwareMesh>> meshes;
};

struct TimeEvent
{
    // (the argument, the object, the player's time in seconds)
    using Callback = std::function<void(int32_t, GeomObject*, float)>;

    float fTime = 0.0f; // seconds
    Callback callback;
    int32_t nArgument = 0;
};

class MeshFramePlayer
{
public:
    // Idle, on a local timer of the global clock.
    MeshFramePlayer();

    // Plays the window [start, end] (seconds) from time (seconds since the
    // window start) at the speed, repeat times through (−1: for ever); at
    // the end the position stays at the window end, or goes back to its
    // start with bRewind. False, changing nothing, unless end > start.
    bool Play(float fStart, float fEnd, float fTime, float fSpeed, int32_t nRepeat, bool bRewind);
    // The key index and the blend factor toward the next key at the current
    // position, and that position (time in the window plus the window
    // start). Idle: index 0, factor and time untouched. The first call past
    // the last pass ends the playback. A position outside the keys, or keys
    // without a span, give index 0 and factor 0.
    void GetFrame(unsigned& nIndex, float* pFactor, float* pTime);

    void AddKeyTime(float fSeconds) { m_KeyTimes.push_back(fSeconds); }
    unsigned GetKeyCount() const { return unsigned(m_KeyTimes.size()); }
    float GetKeyTime(unsigned nIndex) const { return m_KeyTimes[nIndex]; }
    const std::vector<float>& GetKeyTimes() const { return m_KeyTimes; }
    float GetStart() const { return m_fStart; }
    float GetDuration() const { return m_fDuration; }
    // The time so far counts at the old speed.
    void SetSpeed(float fSpeed) { m_Timer.SetSpeed(fSpeed); }
    void Stop() { m_bPlaying = false; }
    bool IsPlaying() const { return m_bPlaying; }

private:
    // Index and factor of the position t over the key times.
    void FindKey(float t, unsigned& nIndex, float& fFactor) const;

    float m_fDuration = 0.0f;
    float m_fStart = 0.0f;
    int32_t m_nRepeat = 0;
    bool m_bPlaying = false;
    bool m_bRewind = false;
    CLocalTimer m_Timer;
    std::vector<float> m_KeyTimes; // seconds, ascending
};
