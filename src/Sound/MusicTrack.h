#pragma once
// One track of the music player over exactly one player: a static sound,
// an Ogg stream, a DirectShow graph or a BASS stream. The track maps its
// volume into its range; the player underneath gets the mapped percent.

#include <windows.h>

#include <memory>

class IMusicTrackPlayer
{
public:
    virtual ~IMusicTrackPlayer() = default;

    virtual void Play(bool bLooping) = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(int nPercent) = 0;
    virtual bool IsPlaying() = 0;
    virtual void ToggleMute() = 0;
    // Seconds; both 0 when the player cannot tell.
    virtual void GetPosition(double& fPosition, double& fDuration) = 0;
};

class CMusicTrack
{
public:
    explicit CMusicTrack(std::unique_ptr<IMusicTrackPlayer> pPlayer) : m_pPlayer(std::move(pPlayer)) {}
    ~CMusicTrack() { Release(); }
    CMusicTrack(const CMusicTrack&) = delete;
    CMusicTrack& operator=(const CMusicTrack&) = delete;

    void Play(bool bLooping);
    void Stop();
    // Percent of the range: min + percent x 0.01 x (max - min).
    void SetVolume(int nPercent);
    bool IsPlaying();
    void ToggleMute();
    void GetPosition(double& fPosition, double& fDuration);
    // Stops and frees the player; later calls do nothing.
    void Release();

    void SetVolumeRange(int nMinimum, int nMaximum);
    // The last value sent, after the mapping.
    int GetVolume() const { return m_nVolume; }
    IMusicTrackPlayer* GetPlayer() { return m_pPlayer.get(); }

private:
    std::unique_ptr<IMusicTrackPlayer> m_pPlayer;
    int m_nVolumeMin = 0;
    int m_nVolumeMax = 100;
    int m_nVolume = 100;
};

namespace Bass
{
class CLibrary;
}
class COggStream;
class SoundObject;

// The players over the engine's own sound classes and BASS; each owns its
// object (a BASS stream handle for BASS, on a library that outlives it).
std::unique_ptr<IMusicTrackPlayer> MakeSoundPlayer(std::unique_ptr<SoundObject> pSound);
std::unique_ptr<IMusicTrackPlayer> MakeOggPlayer(std::unique_ptr<COggStream> pStream);
std::unique_ptr<IMusicTrackPlayer> MakeBassPlayer(Bass::CLibrary& library, DWORD hStream);
