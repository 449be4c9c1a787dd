// The renderer's sound system over the sound library on the null sink:
// each call of the application's seam reaches the library, from the start
// of the device to its release once every sound is gone.

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "AudioAnalysis.h"
#include "Engine/D3DApplication/DirectSoundSystem.h"
#include "Engine/Sound/DirectSound.h"
#include "SoundFixtures.h"
#include "Support/LogCapture.h"
#include "Support/SinkRecording.h"

namespace
{
using AudioAnalysis::Span;
using Clock = std::chrono::steady_clock;

// The window is made on the first call and shared by every test after it, as a window class can be
// registered under its name only once. It is never shown.
HWND TestWindow()
{
    static const HWND s_hWnd = []
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "SoundSystemTestWindow";
        RegisterClassA(&windowClass);
        return CreateWindowA("SoundSystemTestWindow", "Sound system tests", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                             nullptr, windowClass.hInstance, nullptr);
    }();
    return s_hWnd;
}

// Frames of 20 ms for the seconds.
void RunFrames(D3DApp::IMusicPlayer& player, double fSeconds)
{
    // The player moves on only when Update is called, so waiting with one long Sleep would not do.
    // Sleep may overrun, so 1.5 s is at most about 75 frames.
    const Clock::time_point start = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - start).count() < fSeconds)
    {
        player.Update();
        Sleep(20);
    }
}

// The system is never started here. CreateSound still hands out an object, so callers need no null
// check, and it is the calls on that object that fail.
TEST(SoundSystemWithoutDevice, EveryCallFailsOrDoesNothing)
{
    D3DApp::CDirectSoundSystem system;
    const D3DVECTOR zero{};
    EXPECT_EQ(system.SetDistanceFactor(1.0f), E_FAIL);
    EXPECT_EQ(system.SetListener(zero, zero, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f), E_FAIL);
    // Begins after the listener calls, so it holds only what the sounds log.
    LogCapture log;
    const std::unique_ptr<D3DApp::ISound> pSound = system.CreateSound();
    EXPECT_EQ(pSound->Create(7, nullptr, false, false, false), E_FAIL);
    EXPECT_EQ(log.Count("  SoundObject error: No DirectSound interface\n"), 1u);
    EXPECT_FALSE(pSound->HasBuffer());
    EXPECT_EQ(pSound->Play(false), E_FAIL);
    EXPECT_FALSE(pSound->IsPlaying());
    EXPECT_EQ(pSound->GetVolume(), 0);
}

// Starts the device before each test and releases it after, checking that the global pointers are
// set and cleared. Sounds and players must be locals of the test body, so that they are destroyed
// before TearDown runs.
class SoundSystem : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, though TearDown still runs.
        ASSERT_EQ(system.InitDirectSound(TestWindow()), S_OK);
        ASSERT_NE(g_pDSListener, nullptr);
    }
    // Every sound and player of the test is gone by now.
    void TearDown() override
    {
        LogCapture log;
        system.ReleaseDirectSound();
        EXPECT_EQ(g_pDS, nullptr);
        EXPECT_EQ(g_pDSListener, nullptr);
        EXPECT_EQ(log.Count(" Release g_pDS\n"), 1u);
    }

    D3DApp::CDirectSoundSystem system;
};

// The same checks over resources and files, wave and ogg, flat and 3D.
TEST_F(SoundSystem, SoundsFromResourcesAndFilesPlay)
{
    const ToneFiles::Tone tone = SoundFixtures::Tone(0.5);
    const std::string wave = SoundFixtures::Write("system.wav", ToneFiles::Wave(tone));
    const std::string ogg = SoundFixtures::Write("system.ogg", ToneFiles::Ogg(tone));
    static const D3DVECTOR kZero{};
    const struct
    {
        WORD nId;
        const char* pszName;
        bool bOgg;
        bool b3D;
        // The name the sound must report. With no name given it is made from the id, as in "Sound
        // id 7".
        std::string name;
    } rows[] = {
        {7, nullptr, false, false, "Sound id 7"}, {0, "TONE.OGG", true, false, "TONE.OGG"},
        {0, wave.c_str(), false, false, wave},    {0, ogg.c_str(), true, false, ogg},
        {0, "MONO.WAV", false, true, "MONO.WAV"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<D3DApp::ISound> pSound = system.CreateSound();
        ASSERT_EQ(pSound->Create(row.nId, row.pszName, row.bOgg, row.b3D, false), S_OK);
        EXPECT_TRUE(pSound->HasBuffer());
        EXPECT_EQ(pSound->Has3DBuffer(), row.b3D);
        EXPECT_EQ(pSound->GetName(), row.name);
        EXPECT_EQ(pSound->SetVolume(50), S_OK);
        EXPECT_EQ(pSound->GetVolume(), 50);
        // Position and distances belong to a 3D buffer, so a flat sound has to refuse them.
        EXPECT_EQ(pSound->SetObjectProperties(kZero, kZero, 1.0f, 10.0f), row.b3D ? S_OK : E_FAIL);
        EXPECT_EQ(pSound->Play(false), S_OK);
        EXPECT_TRUE(pSound->IsPlaying());
        pSound->Stop();
        EXPECT_FALSE(pSound->IsPlaying());
    }
}

TEST_F(SoundSystem, ListenerTakesTheFactorAndTheSceneAxes)
{
    EXPECT_EQ(system.SetDistanceFactor(0.25f), S_OK);
    // The position has three different values so that a swap of axes shows: y and z change places
    // on the way, and (1, 2, 3) arrives as (1, 3, 2).
    EXPECT_EQ(system.SetListener({1.0f, 2.0f, 3.0f}, {}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f), S_OK);
    DS3DLISTENER parameters{};
    // DirectSound checks the size before it fills the structure, so it must be set first.
    parameters.dwSize = sizeof(parameters);
    ASSERT_EQ(g_pDSListener->GetAllParameters(&parameters), S_OK);
    // Read after SetListener, so this also shows that placing the listener leaves the factor
    // alone.
    EXPECT_FLOAT_EQ(parameters.flDistanceFactor, 0.25f);
    EXPECT_FLOAT_EQ(parameters.vPosition.y, 3.0f);
    EXPECT_FLOAT_EQ(parameters.vPosition.z, 2.0f);
}

TEST_F(SoundSystem, MuteAndLoadingProgressReachEverySound)
{
    const std::string wave = SoundFixtures::Write("progress.wav", ToneFiles::Wave(SoundFixtures::Tone(0.5)));
    int nCalls = 0;
    // The handler holds nCalls by reference, and the system outlives this test body, so it must be
    // cleared before the end.
    system.SetLoadingProgressHandler([&nCalls] { ++nCalls; });
    const std::unique_ptr<D3DApp::ISound> pFirst = system.CreateSound();
    ASSERT_EQ(pFirst->Create(0, wave.c_str(), false, false, false), S_OK);
    EXPECT_GT(nCalls, 0);
    const int nAfterFirst = nCalls;
    // With an empty handler the next load runs without reporting, and the count stays where it
    // was.
    system.SetLoadingProgressHandler({});
    const std::unique_ptr<D3DApp::ISound> pSecond = system.CreateSound();
    ASSERT_EQ(pSecond->Create(7, nullptr, false, false, false), S_OK);
    EXPECT_EQ(nCalls, nAfterFirst);

    // A muted sound keeps the volume set for the unmute.
    system.ToggleMuteAllSounds();
    // Fails while muted, but the 40 is kept and read back after the second toggle.
    EXPECT_EQ(pFirst->SetVolume(40), E_FAIL);
    EXPECT_EQ(pSecond->SetVolume(40), E_FAIL);
    system.ToggleMuteAllSounds();
    EXPECT_EQ(pFirst->GetVolume(), 40);
    EXPECT_EQ(pSecond->GetVolume(), 40);
}

TEST_F(SoundSystem, MusicPlayerLoopsAnOggTrackUntilItsTracksAreRemoved)
{
    LogCapture log;
    const std::unique_ptr<D3DApp::IMusicPlayer> pPlayer = system.CreateMusicPlayer();
    // No BASS here: the Ogg track takes the stream.
    EXPECT_EQ(log.Count("Loading bass library FAILED!\n"), 1u);
    pPlayer->SetVolume(100);
    D3DApp::MusicTrack missing;
    missing.name = TestPaths::Output("no-such-track.ogg");
    // A track that cannot be opened is turned down, and the player goes on to take the next one.
    EXPECT_FALSE(pPlayer->AddTrack(missing));
    D3DApp::MusicTrack track;
    track.name = SoundFixtures::Write("system-music.ogg", ToneFiles::Ogg(SoundFixtures::Tone(0.6)));
    ASSERT_TRUE(pPlayer->AddTrack(track));

    // The 8 s are only an upper limit; Stop below ends the recording after about 3 s.
    CSinkRecording recording("system-music", 8.0);
    ASSERT_TRUE(recording.IsRecording());
    // The track lasts 0.6 s, so 1.5 s of frames need it to loop: two full passes and half of a
    // third.
    pPlayer->Play(true, false);
    RunFrames(*pPlayer, 1.5);
    pPlayer->StopAndRemoveTracks();
    // The frames go on after the removal, so a track that was still playing would be heard in the
    // recording.
    RunFrames(*pPlayer, 1.5);
    pPlayer->Release();
    const std::vector<int16_t> samples = recording.Stop();
    const std::vector<Span> spans = AudioAnalysis::Sounds(samples, 0.2);
    ASSERT_FALSE(spans.empty()) << AudioAnalysis::Describe(spans);
    // Added up over the spans, because the sound may come back in several pieces.
    double fSound = 0.0;
    for (const Span& span : spans)
        fSound += span.Seconds();
    // Looped past the track's end, then silent well before the release.
    EXPECT_GT(fSound, 0.9) << AudioAnalysis::Describe(spans);
    // The samples are stereo, two to a frame, so half their number is the length in frames. More
    // than 0.8 s of the 1.5 s after the removal must be silent.
    EXPECT_GT(double(samples.size() / 2 - spans.back().nEnd) / AudioAnalysis::kRate, 0.8)
        << AudioAnalysis::Describe(spans);
}
} // namespace
