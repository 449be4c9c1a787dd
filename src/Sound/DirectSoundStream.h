#pragma once
// A DirectSound buffer of three seconds used as a ring, fed by its owner
// (COggStream) and stopped by its own watchdog thread once every written
// byte has played, so that the ring never loops over old data. The write
// offset, the written count and the state have a lock of their own, shared
// by the feeding thread, the watchdog and the main thread; an owner that
// has a lock of its own takes that one first.

#include <windows.h>

#include <mmsystem.h>
#include <dsound.h>

#include <cstdint>
#include <mutex>

#include "Engine/Utils/ComPtr.h"
#include "Sound/Thread.h"

class DirectSoundStream : public CThreadImpl<DirectSoundStream>
{
public:
    static constexpr int kStateNone = 0;
    static constexpr int kStateReady = 1;
    static constexpr int kStatePlaying = 2;

    DirectSoundStream() = default;
    ~DirectSoundStream();

    // A ring of three seconds of the format on g_pDS; false (logged)
    // without a device or when DirectSound refuses.
    bool Create(const WAVEFORMATEX& format);

    // Free bytes of the ring: the whole ring when write offset and play
    // cursor meet; 0 without a buffer.
    uint32_t GetAvailableSize();
    // Queues the bytes at the write offset; false (logged) when they do not
    // fit in the free part.
    bool AddSoundData(const void* pData, uint32_t nSize);
    bool Play();
    // Stops, rewinds and forgets what was written; true when it was playing.
    bool Stop();
    bool SetVolume(int nPercent);
    int GetVolume();
    void ToggleMute();

    int GetState();
    bool IsPlaying() { return GetState() == kStatePlaying; }
    // Set by the watchdog when all written data has played; cleared by Play.
    bool HasEnded();
    uint32_t GetRingSize() const { return m_Caps.dwBufferBytes; }
    uint32_t GetWriteOffset();
    uint32_t GetQueuedSize() { return GetRingSize() - GetAvailableSize(); }
    const WAVEFORMATEX& GetFormat() const { return m_Format; }
    // The least data queued at a watchdog tick while playing, in ms since
    // creation; -1 before the first tick.
    int64_t GetSmallestQueuedMs();

    // The ring's arithmetic, apart from the buffer.
    static uint32_t FreeBytes(uint32_t nWriteOffset, uint32_t nPlayCursor, uint32_t nRingSize);
    // Bytes played after the milliseconds at the rate; 64-bit, a long track
    // overflows 32 bits within half a minute.
    static uint64_t PlayedBytes(uint32_t nBytesPerSecond, uint64_t nElapsedMs);

    // The watchdog thread.
    DWORD Run();

private:
    bool StopLocked();
    bool SetAttenuation(LONG nAttenuation);

    ComPtr<IDirectSoundBuffer> m_pSoundBuffer;
    DSBCAPS m_Caps{};
    DSBUFFERDESC m_Desc{};
    WAVEFORMATEX m_Format{};
    std::recursive_mutex m_Lock;
    uint32_t m_nWriteOffset = 0;
    int m_nSavedVolume = 100;
    bool m_bMuted = false;
    bool m_bEnded = false;
    uint64_t m_nWritten = 0;
    uint64_t m_nStartTime = 0;
    int m_nState = kStateNone;
    int64_t m_nSmallestQueuedMs = -1;
};
