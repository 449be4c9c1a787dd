#include "Engine/D3DApplication/DirectSoundSystem.h"

#include <utility>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/MusicPlayer.h"
#include "Engine/Sound/SoundObject.h"

namespace
{
static_assert(D3DApp::MusicTrack::kKindWave == CMusicPlayer::kKindWave &&
                  D3DApp::MusicTrack::kKindOgg == CMusicPlayer::kKindOgg &&
                  D3DApp::MusicTrack::kKindMedia == CMusicPlayer::kKindMedia,
              "the seam's track kinds are the music player's");

class CSound final : public D3DApp::ISound
{
public:
    HRESULT Create(WORD nId, const char* pszName, bool bOgg, bool b3D, bool bFrequencyControl) override
    {
        return m_Sound.Create(nId, pszName, bOgg ? SoundObject::kReaderOgg : SoundObject::kReaderWave, b3D,
                              bFrequencyControl);
    }
    bool HasBuffer() const override { return m_Sound.HasBuffer(); }
    bool Has3DBuffer() const override { return m_Sound.Has3DBuffer(); }
    HRESULT SetVolume(int nPercent) override { return m_Sound.SetVolume(nPercent); }
    int GetVolume() override { return m_Sound.GetVolume(); }
    HRESULT Play(bool bLooping) override { return m_Sound.PlayBuffer(bLooping); }
    void Stop() override { m_Sound.Stop(); }
    bool IsPlaying() override { return m_Sound.IsPlaying(); }
    HRESULT SetObjectProperties(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, float fMinDistance,
                                float fMaxDistance) override
    {
        return m_Sound.SetObjectProperties(vPosition, vVelocity, fMinDistance, fMaxDistance);
    }
    const std::string& GetName() const override { return m_Sound.GetName(); }

private:
    SoundObject m_Sound;
};

class CMusic final : public D3DApp::IMusicPlayer
{
public:
    CMusic(const std::string& bassPath, CTimer* pClock) : m_Player(bassPath, pClock) {}

    bool AddTrack(const D3DApp::MusicTrack& track) override
    {
        MusicTrackDesc desc;
        desc.name = track.name;
        desc.nResourceId = track.nResourceId;
        desc.nKind = track.nKind;
        desc.nVolumeMin = track.nVolumeMin;
        desc.nVolumeMax = track.nVolumeMax;
        return m_Player.AddTrack(std::move(desc));
    }
    void Play(bool bLooping, bool bFading) override { m_Player.Play(bLooping, bFading); }
    void Update() override { m_Player.Update(); }
    void SetVolume(int nPercent) override { m_Player.SetVolume(nPercent); }
    void StopAndRemoveTracks() override { m_Player.StopAndRemoveTracks(); }
    void ToggleMute() override { m_Player.ToggleMute(); }
    void Release() override { m_Player.Release(); }

private:
    CMusicPlayer m_Player;
};
} // namespace

namespace D3DApp
{
class CDirectSoundSystem::CProgressAdapter final : public SoundObject::CLoadingProgressHandler
{
public:
    explicit CProgressAdapter(std::function<void()> handler) : m_Handler(std::move(handler)) {}
    void OnLoadingProgress(int, int) override { m_Handler(); }

private:
    std::function<void()> m_Handler;
};

CDirectSoundSystem::CDirectSoundSystem(std::string bassPath, CTimer* pClock)
    : m_BassPath(std::move(bassPath)), m_pClock(pClock)
{
}

CDirectSoundSystem::~CDirectSoundSystem()
{
    if (m_pProgress)
        SoundObject::SetLoadingProgressHandler(nullptr);
}

HRESULT CDirectSoundSystem::InitDirectSound(HWND hWnd)
{
    return ::InitDirectSound(hWnd);
}

HRESULT CDirectSoundSystem::SetDistanceFactor(float fFactor)
{
    return ::SetDistanceFactor(fFactor);
}

HRESULT CDirectSoundSystem::SetListener(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, const D3DVECTOR& vFront,
                                        const D3DVECTOR& vTop, float fDopplerFactor)
{
    return ::SetListener(vPosition, vVelocity, vFront, vTop, fDopplerFactor);
}

std::unique_ptr<ISound> CDirectSoundSystem::CreateSound()
{
    return std::make_unique<CSound>();
}

std::unique_ptr<IMusicPlayer> CDirectSoundSystem::CreateMusicPlayer()
{
    return std::make_unique<CMusic>(m_BassPath, m_pClock);
}

void CDirectSoundSystem::UpdateSounds()
{
    // Nothing is owed per frame: a sound's position and distances reach its
    // 3D buffer at once when set, DirectSound attenuates by distance itself,
    // and the sound objects count no repeats.
}

void CDirectSoundSystem::ToggleMuteAllSounds()
{
    SoundObject::ToggleMuteAll();
}

void CDirectSoundSystem::SetLoadingProgressHandler(std::function<void()> handler)
{
    // Unregistered before the old adapter goes.
    SoundObject::SetLoadingProgressHandler(nullptr);
    m_pProgress.reset();
    if (!handler)
        return;
    m_pProgress = std::make_unique<CProgressAdapter>(std::move(handler));
    SoundObject::SetLoadingProgressHandler(m_pProgress.get());
}

void CDirectSoundSystem::ReleaseDirectSound()
{
    ::ReleaseDirectSound();
}
} // namespace D3DApp
