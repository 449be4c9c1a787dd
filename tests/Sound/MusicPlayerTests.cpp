// The music player's command queue over scripted players on a manual
// clock: the commands carried out, the volumes sent, and generated
// playlists.

#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "Engine/Sound/MusicPlayer.h"
#include "Engine/Utils/Log.h"
#include "FakeMusicPlayer.h"
#include "Sound/MusicTrack.h"
#include "Support/LogCapture.h"

namespace
{
constexpr int kIdle = CMusicPlayer::kIdle;

// Add stores a script and adds a track named after the script's index; the factory turns that name
// back into the script and builds the fake from it. Plays land in plays, commands in commands, and
// the volumes sent in each fake.
class MusicQueue : public testing::Test
{
protected:
    void SetUp() override { Reset(); }

    // A released player starts over with no tracks; a new one looks for
    // the library again.
    void Reset(bool bNewPlayer = true)
    {
        // The pointers in players go stale once the player lets its tracks go, so the lists are
        // emptied before the release or the replacement.
        plays.clear();
        commands.clear();
        players.clear();
        scripts.clear();
        if (!bNewPlayer)
        {
            // This path returns before the observer and the factory are set, so it counts on
            // Release keeping both. The clock runs on as well, so only differences of times mean
            // anything after it.
            player->Release();
            return;
        }
        // No such library: every track takes the scripted player.
        player = std::make_unique<CMusicPlayer>("no-such-bass.dll", &clock);
        player->SetCommandObserver([this](int nCommand) { commands.push_back(nCommand); });
        player->SetPlayerFactory(
            [this](const MusicTrackDesc& desc) -> std::unique_ptr<IMusicTrackPlayer>
            {
                // Numbers count entries, refused ones included: if entry 0 is refused, the first
                // track in the player has number 1.
                const int nId = std::stoi(desc.name);
                if (!scripts[nId].bOpens)
                {
                    g_Log.Printf("fake track %d refused\n", nId);
                    return nullptr;
                }
                auto pPlayer = std::make_unique<CFakeTrackPlayer>(clock, nId, scripts[nId], plays);
                // Borrowed pointers: the player owns the fakes. Refused entries have no place
                // here, so the index can differ from the script number.
                players.push_back(pPlayer.get());
                return pPlayer;
            });
    }

    bool Add(FakeScript script, int nMin = 0, int nMax = 100)
    {
        // The script must be stored before AddTrack, because the factory looks it up during that
        // call.
        scripts.push_back(script);
        MusicTrackDesc desc;
        desc.name = std::to_string(scripts.size() - 1);
        desc.nVolumeMin = nMin;
        desc.nVolumeMax = nMax;
        return player->AddTrack(desc);
    }

    void Frames(int nFrames, double fStep = 0.1)
    {
        for (int i = 0; i < nFrames; ++i)
        {
            // The clock moves before the update, so the first frame after a Play already sees one
            // step of elapsed time.
            clock.fNow += fStep;
            player->Update();
        }
    }

    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const FakePlay& play : plays)
            ids.push_back(play.nId);
        return ids;
    }

    CManualClock clock;
    std::vector<FakePlay> plays;
    std::vector<int> commands;
    std::vector<CFakeTrackPlayer*> players;
    std::vector<FakeScript> scripts;
    // Declared last and so destroyed first: the fakes and the callbacks refer to the clock and the
    // lists above.
    std::unique_ptr<CMusicPlayer> player;
};

TEST_F(MusicQueue, LoopedWithoutFadesPlaysAndIdles)
{
    ASSERT_TRUE(Add({}));
    player->Play(true, false);
    Frames(20);
    EXPECT_EQ(commands, (std::vector<int>{kIdle, 4, 2, 5}));
    EXPECT_EQ(player->GetCurrentCommand(), kIdle);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].bLooping);
    // Silent when added (the low step comes before there is a playing
    // track), then the music level.
    EXPECT_EQ(players[0]->volumes, (std::vector<int>{0, 100}));
}

TEST_F(MusicQueue, OnceTrackWaitsStopsAndQueuesTheNext)
{
    // 0.35 s falls between two frames of 0.1 s: after three frames (0.3 s) the track still plays,
    // at the fourth (0.4 s) it is over. The six frames below thus end inside the second track's
    // wait.
    ASSERT_TRUE(Add({true, true, 0.35}));
    ASSERT_TRUE(Add({}));
    player->Play(false, false);
    // Checked before any frame runs: Play itself carries the queue out as far as the wait, command
    // 9.
    EXPECT_EQ(commands, (std::vector<int>{kIdle, 4, 1, 5, 9}));
    Frames(3);
    EXPECT_EQ(player->GetCurrentCommand(), 9);
    Frames(3);
    EXPECT_EQ(commands, (std::vector<int>{kIdle, 4, 1, 5, 9, 0, 8, kIdle, 4, 1, 5, 9}));
    EXPECT_EQ(Ids(), (std::vector<int>{0, 1}));
    EXPECT_EQ(player->GetPlayingTrack(), 1);
}

TEST_F(MusicQueue, TwoOnceTracksAlternate)
{
    ASSERT_TRUE(Add({true, true, 0.3}));
    ASSERT_TRUE(Add({true, true, 0.3}));
    player->Play(false, false);
    Frames(20);
    const std::vector<int> ids = Ids();
    // Even if a 0.3 s track is noticed as ended only at the fourth frame, plays start at 0, 0.4,
    // 0.8, 1.2 and 1.6 s of the 2 s.
    ASSERT_GE(ids.size(), 5u);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], int(i % 2));
}

TEST_F(MusicQueue, FadesRiseOverASecondAndFallOverTheLastTwo)
{
    ASSERT_TRUE(Add({true, true, 5.0}));
    player->Play(true, true);
    Frames(40, 0.05);
    // A reference into the fake that the player owns; the Reset further down ends its life.
    const std::vector<int>& looped = players[0]->volumes;
    // Each frame of the first second sends a higher level.
    for (size_t i = 3; i < 21; ++i)
        EXPECT_LE(looped[i], looped[i + 1]) << i;
    // Ten frames of 0.05 s are half of the one-second rise, hence 50. A frame changes the level by
    // 5, so the tolerance of 6 allows a shift of one frame.
    EXPECT_NEAR(looped[2 + 10], 50, 6);
    EXPECT_EQ(looped.back(), 100);
    // Looped, it stays at the music level past the fade point.
    Frames(100, 0.05);
    EXPECT_EQ(players[0]->volumes.back(), 100);
    EXPECT_EQ(player->GetCurrentCommand(), kIdle);

    Reset();
    ASSERT_TRUE(Add({true, true, 5.0}));
    player->Play(false, true);
    std::vector<int> levels;
    for (int i = 0; i < 110; ++i)
    {
        // The level is taken after the frame, so levels[i] belongs to (i + 1) * 0.05 s.
        Frames(1, 0.05);
        levels.push_back(players[0]->volumes.back());
    }
    EXPECT_EQ(levels[40], 100);     // 2.05 s
    EXPECT_EQ(levels[58], 100);     // 2.95 s
    EXPECT_NEAR(levels[79], 50, 6); // 4.0 s, half way out
    // 98 frames are 4.9 s: 0.1 s of the two-second fall is left, about 5 of 100.
    EXPECT_LT(levels[97], 10);
    // The 110 frames last 5.5 s, half a second past the track's end. The list of one has wrapped
    // by then and the second play is still in its fade in, so the commands break off at 7.
    EXPECT_EQ(commands, (std::vector<int>{kIdle, 4, 1, 7, 5, 10, 6, 4, 0, 8, kIdle, 4, 1, 7}));
}

TEST_F(MusicQueue, UrgentPlayDropsTheRestOfTheQueue)
{
    ASSERT_TRUE(Add({}));
    player->Play(false, false);
    ASSERT_EQ(player->GetCurrentCommand(), 9);
    commands.clear();
    player->Play(true, false);
    // The waiting sequence's 0, 8 never run; the playing track stops first.
    EXPECT_EQ(commands, (std::vector<int>{kIdle, 0, 4, 2, 5}));
    // More frames show that nothing of the dropped sequence turns up late.
    Frames(5);
    EXPECT_EQ(commands.size(), 5u);
}

TEST_F(MusicQueue, StopActsOnlyWhileATrackIsWaitedOn)
{
    // A looped track's commands have run out to idle, so Stop finds no wait to end and the track
    // plays on. The once track below is held in command 9, where Stop takes effect.
    ASSERT_TRUE(Add({}));
    player->Play(true, false);
    commands.clear();
    player->Stop();
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(players[0]->IsPlaying());

    Reset();
    ASSERT_TRUE(Add({}));
    player->Play(false, false);
    ASSERT_EQ(player->GetCurrentCommand(), 9);
    commands.clear();
    player->Stop();
    EXPECT_EQ(commands, (std::vector<int>{kIdle, 0}));
    EXPECT_FALSE(players[0]->IsPlaying());
    EXPECT_EQ(player->GetPlayingTrack(), -1);
}

TEST_F(MusicQueue, VolumeMapsIntoEachTracksRange)
{
    // The volume is scaled into the track's range: 20 + 40 * (60 - 20) / 100 = 36 for the second
    // row.
    static const struct
    {
        int nMin;
        int nMax;
        int nSent;
    } kRows[] = {{0, 100, 40}, {20, 60, 36}};
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.nMax);
        Reset();
        ASSERT_TRUE(Add({}, row.nMin, row.nMax));
        player->Play(true, false);
        player->SetVolume(40);
        EXPECT_EQ(players[0]->volumes.back(), row.nSent);
        EXPECT_EQ(player->GetTrack(0)->GetVolume(), row.nSent);
    }
}

TEST_F(MusicQueue, MuteReachesEveryTrack)
{
    ASSERT_TRUE(Add({}));
    ASSERT_TRUE(Add({}));
    // Play is never called here, so the mute has to reach tracks that are not playing.
    player->ToggleMute();
    EXPECT_TRUE(players[0]->bMuted);
    EXPECT_TRUE(players[1]->bMuted);
    player->ToggleMute();
    EXPECT_FALSE(players[0]->bMuted);
}

// Generated playlists: every entry that opened plays in list order and
// wraps, every refusal logs one line, and no wait outlasts its track.
TEST_F(MusicQueue, GeneratedPlaylists)
{
    constexpr int kLists = 10000;
    // 2000 frames of 0.05 s are 100 s. The longest list, eight tracks of 10.45 s, takes 83.6 s, so
    // even that one has time to wrap.
    constexpr int kFrames = 2000;
    constexpr double kStep = 0.05;
    // A fixed seed: each run builds the same lists, and a failing list number can be found again.
    std::mt19937 random(33);
    // Capturing starts after SetUp has built the player, so the line about the missing library is
    // not counted. A new player per list would log it again and break the count at the end.
    LogCapture log;
    int nRefused = 0;
    for (int nList = 0; nList < kLists; ++nList)
    {
        Reset(false);
        std::vector<int> opened;
        const int nEntries = 1 + int(random() % 8);
        for (int i = 0; i < nEntries; ++i)
        {
            FakeScript script;
            // One entry in five is refused, one opens but does not play, one has no length, one
            // lasts 1 to 10 frames and one 10 to 209 frames.
            switch (random() % 5)
            {
            case 0: script.bOpens = false; break;
            case 1: script.bPlays = false; break;
            case 2: script.fDuration = 0.0; break;
            case 3: script.fDuration = kStep * double(1 + random() % 10); break;
            default: script.fDuration = kStep * double(10 + random() % 200); break;
            }
            if (Add(script))
                opened.push_back(i);
            else
                ++nRefused;
        }
        player->Play(false, false);
        Frames(kFrames, kStep);
        if (opened.empty())
        {
            ASSERT_TRUE(plays.empty());
            continue;
        }
        ASSERT_FALSE(plays.empty()) << "list " << nList;
        for (size_t i = 0; i < plays.size(); ++i)
        {
            // With entries 0 and 2 opened and 1 refused, the plays must read 0, 2, 0, 2. An entry
            // that opens but does not play still takes its turn in the record.
            ASSERT_EQ(plays[i].nId, opened[i % opened.size()]) << "list " << nList << " play " << i;
            if (i == 0)
                continue;
            const FakeScript& last = scripts[plays[i - 1].nId];
            const double fPlayed = last.bPlays ? last.fDuration : 0.0;
            // Three frames are allowed for moving on, and a little for rounding: after a 0.5 s
            // track the next must start within 0.65 s.
            ASSERT_LE(plays[i].fTime - plays[i - 1].fTime, fPlayed + 3 * kStep + 1e-6)
                << "list " << nList << " play " << i;
        }
    }
    EXPECT_EQ(log.Count(" refused\n"), size_t(nRefused));
    // Counting every line end as well catches messages other than the refusals.
    EXPECT_EQ(log.Count("\n"), size_t(nRefused)) << "one line per refusal and nothing else";
}
} // namespace
