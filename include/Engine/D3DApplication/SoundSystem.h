#pragma once
// What the screensaver application asks of the sound module: the one
// DirectSound device with its 3D listener, sound objects, the music player
// and the process-wide sound list. The program hands in the real module;
// without one the application runs as if DirectSound could not start.

#include <windows.h>

#include <d3d9types.h>

#include <functional>
#include <memory>
#include <string>

namespace D3DApp
{
// One sound. Without a buffer (no device, a failed creation) every call
// does nothing.
class ISound
{
public:
    virtual ~ISound() = default;

    // The resource of the id, or the resource or file of the name, read as
    // Ogg Vorbis or RIFF/WAVE; the options are the 3D buffer and frequency
    // control. A nameless sound is called "Sound id <id>".
    virtual HRESULT Create(WORD nId, const char* pszName, bool bOgg, bool b3D, bool bFrequencyControl) = 0;
    virtual bool HasBuffer() const = 0;
    virtual bool Has3DBuffer() const = 0;
    // Percent 0..100.
    virtual HRESULT SetVolume(int nPercent) = 0;
    // The buffer's volume as a percentage; a failed read is logged and
    // gives 0.
    virtual int GetVolume() = 0;
    virtual HRESULT Play(bool bLooping) = 0;
    // Stops and rewinds to the start.
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    // A 3D sound's position, velocity and distances (scene units); E_FAIL
    // without a 3D buffer.
    virtual HRESULT SetObjectProperties(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, float fMinDistance,
                                        float fMaxDistance) = 0;
    virtual const std::string& GetName() const = 0;
};

// One track of the music: a file, or a resource by id (name and id as the
// sound objects take them), played through its kind's player.
struct MusicTrack
{
    static constexpr int kKindWave = 0;
    static constexpr int kKindOgg = 1;   // streamed Ogg Vorbis
    static constexpr int kKindMedia = 2; // any media file through DirectShow

    std::string name;
    int nResourceId = 0;
    int nKind = kKindOgg;
    int nVolumeMin = 0;
    int nVolumeMax = 100;
};

// The scene's music and the user's playlist.
class IMusicPlayer
{
public:
    virtual ~IMusicPlayer() = default;

    // Appends a track; false when it was refused.
    virtual bool AddTrack(const MusicTrack& track) = 0;
    // Plays the tracks from the first, one after another, the list over
    // and over when looping.
    virtual void Play(bool bLooping, bool bFading) = 0;
    // The player's work of one frame.
    virtual void Update() = 0;

    // The player's level and its current track's, percent.
    virtual void SetVolume(int nPercent) = 0;
    virtual void StopAndRemoveTracks() = 0;
    // Mutes every track, or unmutes it at its level.
    virtual void ToggleMute() = 0;
    // Stops and frees the track players and the audio library.
    virtual void Release() = 0;
};

class ISoundSystem
{
public:
    // The device, its primary buffer and listener for the window; a
    // negative result means no sound.
    virtual HRESULT InitDirectSound(HWND hWnd) = 0;
    // Metres per scene unit; E_FAIL without a listener.
    virtual HRESULT SetDistanceFactor(float fFactor) = 0;
    // Scene coordinates; E_FAIL without a listener.
    virtual HRESULT SetListener(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, const D3DVECTOR& vFront,
                                const D3DVECTOR& vTop, float fDopplerFactor) = 0;
    // Owned by the caller; never null.
    virtual std::unique_ptr<ISound> CreateSound() = 0;
    virtual std::unique_ptr<IMusicPlayer> CreateMusicPlayer() = 0;
    // The frame's update of every live sound: 3D positions, repeats and
    // distance volumes.
    virtual void UpdateSounds() = 0;
    // Mutes every live sound, or unmutes it at its volume.
    virtual void ToggleMuteAllSounds() = 0;
    // Called after every block of sound data a load reads; empty for none.
    virtual void SetLoadingProgressHandler(std::function<void()> handler) = 0;
    // Puts back the primary buffer's volume when the start changed it,
    // releases primary buffer, listener and device (logging each) and ends
    // the thread's COM use. Every sound and player must be gone before.
    virtual void ReleaseDirectSound() = 0;

protected:
    ~ISoundSystem() = default;
};
} // namespace D3DApp
