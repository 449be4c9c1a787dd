// The renderer's own sounds, found under the ids and names its scene asks
// for and read by the decoder that plays them.

#include <gtest/gtest.h>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/SoundObject.h"
#include "Sound/OggSoundRead.h"
#include "SoundTestDevice.h"
#include "Support/LogCapture.h"

namespace
{
// A resource that is missing, swapped or cut short shows up as a failed open, a wrong channel
// count or a length outside its range.
TEST(SoundResources, EachSoundDecodesUnderItsIdOrName)
{
    static const struct
    {
        WORD nId;
        const char* pszName;
        WORD nChannels;
        double fMinSeconds;
        double fMaxSeconds;
    } kRows[] = {
        {200, "Ashgrove_Hall.ogg", 2, 120.0, 240.0},
        {0, "Ashgrove_Hall_ambient.ogg", 2, 30.0, 600.0},
        {205, "crow.ogg", 1, 1.0, 2.0},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.pszName);
        COggSoundRead reader;
        ASSERT_EQ(reader.Open(row.nId, row.pszName), S_OK);
        WAVEFORMATEX format{};
        reader.GetFormat(&format);
        // The crow has to be mono, because the test below makes a 3D sound of it.
        EXPECT_EQ(format.nChannels, row.nChannels);
        EXPECT_EQ(format.nSamplesPerSec, 44100u);
        EXPECT_GE(reader.GetDuration(), row.fMinSeconds);
        EXPECT_LE(reader.GetDuration(), row.fMaxSeconds);
        EXPECT_EQ(reader.Close(), S_OK);
    }
}

TEST(SoundResources, TheRavenMakesAThreeDimensionalSound)
{
    ASSERT_SOUND_DEVICE();
    // Begins before the load, so the empty log at the end covers the load and the properties.
    LogCapture log;
    SoundObject raven;
    ASSERT_EQ(raven.Create(205, "crow.ogg", SoundObject::kReaderOgg, true, false), S_OK);
    const D3DVECTOR zero{};
    // Succeeds only for a sound created with a 3D buffer; a flat one answers E_FAIL.
    EXPECT_EQ(raven.SetObjectProperties(zero, zero, 10000.0f, 1000000.0f), S_OK);
    EXPECT_EQ(raven.GetMinDistance(), 10000.0f);
    EXPECT_EQ(log.Text(), "");
}
} // namespace
