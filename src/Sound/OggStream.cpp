/*
 * Plays one decoded Ogg track through a DirectSound ring. Open takes a reader, makes the ring for
 * its format and releases the decoder thread, so it has to come before Play. Run waits while the
 * state is stopped; once Play has set a state and woken it, it calls FillChunk whenever enough of
 * the ring is free. FillChunk moves the state on at the end of the data, and SettleState does so
 * when the ring has stopped. The state is the only message between the caller's thread and Run,
 * and both go through the lock for it.
 */
#include "Sound/OggStream.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Engine/Utils/Log.h"

namespace
{
constexpr uint32_t kDecodeBufferSize = 40960;
constexpr uint32_t kRefillThreshold = 81920;
constexpr unsigned kMaxFailures = 10;
constexpr DWORD kIdleMs = 10;

using Guard = std::lock_guard<std::recursive_mutex>;
} // namespace

COggStream::~COggStream()
{
    {
        Guard lock(m_Lock);
        m_nState = kStateNone;
        if (m_pStream)
            m_pStream->Stop();
        Rewind();
        m_nState = kStateStopped;
    }
    // Joined outside the lock, since Run takes the lock on its way out and would wait forever. It
    // also comes before the resets, because Run uses all three members until it returns. A thread
    // that never started is resumed here with quit already set.
    EndThread();
    m_pOggStream.reset();
    m_pStream.reset();
    m_pDecodeBuffer.reset();
}

uint32_t COggStream::RefillThreshold(uint32_t nRingSize)
{
    // A ring of 529200 bytes gives 81920, one of 66150 bytes gives 22050. The result is never
    // below ChunkSize of the same ring, so whenever Run sees more than this free, a chunk fits.
    return std::min(kRefillThreshold, nRingSize / 3);
}

// A ring of 66150 bytes gives 16537, cut to 16536; one of 529200 bytes is capped at the 40960 of
// the decode buffer, which a chunk must not exceed.
uint32_t COggStream::ChunkSize(uint32_t nRingSize)
{
    // Whole stereo frames, so that the ring stays aligned.
    return std::min(kDecodeBufferSize, nRingSize / 4 / 4 * 4);
}

bool COggStream::Init()
{
    Guard lock(m_Lock);
    m_pDecodeBuffer.reset(new (std::nothrow) uint8_t[kDecodeBufferSize]);
    if (!m_pDecodeBuffer)
    {
        g_Log.Printf("m_pOggStream->Init FAILED, LocalAlloc returned NULL\n");
        return false;
    }
    m_nState = kStateStopped;
    return true;
}

bool COggStream::Open(WORD nResourceId, const char* pszName)
{
    // Opened as a local: when this fails, a reader and ring already in place stay untouched.
    auto pReader = std::make_unique<COggSoundRead>();
    const HRESULT hr = pReader->Open(nResourceId, pszName);
    if (FAILED(hr))
    {
        g_Log.Printf("m_pOggStream->Open %u %s FAILED: %lx\n", unsigned(nResourceId), pszName ? pszName : "",
                     static_cast<unsigned long>(hr));
        return false;
    }
    return Open(std::move(pReader));
}

bool COggStream::Open(std::unique_ptr<COggSoundRead> pReader)
{
    Guard lock(m_Lock);
    m_pOggStream = std::move(pReader);
    WAVEFORMATEX format{};
    m_pOggStream->GetFormat(&format);
    m_pStream = std::make_unique<DirectSoundStream>();
    if (!m_pStream->Create(format))
    {
        // The reader stays without a ring, which is why Play and FillChunk test both pointers.
        m_pStream.reset();
        return false;
    }
    // Run first waits for the lock held here, so it starts work only after this call has returned.
    StartThread();
    return true;
}

// Called with the lock held. A failure is only logged; the next Read shows whether the reader
// still works.
void COggStream::Rewind()
{
    if (!m_pOggStream)
        return;
    const HRESULT hr = m_pOggStream->Reset();
    if (FAILED(hr))
        g_Log.Printf("m_pOggStream->Reset FAILED: %lx\n", static_cast<unsigned long>(hr));
}

void COggStream::AddSilence()
{
    // At 44100 bytes per second and blocks of 4, a tenth is 4410 bytes, cut to 4408. FillChunk has
    // already checked that m_pStream is set.
    const WAVEFORMATEX& format = m_pStream->GetFormat();
    // Whole blocks, so that the ring stays aligned.
    const uint32_t nBytes = format.nAvgBytesPerSec / 10 / format.nBlockAlign * format.nBlockAlign;
    std::vector<uint8_t> silence;
    try
    {
        silence.assign(nBytes, 0);
    }
    catch (const std::bad_alloc&)
    {
        g_Log.Printf("AddSilence::malloc FAILED\n");
        return;
    }
    m_pStream->AddSoundData(silence.data(), nBytes);
}

// Run counts each false as a failure, so queuing the closing silence has to return true.
bool COggStream::FillChunk()
{
    Guard lock(m_Lock);
    if (!m_pDecodeBuffer && !Init())
        return false;
    if (!m_pOggStream || !m_pStream)
        return false;
    const uint32_t nChunk = ChunkSize(m_pStream->GetRingSize());
    if (m_pStream->GetAvailableSize() <= nChunk)
        return false;

    uint32_t nRead = 0;
    // A 0-byte read is the end too: a file may hold less than its header
    // announces.
    bool bEnd = m_pOggStream->GetRemaining() == 0;
    if (!bEnd)
    {
        const HRESULT hr = m_pOggStream->Read(nChunk, m_pDecodeBuffer.get(), &nRead);
        if (FAILED(hr))
        {
            g_Log.Printf("m_pOggStream->Read FAILED: %lx\n", static_cast<unsigned long>(hr));
            return false;
        }
        bEnd = nRead == 0;
    }
    if (bEnd)
    {
        if (m_nState != kStateLooped)
        {
            AddSilence();
            // Run does not fill while draining, so the silence is queued once.
            m_nState = kStateDraining;
            return true;
        }
        // Rewinding and reading in the same call puts the start of the track directly behind its
        // end, with no gap in the loop.
        Rewind();
        const HRESULT hr = m_pOggStream->Read(nChunk, m_pDecodeBuffer.get(), &nRead);
        if (FAILED(hr))
        {
            g_Log.Printf("m_pOggStream->Read FAILED: %lx\n", static_cast<unsigned long>(hr));
            return false;
        }
    }
    // A track that gives nothing even after the rewind counts as a failure; otherwise Run would
    // loop over empty data forever.
    return nRead > 0 && m_pStream->AddSoundData(m_pDecodeBuffer.get(), nRead);
}

bool COggStream::Play(bool bLooped)
{
    Guard lock(m_Lock);
    if (!m_pOggStream || !m_pStream)
        return false;
    if (m_bDecoderEnded)
    {
        // Once: the music player offers the track again each time its list
        // comes round.
        if (!m_bPassOverLogged)
            g_Log.Printf("COggStream::Play: the decoder has ended; the track is passed over\n");
        m_bPassOverLogged = true;
        return false;
    }
    m_pStream->Stop();
    Rewind();
    // The state first: a track shorter than the first fills must already
    // loop there, or silence would be queued into the loop.
    m_nState = bLooped ? kStateLooped : kStatePlaying;
    // Two chunks are queued before the ring starts, so it has data while Run wakes up. The results
    // are ignored, as Run meets a lasting failure itself.
    FillChunk();
    FillChunk();
    const bool bPlaying = m_pStream->Play();
    // Run may be waiting in the stopped state. If it is not, the wake is kept and costs one extra
    // pass later.
    Wake();
    return bPlaying;
}

bool COggStream::Stop()
{
    Guard lock(m_Lock);
    if (m_pStream)
        m_pStream->Stop();
    Rewind();
    // No wake is needed: Run finds this state on its next pass and goes to wait.
    m_nState = kStateStopped;
    return true;
}

int COggStream::GetState()
{
    Guard lock(m_Lock);
    return m_nState;
}

bool COggStream::IsActive()
{
    const int nState = GetState();
    return nState == kStatePlaying || nState == kStateDraining || nState == kStateLooped;
}

bool COggStream::SetVolume(int nPercent)
{
    return m_pStream && m_pStream->SetVolume(nPercent);
}

int COggStream::GetVolume()
{
    return m_pStream ? m_pStream->GetVolume() : 0;
}

void COggStream::ToggleMute()
{
    if (m_pStream)
        m_pStream->ToggleMute();
}

double COggStream::GetPosition()
{
    Guard lock(m_Lock);
    if (!m_pOggStream)
        return 0.0;
    // The decoder runs up to a ring ahead of what is heard; a fade timed
    // on its position would start seconds early.
    const double fDecoded = m_pOggStream->GetTime();
    if (!m_pStream || !IsActive())
        return fDecoded;
    // With 10.0 s decoded and 2.5 s queued, 7.5 s have been heard.
    const double fQueued = double(m_pStream->GetQueuedSize()) / m_pStream->GetFormat().nAvgBytesPerSec;
    double fHeard = fDecoded - fQueued;
    // Looped, the ring may still hold the end of the previous round.
    const double fDuration = m_pOggStream->GetDuration();
    // With a 60 s track, 1.0 s decoded and 2.5 s queued, -1.5 becomes 58.5. The fmod covers a
    // track shorter than the ring, which may be queued several times over.
    if (fHeard < 0.0 && m_nState == kStateLooped && fDuration > 0.0)
        fHeard = std::fmod(fHeard, fDuration) + fDuration;
    return fHeard > 0.0 ? fHeard : 0.0;
}

double COggStream::GetDuration()
{
    Guard lock(m_Lock);
    return m_pOggStream ? m_pOggStream->GetDuration() : 0.0;
}

uint32_t COggStream::GetUnderruns()
{
    Guard lock(m_Lock);
    return m_nUnderruns;
}

void COggStream::RestartAfterUnderrun()
{
    Guard lock(m_Lock);
    if (!m_pStream || (m_nState != kStatePlaying && m_nState != kStateLooped) || !m_pStream->HasEnded() ||
        m_pStream->IsPlaying())
        return;
    // Waiting for more than the threshold keeps the ring from running dry again at once. With a
    // threshold of 81920 and an empty queue, two full chunks of 40960 are not enough and the third
    // restarts it.
    if (m_pStream->GetQueuedSize() > RefillThreshold(m_pStream->GetRingSize()) && m_pStream->Play())
        ++m_nUnderruns;
}

// A stream whose ring stopped is done unless the decoder fell behind and
// will restart it.
void COggStream::SettleState()
{
    Guard lock(m_Lock);
    if (!m_pStream || (m_nState != kStatePlaying && m_nState != kStateDraining && m_nState != kStateLooped) ||
        m_pStream->IsPlaying())
        return;
    // The reader needs no null test: these states are reached only through Play, which requires
    // one.
    if (m_nState == kStateDraining || m_pOggStream->GetRemaining() == 0 || !m_pStream->HasEnded())
        m_nState = kStateStopped;
}

DWORD COggStream::Run()
{
    {
        Guard lock(m_Lock);
        if (!m_pDecodeBuffer && !Init())
        {
            m_bDecoderEnded = true;
            return 1;
        }
    }
    unsigned nFailures = 0;
    while (nFailures < kMaxFailures && !QuitRequested())
    {
        // Read anew on each pass with the lock released in between, so that Play and Stop can get
        // in.
        const int nState = GetState();
        if (nState == kStateStopped)
        {
            if (!WaitForWake())
                break;
            continue;
        }
        // Nothing is left to decode while draining; the thread only polls until SettleState sees
        // the ring stop.
        if (nState == kStateDraining || !m_pStream)
        {
            if (!Pause(kIdleMs))
                break;
        }
        else
        {
            const uint32_t nThreshold = RefillThreshold(m_pStream->GetRingSize());
            if (m_pStream->GetAvailableSize() <= nThreshold && !Pause(kIdleMs))
                break;
            // Only failures in a row count: a stray bad page must not end
            // hours of music.
            while (nFailures < kMaxFailures && !QuitRequested() && m_pStream->GetAvailableSize() > nThreshold)
            {
                // Checked before every chunk, because Stop may have come in between, or FillChunk
                // itself may have gone over to draining.
                const int nFillState = GetState();
                if (nFillState != kStatePlaying && nFillState != kStateLooped)
                    break;
                nFailures = FillChunk() ? 0 : nFailures + 1;
                RestartAfterUnderrun();
            }
        }
        SettleState();
    }
    Guard lock(m_Lock);
    if (nFailures >= kMaxFailures)
    {
        g_Log.Printf("OggStream::Run NumFails >= 10\n");
        if (m_pStream)
            m_pStream->Stop();
        Rewind();
        m_nState = kStateStopped;
    }
    // Set after a quit as well as after failures: the thread cannot be started again, so Play must
    // refuse from here on.
    m_bDecoderEnded = true;
    return 0;
}
