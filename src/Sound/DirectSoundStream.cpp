/*
 * Plays sound data pushed by a caller through a looping DirectSound ring buffer. Create() makes
 * the ring and starts a watchdog thread, AddSoundData() copies data in behind the play cursor, and
 * Play() starts the clock and wakes the watchdog. The ring would repeat old data for ever, so
 * Run() compares the bytes due since the start with the bytes written and stops the ring when the
 * data has run out. Offsets, counters and state are shared between the threads under m_Lock, which
 * is recursive because locked methods call each other.
 */
#include "Sound/DirectSoundStream.h"

#include <cstring>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Utils/Log.h"

namespace
{
// At 176400 bytes a second the ring holds 529200 bytes.
constexpr uint32_t kRingSeconds = 3;
// The end of the data is noticed about this much late at worst, far less than one turn of the
// ring.
constexpr DWORD kWatchdogPeriodMs = 50;
// Windows mutes a buffer without global focus whenever the window is not in
// front, which in wallpaper mode is always.
constexpr DWORD kStreamFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME |
                               DSBCAPS_STATIC | DSBCAPS_GLOBALFOCUS;
} // namespace

DirectSoundStream::~DirectSoundStream()
{
    // Run() uses the sound buffer and the lock, so the thread has to end before the members are
    // destroyed.
    EndThread();
}

bool DirectSoundStream::Create(const WAVEFORMATEX& format)
{
    IDirectSound8* pDS = g_pDS;
    if (!pDS)
        return false;
    m_Format = format;
    // Only the plain structure was copied, so no extra format bytes may be announced behind it.
    m_Format.cbSize = 0;
    m_Desc = DSBUFFERDESC{};
    m_Desc.dwSize = sizeof(m_Desc);
    m_Desc.dwFlags = kStreamFlags;
    m_Desc.dwBufferBytes = kRingSeconds * m_Format.nAvgBytesPerSec;
    // Points at the member copy, not at the caller's format, because m_Desc outlives this call.
    m_Desc.lpwfxFormat = &m_Format;
    m_Desc.guid3DAlgorithm = GUID_NULL;
    HRESULT hr = pDS->CreateSoundBuffer(&m_Desc, m_pSoundBuffer.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr))
    {
        g_Log.Printf("pDirectSound->CreateSoundBuffer FAILED: %lx\n", static_cast<unsigned long>(hr));
        return false;
    }
    m_Caps = DSBCAPS{};
    m_Caps.dwSize = sizeof(m_Caps);
    // The size reported here, not the one requested, is what the offset arithmetic uses as the
    // ring size.
    hr = m_pSoundBuffer->GetCaps(&m_Caps);
    if (FAILED(hr))
    {
        g_Log.Printf("m_pSoundBuffer->GetCaps FAILED: %lx\n", static_cast<unsigned long>(hr));
        m_pSoundBuffer.Reset();
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_nState = kStateReady;
    }
    StartThread();
    return true;
}

// Space from the write offset round to the play cursor. In a ring of 1000, writing at 700 and
// playing at 200 leaves 1000 - 700 + 200 = 500; writing at 200 and playing at 700 also leaves 500.
// Equal offsets mean an empty ring.
uint32_t DirectSoundStream::FreeBytes(uint32_t nWriteOffset, uint32_t nPlayCursor, uint32_t nRingSize)
{
    if (nWriteOffset > nPlayCursor)
        return nRingSize - nWriteOffset + nPlayCursor;
    if (nWriteOffset < nPlayCursor)
        return nPlayCursor - nWriteOffset;
    return nRingSize;
}

// Widened before multiplying: at 176400 bytes a second a 32-bit product would overflow after about
// 24 seconds. 1500 ms give 264600 bytes.
uint64_t DirectSoundStream::PlayedBytes(uint32_t nBytesPerSecond, uint64_t nElapsedMs)
{
    return uint64_t(nBytesPerSecond) * nElapsedMs / 1000;
}

uint32_t DirectSoundStream::GetAvailableSize()
{
    if (!m_pSoundBuffer)
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    DWORD nPlay = 0;
    const HRESULT hr = m_pSoundBuffer->GetCurrentPosition(&nPlay, nullptr);
    if (FAILED(hr))
    {
        g_Log.Printf("m_pSoundBuffer->GetCurrentPosition FAILED: %lx\n", static_cast<unsigned long>(hr));
        // Zero free bytes make AddSoundData() refuse the data, so nothing is written at an unknown
        // position.
        return 0;
    }
    return FreeBytes(m_nWriteOffset, nPlay, m_Caps.dwBufferBytes);
}

bool DirectSoundStream::AddSoundData(const void* pData, uint32_t nSize)
{
    if (!m_pSoundBuffer || !pData || nSize == 0)
        return false;
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // A write that filled the ring exactly would leave the write offset on
    // the play cursor, which reads as an empty ring.
    if (GetAvailableSize() <= nSize)
    {
        g_Log.Printf("DirectSoundStream::AddSoundData: GetAvailableSize() < dwSize\n");
        return false;
    }
    void* pFirst = nullptr;
    void* pSecond = nullptr;
    DWORD nFirst = 0;
    DWORD nSecond = 0;
    // A range that crosses the end comes back in two parts: 1000 bytes at offset 529000 of 529200
    // are 200 at the end and 800 at the start.
    HRESULT hr = m_pSoundBuffer->Lock(m_nWriteOffset, nSize, &pFirst, &nFirst, &pSecond, &nSecond, 0);
    if (hr == DSERR_BUFFERLOST)
    {
        m_pSoundBuffer->Restore();
        hr = m_pSoundBuffer->Lock(0, nSize, &pFirst, &nFirst, &pSecond, &nSecond, DSBLOCK_FROMWRITECURSOR);
    }
    if (FAILED(hr))
    {
        g_Log.Printf("m_pSoundBuffer->Lock FAILED: %lx\n", static_cast<unsigned long>(hr));
        return false;
    }
    const auto* pBytes = static_cast<const uint8_t*>(pData);
    std::memcpy(pFirst, pBytes, nFirst);
    if (pSecond && nSecond)
        std::memcpy(pSecond, pBytes + nFirst, nSecond);
    hr = m_pSoundBuffer->Unlock(pFirst, nFirst, pSecond, nSecond);
    if (FAILED(hr))
    {
        g_Log.Printf("m_pSoundBuffer->Unlock FAILED: %lx\n", static_cast<unsigned long>(hr));
        return false;
    }
    // The total keeps growing for the watchdog's comparison, while the offset wraps: (529000 +
    // 1000) % 529200 is 800.
    m_nWritten += nSize;
    m_nWriteOffset = (m_nWriteOffset + nSize) % m_Caps.dwBufferBytes;
    return true;
}

bool DirectSoundStream::Play()
{
    if (!m_pSoundBuffer)
    {
        g_Log.Printf("DirectSoundStream == Can't play!\n");
        return false;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        const HRESULT hr = m_pSoundBuffer->Play(0, 0, DSBPLAY_LOOPING);
        if (FAILED(hr))
        {
            g_Log.Printf("m_pSoundBuffer->Play FAILED: %lx\n", static_cast<unsigned long>(hr));
            return false;
        }
        // Data should be in the ring before Play(): with nothing written, the watchdog's first
        // check finds the stream ended.
        m_bEnded = false;
        m_nStartTime = GetTickCount64();
        m_nState = kStatePlaying;
    }
    Wake();
    return true;
}

// Leaves m_bEnded alone, so HasEnded() is set by data running out and not by a stop from outside.
bool DirectSoundStream::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return StopLocked();
}

// The caller must hold m_Lock. True means the ring was playing until now; false covers both a
// stream already at rest and a failed call.
bool DirectSoundStream::StopLocked()
{
    if (!m_pSoundBuffer)
        return false;
    // A ring stopped by the watchdog may have been refilled since: it is
    // rewound and emptied all the same, so that a new start plays no old data.
    const bool bWasPlaying = m_nState == kStatePlaying;
    if (bWasPlaying)
    {
        const HRESULT hr = m_pSoundBuffer->Stop();
        if (FAILED(hr))
        {
            g_Log.Printf("m_pSoundBuffer->Stop FAILED: %lx\n", static_cast<unsigned long>(hr));
            return false;
        }
    }
    const HRESULT hr = m_pSoundBuffer->SetCurrentPosition(0);
    if (FAILED(hr))
    {
        g_Log.Printf("m_pSoundBuffer->SetCurrentPosition FAILED: %lx\n", static_cast<unsigned long>(hr));
        return false;
    }
    // Matches the play cursor just moved to 0, so that FreeBytes() sees the whole ring as free.
    m_nWriteOffset = 0;
    m_nWritten = 0;
    m_nState = kStateReady;
    return bWasPlaying;
}

// Expects an existing sound buffer; the callers here test for it first.
bool DirectSoundStream::SetAttenuation(LONG nAttenuation)
{
    const HRESULT hr = m_pSoundBuffer->SetVolume(nAttenuation);
    if (FAILED(hr))
    {
        g_Log.Printf("m_pSoundBuffer->SetVolume FAILED: %lx\n", static_cast<unsigned long>(hr));
        return false;
    }
    return true;
}

bool DirectSoundStream::SetVolume(int nPercent)
{
    if (!m_pSoundBuffer)
        return false;
    if (m_bMuted)
    {
        m_nSavedVolume = nPercent;
        return true;
    }
    return SetAttenuation(VolumeToAttenuation(nPercent));
}

// Reads the buffer itself, so it gives 0 while muted; the volume to return to is in
// m_nSavedVolume.
int DirectSoundStream::GetVolume()
{
    if (!m_pSoundBuffer)
        return 0;
    LONG nAttenuation = 0;
    const HRESULT hr = m_pSoundBuffer->GetVolume(&nAttenuation);
    if (FAILED(hr))
    {
        g_Log.Printf("m_pSoundBuffer->GetVolume FAILED: %lx\n", static_cast<unsigned long>(hr));
        return 0;
    }
    return AttenuationToVolume(nAttenuation);
}

void DirectSoundStream::ToggleMute()
{
    if (!m_pSoundBuffer)
        return;
    if (!m_bMuted)
    {
        // Must come before the buffer is silenced, or 0 would be saved.
        m_nSavedVolume = GetVolume();
        SetAttenuation(DSBVOLUME_MIN);
        m_bMuted = true;
    }
    else
    {
        m_bMuted = false;
        SetAttenuation(VolumeToAttenuation(m_nSavedVolume));
    }
}

int DirectSoundStream::GetState()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_nState;
}

bool DirectSoundStream::HasEnded()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_bEnded;
}

uint32_t DirectSoundStream::GetWriteOffset()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_nWriteOffset;
}

int64_t DirectSoundStream::GetSmallestQueuedMs()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    return m_nSmallestQueuedMs;
}

// Watchdog thread: sleeps while nothing plays, otherwise checks the stream once a period. The lock
// covers only the check, so the waits below do not hold up the other methods.
DWORD DirectSoundStream::Run()
{
    if (!m_pSoundBuffer)
        return 1;
    while (!QuitRequested())
    {
        bool bPlaying = false;
        {
            std::lock_guard<std::recursive_mutex> lock(m_Lock);
            bPlaying = m_nState == kStatePlaying;
            if (bPlaying)
            {
                // Measured by the clock, because the play cursor gives only a place in the ring
                // and not how often it has gone round.
                const uint64_t nPlayed = PlayedBytes(m_Format.nAvgBytesPerSec, GetTickCount64() - m_nStartTime);
                // The comparison guards the unsigned subtraction. With 352800 bytes written and
                // 264600 played, 88200 are queued, which is 500 ms.
                const int64_t nQueuedMs =
                    nPlayed >= m_nWritten ? 0 : int64_t((m_nWritten - nPlayed) * 1000 / m_Format.nAvgBytesPerSec);
                // A negative value stands for no measurement yet, so the first one is always
                // taken.
                if (m_nSmallestQueuedMs < 0 || nQueuedMs < m_nSmallestQueuedMs)
                    m_nSmallestQueuedMs = nQueuedMs;
                if (!m_bEnded && nPlayed >= m_nWritten)
                {
                    m_bEnded = true;
                    // StopLocked() resets the counters and the state; m_bEnded stays set until the
                    // next Play(). The next pass then finds nothing playing and goes to sleep.
                    StopLocked();
                }
            }
        }
        if (!bPlaying && !WaitForWake())
            break;
        if (!Pause(kWatchdogPeriodMs))
            break;
    }
    return 0;
}
