/*
 * Buffers are plain memory, and their failures come from scripts kept in the device. A buffer's
 * Lock and Restore ask the device for the next scripted answer, and its Unlock hands the written
 * bytes back to be recorded. Each buffer has a mutex for its cursor and playing flag, and the
 * device has one for scripts, counters and records. Where both are held, the buffer's is taken
 * first, so device code must not call into a buffer while holding its own.
 */
#include "FakeDirectSound.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{
using Guard = std::lock_guard<std::mutex>;

// Starts with one reference, which belongs to the caller of CreateSoundBuffer, and deletes itself
// when the last is released. Holding a buffer does not add a reference to the device.
class FakeSoundBuffer : public IDirectSoundBuffer
{
public:
    // The memory starts zeroed. A description without a format is accepted and gives frequency 0.
    FakeSoundBuffer(FakeDirectSound& device, const DSBUFFERDESC& desc)
        : m_Device(device), m_nFlags(desc.dwFlags), m_Bytes(desc.dwBufferBytes),
          m_nFrequency(desc.lpwfxFormat ? desc.lpwfxFormat->nSamplesPerSec : 0)
    {
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppObject) override
    {
        // Only these two interfaces are answered; a request for IDirectSoundBuffer8 fails with a
        // null pointer.
        if (riid != IID_IUnknown && riid != IID_IDirectSoundBuffer)
        {
            *ppObject = nullptr;
            return E_NOINTERFACE;
        }
        *ppObject = this;
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return InterlockedIncrement(&m_nRefs); }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is kept in a local because the member is gone after the delete.
        const ULONG nRefs = InterlockedDecrement(&m_nRefs);
        if (nRefs == 0)
            delete this;
        return nRefs;
    }

    STDMETHOD(GetCaps)(LPDSBCAPS pCaps) override
    {
        pCaps->dwFlags = m_nFlags;
        pCaps->dwBufferBytes = DWORD(m_Bytes.size());
        return DS_OK;
    }
    STDMETHOD(GetCurrentPosition)(LPDWORD pnPlay, LPDWORD pnWrite) override
    {
        // Play and write cursor are the same position, and either pointer may be null.
        Guard lock(m_Lock);
        if (pnPlay)
            *pnPlay = m_nCursor;
        if (pnWrite)
            *pnWrite = m_nCursor;
        return DS_OK;
    }
    STDMETHOD(GetFormat)(LPWAVEFORMATEX, DWORD, LPDWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetVolume)(LPLONG pnVolume) override
    {
        *pnVolume = m_nVolume;
        return DS_OK;
    }
    STDMETHOD(GetPan)(LPLONG pnPan) override
    {
        *pnPan = 0;
        return DS_OK;
    }
    STDMETHOD(GetFrequency)(LPDWORD pnFrequency) override
    {
        *pnFrequency = m_nFrequency;
        return DS_OK;
    }
    STDMETHOD(GetStatus)(LPDWORD pnStatus) override
    {
        // Loss hides playing: a lost buffer reports only DSBSTATUS_BUFFERLOST, even after Play.
        // IsLost takes the device's mutex inside this one.
        Guard lock(m_Lock);
        *pnStatus = m_Device.IsLost() ? DSBSTATUS_BUFFERLOST : m_bPlaying ? DSBSTATUS_PLAYING : 0;
        return DS_OK;
    }
    STDMETHOD(Initialize)(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
    STDMETHOD(Lock)
    (DWORD nOffset, DWORD nBytes, LPVOID* ppFirst, LPDWORD pnFirst, LPVOID* ppSecond, LPDWORD pnSecond,
     DWORD nFlags) override
    {
        // Outside the buffer's lock: a held lock must not block the queries.
        const HRESULT hr = m_Device.NextLockResult();
        // A scripted failure leaves the out parameters and the cursor untouched, but LockCount has
        // already counted it.
        if (FAILED(hr))
            return hr;
        Guard lock(m_Lock);
        const DWORD nSize = DWORD(m_Bytes.size());
        // The flags replace the caller's offset and size before the range check, so the ignored
        // arguments may hold anything.
        if (nFlags & DSBLOCK_FROMWRITECURSOR)
            nOffset = m_nCursor;
        if (nFlags & DSBLOCK_ENTIREBUFFER)
            nBytes = nSize;
        if (nOffset >= nSize || nBytes > nSize)
            return DSERR_INVALIDPARAM;
        *ppFirst = m_Bytes.data() + nOffset;
        *pnFirst = std::min(nBytes, nSize - nOffset);
        // A range past the end wraps to the start. With 1000 bytes, offset 800 and 300 wanted, the
        // first part is 200 bytes at 800 and the second is 100 bytes at 0. Without a wrap the
        // second pointer is null.
        if (ppSecond)
            *ppSecond = nBytes > *pnFirst ? m_Bytes.data() : nullptr;
        if (pnSecond)
            *pnSecond = nBytes - *pnFirst;
        // In the same example the cursor lands on 1100 % 1000 = 100; a lock ending exactly at the
        // end puts it at 0.
        m_nCursor = (nOffset + nBytes) % nSize;
        return DS_OK;
    }
    STDMETHOD(Play)(DWORD, DWORD, DWORD) override
    {
        Guard lock(m_Lock);
        // Playing does not move the cursor; only Lock and SetCurrentPosition do.
        m_bPlaying = true;
        return DS_OK;
    }
    STDMETHOD(SetCurrentPosition)(DWORD nPosition) override
    {
        Guard lock(m_Lock);
        m_nCursor = nPosition;
        return DS_OK;
    }
    STDMETHOD(SetFormat)(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
    STDMETHOD(SetVolume)(LONG nVolume) override
    {
        m_nVolume = nVolume;
        return DS_OK;
    }
    STDMETHOD(SetPan)(LONG) override { return DS_OK; }
    STDMETHOD(SetFrequency)(DWORD nFrequency) override
    {
        m_nFrequency = nFrequency;
        return DS_OK;
    }
    STDMETHOD(Stop)() override
    {
        Guard lock(m_Lock);
        m_bPlaying = false;
        return DS_OK;
    }
    STDMETHOD(Unlock)(LPVOID pFirst, DWORD nFirst, LPVOID pSecond, DWORD nSecond) override
    {
        m_Device.RecordWritten(pFirst, nFirst, pSecond, nSecond);
        return DS_OK;
    }
    STDMETHOD(Restore)() override { return m_Device.NextRestoreResult(); }

private:
    // Private, so that only Release can destroy a buffer.
    virtual ~FakeSoundBuffer() = default;

    FakeDirectSound& m_Device; // outlives its buffers
    const DWORD m_nFlags;
    std::mutex m_Lock;
    LONG m_nRefs = 1;
    std::vector<uint8_t> m_Bytes;
    DWORD m_nCursor = 0;
    DWORD m_nFrequency;
    LONG m_nVolume = 0;
    bool m_bPlaying = false;
};
} // namespace

// Both events reset themselves after one wait, so every held Lock needs its own ReleaseLock. A
// ReleaseLock that comes early stays signalled and lets the next held Lock straight through.
FakeDirectSound::FakeDirectSound()
    : m_hEntered(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_hRelease(CreateEventA(nullptr, FALSE, FALSE, nullptr))
{
}

FakeDirectSound::~FakeDirectSound()
{
    CloseHandle(m_hEntered);
    CloseHandle(m_hRelease);
}

// Replaces whatever an earlier script left unused.
void FakeDirectSound::ScriptLocks(const std::vector<HRESULT>& results)
{
    Guard lock(m_Lock);
    m_LockResults.assign(results.begin(), results.end());
}

// The loss belongs to the device, so one successful Restore of any buffer ends it for all. With an
// empty list the first Restore succeeds.
void FakeDirectSound::LoseBuffers(const std::vector<HRESULT>& restoreResults)
{
    Guard lock(m_Lock);
    m_bLost = true;
    m_RestoreResults.assign(restoreResults.begin(), restoreResults.end());
}

void FakeDirectSound::HoldNextLock()
{
    Guard lock(m_Lock);
    m_bHoldNextLock = true;
}

void FakeDirectSound::ReleaseLock()
{
    SetEvent(m_hRelease);
}

std::vector<DWORD> FakeDirectSound::BufferFlags()
{
    Guard lock(m_Lock);
    // Returned as a copy made under the lock, since other threads may be adding to it.
    return m_Flags;
}

std::vector<uint8_t> FakeDirectSound::Written()
{
    Guard lock(m_Lock);
    return m_Written;
}

void FakeDirectSound::ClearWritten()
{
    Guard lock(m_Lock);
    m_Written.clear();
}

unsigned FakeDirectSound::LockCount()
{
    Guard lock(m_Lock);
    return m_nLocks;
}

unsigned FakeDirectSound::RestoreCount()
{
    Guard lock(m_Lock);
    return m_nRestores;
}

HRESULT FakeDirectSound::NextLockResult()
{
    bool bHold = false;
    HRESULT hr = DS_OK;
    {
        Guard lock(m_Lock);
        ++m_nLocks;
        // Takes and clears the request in one step, so exactly one Lock waits.
        std::swap(bHold, m_bHoldNextLock);
        if (!m_LockResults.empty())
        {
            hr = m_LockResults.front();
            m_LockResults.pop_front();
        }
    }
    // Waits with the mutex released, so the test can still query the device and other buffers can
    // go on. The result was picked before, so a script set during the wait does not change it.
    if (bHold)
    {
        // Signalled before the wait, so whoever waits on LockEntered knows the caller is inside
        // Lock.
        SetEvent(m_hEntered);
        WaitForSingleObject(m_hRelease, INFINITE);
    }
    return hr;
}

bool FakeDirectSound::IsLost()
{
    Guard lock(m_Lock);
    return m_bLost;
}

HRESULT FakeDirectSound::NextRestoreResult()
{
    Guard lock(m_Lock);
    ++m_nRestores;
    HRESULT hr = DS_OK;
    if (!m_RestoreResults.empty())
    {
        hr = m_RestoreResults.front();
        // The last answer stays in place. {DSERR_BUFFERLOST, DS_OK} fails once, then succeeds and
        // clears the loss; {DSERR_BUFFERLOST} alone keeps the buffers lost until a new script.
        if (m_RestoreResults.size() > 1)
            m_RestoreResults.pop_front();
    }
    if (SUCCEEDED(hr))
        m_bLost = false;
    return hr;
}

void FakeDirectSound::RecordWritten(const void* pFirst, DWORD nFirst, const void* pSecond, DWORD nSecond)
{
    Guard lock(m_Lock);
    for (const auto& part : {std::make_pair(pFirst, nFirst), std::make_pair(pSecond, nSecond)})
    {
        // Worked out anew for each part, as the first may use up the room. With 1048000 bytes
        // recorded of 1048576, 576 more are taken and the rest is dropped. The inner min keeps the
        // unsigned difference from wrapping.
        const size_t nRoom = kWrittenLimit - std::min(kWrittenLimit, m_Written.size());
        const uint8_t* pBytes = static_cast<const uint8_t*>(part.first);
        // The second part is null when the lock did not wrap.
        if (pBytes)
            m_Written.insert(m_Written.end(), pBytes, pBytes + std::min<size_t>(part.second, nRoom));
    }
}

HRESULT FakeDirectSound::QueryInterface(REFIID riid, void** ppObject)
{
    // IDirectSound8 derives from IDirectSound, so one pointer serves all three.
    if (riid != IID_IUnknown && riid != IID_IDirectSound && riid != IID_IDirectSound8)
    {
        *ppObject = nullptr;
        return E_NOINTERFACE;
    }
    *ppObject = this;
    AddRef();
    return S_OK;
}

ULONG FakeDirectSound::AddRef()
{
    Guard lock(m_Lock);
    return ++m_nRefs;
}

ULONG FakeDirectSound::Release()
{
    Guard lock(m_Lock);
    return --m_nRefs;
}

HRESULT FakeDirectSound::CreateSoundBuffer(LPCDSBUFFERDESC pDesc, LPLPDIRECTSOUNDBUFFER ppBuffer, IUnknown*)
{
    // A refused description leaves no entry in BufferFlags.
    if (!pDesc || !ppBuffer || pDesc->dwSize != sizeof(DSBUFFERDESC) || pDesc->dwBufferBytes == 0)
        return DSERR_INVALIDPARAM;
    {
        // The lock covers only the list, which keeps the flags in order of creation.
        Guard lock(m_Lock);
        m_Flags.push_back(pDesc->dwFlags);
    }
    *ppBuffer = new FakeSoundBuffer(*this, *pDesc);
    return DS_OK;
}

HRESULT FakeDirectSound::GetCaps(LPDSCAPS)
{
    return E_NOTIMPL;
}

HRESULT FakeDirectSound::DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER)
{
    return E_NOTIMPL;
}

HRESULT FakeDirectSound::SetCooperativeLevel(HWND, DWORD)
{
    return DS_OK;
}

HRESULT FakeDirectSound::Compact()
{
    return DS_OK;
}

HRESULT FakeDirectSound::GetSpeakerConfig(LPDWORD pnConfig)
{
    *pnConfig = DSSPEAKER_STEREO;
    return DS_OK;
}

HRESULT FakeDirectSound::SetSpeakerConfig(DWORD)
{
    return DS_OK;
}

HRESULT FakeDirectSound::Initialize(LPCGUID)
{
    return DSERR_ALREADYINITIALIZED;
}

HRESULT FakeDirectSound::VerifyCertification(LPDWORD)
{
    return E_NOTIMPL;
}
