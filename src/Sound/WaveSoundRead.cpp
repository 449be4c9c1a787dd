/*
 * Reads the samples of a RIFF/WAVE sound from a program resource or a file through the Windows
 * mmio functions. Open chooses the source, lets ReadMMIO check the header and keep the format, and
 * ends with Reset, which goes to the "data" chunk. Read then copies from mmio's own buffer and
 * counts m_ckData.cksize down, so this one field holds what is left and is also what GetSize
 * returns. Reset brings the full count back.
 */
#include "Sound/WaveSoundRead.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamedResource.h"

namespace
{
constexpr size_t kFormatSize = sizeof(WAVEFORMATEX);

// The RIFF/WAVE header: the format block (with its extra bytes for tags
// other than PCM) and the RIFF chunk, positioned behind "fmt ".
HRESULT ReadMMIO(HMMIO hmmio, MMCKINFO* pckRiff, std::vector<uint8_t>& format)
{
    // Without a search flag this enters whatever chunk comes first, so its type has to be tested
    // below.
    MMRESULT nResult = mmioDescend(hmmio, pckRiff, nullptr, 0);
    if (nResult != MMSYSERR_NOERROR)
    {
        g_Log.Printf("  ReadMMIO error: mmioDescend returned %x\n", unsigned(nResult));
        return E_FAIL;
    }
    if (pckRiff->ckid != FOURCC_RIFF || pckRiff->fccType != mmioFOURCC('W', 'A', 'V', 'E'))
    {
        g_Log.Printf("  ReadMMIO error: not RIFF/WAVE format\n");
        return E_FAIL;
    }

    MMCKINFO ckIn{};
    ckIn.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // Searches inside the RIFF chunk and passes over other chunks that stand before the format.
    nResult = mmioDescend(hmmio, &ckIn, pckRiff, MMIO_FINDCHUNK);
    if (nResult != MMSYSERR_NOERROR)
    {
        g_Log.Printf("  ReadMMIO error: mmioDescend (MMIO_FINDCHUNK) returned %x\n", unsigned(nResult));
        return E_FAIL;
    }
    // Shorter than the 16 bytes read next, the chunk would let the read run into whatever follows
    // it.
    if (ckIn.cksize < sizeof(PCMWAVEFORMAT))
    {
        g_Log.Printf("  ReadMMIO error: ckIn.cksize < size of PCMWAVEFORMAT\n");
        return E_FAIL;
    }
    PCMWAVEFORMAT pcm{};
    if (mmioRead(hmmio, reinterpret_cast<HPSTR>(&pcm), sizeof(pcm)) != LONG(sizeof(pcm)))
    {
        g_Log.Printf("  ReadMMIO error: mmioRead returned != size of PCMWAVEFORMAT\n");
        return E_FAIL;
    }
    // Every size and time is divided by these later.
    if (pcm.wf.nChannels == 0 || pcm.wf.nSamplesPerSec == 0 || pcm.wf.nBlockAlign == 0 || pcm.wf.nAvgBytesPerSec == 0)
    {
        g_Log.Printf("  ReadMMIO error: 0 channels, rate, block alignment or bytes per second\n");
        return E_FAIL;
    }

    // PCMWAVEFORMAT lacks the last WORD of WAVEFORMATEX, the count of extra bytes. It is read only
    // for tags other than PCM, since a PCM chunk may end before it; the count then stays 0.
    WORD nExtraBytes = 0;
    if (pcm.wf.wFormatTag != WAVE_FORMAT_PCM &&
        mmioRead(hmmio, reinterpret_cast<HPSTR>(&nExtraBytes), sizeof(nExtraBytes)) != LONG(sizeof(nExtraBytes)))
    {
        g_Log.Printf("  ReadMMIO error: mmioRead returned != size of WORD\n");
        return E_FAIL;
    }
    // 18 bytes plus the extra ones: 32 extra bytes make a block of 50.
    format.assign(kFormatSize + nExtraBytes, 0);
    std::memcpy(format.data(), &pcm, sizeof(pcm));
    reinterpret_cast<WAVEFORMATEX*>(format.data())->cbSize = nExtraBytes;
    if (nExtraBytes != 0 &&
        mmioRead(hmmio, reinterpret_cast<HPSTR>(format.data() + kFormatSize), nExtraBytes) != LONG(nExtraBytes))
    {
        g_Log.Printf("  ReadMMIO error: mmioRead returned != size of cbExtraBytes\n");
        // An empty block makes GetFormat answer zeros instead of half a format.
        format.clear();
        return E_FAIL;
    }

    // Leaves the chunk at its end, past anything in it that was not read.
    nResult = mmioAscend(hmmio, &ckIn, 0);
    if (nResult != MMSYSERR_NOERROR)
    {
        g_Log.Printf("  ReadMMIO error: mmioAscend returned %x\n", unsigned(nResult));
        format.clear();
        return E_FAIL;
    }
    return S_OK;
}
} // namespace

CWaveSoundRead::~CWaveSoundRead()
{
    Close();
}

HRESULT CWaveSoundRead::Open(WORD nResourceId, const char* pszName)
{
    Close();
    // Close leaves the format in place, so it is cleared here; a failed Open must not show the
    // format of the sound before.
    m_Format.clear();
    m_bSizeChecked = false;

    m_hResource = FindSoundResource(nResourceId, pszName);
    // A resource goes before a file of the same name. The file is tried only when no resource was
    // found, not when one was found but gave no data.
    if (m_hResource)
    {
        const Storage::ResourceBytes bytes = Storage::LoadFoundResource(nullptr, m_hResource);
        const void* pData = bytes.pData;
        // Reset measures the data chunk against this size.
        m_nFileSize = bytes.nSize;
        if (pData)
        {
            // Resource pages are read-only: a read-only memory file.
            MMIOINFO info{};
            info.fccIOProc = FOURCC_MEM;
            info.pchBuffer = static_cast<HPSTR>(const_cast<void*>(pData));
            info.cchBuffer = LONG(m_nFileSize);
            m_hmmio = mmioOpenA(nullptr, &info, MMIO_READ);
        }
    }
    else if (pszName && *pszName)
    {
        WIN32_FILE_ATTRIBUTE_DATA attributes{};
        if (GetFileAttributesExA(pszName, GetFileExInfoStandard, &attributes))
            m_nFileSize = attributes.nFileSizeHigh ? 0xFFFFFFFFu : attributes.nFileSizeLow;
        // mmioOpenA takes a non-const string, hence the copy. The buffer asked for with
        // MMIO_ALLOCBUF is needed because Read works on mmio's buffer pointers.
        std::string name(pszName);
        m_hmmio = mmioOpenA(&name[0], nullptr, MMIO_ALLOCBUF | MMIO_READ);
    }
    if (!m_hmmio)
    {
        g_Log.Printf("  WaveOpenFile error: mmioOpen returned NULL\n");
        return E_FAIL;
    }

    const HRESULT hr = ReadMMIO(m_hmmio, &m_ckRiff, m_Format);
    if (FAILED(hr))
    {
        Close();
        return hr;
    }
    return Reset();
}

HRESULT CWaveSoundRead::Reset()
{
    if (!m_hmmio)
        return E_FAIL;
    // The RIFF data begins with the form type "WAVE"; its first inner chunk follows 4 bytes later.
    // For a RIFF chunk at the start of the file that is 8 + 4 = 12.
    if (mmioSeek(m_hmmio, LONG(m_ckRiff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
    {
        g_Log.Printf("  WaveStartDataRead error: mmioSeek returned -1\n");
        return E_FAIL;
    }
    m_ckData.ckid = mmioFOURCC('d', 'a', 't', 'a');
    // Fills m_ckData anew from the header, which undoes the counting down by Read.
    const MMRESULT nResult = mmioDescend(m_hmmio, &m_ckData, &m_ckRiff, MMIO_FINDCHUNK);
    if (nResult != MMSYSERR_NOERROR)
    {
        g_Log.Printf("  WaveStartDataRead error: mmioDescend returned %x\n", unsigned(nResult));
        return E_FAIL;
    }
    // A header may announce more data than the file holds.
    const uint32_t nPresent = m_nFileSize > m_ckData.dwDataOffset ? m_nFileSize - m_ckData.dwDataOffset : 0;
    if (m_ckData.cksize > nPresent)
    {
        if (!m_bSizeChecked)
            g_Log.Printf("  WaveStartDataRead warning: data chunk of %u bytes holds only %u, cut\n",
                         unsigned(m_ckData.cksize), unsigned(nPresent));
        // In a file of 1000 bytes with data from byte 44, an announced 2000 becomes 956. The cut
        // is repeated on each Reset, as the header's size has come back; only the warning is given
        // once per Open.
        m_ckData.cksize = nPresent;
    }
    m_bSizeChecked = true;
    return S_OK;
}

HRESULT CWaveSoundRead::Read(uint32_t nSize, void* pBuffer, uint32_t* pnRead)
{
    if (pnRead)
        *pnRead = 0;
    if (!m_hmmio || !pBuffer || !pnRead)
        return E_FAIL;
    // A local copy of mmio's state: the loop moves pchNext in it, and mmioSetInfo hands it back at
    // the end.
    MMIOINFO info{};
    MMRESULT nResult = mmioGetInfo(m_hmmio, &info, 0);
    if (nResult != MMSYSERR_NOERROR)
    {
        g_Log.Printf("  WaveReadFile error: mmioGetInfo returned %x\n", unsigned(nResult));
        return E_FAIL;
    }

    // With 956 bytes left, a request for 100000 yields 956. At the end of the data this is 0, the
    // loop does not run, and the caller gets S_OK with 0 bytes.
    const uint32_t nWanted = std::min(nSize, uint32_t(m_ckData.cksize));
    m_ckData.cksize -= nWanted;
    auto* pOut = static_cast<uint8_t*>(pBuffer);
    for (uint32_t nDone = 0; nDone < nWanted;)
    {
        // The buffer is used up, so mmioAdvance loads the next part. If it is still empty after
        // that, the source has ended before the count did.
        if (info.pchNext == info.pchEndRead)
        {
            nResult = mmioAdvance(m_hmmio, &info, MMIO_READ);
            if (nResult != MMSYSERR_NOERROR)
            {
                g_Log.Printf("  WaveReadFile error: mmioAdvance returned %x\n", unsigned(nResult));
                return E_FAIL;
            }
            if (info.pchNext == info.pchEndRead)
            {
                g_Log.Printf("  WaveReadFile error: mmioinfoIn.pchNext == mmioinfoIn.pchEndRead\n");
                return E_FAIL;
            }
        }
        // Copies no further than the end of the buffer, so a large request takes several rounds.
        const uint32_t nRun = std::min(nWanted - nDone, uint32_t(info.pchEndRead - info.pchNext));
        std::memcpy(pOut + nDone, info.pchNext, nRun);
        info.pchNext += nRun;
        nDone += nRun;
    }

    // Without this the next read would start from the old position and repeat the same bytes.
    nResult = mmioSetInfo(m_hmmio, &info, 0);
    if (nResult != MMSYSERR_NOERROR)
    {
        g_Log.Printf("  WaveReadFile error: mmioSetInfo returned %x\n", unsigned(nResult));
        return E_FAIL;
    }
    *pnRead = nWanted;
    return S_OK;
}

HRESULT CWaveSoundRead::Close()
{
    if (m_hmmio)
        mmioClose(m_hmmio, 0);
    // The null handle makes a second Close do nothing and lets Read and Reset refuse.
    m_hmmio = nullptr;
    m_hResource = nullptr;
    return S_OK;
}

uint32_t CWaveSoundRead::GetSize()
{
    // This is the whole size only between Reset and the first Read.
    return m_ckData.cksize;
}

void CWaveSoundRead::GetFormat(WAVEFORMATEX* pFormat)
{
    if (!pFormat)
        return;
    // Only the fixed part is copied, though cbSize may announce extra bytes; those are found in
    // the format block alone.
    std::memset(pFormat, 0, kFormatSize);
    if (m_Format.size() >= kFormatSize)
        std::memcpy(pFormat, m_Format.data(), kFormatSize);
}
