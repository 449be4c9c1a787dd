#pragma once
// A media file played through an in-process DirectShow filter graph, with
// a completion thread that rewinds a looping file at its end and stops a
// file played once. Main thread apart from that thread.

#include <windows.h>

#include <dshow.h>

#include <mutex>
#include <string>

#include "Engine/Utils/ComPtr.h"
#include "Sound/MusicTrack.h"
#include "Sound/Thread.h"

class DirectShowObject : public CThreadImpl<DirectShowObject>, public IMusicTrackPlayer
{
public:
    static constexpr int kStateNone = 0;
    static constexpr int kStateStopped = 1;
    static constexpr int kStatePlaying = 2;
    // Longer names would be cut on the way to UTF-16 and open another file.
    static constexpr size_t kMaxName = 259;

    DirectShowObject() = default;
    ~DirectShowObject() override;

    // The graph for the file; false (logged) when it cannot be built.
    bool Open(const std::string& name);

    void Play(bool bLooping) override;
    void Stop() override { StopGraph(); }
    void SetVolume(int nPercent) override { SetAudioVolume(nPercent); }
    bool IsPlaying() override { return GetState() == kStatePlaying; }
    void ToggleMute() override;
    void GetPosition(double& fPosition, double& fDuration) override;

    // False without a media control; true at once when stopped.
    bool StopGraph();
    bool Rewind();
    bool SetAudioVolume(int nPercent);
    int GetState();

    // The completion thread.
    DWORD Run();

private:
    ComPtr<IGraphBuilder> m_pGraphBuilder;
    ComPtr<IMediaControl> m_pMediaControl;
    ComPtr<IMediaPosition> m_pMediaPosition;
    ComPtr<IMediaEvent> m_pMediaEvent;
    ComPtr<IBasicAudio> m_pBasicAudio;
    int m_nSavedVolume = 100;
    bool m_bMuted = false;
    bool m_bLooping = false;
    int m_nState = kStateNone;
    // State and graph between the main and the completion thread.
    std::recursive_mutex m_Lock;
};
