#pragma once
// Ogg Vorbis through vorbisfile, decoded to 16-bit signed little-endian
// PCM, mono or stereo. A chain plays until a link changes the format.

#include "Sound/SoundRead.h"

#include <cstdio>

#include <vorbis/vorbisfile.h>

class COggSoundRead : public CSoundRead
{
public:
    COggSoundRead() = default;
    ~COggSoundRead() override;
    COggSoundRead(const COggSoundRead&) = delete;
    COggSoundRead& operator=(const COggSoundRead&) = delete;

    HRESULT Open(WORD nResourceId, const char* pszName) override;
    HRESULT Reset() override;
    HRESULT Read(uint32_t nSize, void* pBuffer, uint32_t* pnRead) override;
    HRESULT Close() override;
    uint32_t GetSize() override { return m_nSize; }
    void GetFormat(WAVEFORMATEX* pFormat) override;
    uint32_t GetRemaining() override;

    // Seconds played and in all; 0 when not open. Not thread-safe: the
    // owner serialises them with Read.
    double GetTime();
    double GetDuration();

    // The stream callbacks over the in-memory source.
    static size_t OggMemoryRead(void* pBuffer, size_t nSize, size_t nCount, void* pSource);
    static int OggMemorySeek(void* pSource, ogg_int64_t nOffset, int nOrigin);
    static int OggMemoryClose(void* pSource);
    static long OggMemoryTell(void* pSource);

    struct MemorySource
    {
        const uint8_t* pData;
        size_t nSize;
        size_t nPosition;
    };

private:
    // E_FAIL, logged, when the setup header of a link makes no decoder.
    HRESULT CheckDecoders(WORD nResourceId, const char* pszName);
    HRESULT BuildFormat();

    OggVorbis_File m_File{};
    ov_callbacks m_Callbacks{};
    MemorySource m_Memory{};
    uint32_t m_nSize = 0;
    WAVEFORMATEX m_Format{};
    HRSRC m_hResource = nullptr;
    FILE* m_pFile = nullptr;
    bool m_bOpen = false;
    // The link being decoded; a link of another format ends the sound.
    int m_nLink = 0;
    bool m_bEnded = false;
};
