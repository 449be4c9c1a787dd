/*
 * Stands in for the sound system so that tests can check which calls were made and in what order.
 * The system, its sounds and its music player all write to the one Calls list through Record, and
 * the sounds and the player hold a reference back to the system for this. A test can preset the
 * results and volumes that the calls return, then look up the recorded texts with Has and Count.
 * The system must outlive every sound and player it made, since their destructors record too.
 */
#pragma once
// A sound system that plays nothing and records every call, in order, as
// text ("InitDirectSound", "rain.ogg SetVolume 50", "music SetVolume 0"),
// each also written to the log as "Sound: <call>\n" so that a test
// screensaver's log shows them among its own lines.

#include "Engine/D3DApplication/SoundSystem.h"
#include "Engine/Utils/Log.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RecordingSoundSystem : public D3DApp::ISoundSystem
{
public:
    // Returned by the matching call, which is recorded even when the preset result is a failure.
    HRESULT hrInitDirectSound = S_OK;
    HRESULT hrSetDistanceFactor = S_OK;
    HRESULT hrCreateSound = S_OK;
    // What every buffer reports as its volume (percent) when set; else the
    // volume last set.
    std::optional<int> ReportedVolume;
    // Gives each sound created afterwards a 3D buffer, even one that did not ask for it.
    bool b3DBuffers = false;

    std::vector<std::string> Calls;

    void Record(const std::string& call)
    {
        Calls.push_back(call);
        g_Log.Printf("Sound: %s\n", call.c_str());
    }
    // Compares whole texts: "rain.ogg SetVolume 5" does not count "rain.ogg SetVolume 50".
    size_t Count(const std::string& call) const { return std::count(Calls.begin(), Calls.end(), call); }
    bool Has(const std::string& call) const { return Count(call) > 0; }

    class Sound : public D3DApp::ISound
    {
    public:
        explicit Sound(RecordingSoundSystem& system) : m_System(system) {}
        // A sound destroyed before its Create is recorded as "unnamed Release".
        ~Sound() override { m_System.Record(m_Name + " Release"); }

        HRESULT Create(WORD nId, const char* pszName, bool bOgg, bool b3D, bool) override
        {
            // A null or empty name falls back to the resource number, so id 7 is recorded as
            // "Sound id 7".
            m_Name = pszName && *pszName ? pszName : "Sound id " + std::to_string(nId);
            m_System.Record(m_Name + " Create " + (bOgg ? "Ogg" : "WAVE") + (b3D ? " 3D" : ""));
            // The name is already set here, so a sound that fails still records its later calls
            // under it, but has no buffer.
            if (FAILED(m_System.hrCreateSound))
                return m_System.hrCreateSound;
            m_bBuffer = true;
            m_b3D = b3D || m_System.b3DBuffers;
            return S_OK;
        }
        bool HasBuffer() const override { return m_bBuffer; }
        bool Has3DBuffer() const override { return m_b3D; }
        HRESULT SetVolume(int nPercent) override
        {
            m_System.Record(m_Name + " SetVolume " + std::to_string(nPercent));
            // The volume is kept even without a buffer, though the call then returns E_FAIL.
            m_nVolume = nPercent;
            return m_bBuffer ? S_OK : E_FAIL;
        }
        int GetVolume() override
        {
            m_System.Record(m_Name + " GetVolume");
            // With a buffer, ReportedVolume overrides the volume last set; without one the answer
            // is 0 whatever was set.
            return m_bBuffer ? m_System.ReportedVolume.value_or(m_nVolume) : 0;
        }
        HRESULT Play(bool bLooping) override
        {
            m_System.Record(m_Name + (bLooping ? " Play looped" : " Play"));
            // Without a buffer Play still returns S_OK, but the sound does not count as playing.
            m_bPlaying = m_bBuffer;
            return S_OK;
        }
        void Stop() override
        {
            m_System.Record(m_Name + " Stop");
            m_bPlaying = false;
        }
        // Not recorded, so polling does not fill Calls. A started sound stays playing until Stop
        // or Finish, as no time passes for it.
        bool IsPlaying() override { return m_bPlaying; }
        HRESULT SetObjectProperties(const D3DVECTOR&, const D3DVECTOR&, float fMin, float fMax) override
        {
            // The distances are cut to whole numbers, so 2.9 is recorded as 2; the two vectors are
            // left out of the text.
            m_System.Record(m_Name + " SetObjectProperties " + std::to_string(static_cast<int>(fMin)) + " " +
                            std::to_string(static_cast<int>(fMax)));
            return m_b3D ? S_OK : E_FAIL;
        }
        // Ends a playing sound, as the end of its data would.
        void Finish() { m_bPlaying = false; }
        const std::string& GetName() const override { return m_Name; }

    private:
        RecordingSoundSystem& m_System;
        std::string m_Name = "unnamed";
        bool m_bBuffer = false;
        bool m_b3D = false;
        int m_nVolume = 0;
        bool m_bPlaying = false;
    };

    class MusicPlayer : public D3DApp::IMusicPlayer
    {
    public:
        explicit MusicPlayer(RecordingSoundSystem& system) : m_System(system) {}
        // Differs from the "music Release" entry, so a test can tell the Release call from the
        // destruction of the object.
        ~MusicPlayer() override { m_System.Record("music deleted"); }
        bool AddTrack(const D3DApp::MusicTrack& track) override
        {
            m_System.Record("music AddTrack " + track.name + " " + std::to_string(track.nResourceId) + " kind " +
                            std::to_string(track.nKind));
            return true;
        }
        void Play(bool bLooping, bool bFading) override
        {
            m_System.Record(std::string("music Play") + (bLooping ? " looped" : "") + (bFading ? " fading" : ""));
        }
        void Update() override { m_System.Record("music Update"); }
        void SetVolume(int nPercent) override { m_System.Record("music SetVolume " + std::to_string(nPercent)); }
        void StopAndRemoveTracks() override { m_System.Record("music StopAndRemoveTracks"); }
        void ToggleMute() override { m_System.Record("music ToggleMute"); }
        void Release() override { m_System.Record("music Release"); }

    private:
        RecordingSoundSystem& m_System;
    };

    HRESULT InitDirectSound(HWND) override
    {
        Record("InitDirectSound");
        return hrInitDirectSound;
    }
    HRESULT SetDistanceFactor(float fFactor) override
    {
        // std::to_string writes six decimals, so a factor of 1 is recorded as "SetDistanceFactor
        // 1.000000".
        Record("SetDistanceFactor " + std::to_string(fFactor));
        return hrSetDistanceFactor;
    }
    HRESULT SetListener(const D3DVECTOR& vPosition, const D3DVECTOR&, const D3DVECTOR& vFront, const D3DVECTOR& vTop,
                        float) override
    {
        Record("SetListener");
        // The vectors are kept as values instead of text, and only those of the latest call
        // remain.
        Position = vPosition;
        Front = vFront;
        Top = vTop;
        return S_OK;
    }
    // Records nothing itself; the sound's own Create makes the first entry.
    std::unique_ptr<D3DApp::ISound> CreateSound() override { return std::make_unique<Sound>(*this); }
    std::unique_ptr<D3DApp::IMusicPlayer> CreateMusicPlayer() override
    {
        Record("CreateMusicPlayer");
        return std::make_unique<MusicPlayer>(*this);
    }
    void UpdateSounds() override { Record("UpdateSounds"); }
    void ToggleMuteAllSounds() override { Record("ToggleMuteAllSounds"); }
    void SetLoadingProgressHandler(std::function<void()> handler) override
    {
        // The handler must be tested before the move below, which leaves it in an unspecified
        // state.
        Record(handler ? "SetLoadingProgressHandler" : "SetLoadingProgressHandler none");
        ProgressHandler = std::move(handler);
    }
    void ReleaseDirectSound() override { Record("ReleaseDirectSound"); }

    // The handler last set, for a test to call as loading would; it is empty after
    // "SetLoadingProgressHandler none", and calling it then throws std::bad_function_call.
    std::function<void()> ProgressHandler;
    D3DVECTOR Position = {};
    D3DVECTOR Front = {};
    D3DVECTOR Top = {};
};
