// The manor scene application's settings and frame state in-process: the
// product defaults by pixel shader and video memory, the antialiasing
// level, the volumes of sounds and music over the start-up fade with a held
// clock, the music's start and the ambient sound, all through the recording
// sound system.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "Engine/Utils/Localization.h"
#include "GloomspireTestApp.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "frontend/KeySnapshot.h"

// The renderer's texts are not needed here: no table.
CLocalization& GetLocalization()
{
    // Built on the first call and kept until the process ends, so the reference handed out stays
    // valid for its callers.
    static CLocalization s_Localization("", 0);
    return s_Localization;
}

namespace
{
constexpr const char* kProductKey = "Software\\Brindlecot\\Ashgrove Hall 3D Screensaver";
constexpr uint32_t kMegabyte = 1u << 20;

// Writes an integer in the form the product key stores, a type number before the value: Int(30) is
// "2: 30". A text such as "3: high" does not count as an integer.
std::string Int(int n)
{
    return "2: " + std::to_string(n);
}

// Each test leaves the product key as it found it.
class GloomspireSettings : public testing::Test
{
protected:
    // Google Test makes a new fixture for each test, so the snapshot is taken before the test
    // changes the key.
    KeySnapshot m_Product{kProductKey};
};

TEST_F(GloomspireSettings, FreshInstallTakesTheDefaultsOfTheDevice)
{
    // The higher defaults need both conditions: pixel shader 3.0 and strictly more than 256 MB.
    // Exactly 256 MB still gives quality 0 and level 0, 257 MB gives 4 and 2, and with shader 2.0
    // even 512 MB changes nothing.
    static const struct
    {
        int nMajor, nMinor;
        uint32_t nMegabytes;
        int nQuality;
        int nAntialiasing;
    } kRows[] = {
        {2, 0, 256, 0, 0}, {2, 0, 257, 0, 0}, {2, 0, 512, 0, 0},
        {3, 0, 256, 0, 0}, {3, 0, 257, 4, 2}, {3, 0, 512, 4, 2},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE("PS " + std::to_string(row.nMajor) + "." + std::to_string(row.nMinor) + ", " +
                     std::to_string(row.nMegabytes) + " MB");
        // No stored value may carry over from the row before, or ReadSettings would find it and
        // leave out the default.
        m_Product.Remove();
        CGloomspireTestApp app;
        // Caps and video memory have to be set before ReadSettings, which derives the defaults
        // from them.
        app.SetCaps(D3DPS_VERSION(row.nMajor, row.nMinor));
        app.SetVideoMemory(row.nMegabytes * kMegabyte);
        const LogCapture log;
        app.ReadSettings();
        EXPECT_EQ(app.GetIntSetting("GraphicsQuality"), row.nQuality);
        EXPECT_EQ(app.GetIntSetting("AntialisingLevel"), row.nAntialiasing);
        EXPECT_EQ(log.Count("Setting antialiasing level :" + std::to_string(row.nAntialiasing) + "\n"), 1u)
            << log.Text();
        // The mode is 2 in every row, also where the level is 0; the level alone tells the rows
        // apart.
        EXPECT_EQ(app.GetMultisampleMode(), 2u);
        EXPECT_EQ(app.GetMultisampleLevel(), uint32_t(row.nAntialiasing));
        // An empty key: the product's volumes, not the framework's.
        EXPECT_EQ(app.GetIntSetting("MusicVolumePercentage"), 50);
        EXPECT_EQ(app.GetIntSetting("SoundsVolumePercentage"), 50);
        EXPECT_EQ(app.GetIntSetting("UseDesktopRes"), 1);
        EXPECT_EQ(app.GetIntSetting("ModeFormat"), 22);
        EXPECT_EQ(app.GetIntSetting("CameraSpeed"), 2);
        EXPECT_EQ(app.GetIntSetting("LookAround"), 1);
        EXPECT_EQ(app.GetIntSetting("FollowCursor"), 1);

        // Read again, the level is the one the tree holds.
        const LogCapture again;
        app.ReadSettings();
        // The two messages differ in the letter case of "antialiasing", so this count does not
        // pick up the "Setting antialiasing level" line that goes with a default.
        EXPECT_EQ(again.Count("Antialiasing level :" + std::to_string(row.nAntialiasing) + "\n"), 1u) << again.Text();
        EXPECT_FALSE(again.Contains("Setting antialiasing level"));
    }
}

TEST_F(GloomspireSettings, CapsNotYetReadLeaveTheFrameworkDefaults)
{
    m_Product.Remove();
    CGloomspireTestApp app;
    // Device type 0 together with Caps 0 stands for caps that were not read. Shader 3.0 and 512 MB
    // would otherwise give quality 4 and level 2, so nothing but the missing caps holds the
    // defaults back.
    app.SetCaps(D3DPS_VERSION(3, 0), D3DDEVTYPE(0), 0);
    app.SetVideoMemory(512 * kMegabyte);
    const LogCapture log;
    app.ReadSettings();
    // The type is checked rather than the value: without caps the setting must not hold an integer
    // at all, not even 0.
    EXPECT_NE(app.GetSettings().GetOrCreate("GraphicsQuality").GetType(), NodeValue::kInt);
    EXPECT_NE(app.GetSettings().GetOrCreate("AntialisingLevel").GetType(), NodeValue::kInt);
    // The first letter is left out so that the search matches both messages, the one with a
    // capital and the one without.
    EXPECT_FALSE(log.Contains("ntialiasing level")) << log.Text();
    EXPECT_EQ(app.GetIntSetting("MusicVolumePercentage"), 100);
    EXPECT_EQ(app.GetIntSetting("SoundsVolumePercentage"), 100);
    EXPECT_EQ(app.GetIntSetting("CameraSpeed"), 2) << "the product's own settings still get theirs";

    // Wine's driver reports Caps 0 on a device it has made: the device type
    // tells that the caps were read.
    CGloomspireTestApp wine;
    wine.SetCaps(D3DPS_VERSION(3, 0), D3DDEVTYPE_HAL, 0);
    wine.SetVideoMemory(512 * kMegabyte);
    wine.ReadSettings();
    EXPECT_EQ(wine.GetIntSetting("GraphicsQuality"), 4);
    EXPECT_EQ(wine.GetIntSetting("MusicVolumePercentage"), 50);
}

TEST_F(GloomspireSettings, StoredLevelsAndTheOlderAntialiasingKeys)
{
    m_Product.Clear();
    // The device below would get level 2 by default, so a 0 that survives shows that the stored
    // value wins. Quality is not stored and still takes its default of 4.
    m_Product.SetText("AntialisingLevel", Int(0));
    m_Product.SetText("CameraSpeed", Int(4));
    m_Product.SetText("MusicVolumePercentage", Int(30));
    {
        CGloomspireTestApp app;
        app.SetCaps(D3DPS_VERSION(3, 0));
        app.SetVideoMemory(512 * kMegabyte);
        const LogCapture log;
        app.ReadSettings();
        EXPECT_EQ(app.GetIntSetting("GraphicsQuality"), 4);
        EXPECT_EQ(app.GetMultisampleMode(), 2u) << "a stored 0 is a level, not \"off\"";
        EXPECT_EQ(app.GetMultisampleLevel(), 0u);
        EXPECT_EQ(log.Count("Antialiasing level :0\n"), 1u) << log.Text();
        EXPECT_FALSE(log.Contains("Setting antialiasing level"));
        EXPECT_EQ(app.GetIntSetting("CameraSpeed"), 4);
        EXPECT_EQ(app.GetIntSetting("MusicVolumePercentage"), 30);
    }

    // Without a quality (caps not read) a level that is no integer leaves
    // the older keys in charge.
    m_Product.Clear();
    m_Product.SetText("AntialisingLevel", "3: high");
    m_Product.SetText("EnableAntialiasing", Int(1));
    m_Product.SetText("AntialiasingQualityLevel", Int(3));
    CGloomspireTestApp app;
    // With neither caps nor an integer level, the mode comes out as 1 and the level as the 3
    // stored under AntialiasingQualityLevel.
    app.SetCaps(0, D3DDEVTYPE(0), 0);
    app.ReadSettings();
    EXPECT_EQ(app.GetMultisampleMode(), 1u);
    EXPECT_EQ(app.GetMultisampleLevel(), 3u);
}

TEST_F(GloomspireSettings, PlaylistRowsBecomeTracksOfTheirKind)
{
    const std::string folder = TestPaths::FreshFolder("GloomspirePlaylist");
    for (const char* pszName : {"Night.OGG", "Rain.mp3", "Calm.ogg"})
        std::ofstream(folder + "\\" + pszName, std::ios::binary) << "music";
    m_Product.Clear();
    // Three of these rows add nothing: the comment, the empty line and the file that does not
    // exist. The last row has no line break after it and must still be read.
    m_Product.SetText("PlayList", "# the user's list\n\n" + folder + "\\Missing.ogg\n" + folder + "\\Night.OGG\n" +
                                      folder + "\\Rain.mp3\n" + folder + "\\Calm.ogg");
    CGloomspireTestApp app;
    app.SetSetting("UsePlaylist", 1);
    app.InitSound();
    std::vector<std::string> tracks;
    // rfind with position 0 tests the start of the string alone, so it works as a prefix check.
    for (const std::string& call : app.m_Sound.Calls)
        if (call.rfind("music AddTrack", 0) == 0)
            tracks.push_back(call);
    // Ogg Vorbis in any letter case goes to the Ogg player.
    EXPECT_EQ(tracks, (std::vector<std::string>{"music AddTrack " + folder + "\\Night.OGG 0 kind 1",
                                                "music AddTrack " + folder + "\\Rain.mp3 0 kind 2",
                                                "music AddTrack " + folder + "\\Calm.ogg 0 kind 1"}));

    // An empty list, or none, adds no track at all.
    for (bool bEmptyValue : {true, false})
    {
        SCOPED_TRACE(bEmptyValue ? "empty value" : "no value");
        // The key is emptied on each pass, and the value is written back on the first one alone,
        // so the second pass has no PlayList value whatsoever.
        m_Product.Clear();
        if (bEmptyValue)
            m_Product.SetText("PlayList", "");
        CGloomspireTestApp empty;
        empty.SetSetting("UsePlaylist", 1);
        empty.InitSound();
        for (const std::string& call : empty.m_Sound.Calls)
            EXPECT_NE(call.rfind("music AddTrack", 0), 0u) << call;
    }
}

// The application with its sounds and music loaded as the set-up loads
// them, without a scene.
class GloomspireFrameState : public testing::Test
{
protected:
    // The settings are in place before InitSound, because it decides from them which sounds and
    // tracks to load. The two volumes differ, so a mix-up of sounds and music would show in the
    // recorded calls.
    void Start(int nUsePlaylist = 0, int nDisableMusic = 0, int nDisableSound = 0)
    {
        m_App.SetSetting("MusicVolumePercentage", 70);
        m_App.SetSetting("SoundsVolumePercentage", 50);
        m_App.SetSetting("UsePlaylist", nUsePlaylist);
        m_App.SetSetting("DisableMusic", nDisableMusic);
        m_App.SetSetting("DisableSound", nDisableSound);
        m_App.InitSound();
    }
    // The calls of one frame at the time.
    std::vector<std::string> FrameAt(double fSeconds)
    {
        m_App.SetTime(fSeconds);
        // Clearing the record drops the calls of InitSound and of earlier frames, so the result
        // holds this frame alone. Checks on what InitSound did have to come before the first
        // FrameAt.
        m_App.m_Sound.Calls.clear();
        m_App.AdvanceScene();
        return m_App.m_Sound.Calls;
    }

    CGloomspireTestApp m_App;
};

using Calls = std::vector<std::string>;

TEST_F(GloomspireFrameState, VolumesFollowTheStartupFadeThenTheUsersLevels)
{
    Start();
    EXPECT_TRUE(m_App.m_Sound.Has("Ashgrove_Hall_ambient.ogg Create Ogg"));
    EXPECT_TRUE(m_App.m_Sound.Has("crow.ogg Create Ogg 3D"));
    EXPECT_TRUE(m_App.m_Sound.Has("crow.ogg SetObjectProperties 10000 1000000"));
    EXPECT_EQ(m_App.m_Sound.Count("music AddTrack Ashgrove_Hall.ogg 200 kind 1"), 1u);

    // Sounds: the linear ramp scaled by the user's 50 %; music: 70 × the
    // fade, truncated.
    EXPECT_EQ(FrameAt(0.0), (Calls{"Ashgrove_Hall_ambient.ogg SetVolume 0", "crow.ogg SetVolume 0", "music SetVolume 0",
                                   "music SetVolume 0", "music Play looped", "music Update"}));
    // Halfway through the 3 s ramp the sine is taken at 45°: 70 * 0.7071 = 49.5, cut to 49. The
    // sounds take the linear ramp instead, 0.5 * 50 = 25.
    const int nMusicAt1_5 = static_cast<int>(70 * std::sin(3.14159265358979 / 4));
    ASSERT_EQ(nMusicAt1_5, 49);
    EXPECT_EQ(FrameAt(1.5), (Calls{"Ashgrove_Hall_ambient.ogg SetVolume 25", "crow.ogg SetVolume 25",
                                   "music SetVolume 49", "music Update"}));
    // Just before the end both values are still cut down: 2.99 / 3 * 50 = 49.8 gives 49, and the
    // music's 69.999 gives 69. The full levels come with the frame at 3.0.
    EXPECT_EQ(FrameAt(2.99), (Calls{"Ashgrove_Hall_ambient.ogg SetVolume 49", "crow.ogg SetVolume 49",
                                    "music SetVolume 69", "music Update"}));
    EXPECT_EQ(FrameAt(3.0), (Calls{"Ashgrove_Hall_ambient.ogg SetVolume 50", "crow.ogg SetVolume 50",
                                   "music SetVolume 70", "music Update"}))
        << "the music reaches the user's level once the ramp is over";
    // The sounds are sent their volume again in this frame too, but the music is not, since it
    // reached its level in the frame before.
    EXPECT_EQ(FrameAt(5.0), (Calls{"Ashgrove_Hall_ambient.ogg SetVolume 50", "crow.ogg SetVolume 50", "music Update"}));
    EXPECT_EQ(m_App.m_Sound.Count("music Play looped"), 0u) << "one Play in the run";
    // The level is still that of the frame at 2.99; the frames at 3.0 and 5.0 left it alone.
    EXPECT_FLOAT_EQ(m_App.GetFadeLevel(), std::sin(2.99f / 3.0f * 3.14159265f / 2.0f))
        << "after 3 s the camera update owns the fade";
}

TEST_F(GloomspireFrameState, TheCameraFadeSetsTheSoundsUnlessTheCameraIsControlled)
{
    Start();
    // A frame inside the ramp starts the music, so the later frames show volume changes and no
    // Play.
    FrameAt(0.0);
    m_App.GetTuning().GetOrCreateValue("CameraSelector.Enable", 0.0f).SetValue(1.0f);
    // The fade is cut to a whole percentage first and cut again after scaling by the user's 50 %:
    // a factor of 0.333 gives 33, then 16.5, then 16. Rounding once at the end could give another
    // number. It is read before the frame, which has to use this same fade.
    const int nFade = static_cast<int>(m_App.GetCameraControl().GetFadeFactor() * 100.0f);
    const std::string fadeVolume = std::to_string(static_cast<int>(nFade / 100.0 * 50));
    EXPECT_EQ(FrameAt(5.0), (Calls{"Ashgrove_Hall_ambient.ogg SetVolume " + fadeVolume,
                                   "crow.ogg SetVolume " + fadeVolume, "music SetVolume 70", "music Update"}));
    // CameraSelector stays enabled, so this shows that the controlled camera takes precedence: the
    // sounds return to the user's 50. The music already has its 70 and gets no new call.
    m_App.GetTuning().GetOrCreateValue("ControlledCamera.Enable", 0.0f).SetValue(1.0f);
    EXPECT_EQ(FrameAt(6.0), (Calls{"Ashgrove_Hall_ambient.ogg SetVolume 50", "crow.ogg SetVolume 50", "music Update"}));
}

TEST_F(GloomspireFrameState, APlaylistPlaysOnceThroughAndMusicStartsOnlyInTheFade)
{
    // With a playlist in use the product's own track is not added, even though no list is set up
    // here.
    Start(1);
    EXPECT_EQ(m_App.m_Sound.Count("music AddTrack Ashgrove_Hall.ogg 200 kind 1"), 0u);
    // Half a second lies inside the 3 s ramp, where the music may start. The two counts that
    // follow tell a single run through the list from a looped one.
    FrameAt(0.5);
    EXPECT_EQ(m_App.m_Sound.Count("music Play"), 1u);
    EXPECT_EQ(m_App.m_Sound.Count("music Play looped"), 0u);

    // A first frame after the fade starts nothing.
    CGloomspireTestApp late;
    late.SetSetting("MusicVolumePercentage", 70);
    late.InitSound();
    // The first frame comes after the ramp, so the moment for starting the music has passed. Its
    // volume is still set to the user's level.
    late.SetTime(4.0);
    late.AdvanceScene();
    EXPECT_FALSE(late.m_Sound.Has("music Play looped"));
    EXPECT_TRUE(late.m_Sound.Has("music SetVolume 70"));
}

TEST_F(GloomspireFrameState, TheAmbientPlaysLoopedOnlyWithMusicOffAndAgainWhenItStopped)
{
    {
        CGloomspireTestApp withMusic;
        withMusic.SetSetting("DisableMusic", 0);
        withMusic.InitSound();
        // The times cover the start of the ramp, its middle and the time after it; the ambient
        // sound must not start in any of them while music is enabled.
        for (double t : {0.0, 1.0, 4.0})
        {
            withMusic.SetTime(t);
            withMusic.AdvanceScene();
        }
        EXPECT_FALSE(withMusic.m_Sound.Has("Ashgrove_Hall_ambient.ogg Play looped"));
    }

    Start(0, 1);
    EXPECT_FALSE(m_App.m_Sound.Has("music Play looped")) << "no music without DirectSound for it";
    // The ambient sound starts in the first frame, after its volume was set to 0, so it begins
    // silent. With music disabled there is no music volume call and no Play, but the music is
    // still updated.
    EXPECT_EQ(FrameAt(0.0), (Calls{"Ashgrove_Hall_ambient.ogg SetVolume 0", "crow.ogg SetVolume 0",
                                   "Ashgrove_Hall_ambient.ogg Play looped", "music Update"}));
    EXPECT_FALSE(m_App.m_Sound.Has("music Play looped"));
    FrameAt(0.1);
    EXPECT_EQ(m_App.m_Sound.Count("Ashgrove_Hall_ambient.ogg Play looped"), 0u) << "still playing";
    // Stops the test before the cast below would go through a null pointer.
    ASSERT_NE(m_App.GetAmbientSound(), nullptr);
    // The sound was made by the recording system inside m_App, which is what makes the downcast
    // valid. Finish ends the playback as a sound that ran out would.
    static_cast<RecordingSoundSystem::Sound*>(m_App.GetAmbientSound())->Finish();
    // At 4 s the ramp is over, yet the ambient sound starts again: unlike the music, it is not
    // tied to the fade.
    FrameAt(4.0);
    EXPECT_EQ(m_App.m_Sound.Count("Ashgrove_Hall_ambient.ogg Play looped"), 1u);

    // Sound off: no sounds at all, nothing played.
    CGloomspireTestApp silent;
    silent.SetSetting("DisableSound", 1);
    silent.SetSetting("DisableMusic", 1);
    silent.InitSound();
    // The frame has to get by without the two sound objects, which stay null when sound is
    // disabled.
    silent.SetTime(0.0);
    silent.AdvanceScene();
    EXPECT_EQ(silent.GetAmbientSound(), nullptr);
    EXPECT_EQ(silent.GetRavenSound(), nullptr);
    EXPECT_FALSE(silent.m_Sound.Has("Ashgrove_Hall_ambient.ogg Play looped"));
}
} // namespace
