// Sounds and streams over a fake DirectSound device: the buffer flags, and
// what they do when the buffers fail, are lost, or are held by the decoder.

#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/SoundObject.h"
#include "Engine/Utils/ComPtr.h"
#include "FakeDirectSound.h"
#include "Sound/DirectSoundStream.h"
#include "Sound/OggStream.h"
#include "SoundFixtures.h"
#include "Support/LogCapture.h"

namespace
{
using Clock = std::chrono::steady_clock;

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
} // namespace
