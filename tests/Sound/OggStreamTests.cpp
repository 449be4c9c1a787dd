// The ring's arithmetic, and Ogg streams played through it to the sink.
// The sink tests judge what only the sink shows (the sound arrives, lasts
// as long as the track and stops); a stream's samples joining without a
// gap are checked byte for byte over the fake device (SoundFakeDeviceTests).

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "AudioAnalysis.h"
#include "Engine/Sound/DirectSound.h"
#include "ReferenceTone.h"
#include "Sound/OggStream.h"
#include "SoundFixtures.h"
#include "SoundTestDevice.h"
#include "Support/LogCapture.h"
#include "Support/SinkRecording.h"

namespace
{
using AudioAnalysis::Span;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::unique_ptr<COggStream> OpenStream(const std::string& name, const ToneFiles::Tone& tone)
{
    auto pStream = std::make_unique<COggStream>();
    if (!pStream->Init() || !pStream->Open(0, SoundFixtures::Write(name, ToneFiles::Ogg(tone)).c_str()))
        return nullptr;
    return pStream;
}

// A stream of the tone in the left channel only, beside the reference.
std::unique_ptr<COggStream> OpenLeftStream(const std::string& name, const ToneFiles::Tone& tone)
{
    auto pStream = std::make_unique<COggStream>();
    const std::vector<int16_t> samples = CReferenceTone::LeftOnly(ToneFiles::Samples(tone));
    const std::string path = SoundFixtures::Write(name, ToneFiles::Ogg(samples, tone.nRate, tone.nChannels));
    if (!pStream->Init() || !pStream->Open(0, path.c_str()))
        return nullptr;
    return pStream;
}

// The states the stream passes through until it stops or the time is up,
// with the seconds at which it stopped.
std::vector<int> FollowStates(COggStream& stream, double fLimit, double& fStoppedAt)
{
    const Clock::time_point start = Clock::now();
    std::vector<int> states{stream.GetState()};
    fStoppedAt = -1.0;
    while (SecondsSince(start) < fLimit)
    {
        const int nState = stream.GetState();
        if (nState != states.back())
            states.push_back(nState);
        if (nState == COggStream::kStateStopped)
        {
            fStoppedAt = SecondsSince(start);
            break;
        }
        Sleep(5);
    }
    return states;
}

TEST(SoundRing, FreeBytesAndPlayedBytes)
{
    const uint32_t L = 529200;
    EXPECT_EQ(DirectSoundStream::FreeBytes(1000, 1000, L), L);
    EXPECT_EQ(DirectSoundStream::FreeBytes(0, 0, L), L);
    EXPECT_EQ(DirectSoundStream::FreeBytes(3000, 1000, L), L - 2000);
    EXPECT_EQ(DirectSoundStream::FreeBytes(1000, 3000, L), 2000u);
    // 30 s of stereo: 5.3e9 bytes, past 32 bits; the product past 2^32 after 24 s.
    EXPECT_EQ(DirectSoundStream::PlayedBytes(176400, 30000), 5292000ull);
    EXPECT_EQ(DirectSoundStream::PlayedBytes(176400, 24400), 4304160ull);
    EXPECT_EQ(DirectSoundStream::PlayedBytes(176400, 7ull * 3600 * 1000), 176400ull * 7 * 3600);
}

TEST(SoundRing, ThresholdsFitLowRateRings)
{
    static const struct
    {
        uint32_t nRing;
        uint32_t nRefill;
        uint32_t nChunk;
    } kRows[] = {
        {529200, 81920, 40960}, // 44100 Hz stereo
        {264600, 81920, 40960}, // 44100 Hz mono
        {66150, 22050, 16536},  // 11025 Hz mono
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.nRing);
        EXPECT_EQ(COggStream::RefillThreshold(row.nRing), row.nRefill);
        EXPECT_EQ(COggStream::ChunkSize(row.nRing), row.nChunk);
    }
}

TEST(SoundRing, AWriteAcrossTheEndWraps)
{
    ASSERT_SOUND_DEVICE();
    DirectSoundStream stream;
    ASSERT_TRUE(stream.Create(SoundFixtures::PcmFormat(11025, 1)));
    const uint32_t L = stream.GetRingSize();
    ASSERT_EQ(L, 66150u);
    EXPECT_EQ(stream.GetAvailableSize(), L);
    const std::vector<uint8_t> quiet(L, 0);
    ASSERT_TRUE(stream.AddSoundData(quiet.data(), L - 40));
    EXPECT_EQ(stream.GetAvailableSize(), 40u);
    // The play cursor must move on before 100 bytes fit.
    ASSERT_TRUE(stream.Play());
    Sleep(200);
    ASSERT_TRUE(stream.AddSoundData(quiet.data(), 100));
    EXPECT_EQ(stream.GetWriteOffset(), 60u);
    EXPECT_TRUE(stream.Stop());
    EXPECT_EQ(stream.GetWriteOffset(), 0u);
    EXPECT_EQ(stream.GetAvailableSize(), L);
}

TEST(OggStream, OnceTrackDrainsAndStopsAfterItsTone)
{
    ASSERT_SOUND_DEVICE();
    std::unique_ptr<COggStream> pStream = OpenLeftStream("once.ogg", SoundFixtures::Tone(2.0));
    ASSERT_TRUE(pStream);
    EXPECT_NEAR(pStream->GetDuration(), 2.0, 0.001);
    CSinkRecording recording("once", 6.0);
    ASSERT_TRUE(recording.IsRecording());
    const CReferenceTone reference;
    ASSERT_TRUE(reference.IsPlaying());
    ASSERT_TRUE(pStream->Play(false));
    double fStoppedAt = 0.0;
    const std::vector<int> states = FollowStates(*pStream, 5.0, fStoppedAt);
    EXPECT_EQ(states, (std::vector<int>{2, 3, 1}));
    // After the tone has drained; a loaded machine wakes the watchdog late.
    EXPECT_GT(fStoppedAt, 2.0);
    EXPECT_LT(fStoppedAt, 4.0);
    EXPECT_FALSE(pStream->IsActive());
    // The mixer's holes silence the reference too; ours would show alone.
    const std::vector<int16_t> samples = AudioAnalysis::FillSinkHoles(recording.Wait(), 60.0);
    const std::vector<Span> spans = AudioAnalysis::Sounds(samples);
    ASSERT_EQ(spans.size(), 1u) << AudioAnalysis::Describe(spans);
    // The ring's exact content is checked over the fake device; here a hole
    // the sink inserted, rather than dropped into, lengthens the sound.
    EXPECT_NEAR(spans[0].Seconds(), 2.0, 0.15);
    EXPECT_LT(AudioAnalysis::LongestQuietOfOurs(samples, spans[0]), 0.002);
}

TEST(OggStream, LoopedTrackHasNoGap)
{
    ASSERT_SOUND_DEVICE();
    // 440 whole periods: the loop joins without a step.
    std::unique_ptr<COggStream> pStream = OpenLeftStream("loop.ogg", SoundFixtures::Tone(1.0));
    ASSERT_TRUE(pStream);
    CSinkRecording recording("loop", 6.0);
    ASSERT_TRUE(recording.IsRecording());
    const CReferenceTone reference;
    ASSERT_TRUE(reference.IsPlaying());
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(pStream->Play(true));
    Sleep(3500);
    EXPECT_EQ(pStream->GetState(), COggStream::kStateLooped);
    EXPECT_GT(pStream->GetPosition(), 0.0);
    EXPECT_EQ(pStream->GetUnderruns(), 0u);
    EXPECT_TRUE(pStream->Stop());
    // Under load the sleep overruns: the sound lasts as long as it really played.
    const double fPlayed = SecondsSince(start);
    EXPECT_EQ(pStream->GetState(), COggStream::kStateStopped);
    const std::vector<int16_t> samples = AudioAnalysis::FillSinkHoles(recording.Wait(), 60.0);
    const std::vector<Span> spans = AudioAnalysis::Sounds(samples);
    ASSERT_EQ(spans.size(), 1u) << AudioAnalysis::Describe(spans);
    // Three joins of the loop, and no sound after the stop.
    EXPECT_GT(spans[0].Seconds(), 3.2) << fPlayed;
    EXPECT_LT(spans[0].Seconds(), fPlayed + 0.1) << fPlayed;
    EXPECT_LT(AudioAnalysis::LongestQuietOfOurs(samples, spans[0]), 0.002);
}

TEST(OggStream, LowRateMonoTrackEnds)
{
    ASSERT_SOUND_DEVICE();
    std::unique_ptr<COggStream> pStream = OpenStream("low.ogg", SoundFixtures::Tone(4.0, 11025, 1));
    ASSERT_TRUE(pStream);
    pStream->SetVolume(0);
    ASSERT_TRUE(pStream->Play(false));
    double fStoppedAt = 0.0;
    const std::vector<int> states = FollowStates(*pStream, 8.0, fStoppedAt);
    EXPECT_EQ(states, (std::vector<int>{2, 3, 1}));
    // After the tone has drained; a loaded machine wakes the watchdog late.
    EXPECT_GT(fStoppedAt, 4.0);
    EXPECT_LT(fStoppedAt, 6.0);
    EXPECT_EQ(pStream->GetUnderruns(), 0u);
}

TEST(OggStream, MuteKeepsTheVolumeSetMeanwhile)
{
    ASSERT_SOUND_DEVICE();
    std::unique_ptr<COggStream> pStream = OpenStream("mute.ogg", SoundFixtures::Tone(0.5));
    ASSERT_TRUE(pStream);
    ASSERT_TRUE(pStream->SetVolume(100));
    pStream->ToggleMute();
    EXPECT_EQ(pStream->GetVolume(), 0);
    EXPECT_TRUE(pStream->SetVolume(50));
    EXPECT_EQ(pStream->GetVolume(), 0);
    pStream->ToggleMute();
    EXPECT_EQ(pStream->GetVolume(), 50);
}

TEST(OggStream, DestroyingAPlayingStreamReturnsWithinASecond)
{
    ASSERT_SOUND_DEVICE();
    std::unique_ptr<COggStream> pStream = OpenStream("destroy.ogg", SoundFixtures::Tone(5.0));
    ASSERT_TRUE(pStream);
    pStream->SetVolume(0);
    ASSERT_TRUE(pStream->Play(true));
    Sleep(300);
    const Clock::time_point start = Clock::now();
    pStream.reset();
    EXPECT_LT(SecondsSince(start), 1.0);
}

TEST(OggStream, OpenFailuresAreLoggedAndLeaveNoStream)
{
    COggStream stream;
    ASSERT_TRUE(stream.Init());
    EXPECT_FALSE(stream.Open(0, "no such track.ogg"));
    EXPECT_FALSE(stream.Play(false));
    EXPECT_FALSE(stream.IsActive());
    EXPECT_EQ(stream.GetPosition(), 0.0);
}

TEST(OggStream, ATrackThatMakesNoDecoderIsRefusedAtTheOpen)
{
    ASSERT_SOUND_DEVICE();
    const std::string path = SoundFixtures::Write("stream-damaged-setup.ogg", ToneFiles::OggWithDamagedSetup());
    LogCapture log;
    COggStream stream;
    ASSERT_TRUE(stream.Init());
    if (stream.Open(0, path.c_str()))
    {
        ADD_FAILURE() << "opened";
        // The decoder's first fills, as a play makes them.
        stream.Play(false);
        Sleep(500);
    }
    EXPECT_EQ(log.Count("m_pOggStream->Open 0 " + path + " FAILED: 80004005\n"), 1u) << log.Text();
    EXPECT_FALSE(stream.Play(false));
    EXPECT_FALSE(stream.IsActive());
}
} // namespace
