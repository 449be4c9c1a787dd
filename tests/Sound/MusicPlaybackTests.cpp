// The music player's real players on the null sink: a DirectShow playlist
// that moves on, names that cannot play, release during playback, and an
// Ogg track's fades.

#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

#include "AudioAnalysis.h"
#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/MusicPlayer.h"
#include "SoundFixtures.h"
#include "SoundTestDevice.h"
#include "Support/LogCapture.h"
#include "Support/SinkRecording.h"

namespace
{
using AudioAnalysis::Span;
using Clock = std::chrono::steady_clock;

MusicTrackDesc Desc(const std::string& name, int nKind)
{
    MusicTrackDesc desc;
    desc.name = name;
    desc.nKind = nKind;
    return desc;
}

// Frames of 20 ms for the seconds.
void RunFrames(CMusicPlayer& player, double fSeconds)
{
    const Clock::time_point start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < fSeconds)
    {
        player.Update();
        Sleep(20);
    }
}

TEST(MusicPlayback, WithoutBassEveryTrackTakesThePlayerOfItsKind)
{
    LogCapture log;
    CMusicPlayer player;
    EXPECT_FALSE(player.IsBassUsable());
    EXPECT_EQ(log.Count("Loading bass library FAILED!\n"), 1u);
}

TEST(MusicPlayback, DirectShowPlaylistSkipsACorruptFileAndMovesOn)
{
    ASSERT_SOUND_DEVICE();
    const std::string first = SoundFixtures::Write("first.wav", ToneFiles::Wave(SoundFixtures::Tone(0.8)));
    std::vector<uint8_t> noise(20000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 >> 3);
    const std::string corrupt = SoundFixtures::Write("corrupt.mp3", noise);
    const std::string second = SoundFixtures::Write("second.wav", ToneFiles::Wave(SoundFixtures::Tone(0.8)));

    CMusicPlayer player;
    player.SetVolume(100);
    LogCapture log;
    ASSERT_TRUE(player.AddTrack(Desc(first, CMusicPlayer::kKindMedia)));
    EXPECT_FALSE(player.AddTrack(Desc(corrupt, CMusicPlayer::kKindMedia)));
    EXPECT_EQ(log.Count("m_pGraphBuilder->RenderFile FAILED"), 1u) << log.Text();
    ASSERT_TRUE(player.AddTrack(Desc(second, CMusicPlayer::kKindMedia)));
    ASSERT_EQ(player.GetTrackCount(), 2u);

    // Waits on the player's moves, not the clock: under load the graphs
    // take their time to start, so the limits are only a guard.
    CSinkRecording recording("playlist", 20.0);
    ASSERT_TRUE(recording.IsRecording());
    std::vector<int> started;
    int nNext = 0;
    player.SetCommandObserver([&nNext](int nCommand) { nNext += nCommand == CMusicPlayer::kNext; });
    player.Play(false, false);
    const Clock::time_point start = Clock::now();
    while (nNext < 2 && std::chrono::duration<double>(Clock::now() - start).count() < 15.0)
    {
        player.Update();
        const int nTrack = player.GetPlayingTrack();
        if (nTrack >= 0 && (started.empty() || started.back() != nTrack))
            started.push_back(nTrack);
        Sleep(20);
    }
    player.Release();
    EXPECT_EQ(nNext, 2);
    // The first, then the second; the list may have wrapped to the first.
    ASSERT_GE(started.size(), 2u);
    EXPECT_EQ(started[0], 0);
    EXPECT_EQ(started[1], 1);
    // What is still on its way to the sink.
    Sleep(500);
    const std::vector<int16_t> samples = recording.Stop();
    const std::vector<Span> spans =
        AudioAnalysis::Sounds(AudioAnalysis::FillSinkHoles(samples, AudioAnalysis::kLongestSinkHole), 0.01);
    ASSERT_GE(spans.size(), 2u) << AudioAnalysis::Describe(spans);
    // Under Wine the graph's stop at the completion event cuts the last
    // 0.2 s that is still on its way to the device, and with every core busy
    // GStreamer drops more.
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_GT(spans[i].Seconds(), 0.3) << AudioAnalysis::Describe(spans);
        EXPECT_LT(spans[i].Seconds(), 0.85) << AudioAnalysis::Describe(spans);
    }
}

// [damaged, good]: the damaged Ogg track is refused with its reader's line
// and the good one plays; the player goes on.
TEST(MusicPlayback, OggPlaylistPassesOverATrackThatMakesNoDecoder)
{
    ASSERT_SOUND_DEVICE();
    const std::string damaged = SoundFixtures::Write("playlist-damaged.ogg", ToneFiles::OggWithDamagedSetup());
    const std::string good = SoundFixtures::Write("playlist-good.ogg", ToneFiles::Ogg(SoundFixtures::Tone(0.8)));
    CMusicPlayer player;
    player.SetVolume(100);
    LogCapture log;
    const bool bDamagedAdded = player.AddTrack(Desc(damaged, CMusicPlayer::kKindOgg));
    EXPECT_FALSE(bDamagedAdded);
    const std::string line =
        "  COggSoundRead::Open error: the setup header of link 0 of " + damaged + " makes no decoder\n";
    EXPECT_EQ(log.Count(line), 1u) << log.Text();
    ASSERT_TRUE(player.AddTrack(Desc(good, CMusicPlayer::kKindOgg)));

    CSinkRecording recording("ogg-playlist", 20.0);
    ASSERT_TRUE(recording.IsRecording());
    int nStops = 0;
    player.SetCommandObserver([&nStops](int nCommand) { nStops += nCommand == CMusicPlayer::kStop; });
    player.Play(false, false);
    const int nGoodTrack = bDamagedAdded ? 1 : 0;
    bool bGoodPlayed = false;
    const Clock::time_point start = Clock::now();
    while (nStops < 2 && std::chrono::duration<double>(Clock::now() - start).count() < 15.0)
    {
        player.Update();
        bGoodPlayed |= player.GetPlayingTrack() == nGoodTrack;
        Sleep(20);
    }
    player.Release();
    EXPECT_TRUE(bGoodPlayed);
    Sleep(500);
    const std::vector<int16_t> samples = recording.Stop();
    const std::vector<Span> spans =
        AudioAnalysis::Sounds(AudioAnalysis::FillSinkHoles(samples, AudioAnalysis::kLongestSinkHole), 0.01);
    ASSERT_GE(spans.size(), 1u);
    EXPECT_GT(spans[0].Seconds(), 0.5) << AudioAnalysis::Describe(spans);
}

TEST(MusicPlayback, NamesThatCannotPlayAreRefusedWithOneLineEach)
{
    ASSERT_SOUND_DEVICE();
    const std::string text = SoundFixtures::Write("notes.mp3", std::vector<uint8_t>(200, 'a'));
    const std::string pls = "[playlist]\nFile1=" + TestPaths::Output("first.wav") + "\nNumberOfEntries=1\n";
    const std::string playlist = SoundFixtures::Write("list.pls", std::vector<uint8_t>(pls.begin(), pls.end()));
    const std::string good = SoundFixtures::Write("good.wav", ToneFiles::Wave(SoundFixtures::Tone(0.2)));
    CMusicPlayer player;
    for (const std::string& name : {TestPaths::Output(""), text, playlist, std::string(300, 'x') + ".mp3"})
    {
        SCOPED_TRACE(name);
        LogCapture log;
        EXPECT_FALSE(player.AddTrack(Desc(name, CMusicPlayer::kKindMedia)));
        EXPECT_EQ(log.Count("\n"), 1u) << log.Text();
    }
    EXPECT_TRUE(player.AddTrack(Desc(good, CMusicPlayer::kKindMedia)));
    EXPECT_EQ(player.GetTrackCount(), 1u);
}

TEST(MusicPlayback, ReleaseDuringPlaybackReturnsWithinASecond)
{
    ASSERT_SOUND_DEVICE();
    const std::string wave = SoundFixtures::Write("long.wav", ToneFiles::Wave(SoundFixtures::Tone(5.0)));
    const std::string ogg = SoundFixtures::Write("long.ogg", ToneFiles::Ogg(SoundFixtures::Tone(5.0)));
    for (const MusicTrackDesc& desc : {Desc(wave, CMusicPlayer::kKindMedia), Desc(ogg, CMusicPlayer::kKindOgg)})
    {
        SCOPED_TRACE(desc.name);
        CMusicPlayer player;
        player.SetVolume(0);
        ASSERT_TRUE(player.AddTrack(desc));
        player.Play(true, false);
        RunFrames(player, 0.4);
        const Clock::time_point start = Clock::now();
        player.Release();
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    }
}

TEST(MusicPlayback, OggTrackFadesInOverTheFirstSecondAndOutOverTheLastTwo)
{
    ASSERT_SOUND_DEVICE();
    CMusicPlayer player;
    player.SetVolume(100);
    ASSERT_TRUE(player.AddTrack(
        Desc(SoundFixtures::Write("fades.ogg", ToneFiles::Ogg(SoundFixtures::Tone(4.0))), CMusicPlayer::kKindOgg)));
    // The limits are only guards: with every core busy the stop comes late.
    CSinkRecording recording("fades", 20.0);
    ASSERT_TRUE(recording.IsRecording());
    // Released at the track's stop, before the list of one starts it again.
    bool bStopped = false;
    player.SetCommandObserver([&bStopped](int nCommand) { bStopped |= nCommand == CMusicPlayer::kStop; });
    player.Play(false, true);
    const Clock::time_point start = Clock::now();
    while (!bStopped && std::chrono::duration<double>(Clock::now() - start).count() < 15.0)
    {
        player.Update();
        Sleep(20);
    }
    player.Release();
    EXPECT_TRUE(bStopped);
    // What is still on its way to the sink.
    Sleep(500);
    const std::vector<int16_t> samples = recording.Stop();
    const std::vector<Span> spans =
        AudioAnalysis::Sounds(AudioAnalysis::FillSinkHoles(samples, AudioAnalysis::kLongestSinkHole), 0.2);
    ASSERT_EQ(spans.size(), 1u) << spans[0].nBegin << "+" << spans[0].Seconds() << " " << spans[1].nBegin << "+"
                                << spans[1].Seconds();
    // The quietest steps of the fades are below the sound threshold.
    EXPECT_NEAR(spans[0].Seconds(), 3.8, 0.3);
    // RMS per 100 ms from the first sound on; a window that the sink dropped
    // whole has no level and is left out.
    std::vector<double> levels;
    for (size_t nAt = spans[0].nBegin; nAt + 4410 <= spans[0].nEnd; nAt += 4410)
    {
        const double fLevel = AudioAnalysis::LevelDb(samples, {nAt, nAt + 4410});
        if (fLevel > AudioAnalysis::kNoLevel)
            levels.push_back(fLevel);
    }
    ASSERT_GE(levels.size(), 34u);
    std::string trace;
    for (double fLevel : levels)
        trace += std::to_string(int(std::lround(fLevel))) + " ";
    for (size_t i = 1; i < 9; ++i)
        EXPECT_GT(levels[i], levels[i - 1] - 0.5) << trace;
    EXPECT_GT(levels[15], levels[2] + 10.0) << trace;
    EXPECT_NEAR(levels[15], -9.03, 1.0) << trace;
    const size_t n = levels.size();
    for (size_t i = n - 18; i + 1 < n; ++i)
        EXPECT_LT(levels[i + 1], levels[i] + 0.5) << trace;
    EXPECT_LT(levels[n - 3], levels[n - 20] - 10.0) << trace;
}
} // namespace
