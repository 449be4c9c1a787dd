// The RIFF/WAVE and Ogg Vorbis readers on good, odd and broken input: each
// case gives the right bytes, or one log line and E_FAIL.

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "Sound/OggSoundRead.h"
#include "Sound/WaveSoundRead.h"
#include "SoundFixtures.h"
#include "Support/LogCapture.h"

namespace
{
using SoundFixtures::WaveLayout;

// Reads to the end in pieces; a reader that never ends stops the loop.
std::vector<uint8_t> ReadAll(CSoundRead& reader, uint32_t nPiece = 10000)
{
    // A failed read ends the loop just like the end of the data and keeps what came before. A test
    // that must tell the two apart has to call Read itself.
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> piece(nPiece);
    for (int nReads = 0; nReads < 100000; ++nReads)
    {
        uint32_t nRead = 0;
        if (FAILED(reader.Read(nPiece, piece.data(), &nRead)) || nRead == 0)
            break;
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + nRead);
    }
    return bytes;
}

// Counts line ends, so text after the last newline does not count as a line.
size_t Lines(const std::string& text)
{
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// The samples in memory order, which on Windows is the little-endian order of 16-bit PCM in a WAVE
// file.
std::vector<uint8_t> AsBytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST(WaveSoundRead, PcmFileAndResourceGiveTheirSamples)
{
    const ToneFiles::Tone tone = SoundFixtures::Tone(0.5);
    const std::vector<uint8_t> expected = AsBytes(ToneFiles::Samples(tone));
    const std::string path = SoundFixtures::Write("pcm.wav", ToneFiles::Wave(tone));
    // Id 0 opens the file by its path, any other id a resource. Resource 7 has to hold the very
    // tone written to the file, since both are compared with the same bytes.
    for (const auto& source : {std::make_pair(WORD(0), path), std::make_pair(WORD(7), std::string())})
    {
        SCOPED_TRACE(source.first);
        CWaveSoundRead reader;
        ASSERT_EQ(reader.Open(source.first, source.second.c_str()), S_OK);
        WAVEFORMATEX format{};
        reader.GetFormat(&format);
        EXPECT_EQ(format.nChannels, 2);
        EXPECT_EQ(format.nSamplesPerSec, 44100u);
        // Half a second at 44100 Hz is 22050 frames of 4 bytes, 88200 bytes in all.
        EXPECT_EQ(reader.GetSize(), expected.size());
        EXPECT_EQ(ReadAll(reader), expected);
        // ReadAll has used up the data; the reset must bring back both the position and the full
        // size.
        ASSERT_EQ(reader.Reset(), S_OK);
        EXPECT_EQ(reader.GetSize(), expected.size());
        // Asking past the end gives what is there.
        std::vector<uint8_t> all(expected.size() + 5000);
        uint32_t nRead = 0;
        // A short read is no error: 93200 bytes are asked for, 88200 arrive and the result is
        // still S_OK.
        EXPECT_EQ(reader.Read(uint32_t(all.size()), all.data(), &nRead), S_OK);
        EXPECT_EQ(nRead, expected.size());
    }
}

// A format that is not PCM carries bytes behind WAVEFORMATEX that describe it further, and the
// reader has to hand them on unchanged.
TEST(WaveSoundRead, OtherTagsKeepTheirExtraFormatBytes)
{
    WaveLayout layout;
    layout.nTag = 3;
    layout.nBits = 32;
    layout.nBlockAlign = 4;
    // 16 bytes of basic format, 2 for cbSize and 2 extra bytes.
    layout.nFmtSize = 20;
    // The first two bytes are cbSize in little-endian order, here 2; it counts only the two bytes
    // that follow.
    layout.extra = {2, 0, 0xAB, 0xCD};
    CWaveSoundRead reader;
    ASSERT_EQ(reader.Open(0, SoundFixtures::Write("float.wav", SoundFixtures::Wave(layout)).c_str()), S_OK);
    const std::vector<uint8_t>& block = reader.GetFormatBlock();
    ASSERT_EQ(block.size(), 20u);
    EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(block.data())->cbSize, 2);
    // WAVEFORMATEX is packed to 18 bytes, so the extra bytes begin at index 18.
    EXPECT_EQ(block[18], 0xAB);
    EXPECT_EQ(block[19], 0xCD);
    EXPECT_EQ(ReadAll(reader), layout.data);
}

// Each row starts from the default layout and breaks one part of the header, so that the line
// logged can be put down to that part.
TEST(WaveSoundRead, BrokenHeadersAreRefusedWithOneLine)
{
    struct Row
    {
        const char* pszName;
        WaveLayout layout;
        const char* pszLine;
    };
    std::vector<Row> rows(6);
    rows[0] = {"fmt of 14 bytes", {}, "  ReadMMIO error: ckIn.cksize < size of PCMWAVEFORMAT\n"};
    // PCMWAVEFORMAT is 16 bytes long; a chunk of 14 ends before the bits per sample.
    rows[0].layout.nFmtSize = 14;
    rows[1] = {"RIFX", {}, "  ReadMMIO error: not RIFF/WAVE format\n"};
    rows[1].layout.pszRiff = "RIFX";
    rows[2] = {"AVI form", {}, "  ReadMMIO error: not RIFF/WAVE format\n"};
    rows[2].layout.pszWave = "AVI ";
    rows[3] = {"0 channels", {}, "  ReadMMIO error: 0 channels, rate, block alignment or bytes per second\n"};
    rows[3].layout.nChannels = 0;
    rows[4] = {"0 rate", {}, "  ReadMMIO error: 0 channels, rate, block alignment or bytes per second\n"};
    rows[4].layout.nRate = 0;
    rows[5] = {"extra bytes beyond the file", {}, "  ReadMMIO error: mmioRead returned != size of cbExtraBytes\n"};
    rows[5].layout.nTag = 3;
    rows[5].layout.nFmtSize = 18;
    // Read as little-endian, cbSize is 0x7FFF, a claim of 32767 extra bytes.
    rows[5].layout.extra = {0xFF, 0x7F};
    // Without the data the file ends soon after the format, so the read of the extra bytes must
    // come up short.
    rows[5].layout.data.clear();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        const std::string path = SoundFixtures::Write("broken.wav", SoundFixtures::Wave(row.layout));
        // The capture begins after the file is written and before the open, so it holds only what
        // this row's reader logs.
        LogCapture log;
        CWaveSoundRead reader;
        EXPECT_EQ(reader.Open(0, path.c_str()), E_FAIL);
        EXPECT_EQ(log.Count(row.pszLine), 1u);
        // Together with the count above: the expected line is there, and no other line beside it.
        EXPECT_EQ(Lines(log.Text()), 1u);
    }
    LogCapture log;
    CWaveSoundRead missing;
    // A file of no bytes at all. Only the number of lines is checked here, not their wording.
    EXPECT_EQ(missing.Open(0, SoundFixtures::Write("empty.wav", {}).c_str()), E_FAIL);
    EXPECT_EQ(Lines(log.Text()), 1u);
}

// A data chunk that promises more than the file holds is played as far as it goes, with one
// warning, instead of being refused.
TEST(WaveSoundRead, DataBeyondTheFileIsCutToWhatIsThere)
{
    WaveLayout layout;
    const std::vector<uint8_t> whole = SoundFixtures::Wave(layout);
    struct Row
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
        size_t nPresent;
    };
    WaveLayout lying = layout;
    // Just below 2 GB, so the value stays positive even when taken as a signed 32-bit number.
    lying.nDataSize = 0x7FFFFFF0;
    const std::vector<Row> rows = {
        {"truncated", std::vector<uint8_t>(whole.begin(), whole.end() - 24), layout.data.size() - 24},
        {"lying size", SoundFixtures::Wave(lying), layout.data.size()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        const std::string path = SoundFixtures::Write("cut.wav", row.bytes);
        LogCapture log;
        CWaveSoundRead reader;
        ASSERT_EQ(reader.Open(0, path.c_str()), S_OK);
        EXPECT_EQ(log.Count("WaveStartDataRead warning"), 1u);
        EXPECT_EQ(Lines(log.Text()), 1u);
        EXPECT_EQ(reader.GetSize(), row.nPresent);
        // The bytes that are left must be the start of the original data, neither padded nor
        // shifted.
        EXPECT_EQ(ReadAll(reader), std::vector<uint8_t>(layout.data.begin(), layout.data.begin() + row.nPresent));
        // Rewinding repeats the cut, not the line.
        EXPECT_EQ(reader.Reset(), S_OK);
        EXPECT_EQ(reader.GetSize(), row.nPresent);
        EXPECT_EQ(Lines(log.Text()), 1u);
    }
}

TEST(OggSoundRead, ResourceAndFileDecodeTheWholeTone)
{
    const std::string path = SoundFixtures::Write("tone.ogg", ToneFiles::Ogg(SoundFixtures::Tone(0.5)));
    // Three ways to the same tone: a resource by its id, and with id 0 a bare name and a full
    // path.
    const std::vector<std::pair<WORD, std::string>> sources = {{8, ""}, {0, "TONE.OGG"}, {0, path}};
    for (const auto& source : sources)
    {
        SCOPED_TRACE(source.second);
        COggSoundRead reader;
        ASSERT_EQ(reader.Open(source.first, source.second.c_str()), S_OK);
        WAVEFORMATEX format{};
        reader.GetFormat(&format);
        EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(format.nChannels, 2);
        EXPECT_EQ(format.nBlockAlign, 4);
        // 44100 frames of 4 bytes each second.
        EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
        // GetSize counts bytes and GetRemaining frames: 22050 frames are 88200 bytes.
        EXPECT_EQ(reader.GetSize(), 22050u * 4);
        EXPECT_EQ(reader.GetRemaining(), 22050u);
        EXPECT_NEAR(reader.GetDuration(), 0.5, 0.001);
        // Over-asking delivers what remains.
        std::vector<uint8_t> all(reader.GetSize() + 10000);
        uint32_t nRead = 0;
        // Asks for 98200 bytes and gets the 88200 there are.
        EXPECT_EQ(reader.Read(uint32_t(all.size()), all.data(), &nRead), S_OK);
        EXPECT_EQ(nRead, reader.GetSize());
        EXPECT_EQ(reader.GetRemaining(), 0u);
        EXPECT_EQ(reader.Reset(), S_OK);
        // 88200 bytes in pieces of 3000 make 29 full reads and a last one of 1200, so a short last
        // piece is covered too.
        EXPECT_EQ(ReadAll(reader, 3000).size(), reader.GetSize());
        EXPECT_EQ(reader.Close(), S_OK);
        // Closing a reader that is already closed succeeds as well.
        EXPECT_EQ(reader.Close(), S_OK);
    }
}

// The rows cover a resource and a file that hold WAVE data, a name that does not exist, an empty
// name, and a sound Vorbis can decode but the reader does not take.
TEST(OggSoundRead, RefusalsAreLoggedOnce)
{
    // A valid Ogg file: it opens in vorbisfile, and the reader itself turns down its channel
    // count.
    const std::string sixChannels = SoundFixtures::Write("six.ogg", ToneFiles::Ogg(SoundFixtures::Tone(0.2, 44100, 6)));
    const struct
    {
        WORD nId;
        std::string name;
        const char* pszLine;
    } kRows[] = {
        {7, "", "  CCOggSoundRead::Open error: ov_open_callbacks returned -132\n"},
        {0, SoundFixtures::Write("pcm-as-ogg.ogg", ToneFiles::Wave(SoundFixtures::Tone(0.1))),
         "  CCOggSoundRead::Open error: ov_open returned -132\n"},
        {0, "no such file.ogg", "  CCOggSoundRead::Open error: fopen call failed\n"},
        {0, "", "  CCOggSoundRead::Open error: fopen call failed\n"},
        {0, sixChannels, "  COggSoundRead::Open error: 6 channels; only mono and stereo play\n"},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.pszLine);
        LogCapture log;
        COggSoundRead reader;
        EXPECT_EQ(reader.Open(row.nId, row.name.c_str()), E_FAIL);
        EXPECT_EQ(log.Count(row.pszLine), 1u);
        EXPECT_EQ(Lines(log.Text()), 1u);
        // Starts at a value other than 0, so the check below proves that the failed read wrote its
        // count.
        uint32_t nRead = 7;
        uint8_t byte = 0;
        EXPECT_EQ(reader.Read(1, &byte, &nRead), E_FAIL);
        EXPECT_EQ(nRead, 0u);
    }
}

TEST(OggSoundRead, TruncatedFilePlaysWhatIsThere)
{
    const std::vector<uint8_t> whole = ToneFiles::Ogg(SoundFixtures::Tone(1.0));
    // Cut inside the audio, behind the two header pages.
    const uint8_t kPageMark[] = {'O', 'g', 'g', 'S'};
    // Each round moves to the next page mark, stepping one byte past the last hit so as not to
    // find it again. The first round finds the first page itself, so after three rounds this is
    // the third page.
    auto audio = whole.begin();
    for (int nPage = 0; nPage < 3; ++nPage)
        audio = std::search(audio + (nPage ? 1 : 0), whole.end(), kPageMark, kPageMark + 4);
    ASSERT_NE(audio, whole.end());
    // Keeps 60 percent of the bytes behind the headers, which most likely ends in the middle of a
    // page.
    const std::vector<uint8_t> cut(whole.begin(), audio + (whole.end() - audio) * 6 / 10);
    LogCapture log;
    COggSoundRead reader;
    ASSERT_EQ(reader.Open(0, SoundFixtures::Write("cut.ogg", cut).c_str()), S_OK) << log.Text();
    const std::vector<uint8_t> bytes = ReadAll(reader);
    // 58800 bytes, a third of the one-second tone. The exact amount depends on where the pages
    // fall, so only bounds are checked.
    EXPECT_GT(bytes.size(), 44100u * 4 / 3);
    EXPECT_LE(bytes.size(), size_t(reader.GetSize()) + 4096);
}

// Links of one rate and channel count play through as one sound. A link of another rate ends the
// sound, since the format given at the open holds for all of it.
TEST(OggSoundRead, ChainPlaysUntilALinkChangesTheFormat)
{
    const std::vector<uint8_t> first = ToneFiles::Ogg(SoundFixtures::Tone(0.3), 0.4f, 1);
    const std::vector<uint8_t> same = ToneFiles::Ogg(SoundFixtures::Tone(0.2), 0.4f, 2);
    const std::vector<uint8_t> slower = ToneFiles::Ogg(SoundFixtures::Tone(0.2, 22050), 0.4f, 3);
    std::vector<uint8_t> chain = first;
    chain.insert(chain.end(), same.begin(), same.end());
    {
        LogCapture log;
        COggSoundRead reader;
        ASSERT_EQ(reader.Open(0, SoundFixtures::Write("chain.ogg", chain).c_str()), S_OK);
        // 0.3 s and 0.2 s at 44100 Hz are 13230 and 8820 frames; the size covers both links.
        EXPECT_EQ(reader.GetSize(), (13230u + 8820u) * 4);
        EXPECT_EQ(ReadAll(reader).size(), reader.GetSize()) << log.Text();
    }
    chain.insert(chain.end(), slower.begin(), slower.end());
    LogCapture log;
    COggSoundRead reader;
    // The open accepts the mixed chain; the change of rate is dealt with only when reading gets
    // there.
    ASSERT_EQ(reader.Open(0, SoundFixtures::Write("chain-rate.ogg", chain).c_str()), S_OK);
    EXPECT_EQ(ReadAll(reader).size(), (13230u + 8820u) * 4);
    EXPECT_EQ(log.Count("has another rate or channel count; the sound ends there"), 1u);
    // Nothing remains, although the link at 22050 Hz was never played.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    // Rewound, the chain plays again to the same place.
    ASSERT_EQ(reader.Reset(), S_OK);
    EXPECT_EQ(ReadAll(reader).size(), (13230u + 8820u) * 4);
}

// vorbisfile first builds a link's decoder when it decodes from it; built
// from codebooks that cannot make a code, the first attempt fails and the
// next one decodes with what it left half made and divides by zero. Such a
// file, alone or as a later link of a chain, is refused at the open.
TEST(OggSoundRead, ASetupHeaderThatMakesNoDecoderIsRefusedAtTheOpen)
{
    const std::vector<uint8_t> good = ToneFiles::Ogg(SoundFixtures::Tone(0.3), 0.4f, 1);
    // A good link first: a check of the first link alone would let this chain through.
    std::vector<uint8_t> chain = good;
    const std::vector<uint8_t> damagedLink = ToneFiles::OggWithDamagedSetup(2);
    chain.insert(chain.end(), damagedLink.begin(), damagedLink.end());
    const struct
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
        const char* pszLine;
    } kRows[] = {
        {"damaged-setup.ogg", ToneFiles::OggWithDamagedSetup(), "link 0 of "},
        {"damaged-second-link.ogg", chain, "link 1 of "},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.pszName);
        // Guards the fixture: an empty file would be refused for another reason and prove nothing
        // about the setup header.
        ASSERT_FALSE(row.bytes.empty());
        const std::string path = SoundFixtures::Write(row.pszName, row.bytes);
        LogCapture log;
        COggSoundRead reader;
        if (reader.Open(0, path.c_str()) == S_OK)
        {
            // What the stream would do with it, twice over as its retries do.
            ADD_FAILURE() << "opened";
            ReadAll(reader);
            ReadAll(reader);
            continue;
        }
        // Put together here because the line names the link and the file. Links count from 0, so
        // the damage in the chain is reported as link 1.
        const std::string line = std::string("  COggSoundRead::Open error: the setup header of ") + row.pszLine + path +
                                 " makes no decoder\n";
        EXPECT_EQ(log.Count(line), 1u) << log.Text();
        EXPECT_EQ(Lines(log.Text()), 1u) << log.Text();
        uint32_t nRead = 7;
        uint8_t byte = 0;
        EXPECT_EQ(reader.Read(1, &byte, &nRead), E_FAIL);
        EXPECT_EQ(nRead, 0u);
    }
    // The same bytes with the setup header as the encoder wrote it play.
    COggSoundRead reader;
    // Packet 2 is the setup header, after the identification and comment headers. It goes through
    // the repacking with no change, so the repacking alone is shown not to cause a refusal.
    const std::vector<uint8_t> repacked = ToneFiles::OggWithPacket(
        ToneFiles::Ogg(SoundFixtures::Tone(0.5, 22050), 0.0f), 2, [](std::vector<uint8_t>&) {});
    ASSERT_EQ(reader.Open(0, SoundFixtures::Write("repacked-setup.ogg", repacked).c_str()), S_OK);
    EXPECT_EQ(ReadAll(reader).size(), reader.GetSize());
    // Half a second at 22050 Hz is 11025 frames.
    EXPECT_EQ(reader.GetSize(), 11025u * 4);
}

// The Ogg pages of the bytes, each whole.
std::vector<std::vector<uint8_t>> OggPages(const std::vector<uint8_t>& bytes)
{
    std::vector<std::vector<uint8_t>> pages;
    // A page header has 27 fixed bytes, so a shorter rest ends the loop. Each round moves on by at
    // least 27 bytes and cannot stall.
    for (size_t nAt = 0; nAt + 27 <= bytes.size();)
    {
        // Byte 26 holds the number of segments; that many size bytes follow the header, and their
        // sum is the length of the body. Two segments of 255 and 10 give 27 + 2 + 265 = 294 bytes.
        const size_t nSegments = bytes[nAt + 26];
        size_t nSize = 27 + nSegments;
        for (size_t i = 0; i < nSegments && nAt + 27 + i < bytes.size(); ++i)
            nSize += bytes[nAt + 27 + i];
        // A page that claims more than is left is cut at the end of the bytes.
        nSize = std::min(nSize, bytes.size() - nAt);
        pages.emplace_back(bytes.begin() + nAt, bytes.begin() + nAt + nSize);
        nAt += nSize;
    }
    return pages;
}

TEST(OggSoundRead, AHoleInTheDataIsSkipped)
{
    // A page gone from the middle of the audio: vorbisfile reports the
    // hole once and goes on behind it. Streams and static sounds both read
    // through here.
    std::vector<std::vector<uint8_t>> pages = OggPages(ToneFiles::Ogg(SoundFixtures::Tone(2.0)));
    // Puts the page taken out behind the headers and before the last page: of seven pages it would
    // be index 3.
    ASSERT_GT(pages.size(), 6u);
    pages.erase(pages.begin() + pages.size() / 2);
    std::vector<uint8_t> holed;
    for (const auto& page : pages)
        holed.insert(holed.end(), page.begin(), page.end());
    const std::string path = SoundFixtures::Write("holed.ogg", holed);

    LogCapture log;
    COggSoundRead reader;
    ASSERT_EQ(reader.Open(0, path.c_str()), S_OK);
    std::vector<uint8_t> piece(40960);
    uint32_t nTotal = 0;
    // Reads by hand instead of through ReadAll, which would hide a failed read. Every read must
    // give S_OK, the one that meets the hole included.
    for (int nReads = 0; nReads < 1000; ++nReads)
    {
        uint32_t nRead = 0;
        ASSERT_EQ(reader.Read(uint32_t(piece.size()), piece.data(), &nRead), S_OK) << nTotal;
        if (nRead == 0)
            break;
        nTotal += nRead;
    }
    // The size still counts the lost page, so what arrives falls short of it, but by less than a
    // quarter.
    EXPECT_GT(nTotal, reader.GetSize() * 3 / 4);
    EXPECT_LT(nTotal, reader.GetSize());
    // The hole leaves no line in the log.
    EXPECT_EQ(log.Text(), "");
}

// A pipe is read once from its start: vorbisfile cannot seek it, so it has
// no length to give.
TEST(OggSoundRead, ATrackWithoutALengthIsRefused)
{
    const char* pszPipe = "\\\\.\\pipe\\ashgrove-unseekable-ogg";
    // Created before the reader opens the name, which would otherwise not exist yet.
    const HANDLE hPipe =
        CreateNamedPipeA(pszPipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    ASSERT_NE(hPipe, INVALID_HANDLE_VALUE);
    const std::vector<uint8_t> bytes = ToneFiles::Ogg(SoundFixtures::Tone(0.5));
    // On a thread of its own, because waiting for the connection blocks until the reader below
    // opens the pipe. It uses hPipe and bytes by reference, so it must be joined before they go.
    std::thread writer(
        [&]
        {
            // The result may be ignored: if the reader was faster, the call fails, but the pipe is
            // connected all the same.
            ConnectNamedPipe(hPipe, nullptr);
            DWORD nWritten = 0;
            // Fails once the reader has closed its end.
            WriteFile(hPipe, bytes.data(), DWORD(bytes.size()), &nWritten, nullptr);
            CloseHandle(hPipe);
        });
    LogCapture log;
    {
        // The reader is gone before the join, so its end of the pipe is closed and a write still
        // waiting can return. Only EXPECT is used up to the join, since leaving with the thread
        // unjoined would end the process.
        COggSoundRead reader;
        EXPECT_EQ(reader.Open(0, pszPipe), E_FAIL);
    }
    writer.join();
    EXPECT_EQ(log.Count("  COggSoundRead::Open error: ov_pcm_total returned -131\n"), 1u);
    EXPECT_EQ(Lines(log.Text()), 1u);
}
} // namespace
