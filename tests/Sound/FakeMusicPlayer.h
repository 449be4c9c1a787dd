#pragma once
// A scripted track player for the music player's command queue, on a
// manual clock: it records what it was asked and plays for as long as its
// script says.

#include <string>
#include <vector>

#include "Engine/Utils/Timer.h"
#include "Sound/MusicTrack.h"

class CManualClock : public CTimer
{
public:
    double GetTime() override { return fNow; }
    double fNow = 0.0;
};

struct FakeScript
{
    // False: the track cannot be opened.
    bool bOpens = true;
    // False: Play leaves it silent.
    bool bPlays = true;
    // Seconds it plays once started (looped: for ever).
    double fDuration = 10.0;
};

// One Play call: which track, when, looped or not.
struct FakePlay
{
    int nId;
    double fTime;
    bool bLooping;
};

class CFakeTrackPlayer : public IMusicTrackPlayer
{
public:
    CFakeTrackPlayer(CManualClock& clock, int nId, FakeScript script, std::vector<FakePlay>& plays)
        : m_Clock(clock), m_nId(nId), m_Script(script), m_Plays(plays)
    {
    }

    void Play(bool bLooping) override
    {
        m_Plays.push_back({m_nId, m_Clock.fNow, bLooping});
        m_bPlaying = m_Script.bPlays;
        m_bLooping = bLooping;
        m_fStart = m_Clock.fNow;
    }
    void Stop() override { m_bPlaying = false; }
    void SetVolume(int nPercent) override { volumes.push_back(nPercent); }
    bool IsPlaying() override { return m_bPlaying && (m_bLooping || m_Clock.fNow - m_fStart < m_Script.fDuration); }
    void ToggleMute() override { bMuted = !bMuted; }
    void GetPosition(double& fPosition, double& fDuration) override
    {
        fPosition = m_Clock.fNow - m_fStart;
        fDuration = m_Script.fDuration;
    }

    std::vector<int> volumes;
    bool bMuted = false;

private:
    CManualClock& m_Clock;
    int m_nId;
    FakeScript m_Script;
    std::vector<FakePlay>& m_Plays;
    bool m_bPlaying = false;
    bool m_bLooping = false;
    double m_fStart = 0.0;
};
