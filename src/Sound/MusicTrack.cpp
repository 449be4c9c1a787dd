/*
 * Gives the static sound, the Ogg stream and the BASS stream one common interface, and forwards a
 * track's calls to whichever it holds. The three adapter classes are local to this code and are
 * created through the Make functions at the end, which hand over ownership. CMusicTrack maps the
 * volume into its range before passing it on; its other calls go through unchanged. Once Release
 * has dropped the player, each forwarding call finds a null pointer and does nothing.
 */
#include "Sound/MusicTrack.h"

#include <algorithm>

#include "Engine/Sound/SoundObject.h"
#include "Sound/BassLibrary.h"
#include "Sound/OggStream.h"

namespace
{
class CSoundPlayer : public IMusicTrackPlayer
{
public:
    explicit CSoundPlayer(std::unique_ptr<SoundObject> pSound) : m_pSound(std::move(pSound)) {}

    void Play(bool bLooping) override { m_pSound->PlayBuffer(bLooping); }
    void Stop() override { m_pSound->Stop(); }
    void SetVolume(int nPercent) override { m_pSound->SetVolume(nPercent); }
    bool IsPlaying() override { return m_pSound->IsPlaying(); }
    void ToggleMute() override { m_pSound->ToggleMute(); }
    void GetPosition(double& fPosition, double& fDuration) override
    {
        // No position is reported, just the duration. A caller waiting for a point near the end
        // has to watch IsPlaying as well.
        fPosition = 0.0;
        fDuration = m_pSound->GetDuration();
    }

private:
    std::unique_ptr<SoundObject> m_pSound;
};

class COggPlayer : public IMusicTrackPlayer
{
public:
    explicit COggPlayer(std::unique_ptr<COggStream> pStream) : m_pStream(std::move(pStream)) {}

    void Play(bool bLooping) override { m_pStream->Play(bLooping); }
    void Stop() override { m_pStream->Stop(); }
    void SetVolume(int nPercent) override { m_pStream->SetVolume(nPercent); }
    // The tail of silence counts: the track ends when it has played out.
    bool IsPlaying() override { return m_pStream->IsActive(); }
    void ToggleMute() override { m_pStream->ToggleMute(); }
    void GetPosition(double& fPosition, double& fDuration) override
    {
        fPosition = m_pStream->GetPosition();
        fDuration = m_pStream->GetDuration();
    }

private:
    std::unique_ptr<COggStream> m_pStream;
};

// Owns the stream handle but only refers to the library, whose functions must stay loaded until
// the destructor has freed the stream.
class CBassPlayer : public IMusicTrackPlayer
{
public:
    CBassPlayer(Bass::CLibrary& library, DWORD hStream) : m_Library(library), m_hStream(hStream) {}
    ~CBassPlayer() override { m_Library.pStreamFree(m_hStream); }

    void Play(bool bLooping) override
    {
        // The last argument is the mask: only the loop flag changes, and it is cleared when
        // bLooping is false, so an earlier looped Play leaves no trace.
        m_Library.pChannelFlags(m_hStream, bLooping ? Bass::kLoopFlag : 0, Bass::kLoopFlag);
        // TRUE restarts the stream from its beginning.
        m_Library.pChannelPlay(m_hStream, TRUE);
    }
    void Stop() override { m_Library.pChannelStop(m_hStream); }
    void SetVolume(int nPercent) override
    {
        // While muted the new volume is only remembered, and is heard when the mute ends. The
        // scale is hundredths of a percent: 40 becomes 4000. The setting takes no stream handle,
        // so it belongs to the library and not to this stream.
        if (m_bMuted)
            m_nSavedVolume = DWORD(nPercent) * 100;
        else
            m_Library.pSetConfig(Bass::kConfigStreamVolume, DWORD(nPercent) * 100);
    }
    bool IsPlaying() override { return m_Library.pChannelIsActive(m_hStream) == Bass::kActivePlaying; }
    void ToggleMute() override
    {
        if (!m_bMuted)
        {
            // Read back from the library rather than remembered from SetVolume, so the mute ends
            // at the volume that was really in force.
            m_nSavedVolume = m_Library.pGetConfig(Bass::kConfigStreamVolume);
            m_Library.pSetConfig(Bass::kConfigStreamVolume, 0);
        }
        else
            m_Library.pSetConfig(Bass::kConfigStreamVolume, m_nSavedVolume);
        m_bMuted = !m_bMuted;
    }
    void GetPosition(double& fPosition, double& fDuration) override
    {
        fPosition = Seconds(m_Library.pChannelGetPosition(m_hStream, Bass::kPositionBytes));
        fDuration = Seconds(m_Library.pChannelGetLength(m_hStream, Bass::kPositionBytes));
    }

private:
    // All ones is the library's failure.
    double Seconds(uint64_t nBytes)
    {
        if (nBytes == ~uint64_t(0))
            return 0.0;
        const double fSeconds = m_Library.pChannelBytes2Seconds(m_hStream, nBytes);
        // The conversion reports failure as a negative number, which becomes 0 here.
        return fSeconds > 0.0 ? fSeconds : 0.0;
    }

    Bass::CLibrary& m_Library;
    DWORD m_hStream;
    DWORD m_nSavedVolume = 10000;
    bool m_bMuted = false;
};
} // namespace

void CMusicTrack::Play(bool bLooping)
{
    if (m_pPlayer)
        m_pPlayer->Play(bLooping);
}

void CMusicTrack::Stop()
{
    if (m_pPlayer)
        m_pPlayer->Stop();
}

void CMusicTrack::SetVolume(int nPercent)
{
    int nValue = nPercent;
    // The full range passes the percent through untouched, which spares it the rounding down of
    // the conversion to int. Otherwise a range of 20 to 70 turns 50 percent into 20 + 0.5 x 50 =
    // 45. The percent is not clamped.
    if (m_nVolumeMin != 0 || m_nVolumeMax != 100)
        nValue = int(m_nVolumeMin + nPercent * 0.01 * (m_nVolumeMax - m_nVolumeMin));
    m_nVolume = nValue;
    if (m_pPlayer)
        m_pPlayer->SetVolume(nValue);
}

bool CMusicTrack::IsPlaying()
{
    return m_pPlayer && m_pPlayer->IsPlaying();
}

void CMusicTrack::ToggleMute()
{
    if (m_pPlayer)
        m_pPlayer->ToggleMute();
}

void CMusicTrack::GetPosition(double& fPosition, double& fDuration)
{
    // Set first, so that a released track gives 0 for both.
    fPosition = 0.0;
    fDuration = 0.0;
    if (m_pPlayer)
        m_pPlayer->GetPosition(fPosition, fDuration);
}

// Also run by the destructor; a second call finds no player and returns.
void CMusicTrack::Release()
{
    if (!m_pPlayer)
        return;
    m_pPlayer->Stop();
    m_pPlayer.reset();
}

// Sends nothing to the player: the new range counts from the next SetVolume on.
void CMusicTrack::SetVolumeRange(int nMinimum, int nMaximum)
{
    m_nVolumeMin = nMinimum;
    m_nVolumeMax = nMaximum;
}

std::unique_ptr<IMusicTrackPlayer> MakeSoundPlayer(std::unique_ptr<SoundObject> pSound)
{
    return std::make_unique<CSoundPlayer>(std::move(pSound));
}

std::unique_ptr<IMusicTrackPlayer> MakeOggPlayer(std::unique_ptr<COggStream> pStream)
{
    return std::make_unique<COggPlayer>(std::move(pStream));
}

std::unique_ptr<IMusicTrackPlayer> MakeBassPlayer(Bass::CLibrary& library, DWORD hStream)
{
    return std::make_unique<CBassPlayer>(library, hStream);
}
