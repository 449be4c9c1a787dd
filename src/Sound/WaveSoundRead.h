#pragma once
// RIFF/WAVE through the multimedia file functions.

#include "Sound/SoundRead.h"

#include <vector>

class CWaveSoundRead : public CSoundRead
{
public:
    CWaveSoundRead() = default;
    ~CWaveSoundRead() override;
    CWaveSoundRead(const CWaveSoundRead&) = delete;
    CWaveSoundRead& operator=(const CWaveSoundRead&) = delete;

    HRESULT Open(WORD nResourceId, const char* pszName) override;
    // WaveStartDataRead.
    HRESULT Reset() override;
    // WaveReadFile.
    HRESULT Read(uint32_t nSize, void* pBuffer, uint32_t* pnRead) override;
    HRESULT Close() override;
    // The data bytes not yet read.
    uint32_t GetSize() override;
    void GetFormat(WAVEFORMATEX* pFormat) override;
    uint32_t GetRemaining() override { return 0; }

    // The whole format block, extra bytes behind the 18 included; empty
    // before Open.
    const std::vector<uint8_t>& GetFormatBlock() const { return m_Format; }

private:
    std::vector<uint8_t> m_Format;
    HMMIO m_hmmio = nullptr;
    MMCKINFO m_ckData{};
    MMCKINFO m_ckRiff{};
    HRSRC m_hResource = nullptr;
    // Bytes of the whole file, to hold the data size to what is there.
    uint32_t m_nFileSize = 0;
    bool m_bSizeChecked = false;
};
