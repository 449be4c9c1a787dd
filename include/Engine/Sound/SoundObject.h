#pragma once
// One sound held whole in a static DirectSound buffer, 2D or 3D, decoded
// once at load by a reader that stays open so that a lost buffer can be
// filled again. Main thread only. A sound without a buffer (no device, a
// failed load) takes every call and does nothing.

#include <windows.h>

#include <mmsystem.h>
#include <dsound.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"

class CSoundRead;

class SoundObject
{
public:
    static constexpr int kReaderWave = 0;
    static constexpr int kReaderOgg = 1;

    // Called after every decoded chunk of a load, so that a long load keeps
    // the loading screen alive. May dispatch window messages.
    class CLoadingProgressHandler
    {
    public:
        virtual void OnLoadingProgress(int nDone, int nTotal) = 0;

    protected:
        ~CLoadingProgressHandler() = default;
    };

    SoundObject();
    ~SoundObject();
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    // The resource of the id, or with id 0 the resource or else the file of
    // the name, read as RIFF/WAVE (kReaderWave) or Ogg Vorbis (kReaderOgg).
    // 3D sounds must be mono.
    HRESULT Create(WORD nResourceId, const char* pszName, int nReaderKind, bool b3D, bool bFrequencyControl);
    HRESULT CreateStaticBuffer(WORD nResourceId, const char* pszName, int nReaderKind, bool b3D,
                               bool bFrequencyControl);
    // Decodes the whole sound into the buffer; data the reader cannot
    // deliver is silence.
    HRESULT FillBuffer();
    // Restores and refills a lost buffer; gives up after about a second.
    HRESULT RestoreBuffers();
    // A playing 3D sound starts over; a playing 2D sound goes on.
    HRESULT PlayBuffer(bool bLooping);
    void Stop();
    bool IsPlaying();
    // Percent 0..100 within the volume range; E_FAIL while muted (the value
    // is kept for the unmute) and without a buffer.
    HRESULT SetVolume(int nPercent);
    int GetVolume();
    void SetVolumeRange(int nMinimum, int nMaximum);
    void SetPosition(const D3DVECTOR& vPosition);
    HRESULT SetObjectProperties(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, float fMinDistance,
                                float fMaxDistance);
    // 3D sounds only, and below the duration.
    HRESULT SetPlayPosition(float fSeconds);

    bool HasBuffer() const { return m_pDSBuffer.Get() != nullptr; }
    bool Has3DBuffer() const { return m_p3DBuffer.Get() != nullptr; }
    const std::string& GetName() const { return m_Name; }
    float GetDuration() const { return m_fDuration; }
    uint32_t GetSize() const { return m_nSize; }
    bool IsMuted() const { return m_bMuted; }
    float GetMinDistance() const { return m_fMinDistance; }

    // Mutes the sound, or unmutes it at its last volume.
    void ToggleMute();
    // ToggleMute on every live sound.
    static void ToggleMuteAll();
    // Every live sound, in order of construction.
    static const std::vector<SoundObject*>& GetSounds();
    // Null unregisters.
    static void SetLoadingProgressHandler(CLoadingProgressHandler* pHandler);

private:
    ComPtr<IDirectSoundBuffer> m_pDSBuffer;
    ComPtr<IDirectSound3DBuffer8> m_p3DBuffer;
    DS3DBUFFER m_3DParameters{};
    uint32_t m_nSize = 0;
    float m_fDuration = 0.0f;
    std::unique_ptr<CSoundRead> m_pReader;
    bool m_bPlaying = false;
    std::string m_Name;
    int m_nVolumeMin = 0;
    int m_nVolumeMax = 100;
    int m_nVolume = 100;
    bool m_bMuted = false;
    D3DVECTOR m_vPosition{};
    float m_fMinDistance = 0.0f;
    float m_fMaxDistance = 0.0f;
    DWORD m_nFrequency = 0;
    bool m_bLooping = false;
};
