/*
 * Keeps one sound completely decoded in a DirectSound buffer and plays it, with or without a 3D
 * position. Create has CreateStaticBuffer open a reader and size the buffer from it, then
 * FillBuffer decodes everything into that buffer. The reader is kept and rewound afterwards,
 * because RestoreBuffers, which PlayBuffer calls before each start, must fill the buffer again
 * after DirectSound has lost its memory. All objects stand in one shared list, through which
 * ToggleMuteAll reaches them. The DirectSound device and listener must exist before a sound is
 * created.
 */
#include "Engine/Sound/SoundObject.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Utils/Log.h"
#include "Sound/OggSoundRead.h"
#include "Sound/SoundErrors.h"
#include "Sound/WaveSoundRead.h"

namespace
{
constexpr uint32_t kLoadChunk = 100000;
// Without the focus a restore keeps answering DSERR_BUFFERLOST; a wallpaper
// window never gets it.
constexpr int kRestoreAttempts = 100;
constexpr DWORD kRestoreWaitMs = 10;

// A static inside the function is built on first use, so a SoundObject that is itself a global can
// register during program start.
std::vector<SoundObject*>& Registry()
{
    static std::vector<SoundObject*> s_Sounds;
    return s_Sounds;
}

// Returned by reference so that SetLoadingProgressHandler can assign through it; null means nobody
// is told.
SoundObject::CLoadingProgressHandler*& ProgressHandler()
{
    static SoundObject::CLoadingProgressHandler* s_pHandler = nullptr;
    return s_pHandler;
}
} // namespace

SoundObject::SoundObject()
{
    // Registered before there is any buffer, so whatever walks the list must cope with a null
    // m_pDSBuffer, as ToggleMute does.
    Registry().push_back(this);
}

SoundObject::~SoundObject()
{
    m_pReader.reset();
    m_p3DBuffer.Reset();
    m_pDSBuffer.Reset();
    auto& sounds = Registry();
    // A pointer left behind would make ToggleMuteAll call into a destroyed object.
    sounds.erase(std::remove(sounds.begin(), sounds.end(), this), sounds.end());
}

HRESULT SoundObject::Create(WORD nResourceId, const char* pszName, int nReaderKind, bool b3D, bool bFrequencyControl)
{
    if (!g_pDS)
    {
        g_Log.Printf("  SoundObject error: No DirectSound interface\n");
        return E_FAIL;
    }
    // The name serves the log lines: without a pszName, id 12 becomes "Sound id 12".
    // CreateStaticBuffer fills in a name only when there is none yet.
    m_Name = pszName && *pszName ? pszName : "Sound id " + std::to_string(nResourceId);
    HRESULT hr = CreateStaticBuffer(nResourceId, pszName, nReaderKind, b3D, bFrequencyControl);
    if (FAILED(hr))
        return hr;
    // Needs the buffer and the open reader left by the call above. If it fails, both stay members
    // until the next CreateStaticBuffer or the destructor.
    hr = FillBuffer();
    if (FAILED(hr))
        return hr;
    DSBCAPS caps{};
    caps.dwSize = sizeof(caps);
    m_pDSBuffer->GetCaps(&caps);
    return S_OK;
}

HRESULT SoundObject::CreateStaticBuffer(WORD nResourceId, const char* pszName, int nReaderKind, bool b3D,
                                        bool bFrequencyControl)
{
    IDirectSound8* pDS = g_pDS;
    // The listener is required for 2D sounds too.
    if (!pDS || !g_pDSListener)
    {
        g_Log.Printf("  SoundObject::CreateStaticBuffer error: No DirectSoundListener interface\n");
        return E_FAIL;
    }
    if (m_Name.empty())
        m_Name = pszName && *pszName ? pszName : "Sound id " + std::to_string(nResourceId);
    // An object may be created again. If a later step fails before the new buffer exists, the null
    // pointers make the other methods refuse.
    m_pReader.reset();
    m_p3DBuffer.Reset();
    m_pDSBuffer.Reset();

    if (nReaderKind == kReaderWave)
        m_pReader = std::make_unique<CWaveSoundRead>();
    else if (nReaderKind == kReaderOgg)
        m_pReader = std::make_unique<COggSoundRead>();
    else
        return E_FAIL;
    // Opened before the buffer is described, as both size and format come from the reader.
    HRESULT hr = m_pReader->Open(nResourceId, pszName);
    if (FAILED(hr))
        return hr;

    WAVEFORMATEX format{};
    m_pReader->GetFormat(&format);
    // DirectSound positions only one channel.
    if (b3D && format.nChannels != 1)
    {
        g_Log.Printf("  SoundObject::CreateStaticBuffer error: %s has %u channels; a 3D sound must be mono\n",
                     m_Name.c_str(), unsigned(format.nChannels));
        return E_FAIL;
    }
    // The extra bytes of a format other than PCM go to DirectSound as read.
    const auto* pWave = dynamic_cast<const CWaveSoundRead*>(m_pReader.get());
    // The pointer leads into the reader's own block, so m_pReader must stay in place until
    // CreateSoundBuffer has returned. The other readers use the plain local format.
    const WAVEFORMATEX* pFormat = pWave && pWave->GetFormatBlock().size() >= sizeof(WAVEFORMATEX)
                                      ? reinterpret_cast<const WAVEFORMATEX*>(pWave->GetFormatBlock().data())
                                      : &format;

    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    // DirectSound refuses SetVolume on a buffer made without volume control. Global focus keeps
    // the sound audible while another window is in front.
    desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    if (b3D)
        desc.dwFlags |= DSBCAPS_CTRL3D;
    if (bFrequencyControl)
        desc.dwFlags |= DSBCAPS_CTRLFREQUENCY;
    // Asked before the first Read, because CWaveSoundRead counts its size down while reading.
    desc.dwBufferBytes = m_pReader->GetSize();
    desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(pFormat);
    desc.guid3DAlgorithm = GUID_NULL;
    hr = pDS->CreateSoundBuffer(&desc, m_pDSBuffer.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr))
    {
        g_Log.Printf("  SoundObject::CreateStaticBuffer error: g_pDS->CreateSoundBuffer for %s returned %s\n",
                     m_Name.c_str(), SoundErrorName(hr));
        return hr;
    }
    m_nSize = desc.dwBufferBytes;
    // 176400 bytes at 88200 bytes per second make 2.0 seconds. ReadMMIO has refused wave files
    // with a rate of zero.
    m_fDuration = float(m_nSize) / float(format.nAvgBytesPerSec);
    m_pDSBuffer->GetFrequency(&m_nFrequency);

    if (b3D)
    {
        // This is a success code, so the FAILED test above let it through. It has to be looked at
        // before QueryInterface overwrites hr.
        if (hr == DS_NO_VIRTUALIZATION)
            g_Log.Printf(
                "  SoundObject::CreateStaticBuffer warning: CreateSoundBuffer returned DS_NO_VIRTUALIZATION\n");
        hr = m_pDSBuffer->QueryInterface(IID_IDirectSound3DBuffer8,
                                         reinterpret_cast<void**>(m_p3DBuffer.ReleaseAndGetAddressOf()));
        if (FAILED(hr))
        {
            g_Log.Printf("  SoundObject::CreateStaticBuffer error: QueryInterface for %s returned %s\n", m_Name.c_str(),
                         SoundErrorName(hr));
            return hr;
        }
        // The parameters start from what the buffer reports, and dwSize must be set for
        // DirectSound to accept the structure. From here on failures are only logged and the sound
        // stays usable. SetObjectProperties later changes this same copy and sends it whole.
        m_3DParameters = DS3DBUFFER{};
        m_3DParameters.dwSize = sizeof(m_3DParameters);
        hr = m_p3DBuffer->GetAllParameters(&m_3DParameters);
        if (FAILED(hr))
            g_Log.Printf("  SoundObject::CreateStaticBuffer error: GetAllParameters for %s returned %s\n",
                         m_Name.c_str(), SoundErrorName(hr));
        // Normal mode places the sound in the world, not relative to the listener's head.
        m_3DParameters.dwMode = DS3DMODE_NORMAL;
        hr = m_p3DBuffer->SetAllParameters(&m_3DParameters, DS3D_IMMEDIATE);
        if (FAILED(hr))
            g_Log.Printf("  SoundObject::CreateStaticBuffer error: SetAllParameters for %s returned %s\n",
                         m_Name.c_str(), SoundErrorName(hr));
    }
    return S_OK;
}

HRESULT SoundObject::FillBuffer()
{
    if (!m_pDSBuffer || !m_pReader)
        return E_FAIL;
    // Decoding goes to ordinary memory first, so the DirectSound buffer is locked just for one
    // copy and a failed Read leaves nothing locked.
    std::unique_ptr<uint8_t[]> pBlock(new (std::nothrow) uint8_t[m_nSize]);
    if (!pBlock)
    {
        g_Log.Printf("  SoundObject::FillBuffer error: no memory for the %u bytes of %s\n", unsigned(m_nSize),
                     m_Name.c_str());
        return E_OUTOFMEMORY;
    }
    uint32_t nFilled = 0;
    while (nFilled < m_nSize)
    {
        uint32_t nRead = 0;
        // Read in pieces so that the progress handler gets its turn: 250000 bytes arrive as
        // 100000, 100000 and 50000.
        const HRESULT hr = m_pReader->Read(std::min(kLoadChunk, m_nSize - nFilled), pBlock.get() + nFilled, &nRead);
        if (FAILED(hr))
            return hr;
        // Both arguments are constant: the call tells that a piece was read, not how far loading
        // has come.
        if (CLoadingProgressHandler* pHandler = ProgressHandler())
            pHandler->OnLoadingProgress(0, 0);
        // A decoder that holds less than its header announced.
        if (nRead == 0)
            break;
        nFilled += nRead;
    }
    if (nFilled < m_nSize)
    {
        WAVEFORMATEX format{};
        m_pReader->GetFormat(&format);
        // The block was not cleared when allocated, so the rest would be heard as noise. Silence
        // is the midpoint 0x80 in unsigned 8-bit samples and 0 in signed 16-bit ones.
        std::memset(pBlock.get() + nFilled, format.wBitsPerSample == 8 ? 0x80 : 0, m_nSize - nFilled);
    }
    // Rewound for the next refill, which must begin at the first sample again.
    m_pReader->Reset();

    void* pLocked = nullptr;
    DWORD nLocked = 0;
    // Locking from offset 0 over the whole length cannot wrap round, so the second pointer and
    // length are not needed.
    const HRESULT hr = m_pDSBuffer->Lock(0, m_nSize, &pLocked, &nLocked, nullptr, nullptr, 0);
    if (FAILED(hr))
    {
        g_Log.Printf("  SoundObject::FillBuffer error: m_pDSBuffer->Lock for %s returned %s\n", m_Name.c_str(),
                     SoundErrorName(hr));
        return hr;
    }
    std::memcpy(pLocked, pBlock.get(), std::min<DWORD>(nLocked, m_nSize));
    m_pDSBuffer->Unlock(pLocked, nLocked, nullptr, 0);
    return S_OK;
}

HRESULT SoundObject::RestoreBuffers()
{
    // Nothing to restore counts as success; PlayBuffer tests for the missing buffer itself.
    if (!m_pDSBuffer)
        return S_OK;
    DWORD nStatus = 0;
    HRESULT hr = m_pDSBuffer->GetStatus(&nStatus);
    if (FAILED(hr))
    {
        g_Log.Printf("  SoundObject::RestoreBuffers error: m_pDSBuffer->GetStatus for %s returned %s\n", m_Name.c_str(),
                     SoundErrorName(hr));
        return hr;
    }
    if (!(nStatus & DSBSTATUS_BUFFERLOST))
        return S_OK;
    hr = m_pDSBuffer->Restore();
    // With the first try above there are at most 100 attempts and 99 waits of 10 ms, so the caller
    // may be held up for about a second.
    for (int nAttempt = 1; hr == DSERR_BUFFERLOST && nAttempt < kRestoreAttempts; ++nAttempt)
    {
        Sleep(kRestoreWaitMs);
        hr = m_pDSBuffer->Restore();
    }
    if (FAILED(hr))
    {
        g_Log.Printf("  SoundObject::RestoreBuffers error: m_pDSBuffer->Restore for %s returned %s\n", m_Name.c_str(),
                     SoundErrorName(hr));
        return hr;
    }
    // Restore brings back the memory but not its contents.
    return FillBuffer();
}

HRESULT SoundObject::PlayBuffer(bool bLooping)
{
    if (!m_pDSBuffer)
        return E_FAIL;
    HRESULT hr = RestoreBuffers();
    if (FAILED(hr))
        return hr;
    DWORD nStatus = 0;
    hr = m_pDSBuffer->GetStatus(&nStatus);
    if (FAILED(hr))
    {
        g_Log.Printf("  SoundObject::PlayBuffer error: m_pDSBuffer->GetStatus for %s returned %s\n", m_Name.c_str(),
                     SoundErrorName(hr));
        return hr;
    }
    if (nStatus & DSBSTATUS_PLAYING)
        SetPlayPosition(0.0f);
    else
    {
        hr = m_pDSBuffer->Play(0, 0, bLooping ? DSBPLAY_LOOPING : 0);
        if (FAILED(hr))
            return hr;
    }
    m_bPlaying = true;
    m_bLooping = bLooping;
    return S_OK;
}

void SoundObject::Stop()
{
    if (!m_pDSBuffer || FAILED(m_pDSBuffer->Stop()))
        return;
    m_bPlaying = false;
    // DirectSound's Stop keeps the play position; without this the next Play would go on from the
    // middle.
    m_pDSBuffer->SetCurrentPosition(0);
}

bool SoundObject::IsPlaying()
{
    if (!m_pDSBuffer)
        return false;
    // DirectSound is asked instead of m_bPlaying, which PlayBuffer sets and which does not change
    // when a sound simply runs out.
    DWORD nStatus = 0;
    return SUCCEEDED(m_pDSBuffer->GetStatus(&nStatus)) && (nStatus & DSBSTATUS_PLAYING);
}

HRESULT SoundObject::SetVolume(int nPercent)
{
    // Stored even without a buffer or while muted, so that ToggleMute can apply it later.
    m_nVolume = std::max(0, std::min(100, nPercent));
    if (!m_pDSBuffer)
        return E_FAIL;
    int nValue = m_nVolume;
    // Scales the percentage into the range: with 40 to 80, a volume of 50 becomes 60.
    if (m_nVolumeMin != 0 || m_nVolumeMax != 100)
        nValue = int(m_nVolumeMin + m_nVolume * 0.01 * (m_nVolumeMax - m_nVolumeMin));
    // While muted the new volume is only remembered; E_FAIL says that the buffer was not changed.
    if (m_bMuted)
        return E_FAIL;
    return m_pDSBuffer->SetVolume(VolumeToAttenuation(nValue));
}

int SoundObject::GetVolume()
{
    if (!m_pDSBuffer)
        return 0;
    // Read from the buffer and not from m_nVolume, so the scaling by the range shows: 50 in a
    // range of 40 to 80 comes back as about 60.
    LONG nAttenuation = 0;
    const HRESULT hr = m_pDSBuffer->GetVolume(&nAttenuation);
    if (FAILED(hr))
    {
        g_Log.Printf("  SoundObject::GetVolume error: GetVolume for %s returned %s\n", m_Name.c_str(),
                     SoundErrorName(hr));
        return 0;
    }
    return AttenuationToVolume(nAttenuation);
}

void SoundObject::SetVolumeRange(int nMinimum, int nMaximum)
{
    // Takes effect with the next SetVolume; the buffer is not touched here.
    m_nVolumeMin = std::max(0, std::min(100, nMinimum));
    m_nVolumeMax = std::max(0, std::min(100, nMaximum));
}

void SoundObject::SetPosition(const D3DVECTOR& vPosition)
{
    m_vPosition = vPosition;
    if (m_p3DBuffer)
    {
        // m_vPosition keeps the caller's axes; only the copy for DirectSound is converted.
        const D3DVECTOR v = ToDirectSoundAxes(vPosition);
        m_p3DBuffer->SetPosition(v.x, v.y, v.z, DS3D_IMMEDIATE);
    }
}

HRESULT SoundObject::SetObjectProperties(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, float fMinDistance,
                                         float fMaxDistance)
{
    m_vPosition = vPosition;
    m_3DParameters.vPosition = ToDirectSoundAxes(vPosition);
    m_3DParameters.vVelocity = ToDirectSoundAxes(vVelocity);
    // Keeps the minimum distance above zero, even for a zero or negative argument.
    m_fMinDistance = std::max(fMinDistance, FLT_EPSILON);
    m_fMaxDistance = fMaxDistance;
    m_3DParameters.flMinDistance = m_fMinDistance;
    m_3DParameters.flMaxDistance = m_fMaxDistance;
    // A sound without a 3D buffer returns E_FAIL, though the values above have been stored.
    if (!m_p3DBuffer)
        return E_FAIL;
    const HRESULT hr = m_p3DBuffer->SetAllParameters(&m_3DParameters, DS3D_IMMEDIATE);
    if (FAILED(hr))
        g_Log.Printf("  SoundObject::SetObjectProperties error: SetAllParameters for %s returned %s\n", m_Name.c_str(),
                     SoundErrorName(hr));
    return hr;
}

HRESULT SoundObject::SetPlayPosition(float fSeconds)
{
    if (!m_p3DBuffer || !(fSeconds < m_fDuration))
        return E_FAIL;
    // 0.5 s into a sound of 2.0 s and 176400 bytes is byte 44100. The comparison above has already
    // refused a duration of zero, so the division holds.
    return m_pDSBuffer->SetCurrentPosition(DWORD(fSeconds / m_fDuration * float(m_nSize)));
}

void SoundObject::ToggleMute()
{
    if (m_bMuted)
    {
        // Cleared first, because SetVolume leaves the buffer alone while the flag is set.
        m_bMuted = false;
        SetVolume(m_nVolume);
        return;
    }
    // Goes to the buffer directly so that m_nVolume keeps the value to return to.
    if (m_pDSBuffer)
        m_pDSBuffer->SetVolume(DSBVOLUME_MIN);
    m_bMuted = true;
}

void SoundObject::ToggleMuteAll()
{
    // Each sound flips its own flag, so one that was muted by itself becomes audible while the
    // others fall silent.
    for (SoundObject* pSound : Registry())
        pSound->ToggleMute();
}

const std::vector<SoundObject*>& SoundObject::GetSounds()
{
    return Registry();
}

void SoundObject::SetLoadingProgressHandler(CLoadingProgressHandler* pHandler)
{
    // Shared by all sounds and not owned: the handler must live until it is replaced or set to
    // null.
    ProgressHandler() = pHandler;
}
