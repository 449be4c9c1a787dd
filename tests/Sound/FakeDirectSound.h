#pragma once
// A DirectSound device that plays nothing, for the failure paths of sounds
// and streams. It keeps each buffer's flags and scripts what its buffers
// answer: Lock results in turn, a lost buffer and its Restore results, and
// a Lock that waits until the test lets it go. It records the bytes that
// every Unlock hands back, in order, so a test sees exactly what a stream
// wrote into its ring. A buffer's play cursor
// follows the end of the last lock, so a stream's ring always reads as
// played out and its decoder keeps filling. Buffers are called from the
// streams' threads: the device locks its state. The test owns the device
// and releases every sound and stream before it goes.

#include <windows.h>

#include <mmsystem.h>
#include <dsound.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class FakeDirectSound : public IDirectSound8
{
public:
    FakeDirectSound();
    virtual ~FakeDirectSound();
    FakeDirectSound(const FakeDirectSound&) = delete;
    FakeDirectSound& operator=(const FakeDirectSound&) = delete;

    // The next Lock calls of any buffer answer these in turn (a success is
    // a real lock), then every Lock succeeds.
    void ScriptLocks(const std::vector<HRESULT>& results);
    // Every buffer reads as lost, and Restore answers these in turn, then
    // keeps the last; a successful Restore finds the buffer again.
    void LoseBuffers(const std::vector<HRESULT>& restoreResults);
    // The next Lock waits, once it has signalled LockEntered, until
    // ReleaseLock.
    void HoldNextLock();
    HANDLE LockEntered() const { return m_hEntered; }
    void ReleaseLock();

    std::vector<DWORD> BufferFlags();
    // The bytes of every Unlock so far, in order; the record stops growing
    // at kWrittenLimit, since a free-running stream writes without pause.
    static constexpr size_t kWrittenLimit = 1 << 20;
    std::vector<uint8_t> Written();
    void ClearWritten();
    unsigned LockCount();
    unsigned RestoreCount();

    // Called by the buffers.
    HRESULT NextLockResult();
    bool IsLost();
    HRESULT NextRestoreResult();
    void RecordWritten(const void* pFirst, DWORD nFirst, const void* pSecond, DWORD nSecond);

    // IUnknown: the test's object, never deleted by Release.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppObject) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

    // IDirectSound8
    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC pDesc, LPLPDIRECTSOUNDBUFFER ppBuffer, IUnknown* pOuter) override;
    STDMETHOD(GetCaps)(LPDSCAPS pCaps) override;
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER pOriginal, LPLPDIRECTSOUNDBUFFER ppDuplicate) override;
    STDMETHOD(SetCooperativeLevel)(HWND hWnd, DWORD nLevel) override;
    STDMETHOD(Compact)() override;
    STDMETHOD(GetSpeakerConfig)(LPDWORD pnConfig) override;
    STDMETHOD(SetSpeakerConfig)(DWORD nConfig) override;
    STDMETHOD(Initialize)(LPCGUID pGuid) override;
    STDMETHOD(VerifyCertification)(LPDWORD pnCertified) override;

private:
    std::mutex m_Lock;
    ULONG m_nRefs = 1;
    std::vector<DWORD> m_Flags;
    std::deque<HRESULT> m_LockResults;
    unsigned m_nLocks = 0;
    bool m_bLost = false;
    std::deque<HRESULT> m_RestoreResults;
    unsigned m_nRestores = 0;
    std::vector<uint8_t> m_Written;
    bool m_bHoldNextLock = false;
    HANDLE m_hEntered;
    HANDLE m_hRelease;
};
