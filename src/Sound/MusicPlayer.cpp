/*
 * Plays a list of tracks by running a queue of small commands. Play and Stop write the sequence,
 * Update takes commands from the front and lets Carry finish the short ones at once, and Follow
 * watches the fades and waits, which last over several calls. m_nCurrentCommand ties them
 * together: kIdle means that the next command may be taken. Fades and the end of a track are
 * noticed only in Update, so the owner has to keep calling it. The queue has no lock, so all calls
 * belong on one thread.
 */
#include "Engine/Sound/MusicPlayer.h"

#include "Engine/Sound/SoundObject.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamedResource.h"
#include "Sound/BassLibrary.h"
#include "Sound/DirectShowObject.h"
#include "Sound/MusicTrack.h"
#include "Sound/OggStream.h"
#include "Sound/SoundRead.h"

// With a null pClock both fade timers run on the player's own m_RealClock.
CMusicPlayer::CMusicPlayer(const std::string& bassPath, CTimer* pClock)
    : m_pBass(std::make_unique<Bass::CLibrary>()), m_FadeInTimer(pClock ? pClock : &m_RealClock),
      m_FadeOutTimer(pClock ? pClock : &m_RealClock)
{
    m_pBass->Load(bassPath);
}

CMusicPlayer::~CMusicPlayer()
{
    Release();
}

// A null result has two meanings. With bFailed set, the resource exists but could not be loaded
// and OpenPlayer gives up; without it, BASS refused the track and OpenPlayer tries the other
// players.
std::unique_ptr<IMusicTrackPlayer> CMusicPlayer::OpenBassPlayer(const MusicTrackDesc& desc, bool& bFailed)
{
    const HRSRC hResource = FindSoundResource(WORD(desc.nResourceId), desc.name.c_str());
    if (hResource)
    {
        const Storage::ResourceBytes bytes = Storage::LoadFoundResource(nullptr, hResource);
        const void* pData = bytes.pData;
        if (!pData)
        {
            g_Log.Printf("  CMusicPlayer::AddTrack::LockResource error: returned NULL\n");
            bFailed = true;
            return nullptr;
        }
        // BASS streams the resource in place.
        const DWORD hStream =
            m_pBass->pStreamCreateFile(Bass::kFromMemory, pData, 0, bytes.nSize, 0);
        if (hStream)
            return MakeBassPlayer(*m_pBass, hStream);
    }
    // Reached without a resource of that name, and also when BASS refused the resource: the name
    // is then tried as a file path.
    const DWORD hStream = m_pBass->pStreamCreateFile(FALSE, desc.name.c_str(), 0, 0, 0);
    if (hStream)
        return MakeBassPlayer(*m_pBass, hStream);
    g_Log.Printf("BASS_StreamCreateFile FAILED with error: %d!\n", m_pBass->ErrorCode());
    return nullptr;
}

std::unique_ptr<IMusicTrackPlayer> CMusicPlayer::OpenPlayer(const MusicTrackDesc& desc)
{
    if (m_pBass->IsUsable())
    {
        bool bFailed = false;
        std::unique_ptr<IMusicTrackPlayer> pPlayer = OpenBassPlayer(desc, bFailed);
        if (pPlayer || bFailed)
            return pPlayer;
    }
    if (desc.nKind == kKindMedia)
    {
        auto pObject = std::make_unique<DirectShowObject>();
        if (!pObject->Open(desc.name))
            return nullptr;
        return pObject;
    }
    if (desc.nKind == kKindOgg)
    {
        auto pStream = std::make_unique<COggStream>();
        if (!pStream->Init() || !pStream->Open(WORD(desc.nResourceId), desc.name.c_str()))
            return nullptr;
        return MakeOggPlayer(std::move(pStream));
    }
    auto pSound = std::make_unique<SoundObject>();
    if (FAILED(pSound->Create(WORD(desc.nResourceId), desc.name.c_str(), desc.nKind, false, false)))
        return nullptr;
    return MakeSoundPlayer(std::move(pSound));
}

// Tracks play in the order in which they are added. A factory, when set, replaces OpenPlayer
// altogether; a track that does not open leaves the list as it was.
bool CMusicPlayer::AddTrack(MusicTrackDesc desc)
{
    std::unique_ptr<IMusicTrackPlayer> pPlayer = m_Factory ? m_Factory(desc) : OpenPlayer(desc);
    if (!pPlayer)
        return false;
    auto pTrack = std::make_unique<CMusicTrack>(std::move(pPlayer));
    // The range has to be set before the volume, which is mapped through it: with a range of 20 to
    // 80, the 0 below reaches the player as 20.
    pTrack->SetVolumeRange(desc.nVolumeMin, desc.nVolumeMax);
    pTrack->SetVolume(0);
    m_Tracks.push_back(std::move(pTrack));
    return true;
}

// An urgent command throws out the ordinary ones waiting before it, but keeps urgent ones: after
// kIdle and kStop, both pushed urgent, the queue holds just these two, in that order.
void CMusicPlayer::PushCommand(int nCommand, bool bUrgent)
{
    m_Queue.emplace_back(nCommand, bUrgent);
    if (!bUrgent)
        return;
    // Ends at the latest at the command just pushed, which is urgent, so the queue cannot run
    // empty here.
    while (!m_Queue.front().second)
        m_Queue.pop_front();
    m_bUrgent = true;
}

void CMusicPlayer::Play(bool bLooping, bool bFading)
{
    if (m_Tracks.empty())
    {
        Update();
        return;
    }
    if (m_nCurrentTrack == -1)
        m_nCurrentTrack = 0;
    m_bLooping = bLooping;
    m_bFading = bFading;
    // Does nothing when carried out; being urgent, it drops the rest of the old sequence and
    // breaks off a running fade or wait.
    PushCommand(kIdle, true);
    // A track still playing is faded out or stopped first, so that two never
    // play at once.
    const bool bTrackPlaying = m_nPlayingTrack >= 0;
    if (bFading)
    {
        if (bTrackPlaying)
            for (int nCommand : {kFadeOut, kLow, kStop})
                PushCommand(nCommand, false);
        if (bLooping)
            for (int nCommand : {kLow, kPlayLooped, kFadeIn, kHigh, kWaitForFadePoint})
                PushCommand(nCommand, false);
        else
            for (int nCommand : {kLow, kPlayOnce, kFadeIn, kHigh, kWaitForFadePoint, kFadeOut, kLow, kStop, kNext})
                PushCommand(nCommand, false);
    }
    else
    {
        if (bTrackPlaying)
            PushCommand(kStop, false);
        PushCommand(kLow, false);
        PushCommand(bLooping ? kPlayLooped : kPlayOnce, false);
        PushCommand(kHigh, false);
        if (!bLooping)
            for (int nCommand : {kWaitWhilePlaying, kStop, kNext})
                PushCommand(nCommand, false);
    }
    Update();
}

// The urgent pair removes the waiting kNext along with the rest of the sequence, so the list does
// not move on and a later Play starts the same track again.
void CMusicPlayer::Stop()
{
    if (m_nCurrentCommand != kWaitWhilePlaying && m_nCurrentCommand != kWaitForFadePoint)
        return;
    PushCommand(kIdle, true);
    PushCommand(kStop, true);
    Update();
}

// m_nPlayingTrack is the track last started and not yet stopped by a kStop, even if its sound has
// run out by itself; m_nCurrentTrack is the one the next play command will start.
CMusicTrack* CMusicPlayer::PlayingTrack()
{
    return m_nPlayingTrack >= 0 && size_t(m_nPlayingTrack) < m_Tracks.size() ? m_Tracks[m_nPlayingTrack].get()
                                                                             : nullptr;
}

// Handles the commands that are complete within one call, which is why it ends by setting kIdle.
void CMusicPlayer::Carry(int nCommand)
{
    switch (nCommand)
    {
    case kStop:
        if (CMusicTrack* pTrack = PlayingTrack())
            pTrack->Stop();
        m_nPlayingTrack = -1;
        break;
    case kPlayOnce:
    case kPlayLooped:
        m_nPlayingTrack = m_nCurrentTrack;
        m_Tracks[m_nPlayingTrack]->Play(nCommand == kPlayLooped);
        break;
    case kLow:
    case kHigh:
        if (CMusicTrack* pTrack = PlayingTrack())
            pTrack->SetVolume(nCommand == kLow ? m_nLowVolume : m_nHighVolume);
        break;
    // Wraps round at the end: with three tracks, 2 is followed by 0. The list is not empty here,
    // since Update returns early while m_nCurrentTrack is -1 and only Play, given tracks, raises
    // it.
    case kNext: m_nCurrentTrack = int((size_t(m_nCurrentTrack) + 1) % m_Tracks.size()); break;
    default: break;
    }
    m_nCurrentCommand = kIdle;
}

void CMusicPlayer::Update()
{
    if (m_nCurrentTrack == -1)
        return;
    for (;;)
    {
        // A fade or wait holds the queue until Follow sets kIdle; only an urgent command gets past
        // it.
        if (!m_bUrgent && m_nCurrentCommand != kIdle)
            break;
        if (m_Queue.empty())
        {
            if (m_bUrgent)
            {
                Carry(kStop);
                m_bUrgent = false;
            }
            break;
        }
        const int nCommand = m_Queue.front().first;
        m_Queue.pop_front();
        // Taken from the new front, so that a run of urgent commands goes through in one call.
        m_bUrgent = !m_Queue.empty() && m_Queue.front().second;
        m_nCurrentCommand = nCommand;
        if (m_Observer)
            m_Observer(nCommand);
        if (nCommand == kFadeIn)
            m_FadeInTimer.Reset(0.0f);
        else if (nCommand == kFadeOut)
            m_FadeOutTimer.Reset(0.0f);
        else if (nCommand != kWaitWhilePlaying && nCommand != kWaitForFadePoint)
            Carry(nCommand);
        // The next track's sequence, which runs its own first steps; what
        // they leave waiting is followed from the next frame on, so that a
        // list of tracks that all end at once cannot run round in one call.
        if (nCommand == kNext && m_Queue.empty())
        {
            // Play calls Update itself, and that inner call has already run Follow, hence the
            // return.
            Play(m_bLooping, m_bFading);
            return;
        }
    }
    Follow();
}

void CMusicPlayer::Follow()
{
    CMusicTrack* pTrack = PlayingTrack();
    switch (m_nCurrentCommand)
    {
    case kWaitWhilePlaying:
        if (!pTrack || !pTrack->IsPlaying())
            m_nCurrentCommand = kIdle;
        break;
    case kWaitForFadePoint:
    {
        // A track that stops early must release the wait too, as its position may never reach the
        // fade point.
        if (!pTrack || !pTrack->IsPlaying())
        {
            m_nCurrentCommand = kIdle;
            break;
        }
        double fPosition = 0.0;
        double fDuration = 0.0;
        pTrack->GetPosition(fPosition, fDuration);
        // With a duration of 180 seconds and a fade of 3, the wait ends once the position is past
        // 177.
        if (fPosition > fDuration - m_fFadeOutTime)
            m_nCurrentCommand = kIdle;
        break;
    }
    case kFadeIn:
    case kFadeOut:
    {
        // A fade with nothing to fade would wait for ever.
        if (!pTrack)
        {
            m_nCurrentCommand = kIdle;
            break;
        }
        const bool bIn = m_nCurrentCommand == kFadeIn;
        const double fTime = bIn ? m_FadeInTimer.GetTime() : m_FadeOutTimer.GetTime();
        const double fLength = bIn ? m_fFadeInTime : m_fFadeOutTime;
        // Also keeps a length of 0 from the division below. The exact end volume is left to the
        // kHigh or kLow that Play queues behind each fade.
        if (fTime >= fLength)
        {
            m_nCurrentCommand = kIdle;
            break;
        }
        // e is the share of the high volume. With a low of 0, a high of 80 and a fade of 2
        // seconds, half a second gives 20 fading in and 60 fading out.
        const double e = bIn ? fTime / fLength : 1.0 - fTime / fLength;
        pTrack->SetVolume(int(m_nLowVolume * (1.0 - e) + m_nHighVolume * e));
        break;
    }
    default: break;
    }
}

// During a fade the next Follow sets the volume again, now reckoned with the new high volume.
void CMusicPlayer::SetVolume(int nPercent)
{
    m_nHighVolume = nPercent;
    if (CMusicTrack* pTrack = PlayingTrack())
        pTrack->SetVolume(nPercent);
}

void CMusicPlayer::ToggleMute()
{
    for (auto& pTrack : m_Tracks)
        pTrack->ToggleMute();
}

void CMusicPlayer::StopAndRemoveTracks()
{
    Stop();
    for (auto& pTrack : m_Tracks)
        pTrack->Release();
    m_Tracks.clear();
    m_Queue.clear();
    m_bUrgent = false;
    m_nCurrentCommand = kStop;
    // Makes Update return at once until Play is called with tracks in the list.
    m_nCurrentTrack = -1;
    m_nPlayingTrack = -1;
}

// The tracks go first: a BASS player frees its stream through the library when destroyed, so the
// library must still be loaded.
void CMusicPlayer::Release()
{
    StopAndRemoveTracks();
    m_pBass->Unload();
}

bool CMusicPlayer::IsBassUsable() const
{
    return m_pBass->IsUsable();
}
