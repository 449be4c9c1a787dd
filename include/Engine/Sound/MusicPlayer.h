#pragma once
// The renderer's music: the scene's track or the user's playlist, one
// track after another, with optional fades. A queue of small commands is
// worked through once per frame by Update, so no frame ever waits on it.
// Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Utils/Timer.h"

class CMusicTrack;
class IMusicTrackPlayer;
namespace Bass
{
class CLibrary;
}

struct MusicTrackDesc
{
    // A file, or the resource's name when the id is 0.
    std::string name;
    int nResourceId = 0;
    // kKindMedia through DirectShow, kKindOgg streamed, else a RIFF/WAVE sound.
    int nKind = 0;
    int nVolumeMin = 0;
    int nVolumeMax = 100;
};

class CMusicPlayer
{
public:
    static constexpr int kKindWave = 0;
    static constexpr int kKindOgg = 1;
    static constexpr int kKindMedia = 2;

    enum Command
    {
        kStop = 0,
        kPlayOnce = 1,
        kPlayLooped = 2,
        kNothing = 3,
        kLow = 4,
        kHigh = 5,
        kFadeOut = 6,
        kFadeIn = 7,
        kNext = 8,
        kWaitWhilePlaying = 9,
        kWaitForFadePoint = 10,
        kIdle = 11,
    };

    // Opens the track's player; null (logged by the player) when none can.
    using PlayerFactory = std::function<std::unique_ptr<IMusicTrackPlayer>(const MusicTrackDesc&)>;

    // Loads BASS from the path. The fades run on the clock (which must
    // outlive the player); null takes the performance counter.
    explicit CMusicPlayer(const std::string& bassPath = "bass.dll", CTimer* pClock = nullptr);
    ~CMusicPlayer();
    CMusicPlayer(const CMusicPlayer&) = delete;
    CMusicPlayer& operator=(const CMusicPlayer&) = delete;

    // Replaces the players of BASS and the four kinds (tests use fakes).
    void SetPlayerFactory(PlayerFactory factory) { m_Factory = std::move(factory); }
    // Told every command as it is taken off the queue, for tracing.
    void SetCommandObserver(std::function<void(int)> observer) { m_Observer = std::move(observer); }
    // Appends a track, silent; false when no player could open it.
    bool AddTrack(MusicTrackDesc desc);
    void PushCommand(int nCommand, bool bUrgent);
    // Starts the current track (the first at first), dropping what is queued.
    void Play(bool bLooping, bool bFading);
    // Stops the playing track at once while a track is waited on; else
    // does nothing.
    void Stop();
    void Update();
    // The music level, 0..100 of each track's range.
    void SetVolume(int nPercent);
    void ToggleMute();
    // Stops and releases every track; BASS stays for the tracks added next.
    void StopAndRemoveTracks();
    // StopAndRemoveTracks, then frees BASS; tracks may be added again.
    void Release();

    int GetCurrentCommand() const { return m_nCurrentCommand; }
    int GetCurrentTrack() const { return m_nCurrentTrack; }
    int GetPlayingTrack() const { return m_nPlayingTrack; }
    size_t GetTrackCount() const { return m_Tracks.size(); }
    CMusicTrack* GetTrack(size_t nIndex) { return nIndex < m_Tracks.size() ? m_Tracks[nIndex].get() : nullptr; }
    bool IsBassUsable() const;

private:
    std::unique_ptr<IMusicTrackPlayer> OpenPlayer(const MusicTrackDesc& desc);
    std::unique_ptr<IMusicTrackPlayer> OpenBassPlayer(const MusicTrackDesc& desc, bool& bFailed);
    void Carry(int nCommand);
    void Follow();
    CMusicTrack* PlayingTrack();

    std::unique_ptr<Bass::CLibrary> m_pBass; // never null
    std::deque<std::pair<int, bool>> m_Queue;
    bool m_bUrgent = false;
    int m_nCurrentCommand = kStop;
    std::vector<std::unique_ptr<CMusicTrack>> m_Tracks;
    int m_nCurrentTrack = -1;
    int m_nPlayingTrack = -1;
    bool m_bLooping = false;
    bool m_bFading = false;
    CQueryPerformanceTimer m_RealClock;
    CAdjustableLocalTimer m_FadeInTimer;
    CAdjustableLocalTimer m_FadeOutTimer;
    float m_fFadeInTime = 1.0f;
    // Also how long before a track's end the fade-out begins.
    float m_fFadeOutTime = 2.0f;
    int m_nHighVolume = 100;
    int m_nLowVolume = 0;
    PlayerFactory m_Factory;
    std::function<void(int)> m_Observer;
};
