// The device, the volume and speaker tables, and the sound object's
// bookkeeping.

#include <cfloat>

#include <gtest/gtest.h>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/SoundObject.h"
#include "SoundFixtures.h"
#include "SoundTestDevice.h"
#include "Support/LogCapture.h"

namespace
{
// Checks the process-wide sound device, the pure conversion functions and the life of a
// SoundObject from creation to destruction. Tests that need a sound to load begin with
// ASSERT_SOUND_DEVICE, while the table and registry tests do without it. The mute switch, the list
// of sounds and the loading progress handler are static and outlive each test, so a test that
// changes one puts it back before it ends.
TEST(SoundDevice, DirectSoundCreate8Succeeded)
{
    ASSERT_SOUND_DEVICE();
    EXPECT_NE(g_pDSListener, nullptr);
    EXPECT_NE(SoundTestDevice::StartLog().find(" Sound device parameters:\n"), std::string::npos);
}

TEST(SoundVolume, PercentToAttenuationAndBack)
{
    // The attenuations are hundredths of a decibel and fit 4000 * log10(percent / 100): 50 gives
    // -1204 and 1 gives -8000. Zero has no logarithm and takes the floor of -10000.
    static const struct
    {
        int nPercent;
        LONG nAttenuation;
        // Kept apart from nPercent because input outside 0 to 100 is clamped: 101 comes back as
        // 100 and -5 as 0.
        int nBack;
    } kRows[] = {
        {0, -10000, 0}, {1, -8000, 1}, {50, -1204, 50}, {100, 0, 100}, {101, 0, 100}, {-5, -10000, 0},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.nPercent);
        EXPECT_EQ(VolumeToAttenuation(row.nPercent), row.nAttenuation);
        EXPECT_EQ(AttenuationToVolume(row.nAttenuation), row.nBack);
    }
}

TEST(SoundAxes, SceneZUpBecomesDirectSoundYUp)
{
    D3DVECTOR v;
    // Three different values, so that a component copied to the wrong axis shows: y and z trade
    // places and no sign changes.
    v.x = 1.0f;
    v.y = 2.0f;
    v.z = 3.0f;
    const D3DVECTOR out = ToDirectSoundAxes(v);
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 3.0f);
    EXPECT_EQ(out.z, 2.0f);
}

TEST(SoundDevice, SpeakerConfigText)
{
    // The geometry is packed above the speaker type. 33 is no named geometry, so the text stops
    // after the line break; a config with geometry 0 gets no line break at all.
    static const struct
    {
        DWORD nConfig;
        const char* pszText;
    } kRows[] = {
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_NARROW),
         "The audio is played through stereo speakers.\nThe speakers are directed over an arc of 10 degrees."},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 33), "The audio is played through stereo speakers.\n"},
        {DSSPEAKER_HEADPHONE, "The audio is played through headphones."},
        {DSSPEAKER_7POINT1,
         "The audio is played through a speaker arrangement of seven surround speakers with a subwoofer."},
        {8, "unknown speaker config"},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.nConfig);
        EXPECT_EQ(SpeakerConfigText(row.nConfig), row.pszText);
    }
    const std::string text = GetSpeakerConfigText();
    // For a text of one line, find returns npos and substr takes the whole of it.
    EXPECT_NE(SoundTestDevice::StartLog().find(text.substr(0, text.find('\n'))), std::string::npos);
}

TEST(SoundObject, NamedAfterItsResourceIdWhenUnnamed)
{
    ASSERT_SOUND_DEVICE();
    SoundObject sound;
    ASSERT_EQ(sound.Create(7, "", SoundObject::kReaderWave, false, false), S_OK);
    EXPECT_EQ(sound.GetName(), "Sound id 7");
    EXPECT_NEAR(sound.GetDuration(), 0.5f, 0.001f);
}

TEST(SoundObject, VolumeRangeAndMute)
{
    ASSERT_SOUND_DEVICE();
    SoundObject sound;
    ASSERT_EQ(sound.Create(7, "", SoundObject::kReaderWave, false, false), S_OK);
    sound.SetVolumeRange(20, 60);
    EXPECT_EQ(sound.SetVolume(50), S_OK);
    // Volume is scaled into the range: 20 + 50 * (60 - 20) / 100 = 40.
    EXPECT_EQ(sound.GetVolume(), 40);

    SoundObject::ToggleMuteAll();
    EXPECT_TRUE(sound.IsMuted());
    EXPECT_EQ(sound.GetVolume(), 0);
    // The call fails while muted, yet the value is kept: after the unmute below, 100 percent reads
    // as the top of the range, 60.
    EXPECT_EQ(sound.SetVolume(100), E_FAIL);
    EXPECT_EQ(sound.GetVolume(), 0);
    SoundObject::ToggleMuteAll();
    EXPECT_FALSE(sound.IsMuted());
    EXPECT_EQ(sound.GetVolume(), 60);
}

TEST(SoundObject, RegistryForgetsDestroyedSounds)
{
    // Counted relative to the sounds already alive, which other code in the process may hold.
    const size_t nBefore = SoundObject::GetSounds().size();
    {
        SoundObject first;
        SoundObject second;
        // Must be an ASSERT, since the next line indexes the list at nBefore. New sounds join at
        // the end, in order of construction.
        ASSERT_EQ(SoundObject::GetSounds().size(), nBefore + 2);
        EXPECT_EQ(SoundObject::GetSounds()[nBefore], &first);
    }
    EXPECT_EQ(SoundObject::GetSounds().size(), nBefore);
}

TEST(SoundObject, ThreeDimensionalNeedsMonoAndAPositiveMinimumDistance)
{
    ASSERT_SOUND_DEVICE();
    {
        LogCapture log;
        SoundObject stereo;
        EXPECT_EQ(stereo.Create(7, "", SoundObject::kReaderWave, true, false), E_FAIL);
        EXPECT_EQ(log.Count("a 3D sound must be mono"), 1u);
    }
    SoundObject mono;
    ASSERT_EQ(mono.Create(0, "MONO.WAV", SoundObject::kReaderWave, true, false), S_OK);
    D3DVECTOR zero{};
    EXPECT_EQ(mono.SetObjectProperties(zero, zero, 0.0f, 100.0f), S_OK);
    // A minimum of 0 is accepted but raised to the smallest positive step used here, FLT_EPSILON.
    EXPECT_EQ(mono.GetMinDistance(), FLT_EPSILON);
}

class CountingProgress : public SoundObject::CLoadingProgressHandler
{
public:
    void OnLoadingProgress(int, int) override { ++m_nCalls; }
    int m_nCalls = 0;
};

TEST(SoundObject, LoadReportsProgressPerChunkAndPadsAShortDecoder)
{
    ASSERT_SOUND_DEVICE();
    CountingProgress progress;
    SoundObject::SetLoadingProgressHandler(&progress);
    SoundObject wave;
    // 264600 bytes: three chunks of at most 100000.
    EXPECT_EQ(wave.Create(0, SoundFixtures::Write("progress.wav", ToneFiles::Wave(SoundFixtures::Tone(1.5))).c_str(),
                          SoundObject::kReaderWave, false, false),
              S_OK);
    // 100000 + 100000 + 64600 bytes.
    EXPECT_EQ(progress.m_nCalls, 3);
    // The static handler points at a local, so it must be cleared before progress goes out of
    // scope. The checks in between are EXPECTs, so a failure still gets here.
    SoundObject::SetLoadingProgressHandler(nullptr);

    // The second link changes the rate: the decoder ends before the size
    // its header counts, and the rest of the buffer is silence.
    std::vector<uint8_t> chain = ToneFiles::Ogg(SoundFixtures::Tone(0.3), 0.4f, 1);
    const std::vector<uint8_t> slower = ToneFiles::Ogg(SoundFixtures::Tone(0.3, 22050), 0.4f, 2);
    chain.insert(chain.end(), slower.begin(), slower.end());
    SoundObject ogg;
    EXPECT_EQ(ogg.Create(0, SoundFixtures::Write("short.ogg", chain).c_str(), SoundObject::kReaderOgg, false, false),
              S_OK);
    // Both links count at 4 bytes a stereo frame: 19845 frames make 79380 bytes, of which the
    // first link fills 52920.
    EXPECT_EQ(ogg.GetSize(), (13230u + 6615u) * 4);
    EXPECT_EQ(ogg.PlayBuffer(false), S_OK);
    ogg.Stop();
}

TEST(SoundObject, WithoutABufferEveryCallDoesNothing)
{
    LogCapture log;
    SoundObject sound;
    EXPECT_EQ(sound.Create(0, "no such sound.wav", SoundObject::kReaderWave, false, false), E_FAIL);
    EXPECT_EQ(log.Count("  WaveOpenFile error: mmioOpen returned NULL\n"), 1u);
    EXPECT_EQ(sound.PlayBuffer(false), E_FAIL);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.SetVolume(50), E_FAIL);
    EXPECT_EQ(sound.GetVolume(), 0);
    sound.Stop();
    // Resource 7 loads with kReaderWave in the tests above, so the reader kind 2 alone causes this
    // failure.
    EXPECT_EQ(sound.Create(7, "", 2, false, false), E_FAIL);
}
} // namespace
