// Sounds and streams over a fake DirectSound device: the buffer flags, the
// bytes a stream writes into its ring, and what they do when the buffers
// fail, are lost, or are held by the decoder, and when the decoder has died.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/MusicPlayer.h"
#include "Engine/Sound/SoundObject.h"
#include "Engine/Utils/ComPtr.h"
#include "FakeDirectSound.h"
#include "FakeMusicPlayer.h"
#include "Sound/DirectSoundStream.h"
#include "Sound/OggStream.h"
#include "SoundFixtures.h"
#include "Support/LogCapture.h"

namespace
{
using Clock = std::chrono::steady_clock;

// An Ogg whose headers read and whose data never decodes: vorbisfile's
// persistent stream error.
class CFailingOggRead : public COggSoundRead
{
public:
    HRESULT Read(uint32_t, void*, uint32_t* pnRead) override
    {
        if (pnRead)
            *pnRead = 0;
        return E_FAIL;
    }
};

// The track decoded on its own, as 16-bit little-endian samples.
std::vector<uint8_t> Decode(const std::string& path)
{
    std::vector<uint8_t> pcm;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return pcm;
    char buffer[4096];
    int nSection = 0;
    long nRead = 0;
    while ((nRead = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &nSection)) > 0)
        pcm.insert(pcm.end(), buffer, buffer + nRead);
    ov_clear(&file);
    return pcm;
}

// The first byte at which the written stream differs from the track
// repeated from nStart on, or the written size.
size_t FirstDifference(const std::vector<uint8_t>& written, size_t nStart, const std::vector<uint8_t>& pcm,
                       bool bLooped)
{
    for (size_t i = nStart; i < written.size(); ++i)
    {
        const size_t nTrack = i - nStart;
        const uint8_t nExpected = bLooped || nTrack < pcm.size() ? pcm[nTrack % pcm.size()] : 0;
        if (written[i] != nExpected)
            return i;
    }
    return written.size();
}

// The fake in place of the test device for one test; sounds and streams
// made in the test must be gone at its end.
class FakeSoundDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pReal = g_pDS;
        UseDirectSound(&m_Fake);
    }
    void TearDown() override { UseDirectSound(m_pReal.Get()); }

    std::unique_ptr<COggStream> OpenStream(const char* pszName, double fSeconds)
    {
        auto pStream = std::make_unique<COggStream>();
        const std::string path = SoundFixtures::Write(pszName, ToneFiles::Ogg(SoundFixtures::Tone(fSeconds)));
        if (!pStream->Init() || !pStream->Open(0, path.c_str()))
            return nullptr;
        return pStream;
    }

    // A stream over the failing reader; its decoder dies at its first play.
    std::unique_ptr<COggStream> OpenDeadStream(const char* pszName)
    {
        auto pReader = std::make_unique<CFailingOggRead>();
        const std::string path = SoundFixtures::Write(pszName, ToneFiles::Ogg(SoundFixtures::Tone(1.0)));
        if (FAILED(pReader->Open(0, path.c_str())))
            return nullptr;
        auto pStream = std::make_unique<COggStream>();
        if (!pStream->Init() || !pStream->Open(std::move(pReader)))
            return nullptr;
        return pStream;
    }

    // Polls until the stream stops or the seconds are up.
    static bool WaitForStop(COggStream& stream, int nSeconds)
    {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(nSeconds);
        while (stream.GetState() != COggStream::kStateStopped)
        {
            if (Clock::now() > end)
                return false;
            Sleep(5);
        }
        return true;
    }

    ComPtr<IDirectSound8> m_pReal;
    FakeDirectSound m_Fake;
};

TEST_F(FakeSoundDevice, StreamAndStaticBuffersKeepPlayingWithoutTheFocus)
{
    {
        DirectSoundStream stream;
        ASSERT_TRUE(stream.Create(SoundFixtures::PcmFormat(44100, 2)));
    }
    SoundObject sound;
    const std::string path = SoundFixtures::Write("focus.wav", ToneFiles::Wave(SoundFixtures::Tone(0.1)));
    ASSERT_EQ(sound.Create(0, path.c_str(), SoundObject::kReaderWave, false, false), S_OK);
    const std::vector<DWORD> flags = m_Fake.BufferFlags();
    ASSERT_EQ(flags.size(), 2u);
    for (const DWORD nFlags : flags)
        EXPECT_TRUE(nFlags & DSBCAPS_GLOBALFOCUS) << std::hex << nFlags;
}

// The gapless join is the stream's own work: the ring must hold the track's
// samples end to end, each loop straight after the last, and silence after
// a track played once. A tone of 1.3 s joins inside a chunk.
TEST_F(FakeSoundDevice, TheRingHoldsTheTrackEndToEnd)
{
    const std::string path = SoundFixtures::Write("joins.ogg", ToneFiles::Ogg(SoundFixtures::Tone(1.3)));
    const std::vector<uint8_t> pcm = Decode(path);
    ASSERT_EQ(pcm.size(), size_t(1.3 * 44100) * 4);
    for (const bool bLooped : {false, true})
    {
        SCOPED_TRACE(bLooped ? "looped" : "once");
        auto pStream = std::make_unique<COggStream>();
        ASSERT_TRUE(pStream->Init());
        ASSERT_TRUE(pStream->Open(0, path.c_str()));
        m_Fake.ClearWritten();
        ASSERT_TRUE(pStream->Play(bLooped));
        if (bLooped)
        {
            // The decoder runs free on the fake: wait until the record is full.
            const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
            while (m_Fake.Written().size() < FakeDirectSound::kWrittenLimit && Clock::now() < end)
                Sleep(5);
            EXPECT_TRUE(pStream->Stop());
        }
        else
        {
            ASSERT_TRUE(WaitForStop(*pStream, 30));
        }
        pStream.reset();
        const std::vector<uint8_t> written = m_Fake.Written();
        // The ring is cleared before the track goes in.
        const size_t nProbe = 4096;
        const auto it = std::search(written.begin(), written.end(), pcm.begin(), pcm.begin() + nProbe);
        ASSERT_NE(it, written.end());
        const size_t nStart = size_t(it - written.begin());
        EXPECT_TRUE(std::all_of(written.begin(), it, [](uint8_t n) { return n == 0; }));
        EXPECT_EQ(FirstDifference(written, nStart, pcm, bLooped), written.size());
        if (bLooped)
        {
            EXPECT_GT(written.size() - nStart, 3 * pcm.size());
        }
        else
        {
            EXPECT_GE(written.size() - nStart, pcm.size());
        }
    }
}

TEST_F(FakeSoundDevice, CreateReturnsTheFailureOfFillingTheBuffer)
{
    m_Fake.ScriptLocks({DSERR_PRIOLEVELNEEDED});
    const std::string path = SoundFixtures::Write("unlockable.wav", ToneFiles::Wave(SoundFixtures::Tone(0.1)));
    LogCapture log;
    SoundObject sound;
    EXPECT_EQ(sound.Create(0, path.c_str(), SoundObject::kReaderWave, false, false), DSERR_PRIOLEVELNEEDED);
    EXPECT_EQ(log.Count("  SoundObject::FillBuffer error: m_pDSBuffer->Lock for "), 1u);
}

TEST_F(FakeSoundDevice, RestoreGivesUpAfterAboutASecondOfLostBuffer)
{
    const std::string path = SoundFixtures::Write("lost.wav", ToneFiles::Wave(SoundFixtures::Tone(0.1)));
    const struct
    {
        const char* pszName;
        std::vector<HRESULT> restores;
        HRESULT hrPlay;
        unsigned nRestores;
        unsigned nRefills;
    } cases[] = {
        {"found again", {DSERR_BUFFERLOST, DSERR_BUFFERLOST, DS_OK}, DS_OK, 3, 1},
        {"never found", {DSERR_BUFFERLOST}, DSERR_BUFFERLOST, 100, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        SoundObject sound;
        ASSERT_EQ(sound.Create(0, path.c_str(), SoundObject::kReaderWave, false, false), S_OK);
        const unsigned nLocks = m_Fake.LockCount();
        const unsigned nRestores = m_Fake.RestoreCount();
        m_Fake.LoseBuffers(row.restores);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(sound.PlayBuffer(false), row.hrPlay);
        EXPECT_EQ(m_Fake.RestoreCount() - nRestores, row.nRestores);
        EXPECT_EQ(m_Fake.LockCount() - nLocks, row.nRefills);
        EXPECT_EQ(sound.IsPlaying(), SUCCEEDED(row.hrPlay));
        if (FAILED(row.hrPlay))
        {
            EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.9);
        }
        m_Fake.LoseBuffers({DS_OK});
        sound.RestoreBuffers();
    }
}

TEST_F(FakeSoundDevice, OnlyTenFailuresInARowEndTheDecoder)
{
    std::unique_ptr<COggStream> pStream = OpenStream("failing.ogg", 2.0);
    ASSERT_TRUE(pStream);
    // Play fills twice; then two runs of nine failures, each ended by a
    // good chunk, and a run of ten.
    std::vector<HRESULT> locks = {DS_OK, DS_OK};
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        locks.insert(locks.end(), 9, DSERR_INVALIDCALL);
        locks.push_back(DS_OK);
    }
    locks.insert(locks.end(), 10, DSERR_INVALIDCALL);
    m_Fake.ScriptLocks(locks);
    LogCapture log;
    ASSERT_TRUE(pStream->Play(true));
    ASSERT_TRUE(WaitForStop(*pStream, 10));
    EXPECT_EQ(m_Fake.LockCount(), locks.size());
    EXPECT_EQ(log.Count("OggStream::Run NumFails >= 10\n"), 1u);
}

TEST_F(FakeSoundDevice, PositionAndDurationWaitForTheDecoder)
{
    std::unique_ptr<COggStream> pStream = OpenStream("held.ogg", 2.0);
    ASSERT_TRUE(pStream);
    ASSERT_TRUE(pStream->Play(true));
    for (double (COggStream::*pQuery)() : {&COggStream::GetPosition, &COggStream::GetDuration})
    {
        // The decoder stops inside a fill, with the stream's lock held.
        m_Fake.HoldNextLock();
        ASSERT_EQ(WaitForSingleObject(m_Fake.LockEntered(), 5000), WAIT_OBJECT_0);
        std::future<double> answer = std::async(std::launch::async, [&] { return (pStream.get()->*pQuery)(); });
        EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        m_Fake.ReleaseLock();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_GE(answer.get(), 0.0);
    }
    pStream.reset();
}
// A looped track shorter than the two fills before the start: the second
// fill starts the next round at once, with no tenth of a second of silence
// between the rounds.
TEST_F(FakeSoundDevice, AShortLoopedTrackQueuesItsSecondRoundWithoutSilence)
{
    const std::string path = SoundFixtures::Write("short loop.ogg", ToneFiles::Ogg(SoundFixtures::Tone(0.2)));
    const std::vector<uint8_t> pcm = Decode(path);
    ASSERT_GT(pcm.size(), 4096u);
    auto pStream = std::make_unique<COggStream>();
    ASSERT_TRUE(pStream->Init());
    ASSERT_TRUE(pStream->Open(0, path.c_str()));
    // The decoder's own fills fail, so that the record keeps what the start
    // queued.
    std::vector<HRESULT> locks = {DS_OK, DS_OK};
    locks.insert(locks.end(), 10, DSERR_INVALIDCALL);
    m_Fake.ScriptLocks(locks);
    m_Fake.ClearWritten();
    ASSERT_TRUE(pStream->Play(true));
    ASSERT_TRUE(WaitForStop(*pStream, 10));
    pStream.reset();
    const std::vector<uint8_t> written = m_Fake.Written();
    const auto it = std::search(written.begin(), written.end(), pcm.begin(), pcm.begin() + 4096);
    ASSERT_NE(it, written.end());
    const size_t nStart = size_t(it - written.begin());
    EXPECT_EQ(written.size() - nStart, 2 * pcm.size());
    EXPECT_EQ(FirstDifference(written, nStart, pcm, true), written.size()) << "silence between the rounds";
}

// The watchdog stopped the ring when its data ran out, and the decoder
// wrote on (the refill after an underrun): a stop empties the ring all the
// same, so that the next start plays none of the old data.
TEST_F(FakeSoundDevice, AStopEmptiesARingThatNoLongerPlays)
{
    DirectSoundStream stream;
    ASSERT_TRUE(stream.Create(SoundFixtures::PcmFormat(44100, 2)));
    const std::vector<uint8_t> data(4000, 0x11);
    ASSERT_TRUE(stream.AddSoundData(data.data(), 400));
    ASSERT_TRUE(stream.Play());
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (stream.IsPlaying() && Clock::now() < end)
        Sleep(5);
    ASSERT_TRUE(stream.HasEnded());
    ASSERT_TRUE(stream.AddSoundData(data.data(), 4000));
    ASSERT_EQ(stream.GetWriteOffset(), 4000u);
    EXPECT_FALSE(stream.Stop()) << "it was not playing";
    EXPECT_EQ(stream.GetWriteOffset(), 0u);
    EXPECT_EQ(stream.GetAvailableSize(), stream.GetRingSize());
}

// Its last fills failed: the decoder has ended, and nothing will feed the
// ring or settle the state of a later play.
TEST_F(FakeSoundDevice, AStreamWhoseDecoderEndedRefusesToPlay)
{
    std::unique_ptr<COggStream> pStream = OpenDeadStream("dead.ogg");
    ASSERT_TRUE(pStream);
    LogCapture log;
    pStream->Play(false);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while ((log.Count("OggStream::Run NumFails >= 10\n") == 0 || pStream->IsActive()) && Clock::now() < end)
        Sleep(5);
    ASSERT_EQ(log.Count("OggStream::Run NumFails >= 10\n"), 1u);
    ASSERT_FALSE(pStream->IsActive());
    for (bool bLooped : {false, true})
    {
        SCOPED_TRACE(bLooped ? "looped" : "once");
        EXPECT_FALSE(pStream->Play(bLooped));
        EXPECT_FALSE(pStream->IsActive());
        Sleep(200);
        EXPECT_FALSE(pStream->IsActive());
        EXPECT_EQ(pStream->GetState(), COggStream::kStateStopped);
    }
    EXPECT_EQ(log.Count("COggStream::Play: the decoder has ended; the track is passed over\n"), 1u);
}

// A playlist of a track whose decoder dies and a track that plays 0.2 s:
// the list keeps coming round to the second.
TEST_F(FakeSoundDevice, APlaylistPassesOverATrackWhoseDecoderEnded)
{
    CManualClock clock;
    std::vector<FakePlay> plays;
    CMusicPlayer player("no-such-bass.dll", &clock);
    player.SetPlayerFactory(
        [&](const MusicTrackDesc& desc) -> std::unique_ptr<IMusicTrackPlayer>
        {
            if (desc.name == "dead")
            {
                std::unique_ptr<COggStream> pStream = OpenDeadStream("dead in list.ogg");
                return pStream ? MakeOggPlayer(std::move(pStream)) : nullptr;
            }
            return std::make_unique<CFakeTrackPlayer>(clock, 1, FakeScript{true, true, 0.2}, plays);
        });
    MusicTrackDesc desc;
    desc.name = "dead";
    ASSERT_TRUE(player.AddTrack(desc));
    desc.name = "live";
    ASSERT_TRUE(player.AddTrack(desc));
    LogCapture log;
    player.Play(false, false);
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (plays.size() < 3 && Clock::now() < end)
    {
        clock.fNow += 0.05;
        player.Update();
        Sleep(5);
    }
    EXPECT_EQ(plays.size(), 3u) << "the list stopped at the track whose decoder ended";
    EXPECT_EQ(log.Count("OggStream::Run NumFails >= 10\n"), 1u);
    player.Release();
}
} // namespace
