/*
 * Plays one media file through a DirectShow filter graph and follows its end on a second thread.
 * Open() builds the graph, fetches its control interfaces, renders the file and starts the thread,
 * which sleeps until Play() sets the playing state and wakes it. While the graph plays, Run()
 * waits for graph events, and a completion either loops the file or stops it through StopGraph().
 * State and loop flag are shared by both threads under m_Lock, which is recursive because the
 * methods nest.
 */
#include "Sound/DirectShowObject.h"

#include <vector>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Utils/Log.h"

namespace
{
using Guard = std::lock_guard<std::recursive_mutex>;

void LogFailure(const char* pszCall, HRESULT hr)
{
    g_Log.Printf("%s FAILED: %lx\n", pszCall, static_cast<unsigned long>(hr));
}

// A failed query leaves the pointer empty instead of failing Open(). The methods test their own
// interface, so a graph without IBasicAudio, say, still plays but ignores volume and mute.
template <class TInterface>
void Query(IGraphBuilder* pGraph, REFIID iid, const char* pszCall, ComPtr<TInterface>& pInterface)
{
    const HRESULT hr = pGraph->QueryInterface(iid, reinterpret_cast<void**>(pInterface.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
    {
        LogFailure(pszCall, hr);
        pInterface.Reset();
    }
}
} // namespace

DirectShowObject::~DirectShowObject()
{
    // The thread is ended before the interfaces are released, because Run() works with
    // m_pMediaEvent and the event handle that belongs to the graph.
    StopGraph();
    EndThread();
    m_pBasicAudio.Reset();
    m_pMediaPosition.Reset();
    m_pMediaEvent.Reset();
    m_pMediaControl.Reset();
    m_pGraphBuilder.Reset();
    m_nState = kStateNone;
}

bool DirectShowObject::Open(const std::string& name)
{
    if (name.size() > kMaxName)
    {
        g_Log.Printf("DirectShowObject::Open: a name of %u characters is longer than %u\n", unsigned(name.size()),
                     unsigned(kMaxName));
        return false;
    }
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(m_pGraphBuilder.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
    {
        LogFailure("CoCreateInstance(CLSID_FilterGraph)", hr);
        return false;
    }
    Query(m_pGraphBuilder.Get(), IID_IMediaControl, "m_pGraphBuilder->QueryInterface(IID_IMediaControl)",
          m_pMediaControl);
    Query(m_pGraphBuilder.Get(), IID_IMediaEvent, "m_pGraphBuilder->QueryInterface(IID_IMediaEvent)", m_pMediaEvent);
    Query(m_pGraphBuilder.Get(), IID_IMediaPosition, "m_pGraphBuilder->QueryInterface(IID_IMediaPosition)",
          m_pMediaPosition);
    Query(m_pGraphBuilder.Get(), IID_IBasicAudio, "m_pGraphBuilder->QueryInterface(IID_IBasicAudio)", m_pBasicAudio);
    m_nState = kStateStopped;

    // Room for the longest accepted name, 259 characters, and its terminator; the length of -1
    // makes the conversion include that terminator.
    std::vector<wchar_t> wide(kMaxName + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), int(wide.size()));
    hr = m_pGraphBuilder->RenderFile(wide.data(), nullptr);
    if (FAILED(hr))
    {
        LogFailure("m_pGraphBuilder->RenderFile", hr);
        return false;
    }
    // A file with video must not open a window.
    ComPtr<IVideoWindow> pVideoWindow;
    if (SUCCEEDED(
            m_pGraphBuilder->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(pVideoWindow.GetAddressOf()))))
        pVideoWindow->put_AutoShow(OAFALSE);
    // Started last, since Run() reads m_pMediaEvent at once and gives up when it is empty.
    StartThread();
    return true;
}

void DirectShowObject::Play(bool bLooping)
{
    Guard lock(m_Lock);
    if (!m_pMediaControl)
        return;
    // Playing again while already playing restarts the file: StopGraph() also rewinds it.
    if (m_nState == kStatePlaying)
        StopGraph();
    const HRESULT hr = m_pMediaControl->Run();
    if (FAILED(hr))
    {
        LogFailure("m_pMediaControl->Run", hr);
        return;
    }
    // Set only once the graph runs, and before Wake(), so that the woken thread finds the playing
    // state and the right loop flag.
    m_bLooping = bLooping;
    m_nState = kStatePlaying;
    Wake();
}

bool DirectShowObject::StopGraph()
{
    Guard lock(m_Lock);
    if (!m_pMediaControl)
        return false;
    if (m_nState != kStatePlaying)
        return true;
    const HRESULT hr = m_pMediaControl->Stop();
    if (FAILED(hr))
    {
        LogFailure("m_pMediaControl->Stop", hr);
        return false;
    }
    // Stopping a graph keeps its position; without the rewind the next Play() would go on from the
    // middle of the file.
    Rewind();
    // The completion thread sees the state and waits for the next Play.
    m_nState = kStateStopped;
    return true;
}

bool DirectShowObject::Rewind()
{
    if (!m_pMediaPosition)
        return false;
    const HRESULT hr = m_pMediaPosition->put_CurrentPosition(0.0);
    if (FAILED(hr))
        LogFailure("m_pMediaPosition->put_CurrentPosition", hr);
    // The result tells only that the graph has a position interface; a seek that fails is logged.
    return true;
}

bool DirectShowObject::SetAudioVolume(int nPercent)
{
    if (!m_pBasicAudio)
        return false;
    // While muted the new volume is only remembered, and ToggleMute() applies it when the sound
    // comes back.
    if (m_bMuted)
    {
        m_nSavedVolume = nPercent;
        return true;
    }
    const HRESULT hr = m_pBasicAudio->put_Volume(VolumeToAttenuation(nPercent));
    if (FAILED(hr))
    {
        LogFailure("m_pBasicAudio->put_Volume", hr);
        return false;
    }
    return true;
}

void DirectShowObject::ToggleMute()
{
    if (!m_pBasicAudio)
        return;
    if (!m_bMuted)
    {
        long nVolume = 0;
        const HRESULT hr = m_pBasicAudio->get_Volume(&nVolume);
        if (FAILED(hr))
        {
            LogFailure("m_pBasicAudio->get_Volume", hr);
            // Zero is full volume on this scale, so after a failed read unmuting goes to 100
            // percent.
            nVolume = 0;
        }
        // Read before the graph is silenced, as the value would otherwise be lost: -1204 is saved
        // as 50 percent.
        m_nSavedVolume = AttenuationToVolume(nVolume);
        const HRESULT hrPut = m_pBasicAudio->put_Volume(DSBVOLUME_MIN);
        if (FAILED(hrPut))
            LogFailure("m_pBasicAudio->put_Volume", hrPut);
        m_bMuted = true;
        return;
    }
    m_bMuted = false;
    const HRESULT hr = m_pBasicAudio->put_Volume(VolumeToAttenuation(m_nSavedVolume));
    if (FAILED(hr))
        LogFailure("m_pBasicAudio->put_Volume", hr);
}

void DirectShowObject::GetPosition(double& fPosition, double& fDuration)
{
    // Both results start at zero and are filled independently, so a file of unknown duration can
    // still report its position.
    fPosition = 0.0;
    fDuration = 0.0;
    if (!m_pMediaPosition)
        return;
    REFTIME fValue = 0.0;
    HRESULT hr = m_pMediaPosition->get_CurrentPosition(&fValue);
    if (FAILED(hr))
        LogFailure("m_pMediaPosition->get_CurrentPosition", hr);
    else
        fPosition = fValue;
    hr = m_pMediaPosition->get_Duration(&fValue);
    if (FAILED(hr))
        LogFailure("m_pMediaPosition->get_Duration", hr);
    else
        fDuration = fValue;
}

int DirectShowObject::GetState()
{
    Guard lock(m_Lock);
    return m_nState;
}

// Body of the completion thread. Outside playback it blocks until woken and then tests the state
// afresh; during playback it waits for a graph event or a wake, whichever comes first.
DWORD DirectShowObject::Run()
{
    if (!m_pMediaEvent)
        return 1;
    // The graph's own event with the quit event: a wait for completion
    // without a limit never returns for a graph that was stopped.
    OAEVENT hEvent = 0;
    if (FAILED(m_pMediaEvent->GetEventHandle(&hEvent)))
        return 1;
    // Each thread that uses COM has to join it; the breaks in the loop all lead to the matching
    // CoUninitialize below.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    while (!QuitRequested())
    {
        if (GetState() != kStatePlaying)
        {
            if (!WaitForWake())
                break;
            continue;
        }
        if (!WaitForWakeOr(reinterpret_cast<HANDLE>(hEvent)))
            break;
        long nCode = 0;
        LONG_PTR nParam1 = 0;
        LONG_PTR nParam2 = 0;
        // One signal can stand for several queued events, so the queue is drained; with a timeout
        // of 0 GetEvent fails as soon as it is empty.
        while (SUCCEEDED(m_pMediaEvent->GetEvent(&nCode, &nParam1, &nParam2, 0)))
        {
            // The parameters of each event must be given back; only the code is used afterwards.
            m_pMediaEvent->FreeEventParams(nCode, nParam1, nParam2);
            Guard lock(m_Lock);
            if (nCode == EC_COMPLETE)
            {
                // A looping graph is still running here, so moving it to the start is enough to
                // play the file again. A file played once goes on to StopGraph(), after which
                // IsPlaying() is false.
                Rewind();
                if (!m_bLooping && m_pMediaControl && m_nState != kStateStopped)
                    StopGraph();
            }
            // A file that fails while it plays ends its track, so that the
            // playlist goes on.
            else if (nCode == EC_ERRORABORT || nCode == EC_USERABORT || nCode == EC_ERROR_STILLPLAYING)
            {
                g_Log.Printf("DirectShowObject: the graph stopped with event %lx\n", static_cast<unsigned long>(nCode));
                StopGraph();
            }
        }
    }
    CoUninitialize();
    return 0;
}
