// A track past the 32-bit range of the played-bytes estimate (24 s of
// 44.1 kHz stereo) still ends. It plays silence at volume 0, so it needs
// no hold on the sink while the other sound tests record it.

#include <chrono>

#include <gtest/gtest.h>

#include "Engine/Sound/DirectSound.h"
#include "Sound/OggStream.h"
#include "SoundFixtures.h"
#include "SoundTestDevice.h"

namespace
{
TEST(SoundDevice, DirectSoundCreate8Succeeded)
{
    ASSERT_SOUND_DEVICE();
}

TEST(OggStream, FortySecondOnceTrackEnds)
{
    ASSERT_SOUND_DEVICE();
    ToneFiles::Tone tone = SoundFixtures::Tone(40.0);
    tone.fAmplitude = 0.0;
    COggStream stream;
    ASSERT_TRUE(stream.Init());
    ASSERT_TRUE(stream.Open(0, SoundFixtures::Write("forty.ogg", ToneFiles::Ogg(tone)).c_str()));
    ASSERT_TRUE(stream.SetVolume(0));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(stream.Play(false));
    double fSeconds = 0.0;
    while (stream.IsActive() && fSeconds < 45.0)
    {
        Sleep(20);
        fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    EXPECT_EQ(stream.GetState(), COggStream::kStateStopped);
    // No false end before the track's 40 s; late only by a loaded machine.
    EXPECT_GT(fSeconds, 40.0);
    EXPECT_LT(fSeconds, 41.0);
}
} // namespace
