#pragma once
// Records what reaches the test harness's PulseAudio null sink: parec on
// the sink's monitor, run under timeout (Wine starts a Unix program but
// can neither wait for it nor end it), writing 44100 Hz 16-bit stereo.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSinkRecording
{
public:
    static constexpr uint32_t kRate = 44100;

    // Starts a recording of the seconds into the test's output folder and
    // returns once data flows (parec takes up to 2 s to deliver its first).
    CSinkRecording(const std::string& name, double fSeconds);
    // Ends parec on every path out of the test: left running, it would hold
    // CTest's output until its seconds are over.
    ~CSinkRecording();
    CSinkRecording(const CSinkRecording&) = delete;
    CSinkRecording& operator=(const CSinkRecording&) = delete;

    // False when parec could not be started or delivered nothing.
    bool IsRecording() const { return m_bRecording; }
    // Frames recorded so far: a time mark within the recording.
    size_t FramesSoFar() const;
    // Waits for the end of the recording; interleaved stereo samples.
    std::vector<int16_t> Wait();
    // Ends the recording now (the seconds are only its limit) and returns
    // what it holds, so a test can wait on events with a generous limit.
    std::vector<int16_t> Stop();

private:
    void AskToStop();

    std::string m_PartPath;
    std::string m_DonePath;
    std::string m_StopPath;
    double m_fSeconds;
    bool m_bRecording = false;
    bool m_bStarted = false;
    bool m_bStopAsked = false;
};
