// Damaged sound files through the readers and SoundObject::Create: no
// crash, no endless read, every refusal logged, and a good sound still
// plays afterwards.

#include <random>

#include <gtest/gtest.h>

#include "Engine/Sound/DirectSound.h"
#include "Engine/Sound/SoundObject.h"
#include "Engine/Utils/Log.h"
#include "Sound/OggSoundRead.h"
#include "Sound/WaveSoundRead.h"
#include "SoundFixtures.h"
#include "SoundTestDevice.h"

namespace
{
constexpr int kCases = 10000;
// Far more reads than any of the small fixtures can need.
constexpr int kMaxReads = 2000;
constexpr int kFailuresInARow = 10;

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& good, std::mt19937& random)
{
    std::vector<uint8_t> bytes = good;
    switch (random() % 4)
    {
    case 0: // a few bytes changed
        for (unsigned n = 1 + random() % 8; n > 0; --n)
            bytes[random() % bytes.size()] = uint8_t(random());
        break;
    case 1: // cut short
        bytes.resize(random() % bytes.size());
        break;
    case 2: // a header field pushed to an extreme
    {
        const size_t nAt = random() % std::min<size_t>(bytes.size() - 4, 64);
        const uint32_t kExtremes[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000};
        const uint32_t nValue = kExtremes[random() % 5];
        for (int i = 0; i < 4; ++i)
            bytes[nAt + i] = uint8_t(nValue >> (8 * i));
        break;
    }
    default: // a run of noise
    {
        const size_t nAt = random() % bytes.size();
        for (size_t i = nAt; i < std::min(bytes.size(), nAt + 1 + random() % 256); ++i)
            bytes[i] = uint8_t(random());
        break;
    }
    }
    return bytes;
}

// Opens and reads to the end, reading on after a failure as the music
// stream does until ten fail in a row; false when the reads did not end.
bool ReadThrough(CSoundRead& reader, const std::string& path, bool& bOpened)
{
    bOpened = SUCCEEDED(reader.Open(0, path.c_str()));
    if (!bOpened)
        return true;
    std::vector<uint8_t> piece(8192);
    int nFailures = 0;
    for (int nReads = 0; nReads < kMaxReads; ++nReads)
    {
        uint32_t nRead = 0;
        const bool bFailed = FAILED(reader.Read(uint32_t(piece.size()), piece.data(), &nRead));
        nFailures = bFailed ? nFailures + 1 : 0;
        if (nFailures == kFailuresInARow || (!bFailed && nRead == 0))
            return true;
    }
    return false;
}

// The whole file mutated, or with nPacket >= 0 only that Ogg packet, its
// pages checksummed anew: a changed page is otherwise dropped whole, and
// the decoder never sees a damaged header.
void RunMutations(const char* pszName, const std::vector<uint8_t>& good, int nReaderKind, unsigned nSeed,
                  int nPacket = -1)
{
    std::mt19937 random(nSeed);
    const std::string path = TestPaths::Output(pszName);
    size_t nLogSize = g_Log.GetText().size();
    int nRefused = 0;
    for (int nCase = 0; nCase < kCases; ++nCase)
    {
        const auto mutatePacket = [&random](std::vector<uint8_t>& packet) { packet = Mutate(packet, random); };
        const std::vector<uint8_t> bytes =
            nPacket < 0 ? Mutate(good, random) : ToneFiles::OggWithPacket(good, size_t(nPacket), mutatePacket);
        ASSERT_TRUE(nPacket < 0 || !bytes.empty()) << "no packet " << nPacket;
        ASSERT_TRUE(ToneFiles::WriteFile(path, bytes));
        bool bOpened = false;
        if (nReaderKind == SoundObject::kReaderWave)
        {
            CWaveSoundRead reader;
            ASSERT_TRUE(ReadThrough(reader, path, bOpened)) << "case " << nCase;
        }
        else
        {
            COggSoundRead reader;
            ASSERT_TRUE(ReadThrough(reader, path, bOpened)) << "case " << nCase;
        }
        SoundObject sound;
        const HRESULT hr = sound.Create(0, path.c_str(), nReaderKind, false, false);
        const size_t nNewLogSize = g_Log.GetText().size();
        if (!bOpened || FAILED(hr))
        {
            ++nRefused;
            ASSERT_GT(nNewLogSize, nLogSize) << "case " << nCase << " was refused without a word";
        }
        nLogSize = nNewLogSize;
    }
    // The mutations must reach both sides.
    EXPECT_GT(nRefused, kCases / 20);
    EXPECT_LT(nRefused, kCases);

    ASSERT_TRUE(ToneFiles::WriteFile(path, good));
    SoundObject sound;
    ASSERT_EQ(sound.Create(0, path.c_str(), nReaderKind, false, false), S_OK);
    EXPECT_EQ(sound.PlayBuffer(false), S_OK);
    EXPECT_TRUE(sound.IsPlaying());
    sound.Stop();
}

TEST(SoundMutation, WaveFiles)
{
    ASSERT_SOUND_DEVICE();
    RunMutations("mutated.wav", ToneFiles::Wave(SoundFixtures::Tone(0.05, 11025, 1)), SoundObject::kReaderWave, 1);
}

TEST(SoundMutation, OggFiles)
{
    ASSERT_SOUND_DEVICE();
    RunMutations("mutated.ogg", ToneFiles::Ogg(SoundFixtures::Tone(0.1, 11025, 1)), SoundObject::kReaderOgg, 2);
}

// The codebooks, floors and residues that the decoder sizes and divides
// its work by: stereo, whose residues interleave the channels.
TEST(SoundMutation, OggSetupHeaders)
{
    ASSERT_SOUND_DEVICE();
    RunMutations("mutated-setup.ogg", ToneFiles::Ogg(SoundFixtures::Tone(0.1, 22050, 2), 0.0f), SoundObject::kReaderOgg,
                 3, 2);
}
} // namespace
