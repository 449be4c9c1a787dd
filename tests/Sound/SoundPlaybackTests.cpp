// What static sounds put on the null sink: levels, mute and restarts.

#include <chrono>

#include <gtest/gtest.h>

#include "AudioAnalysis.h"
#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/SoundObject.h"
#include "SoundFixtures.h"
#include "SoundTestDevice.h"
#include "Support/SinkRecording.h"

namespace
{
using AudioAnalysis::Span;
using Clock = std::chrono::steady_clock;

// Read from the steady clock, so a change of the system time during a test cannot bend a measured
// span.
double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One audible stretch followed by silence. The pause has to outlast the holes that FillSinkHoles
// closes, or two plays would merge into one span.
void Play(SoundObject& sound, int nVolume, DWORD nMilliseconds, DWORD nPauseMs = 250)
{
    sound.SetVolume(nVolume);
    // A fatal assertion leaves only this helper, not the test that called it. The test then goes
    // on and trips over its count of spans.
    ASSERT_EQ(sound.PlayBuffer(false), S_OK);
    Sleep(nMilliseconds);
    sound.Stop();
    Sleep(nPauseMs);
}

std::string Describe(const std::vector<int16_t>& samples, const std::vector<Span>& spans)
{
    std::string text;
    for (const Span& span : spans)
        text += std::to_string(span.nBegin / 44.1) + " ms +" + std::to_string(span.Seconds()) + " s at " +
                std::to_string(AudioAnalysis::LevelDb(samples, span)) + " dB\n";
    return text.empty() ? "silence\n" : text;
}

// Four plays in a fixed order, wave at 100 and 50, then ogg at 100 and 50, must come back as four
// spans in that order.
TEST(SoundPlayback, HalfVolumeIsTwelveDecibelsDown)
{
    ASSERT_SOUND_DEVICE();
    const ToneFiles::Tone tone = SoundFixtures::Tone(1.0);
    SoundObject wave;
    ASSERT_EQ(wave.Create(0, SoundFixtures::Write("level.wav", ToneFiles::Wave(tone)).c_str(), SoundObject::kReaderWave,
                          false, false),
              S_OK);
    SoundObject ogg;
    ASSERT_EQ(ogg.Create(0, SoundFixtures::Write("level.ogg", ToneFiles::Ogg(tone)).c_str(), SoundObject::kReaderOgg,
                         false, false),
              S_OK);

    // Started before the first play, so that no span is missed. The four plays take 4 * (600 +
    // 250) ms = 3.4 s, which leaves room in the 6 s for late sleeps.
    CSinkRecording recording("levels", 6.0);
    ASSERT_TRUE(recording.IsRecording());
    Play(wave, 100, 600);
    Play(wave, 50, 600);
    Play(ogg, 100, 600);
    Play(ogg, 50, 600);
    const std::vector<int16_t> samples = recording.Wait();
    // The spans are found on samples with the sink's holes filled, since a hole would split one
    // play in two. The levels below are measured on the samples as recorded.
    const std::vector<Span> spans =
        AudioAnalysis::Sounds(AudioAnalysis::FillSinkHoles(samples, AudioAnalysis::kLongestSinkHole));
    // Fatal, because the loop below indexes all four spans.
    ASSERT_EQ(spans.size(), 4u) << Describe(samples, spans);
    // Span i is the full volume and i + 1 the half volume of the same file: 0 and 1 are the wave,
    // 2 and 3 the ogg.
    for (size_t i = 0; i < 4; i += 2)
    {
        SCOPED_TRACE(i == 0 ? "wave" : "ogg");
        // A 440 Hz sine at half of full scale.
        EXPECT_NEAR(AudioAnalysis::LevelDb(samples, spans[i]), -9.03, 0.5);
        // Volume 50 plays at a quarter of the amplitude, not at half: 20 * log10(0.25) = -12.04
        // dB.
        EXPECT_NEAR(AudioAnalysis::LevelDb(samples, spans[i + 1]) - AudioAnalysis::LevelDb(samples, spans[i]), -12.04,
                    0.5);
    }
}

TEST(SoundPlayback, MuteSilencesAndUnmuteRestoresTheVolumeSetMeanwhile)
{
    ASSERT_SOUND_DEVICE();
    SoundObject sound;
    ASSERT_EQ(sound.Create(7, "", SoundObject::kReaderWave, false, false), S_OK);
    {
        // Gone before the toggles, which must not reach it.
        SoundObject gone;
        ASSERT_EQ(gone.Create(7, "", SoundObject::kReaderWave, false, false), S_OK);
    }
    // The sleeps below add up to 1.8 s, well inside the recording.
    CSinkRecording recording("mute", 4.5);
    ASSERT_TRUE(recording.IsRecording());
    ASSERT_EQ(sound.SetVolume(100), S_OK);
    ASSERT_EQ(sound.PlayBuffer(true), S_OK);
    Sleep(600);
    SoundObject::ToggleMuteAll();
    // Taken after the toggle returns and read again after the second toggle, so it times the muted
    // stretch itself, nominally 0.6 s.
    const Clock::time_point muted = Clock::now();
    Sleep(300);
    // The call reports failure while muted, yet the value is kept: the second span is checked at
    // the level of volume 50.
    EXPECT_EQ(sound.SetVolume(50), E_FAIL);
    Sleep(300);
    SoundObject::ToggleMuteAll();
    // The sleeps overrun on a loaded machine: the gap is what was muted.
    const double fMuted = SecondsSince(muted);
    Sleep(600);
    sound.Stop();
    const std::vector<int16_t> samples = recording.Wait();
    const std::vector<Span> spans =
        AudioAnalysis::Sounds(AudioAnalysis::FillSinkHoles(samples, AudioAnalysis::kLongestSinkHole));
    ASSERT_EQ(spans.size(), 2u) << Describe(samples, spans);
    // The distance between the spans is in frames; divided by the rate it gives seconds to hold
    // against the clock.
    EXPECT_NEAR((spans[1].nBegin - spans[0].nEnd) / AudioAnalysis::kRate, fMuted, 0.1);
    // 12.04 dB down is volume 50 against the 100 set before the mute. A level difference near 0
    // would mean that the unmute brought back the old volume.
    EXPECT_NEAR(AudioAnalysis::LevelDb(samples, spans[1]) - AudioAnalysis::LevelDb(samples, spans[0]), -12.04, 0.5);
}

TEST(SoundPlayback, PlayingAgainRestartsA3DSoundAndLetsA2DSoundGoOn)
{
    ASSERT_SOUND_DEVICE();
    // One channel, because DirectSound takes only mono for a 3D buffer. The 2D sound plays the
    // same file, so the two differ only in how they were created.
    const std::string path = SoundFixtures::Write("restart.wav", ToneFiles::Wave(SoundFixtures::Tone(1.0, 44100, 1)));
    D3DVECTOR origin{};
    D3DVECTOR front{};
    front.y = 1.0f;
    D3DVECTOR top{};
    top.z = 1.0f;
    // The listener sits at the origin, looks along +y and has +z as its top.
    ASSERT_EQ(SetListener(origin, origin, front, top, 0.0f), S_OK);
    SoundObject positioned;
    ASSERT_EQ(positioned.Create(0, path.c_str(), SoundObject::kReaderWave, true, false), S_OK);
    // In front of the listener, inside the minimum distance: full volume.
    ASSERT_EQ(positioned.SetObjectProperties(front, origin, 10.0f, 100.0f), S_OK);
    SoundObject flat;
    ASSERT_EQ(flat.Create(0, path.c_str(), SoundObject::kReaderWave, false, false), S_OK);

    // Each round sleeps 0.5 + 1.7 = 2.2 s, so both take about 4.4 s of the 6.5 s.
    CSinkRecording recording("restart", 6.5);
    ASSERT_TRUE(recording.IsRecording());
    // The 3D sound lasts from its first start to a second after the
    // restart, however late the restart came.
    double fRestartAfter = 0.0;
    // The order matters: spans[0] is taken for the 3D sound and spans[1] for the 2D one.
    for (SoundObject* pSound : {&positioned, &flat})
    {
        ASSERT_EQ(pSound->PlayBuffer(false), S_OK);
        const Clock::time_point played = Clock::now();
        Sleep(500);
        // Comes about halfway through the one-second tone, while the sound still plays.
        ASSERT_EQ(pSound->PlayBuffer(false), S_OK);
        if (pSound == &positioned)
            fRestartAfter = SecondsSince(played);
        // A pause between the two sounds that no hole of the sink can bridge.
        Sleep(1700);
    }
    const std::vector<int16_t> samples = recording.Wait();
    const std::vector<Span> spans =
        AudioAnalysis::Sounds(AudioAnalysis::FillSinkHoles(samples, AudioAnalysis::kLongestSinkHole));
    ASSERT_EQ(spans.size(), 2u) << Describe(samples, spans);
    // Restarted at 0.5 s, the tone is heard for 0.5 + 1.0 = 1.5 s in one span.
    EXPECT_NEAR(spans[0].Seconds(), fRestartAfter + 1.0, 0.1);
    // The second call changed nothing: the tone ends one second after its first start.
    EXPECT_NEAR(spans[1].Seconds(), 1.0, 0.1);
}
// A test that leaves early (a failed assertion) must not leave the recorder
// running to its limit: it would hold CTest's output that long.
TEST(SinkRecordingTest, ARecordingLeftBehindEndsItsRecorder)
{
    {
        // The limit of 600 s is far beyond the 30 s waited below, so a recorder that ran to its
        // limit would fail the test.
        CSinkRecording recording("left-behind", 600.0);
        ASSERT_TRUE(recording.IsRecording());
    }
    const std::string done = TestPaths::Output("left-behind.raw");
    const Clock::time_point start = Clock::now();
    // The file's appearance is taken as the sign that the recorder has finished; it is polled
    // because that happens some time after the destructor.
    while (GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES && SecondsSince(start) < 30.0)
        Sleep(50);
    EXPECT_NE(GetFileAttributesA(done.c_str()), INVALID_FILE_ATTRIBUTES) << "the recorder still runs";
}
} // namespace
