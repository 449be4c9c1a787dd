#pragma once
// Streams one Ogg Vorbis track into a DirectSoundStream: a decoder thread
// keeps the three-second ring filled a chunk at a time, once or looped.
// The stream's lock guards reader, ring and state between the decoder
// thread and the main thread, and is taken before the ring's own lock.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "Sound/DirectSoundStream.h"
#include "Sound/OggSoundRead.h"
#include "Sound/Thread.h"

class COggStream : public CThreadImpl<COggStream>
{
public:
    static constexpr int kStateNone = 0;
    static constexpr int kStateStopped = 1;
    static constexpr int kStatePlaying = 2;
    // The data has ended, silence is queued, the ring plays out.
    static constexpr int kStateDraining = 3;
    static constexpr int kStateLooped = 4;

    COggStream() = default;
    ~COggStream();

    // The decode buffer; state 1. False (logged) when memory is short.
    bool Init();
    // Opens the track (resource id, or name of a resource or file) and its
    // ring; false (logged) on either failure.
    bool Open(WORD nResourceId, const char* pszName);
    // Streams from a reader already open; false (logged) when its ring
    // cannot be made.
    bool Open(std::unique_ptr<COggSoundRead> pReader);
    // Decodes one chunk into the ring; at the end of the data queues a
    // tenth of a second of silence (state 3) or, looped, starts over.
    bool FillChunk();
    // From the first sample; a playing stream starts over. False, and
    // stopped, once the decoder has ended: nothing would feed the ring.
    bool Play(bool bLooped);
    bool Stop();

    int GetState();
    // States 2, 3 and 4: what the music player counts as playing.
    bool IsActive();
    bool SetVolume(int nPercent);
    int GetVolume();
    void ToggleMute();
    // Seconds heard (decoded less what the ring still holds) and in all,
    // 0 before Open.
    double GetPosition();
    double GetDuration();
    // Restarts after the decoder fell behind the ring.
    uint32_t GetUnderruns();
    DirectSoundStream* GetSoundStream() { return m_pStream.get(); }

    // The decoder refills while more than this is free, and restarts after
    // an underrun once more than this is queued: at most a third of the
    // ring, so that a low-rate ring can meet it.
    static uint32_t RefillThreshold(uint32_t nRingSize);
    // Bytes decoded per fill: at most a quarter of the ring, in whole frames.
    static uint32_t ChunkSize(uint32_t nRingSize);

    // The decoder thread.
    DWORD Run();

private:
    void AddSilence();
    void Rewind();
    void RestartAfterUnderrun();
    void SettleState();

    std::unique_ptr<COggSoundRead> m_pOggStream;
    std::unique_ptr<DirectSoundStream> m_pStream;
    std::unique_ptr<uint8_t[]> m_pDecodeBuffer;
    std::recursive_mutex m_Lock;
    int m_nState = kStateNone;
    uint32_t m_nUnderruns = 0;
    // Set when the decoder thread has returned; Play then refuses.
    bool m_bDecoderEnded = false;
    bool m_bPassOverLogged = false;
};
