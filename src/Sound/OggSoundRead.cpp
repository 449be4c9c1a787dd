/*
 * Decodes Ogg Vorbis from a resource in memory or from a file into PCM, piece by piece as Read is
 * called. Open chooses the source, tests the decoder of each link and takes format and size from
 * the stream; Reset goes back to the start and Close gives everything up. m_bOpen says that m_File
 * holds a live decoder, and the other methods rely on it before they touch vorbisfile. For a
 * resource, vorbisfile reads through the static OggMemory callbacks, which move a cursor in
 * m_Memory.
 */
#include "Sound/OggSoundRead.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamedResource.h"

namespace
{
// The most asked of ov_read at once. Taking the minimum with it also keeps the length within an
// int, however large the caller's buffer.
constexpr uint32_t kReadPiece = 4096;
}

COggSoundRead::~COggSoundRead()
{
    Close();
}

HRESULT COggSoundRead::Open(WORD nResourceId, const char* pszName)
{
    Close();
    // A resource has precedence; only when none is found is the name opened as a file.
    m_hResource = FindSoundResource(nResourceId, pszName);
    if (m_hResource)
    {
        const Storage::ResourceBytes bytes = Storage::LoadFoundResource(nullptr, m_hResource);
        const void* pData = bytes.pData;
        if (!pData)
        {
            g_Log.Printf("  CCOggSoundRead::LockResource error: returned NULL\n");
            m_hResource = nullptr;
            return E_FAIL;
        }
        // vorbisfile keeps the address of m_Memory as its source, so this object must stay where
        // it is while open.
        m_Memory = {static_cast<const uint8_t*>(pData), bytes.nSize, 0};
        m_Callbacks = {&COggSoundRead::OggMemoryRead, &COggSoundRead::OggMemorySeek, &COggSoundRead::OggMemoryClose,
                       &COggSoundRead::OggMemoryTell};
        const int nResult = ov_open_callbacks(&m_Memory, &m_File, nullptr, 0, m_Callbacks);
        if (nResult < 0)
        {
            g_Log.Printf("  CCOggSoundRead::Open error: ov_open_callbacks returned %i\n", nResult);
            m_hResource = nullptr;
            return E_FAIL;
        }
    }
    else
    {
        m_pFile = pszName && *pszName ? std::fopen(pszName, "rb") : nullptr;
        if (!m_pFile)
        {
            g_Log.Printf("  CCOggSoundRead::Open error: fopen call failed\n");
            return E_FAIL;
        }
        // On success the decoder owns the file and closes it in ov_clear.
        const int nResult = ov_open(m_pFile, &m_File, nullptr, 0);
        if (nResult < 0)
        {
            g_Log.Printf("  CCOggSoundRead::Open error: ov_open returned %i\n", nResult);
            // A failed ov_open leaves the file with the caller, so it is closed here and not by
            // ov_clear.
            std::fclose(m_pFile);
            m_pFile = nullptr;
            return E_FAIL;
        }
    }
    // Set before the checks, because Close calls ov_clear only when it is set, and a failed check
    // is cleaned up through Close.
    m_bOpen = true;
    HRESULT hr = CheckDecoders(nResourceId, pszName);
    if (SUCCEEDED(hr))
        hr = BuildFormat();
    if (FAILED(hr))
        Close();
    return hr;
}

// vorbisfile builds a link's decoder when it first decodes from it. When
// the codebooks of the setup header make no code, that build fails and
// leaves them half made, and the next one takes them as they are: the
// decoder then divides by zero. Each link's decoder is built once here, so
// that such a file is refused before any decoding; built, the codebooks
// stay with the link for vorbisfile's own decoders.
HRESULT COggSoundRead::CheckDecoders(WORD nResourceId, const char* pszName)
{
    const long nLinks = ov_streams(&m_File);
    for (long nLink = 0; nLink < nLinks; ++nLink)
    {
        vorbis_dsp_state dsp;
        if (vorbis_synthesis_init(&dsp, ov_info(&m_File, int(nLink))) != 0)
        {
            // The failed build has cleared its own state.
            if (pszName && *pszName)
                g_Log.Printf("  COggSoundRead::Open error: the setup header of link %li of %s makes no decoder\n",
                             nLink, pszName);
            else
                g_Log.Printf("  COggSoundRead::Open error: the setup header of link %li of resource %u makes no "
                             "decoder\n",
                             nLink, unsigned(nResourceId));
            return E_FAIL;
        }
        vorbis_dsp_clear(&dsp);
    }
    return S_OK;
}

HRESULT COggSoundRead::BuildFormat()
{
    // -1 asks for the current link, which is the first one just after opening. Its format becomes
    // that of the whole sound.
    const vorbis_info* pInfo = ov_info(&m_File, -1);
    if (!pInfo || pInfo->channels < 1 || pInfo->channels > 2 || pInfo->rate <= 0)
    {
        g_Log.Printf("  COggSoundRead::Open error: %i channels; only mono and stereo play\n",
                     pInfo ? pInfo->channels : 0);
        return E_FAIL;
    }
    // Negative when the source cannot seek, as the total is then unknown.
    const ogg_int64_t nSamples = ov_pcm_total(&m_File, -1);
    if (nSamples < 0)
    {
        g_Log.Printf("  COggSoundRead::Open error: ov_pcm_total returned %lli\n", static_cast<long long>(nSamples));
        return E_FAIL;
    }
    m_Format = WAVEFORMATEX{};
    m_Format.wFormatTag = WAVE_FORMAT_PCM;
    m_Format.nChannels = WORD(pInfo->channels);
    m_Format.nSamplesPerSec = DWORD(pInfo->rate);
    m_Format.wBitsPerSample = 16;
    // Two bytes for each channel: stereo at 44100 Hz has blocks of 4 bytes and 176400 bytes a
    // second.
    m_Format.nBlockAlign = WORD(2 * pInfo->channels);
    m_Format.nAvgBytesPerSec = m_Format.nBlockAlign * m_Format.nSamplesPerSec;
    // Multiplied in 64 bits and then capped, as 44100 Hz stereo passes 32 bits after about 6.8
    // hours. The samples of all links are counted, so a chain cut short at a change of format
    // delivers less than m_nSize.
    const uint64_t nBytes = uint64_t(nSamples) * m_Format.nBlockAlign;
    m_nSize = uint32_t(std::min<uint64_t>(nBytes, std::numeric_limits<uint32_t>::max()));
    m_nLink = 0;
    m_bEnded = false;
    return S_OK;
}

HRESULT COggSoundRead::Reset()
{
    if (!m_bOpen)
        return E_FAIL;
    m_Memory.nPosition = 0;
    if (m_pFile)
        std::fseek(m_pFile, 0, SEEK_SET);
    // The steps above move only the source; this one makes vorbisfile drop what it has buffered
    // and decode from the start.
    ov_raw_seek(&m_File, 0);
    m_nLink = 0;
    // Lets a chain that ended at a change of format play again.
    m_bEnded = false;
    return S_OK;
}

// Fills the buffer as far as the stream reaches. The end is no error: it shows as S_OK with a
// count below nSize, and 0 from then on. After a stream error the count still tells how many good
// bytes came before it. nSize should be whole blocks, 4 bytes in stereo, since ov_read does not
// hand out part of one.
HRESULT COggSoundRead::Read(uint32_t nSize, void* pBuffer, uint32_t* pnRead)
{
    if (pnRead)
        *pnRead = 0;
    if (!m_bOpen || !pBuffer || !pnRead)
        return E_FAIL;
    auto* pOut = static_cast<char*>(pBuffer);
    uint32_t nRead = 0;
    while (nRead < nSize && !m_bEnded)
    {
        int nLink = 0;
        // The constants ask for little-endian, two-byte, signed samples, matching the format built
        // in BuildFormat. One call may return less than asked, hence the loop.
        const long nResult = ov_read(&m_File, pOut + nRead, int(std::min(kReadPiece, nSize - nRead)), 0, 2, 1, &nLink);
        if (nResult == 0)
            break;
        // vorbisfile resynchronises after a hole; the data goes on.
        if (nResult == OV_HOLE)
            continue;
        if (nResult < 0)
        {
            g_Log.Printf("  COggSoundRead::Read error: error in the stream\n");
            *pnRead = nRead;
            return E_FAIL;
        }
        // The piece just decoded already belongs to the new link. If the format differs, its bytes
        // lie in the buffer but are not counted, and m_bEnded keeps later calls from decoding on.
        if (nLink != m_nLink)
        {
            const vorbis_info* pInfo = ov_info(&m_File, nLink);
            if (!pInfo || pInfo->channels != m_Format.nChannels || DWORD(pInfo->rate) != m_Format.nSamplesPerSec)
            {
                g_Log.Printf("  COggSoundRead::Read: link %i has another rate or channel count; the sound ends "
                             "there\n",
                             nLink);
                m_bEnded = true;
                break;
            }
            m_nLink = nLink;
        }
        nRead += uint32_t(nResult);
    }
    *pnRead = nRead;
    return S_OK;
}

// May be called repeatedly. For a file, ov_clear has closed it, so m_pFile is only forgotten. The
// format and the size keep their last values.
HRESULT COggSoundRead::Close()
{
    if (m_bOpen)
        ov_clear(&m_File);
    m_bOpen = false;
    m_pFile = nullptr;
    m_hResource = nullptr;
    m_Memory = MemorySource{};
    return S_OK;
}

void COggSoundRead::GetFormat(WAVEFORMATEX* pFormat)
{
    if (pFormat)
        *pFormat = m_Format;
}

// Counts samples per channel, not bytes as GetSize does. A failed query that makes the difference
// negative gives 0.
uint32_t COggSoundRead::GetRemaining()
{
    if (!m_bOpen || m_bEnded)
        return 0;
    const ogg_int64_t nLeft = ov_pcm_total(&m_File, -1) - ov_pcm_tell(&m_File);
    return nLeft > 0 ? uint32_t(std::min<ogg_int64_t>(nLeft, std::numeric_limits<uint32_t>::max())) : 0;
}

double COggSoundRead::GetTime()
{
    return m_bOpen ? ov_time_tell(&m_File) : 0.0;
}

double COggSoundRead::GetDuration()
{
    return m_bOpen ? ov_time_total(&m_File, -1) : 0.0;
}

// Works like fread, but returns bytes; for vorbisfile, which asks with an item size of 1, the two
// are the same. At position 9000 of 10000, a request for 2048 gives 1000, and at the end 0.
size_t COggSoundRead::OggMemoryRead(void* pBuffer, size_t nSize, size_t nCount, void* pSource)
{
    auto* pMemory = static_cast<MemorySource*>(pSource);
    // Cannot wrap below zero: the read and the seek both keep nPosition within nSize.
    const size_t nLeft = pMemory->nSize - pMemory->nPosition;
    const size_t nBytes = nSize == 0 ? 0 : std::min(nLeft, nSize * nCount);
    std::memcpy(pBuffer, pMemory->pData + pMemory->nPosition, nBytes);
    pMemory->nPosition += nBytes;
    return nBytes;
}

int COggSoundRead::OggMemorySeek(void* pSource, ogg_int64_t nOffset, int nOrigin)
{
    auto* pMemory = static_cast<MemorySource*>(pSource);
    ogg_int64_t nBase = 0;
    if (nOrigin == SEEK_CUR)
        nBase = ogg_int64_t(pMemory->nPosition);
    else if (nOrigin == SEEK_END)
        nBase = ogg_int64_t(pMemory->nSize);
    // Targets outside the data are clamped to its ends: in 10000 bytes, -500 from the end gives
    // 9500 and +500 gives 10000. The 0 returned tells vorbisfile that the source can seek, which
    // it needs for the total length.
    const ogg_int64_t nTarget = std::max<ogg_int64_t>(0, std::min<ogg_int64_t>(nBase + nOffset, pMemory->nSize));
    pMemory->nPosition = size_t(nTarget);
    return 0;
}

// Nothing to free, as the bytes belong to the resource.
int COggSoundRead::OggMemoryClose(void*)
{
    return 0;
}

// vorbisfile learns the length of the source by seeking to its end and asking here.
long COggSoundRead::OggMemoryTell(void* pSource)
{
    return long(static_cast<MemorySource*>(pSource)->nPosition);
}
