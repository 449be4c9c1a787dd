// The music player's BASS branch against the stand-in library, checked on
// the calls it recorded.

#include <gtest/gtest.h>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/MusicPlayer.h"
#include "Sound/MusicTrack.h"
#include "SoundFixtures.h"
#include "SoundTestDevice.h"
#include "Support/LogCapture.h"

namespace
{
using ScriptFunction = void (*)(int, BOOL, BOOL, BOOL);
using CallsFunction = const char* (*)();

// One form of the stand-in, loaded beside the player so that the test can
// script it and read its calls.
class CStandIn
{
public:
    // Loads the form named pszForm from the directory of the test program: "complete" becomes
    // bass-complete.dll there. A failed load leaves all pointers null, which IsLoaded reports.
    explicit CStandIn(const char* pszForm)
    {
        char szPath[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, szPath, MAX_PATH);
        path = szPath;
        // The + 1 keeps the separator. Without any separator, npos + 1 wraps to 0 and the bare
        // file name remains.
        path = path.substr(0, path.find_last_of("\\/") + 1) + "bass-" + pszForm + ".dll";
        // Windows maps a library once per process for the same path, so the player, given this
        // path, shares the script and record with the test.
        m_hModule = LoadLibraryA(path.c_str());
        if (m_hModule)
        {
            // The step through void* avoids the compiler's warning about casting between unrelated
            // function types.
            m_pScript =
                reinterpret_cast<ScriptFunction>(reinterpret_cast<void*>(GetProcAddress(m_hModule, "StandIn_Script")));
            m_pCalls =
                reinterpret_cast<CallsFunction>(reinterpret_cast<void*>(GetProcAddress(m_hModule, "StandIn_Calls")));
        }
    }
    ~CStandIn()
    {
        // The test's own reference keeps the record readable after the player has let go of the
        // library.
        if (m_hModule)
            FreeLibrary(m_hModule);
    }

    // Must hold before Script or Calls, which use the pointers unchecked.
    bool IsLoaded() const { return m_pScript && m_pCalls; }
    void Script(int nErrorCode, bool bFailInit = false, bool bFailPlugins = false, bool bFailStreams = false)
    {
        m_pScript(nErrorCode, bFailInit, bFailPlugins, bFailStreams);
    }
    // Copies the text, since the library reuses its buffer.
    std::string Calls() const { return m_pCalls(); }

    std::string path;

private:
    HMODULE m_hModule = nullptr;
    ScriptFunction m_pScript = nullptr;
    CallsFunction m_pCalls = nullptr;
};

TEST(BassStandIn, StartsWithItsPluginsAndFreesAtRelease)
{
    CStandIn bass("complete");
    ASSERT_TRUE(bass.IsLoaded()) << bass.path;
    bass.Script(0);
    // Set up before the player, whose constructor already writes to the log.
    LogCapture log;
    {
        // The inner scope destroys the player before the record is compared, so BASS_Free is part
        // of it.
        CMusicPlayer player(bass.path);
        EXPECT_TRUE(player.IsBassUsable());
    }
    EXPECT_EQ(log.Count("Using bass library 2041000\n"), 1u);
    EXPECT_EQ(bass.Calls(), "BASS_Init -1 44100 0\n"
                            "BASS_PluginLoad basswma.dll 0\n"
                            "BASS_PluginLoad bassmidi.dll 0\n"
                            "BASS_PluginLoad bassflac.dll 0\n"
                            "BASS_PluginLoad bass_aac.dll 0\n"
                            "BASS_Free\n");
}

// Each row pairs a form and its scripted refusals with the log lines expected. Only an unusable
// library or a failed init rules BASS out; trouble with plugins leaves it usable.
TEST(BassStandIn, RefusalsAreLogged)
{
    struct Row
    {
        const char* pszForm;
        bool bFailInit;
        bool bFailPlugins;
        bool bUsable;
        std::vector<const char*> lines;
    };
    // The "missing" row needs no scripted failure: that form is refused for what it lacks, yet it
    // still exports the script functions, so IsLoaded holds.
    const Row rows[] = {
        {"missing", false, false, false, {"Can't use bass library 2041000\n"}},
        {"complete", true, false, false, {"Bass init FAILED with error: 41!\n"}},
        {"noplugins", false, false, true, {"Bass: no BASS_PluginLoad function found!\n"}},
        {"complete",
         false,
         true,
         true,
         {"Bass: FAILED to load basswma.dll with error: 41!\n", "Bass: FAILED to load bassmidi.dll with error: 41!\n",
          "Bass: FAILED to load bassflac.dll with error: 41!\n",
          "Bass: FAILED to load bass_aac.dll with error: 41!\n"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.pszForm) + (row.bFailInit ? " init" : "") + (row.bFailPlugins ? " plugins" : ""));
        CStandIn bass(row.pszForm);
        ASSERT_TRUE(bass.IsLoaded()) << bass.path;
        // 41 only has to come back in the logged lines, through BASS_ErrorGetCode.
        bass.Script(41, row.bFailInit, row.bFailPlugins);
        LogCapture log;
        CMusicPlayer player(bass.path);
        EXPECT_EQ(player.IsBassUsable(), row.bUsable);
        const std::string text = log.Text();
        size_t nAt = 0;
        for (const char* pszLine : row.lines)
        {
            // Searching on from the last match also checks the order, while other text may stand
            // between. After a miss nAt is npos, so the remaining lines of the row fail too.
            nAt = text.find(pszLine, nAt);
            EXPECT_NE(nAt, std::string::npos) << pszLine << text;
        }
    }
}

TEST(BassStandIn, WithoutAUsableLibraryTracksTakeTheirKindsPlayer)
{
    ASSERT_SOUND_DEVICE();
    CStandIn bass("complete");
    ASSERT_TRUE(bass.IsLoaded());
    // The failed init makes the library unusable before any track is added.
    bass.Script(41, true);
    CMusicPlayer player(bass.path);
    MusicTrackDesc desc;
    desc.name = SoundFixtures::Write("fallback.ogg", ToneFiles::Ogg(SoundFixtures::Tone(0.3)));
    desc.nKind = CMusicPlayer::kKindOgg;
    ASSERT_TRUE(player.AddTrack(desc));
    // AddTrack succeeding does not tell who opened the track; the absence of this call shows that
    // BASS was not asked.
    EXPECT_EQ(bass.Calls().find("BASS_StreamCreateFile"), std::string::npos);
}

TEST(BassStandIn, TrackLoopsRestartsAndMutesThroughTheStreamVolume)
{
    CStandIn bass("complete");
    ASSERT_TRUE(bass.IsLoaded());
    bass.Script(0);
    CMusicPlayer player(bass.path);
    ASSERT_TRUE(player.IsBassUsable());
    MusicTrackDesc fromFile;
    fromFile.name = "some song.mp3";
    fromFile.nKind = CMusicPlayer::kKindMedia;
    MusicTrackDesc fromResource;
    fromResource.nResourceId = 8;
    fromResource.nKind = CMusicPlayer::kKindOgg;
    // Drops the calls made at startup, so the comparison below sees only the two AddTrack calls.
    bass.Script(0);
    ASSERT_TRUE(player.AddTrack(fromFile));
    ASSERT_TRUE(player.AddTrack(fromResource));
    // A file is passed by name with length 0, a resource as memory with its exact size; type 10 is
    // RT_RCDATA. After each stream is created the volume is set to 0.
    EXPECT_EQ(bass.Calls(), "BASS_StreamCreateFile 0 some song.mp3 0 0 0\n"
                            "BASS_SetConfig 5 0\n"
                            "BASS_StreamCreateFile 1 (memory) 0 " +
                                std::to_string(SizeofResource(
                                    nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(8), MAKEINTRESOURCEA(10)))) +
                                " 0\n"
                                "BASS_SetConfig 5 0\n");

    // Clears the record again and puts option 5 back to 10000.
    bass.Script(0);
    CMusicTrack* pTrack = player.GetTrack(0);
    // Looping is flag 4 under mask 4: Play(true) sets it and Play(false) clears it with 0. Both
    // then start the channel with restart 1.
    pTrack->Play(true);
    pTrack->Play(false);
    // Percent times 100 gives the option's value, so 40 is written as 4000. Muting reads the
    // option and writes 0. SetVolume(60) while muted makes no call; unmuting then writes 6000, the
    // newest volume, not the 4000 from before.
    pTrack->SetVolume(40);
    pTrack->ToggleMute();
    pTrack->SetVolume(60);
    pTrack->ToggleMute();
    EXPECT_TRUE(pTrack->IsPlaying());
    double fPosition = 0.0;
    double fDuration = 0.0;
    pTrack->GetPosition(fPosition, fDuration);
    EXPECT_DOUBLE_EQ(fPosition, 1.0);
    EXPECT_DOUBLE_EQ(fDuration, 10.0);
    EXPECT_EQ(bass.Calls(), "BASS_ChannelFlags 100 4 4\n"
                            "BASS_ChannelPlay 100 1\n"
                            "BASS_ChannelFlags 100 0 4\n"
                            "BASS_ChannelPlay 100 1\n"
                            "BASS_SetConfig 5 4000\n"
                            "BASS_GetConfig 5\n"
                            "BASS_SetConfig 5 0\n"
                            "BASS_SetConfig 5 6000\n");
    bass.Script(0);
    player.Release();
    // Each track is stopped before its stream is freed, in the order added, and the library goes
    // last.
    EXPECT_EQ(bass.Calls(), "BASS_ChannelStop 100\n"
                            "BASS_StreamFree 100\n"
                            "BASS_ChannelStop 101\n"
                            "BASS_StreamFree 101\n"
                            "BASS_Free\n");
}

TEST(BassStandIn, RemovingTheTracksKeepsTheLibraryForTheNext)
{
    CStandIn bass("complete");
    ASSERT_TRUE(bass.IsLoaded());
    bass.Script(0);
    CMusicPlayer player(bass.path);
    MusicTrackDesc desc;
    desc.name = "first.mp3";
    desc.nKind = CMusicPlayer::kKindMedia;
    ASSERT_TRUE(player.AddTrack(desc));
    player.Play(true, false);
    // Leaves only the calls of the removal in the record.
    bass.Script(0);
    player.StopAndRemoveTracks();
    // No BASS_Free here: removing tracks must not shut the library down, or the next AddTrack
    // would have nothing to use.
    EXPECT_EQ(bass.Calls(), "BASS_ChannelStop 100\n"
                            "BASS_StreamFree 100\n");
    EXPECT_EQ(player.GetTrackCount(), 0u);
    EXPECT_EQ(player.GetPlayingTrack(), -1);
    EXPECT_TRUE(player.IsBassUsable());

    desc.name = "second.mp3";
    ASSERT_TRUE(player.AddTrack(desc));
    player.Play(true, false);
    // The track index starts again at 0, although the stream handle moves on to 101.
    EXPECT_EQ(player.GetPlayingTrack(), 0);
    bass.Script(0);
    player.Release();
    // Stream 100 must not appear again, as it was freed with the first track.
    EXPECT_EQ(bass.Calls(), "BASS_ChannelStop 101\n"
                            "BASS_StreamFree 101\n"
                            "BASS_Free\n");
}
} // namespace
