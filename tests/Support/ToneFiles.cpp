/*
 * Turns a sine tone into 16-bit samples and wraps those as RIFF/WAVE or Ogg Vorbis bytes, all in
 * memory until WriteFile stores them. The Tone overloads generate the samples and pass them to the
 * overloads that take samples. OggWithPacket works on finished Ogg bytes: it takes the pages apart
 * into packets, lets a callback edit one and pages them again. OggWithDamagedSetup combines both
 * paths to make a stream with a bad setup header.
 */
#include "Support/ToneFiles.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include <vorbis/vorbisenc.h>

namespace ToneFiles
{
namespace
{
// The page points into buffers that libogg owns and reuses, so its bytes are copied out before the
// next call on the stream.
void AppendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

void Put32(std::vector<uint8_t>& out, uint32_t n)
{
    // Lowest byte first on any host: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(n >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t n)
{
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
}

void PutTag(std::vector<uint8_t>& out, const char* pszTag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(pszTag[i]));
}

std::vector<int16_t> Samples(const Tone& tone)
{
    // Rounded to the nearest whole frame: 0.5 seconds at 22050 Hz give 11025 frames, and twice as
    // many samples in stereo.
    const size_t nFrames = size_t(std::lround(tone.fSeconds * tone.nRate));
    std::vector<int16_t> samples(nFrames * tone.nChannels);
    const double kTwoPi = 6.283185307179586;
    for (size_t i = 0; i < nFrames; ++i)
    {
        // Scaling by 32767 keeps both peaks inside int16_t for amplitudes up to 1.
        const double v = tone.fAmplitude * 32767.0 * std::sin(kTwoPi * tone.fFrequency * double(i) / tone.nRate);
        for (uint16_t c = 0; c < tone.nChannels; ++c)
            samples[i * tone.nChannels + c] = int16_t(std::lround(v));
    }
    return samples;
}

std::vector<uint8_t> Wave(const std::vector<int16_t>& samples, uint32_t nRate, uint16_t nChannels)
{
    const uint32_t nData = uint32_t(samples.size() * 2);
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data chunk's header make 36.
    Put32(out, 36 + nData);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, nChannels);
    Put32(out, nRate);
    // Bytes per second, at 2 bytes a sample: 44100 Hz stereo gives 176400. The next field is the
    // size of one frame, 4 bytes in stereo.
    Put32(out, nRate * nChannels * 2);
    Put16(out, uint16_t(nChannels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, nData);
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return out;
}

std::vector<uint8_t> Wave(const Tone& tone)
{
    return Wave(Samples(tone), tone.nRate, tone.nChannels);
}

std::vector<uint8_t> Ogg(const std::vector<int16_t>& samples, uint32_t nRate, uint16_t nChannels, float fQuality,
                         int nSerial)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // On refusal only the info structure has been set up, so it alone is cleared.
    if (vorbis_encode_init_vbr(&info, long(nChannels), long(nRate), fQuality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, nSerial);

    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing here ends the header pages, since Vorbis requires the first audio packet to begin
    // on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    // Counts whole frames; samples left over from an incomplete last frame are not encoded.
    const size_t nFrames = samples.size() / nChannels;
    const size_t kPiece = 1024;
    // The last pass writes nothing: the end of the stream.
    for (size_t nAt = 0;; nAt += kPiece)
    {
        // For 2500 frames the passes take 1024, 1024, 452 and then 0.
        const size_t nCount = nAt < nFrames ? std::min(kPiece, nFrames - nAt) : 0;
        if (nCount != 0)
        {
            float** ppBuffer = vorbis_analysis_buffer(&dsp, int(nCount));
            for (size_t i = 0; i < nCount; ++i)
                for (uint16_t c = 0; c < nChannels; ++c)
                    ppBuffer[c][i] = float(samples[(nAt + i) * nChannels + c]) / 32768.0f;
        }
        // A count of zero tells the encoder that the input has ended, so the loop below then
        // drains the blocks it still held back.
        vorbis_analysis_wrote(&dsp, int(nCount));
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // No packet is taken here because the bitrate manager hands the finished packets out
            // below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1)
            {
                ogg_stream_packetin(&stream, &packet);
            }
        }
        // A page per piece, as encoders of music write them: many small
        // pages rather than one that holds a whole short tone.
        while (ogg_stream_flush(&stream, &page) != 0)
            AppendPage(out, page);
        if (nCount == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        AppendPage(out, page);

    // Torn down in reverse order: the block and the analysis state refer to the info structure,
    // which therefore goes last.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> Ogg(const Tone& tone, float fQuality, int nSerial)
{
    return Ogg(Samples(tone), tone.nRate, tone.nChannels, fQuality, nSerial);
}

std::vector<uint8_t> OggWithPacket(const std::vector<uint8_t>& ogg, size_t nPacket,
                                   const std::function<void(std::vector<uint8_t>&)>& change)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* pBuffer = ogg_sync_buffer(&sync, long(ogg.size()));
    std::memcpy(pBuffer, ogg.data(), ogg.size());
    ogg_sync_wrote(&sync, long(ogg.size()));
    ogg_stream_state in{};
    ogg_stream_state out{};
    bool bStarted = false;
    size_t nIndex = 0;
    bool bChanged = false;
    std::vector<uint8_t> result;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
    {
        if (!bStarted)
        {
            ogg_stream_init(&in, ogg_page_serialno(&page));
            ogg_stream_init(&out, ogg_page_serialno(&page));
            bStarted = true;
        }
        ogg_stream_pagein(&in, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&in, &packet) == 1)
        {
            // The packet's bytes belong to the input stream, and the callback may resize them, so
            // it works on a copy. The copy need only live until ogg_stream_packetin, which takes
            // its own.
            std::vector<uint8_t> bytes(packet.packet, packet.packet + packet.bytes);
            // Counts from zero over the entire stream, the three header packets included.
            if (nIndex++ == nPacket)
            {
                change(bytes);
                bChanged = true;
            }
            packet.packet = bytes.data();
            packet.bytes = long(bytes.size());
            ogg_stream_packetin(&out, &packet);
            // Only the last packet that ends on a page carries its position.
            ogg_page written;
            // A position of -1 means another packet ends on the same input page, so the output
            // page stays open. The loop is needed because a long packet can fill several pages.
            while (packet.granulepos != -1 && ogg_stream_flush(&out, &written) != 0)
                AppendPage(result, written);
        }
    }
    // Without a single page the two stream states were never initialised, and there is nothing to
    // flush or clear.
    if (bStarted)
    {
        ogg_page written;
        while (ogg_stream_flush(&out, &written) != 0)
            AppendPage(result, written);
        ogg_stream_clear(&in);
        ogg_stream_clear(&out);
    }
    ogg_sync_clear(&sync);
    return bChanged ? result : std::vector<uint8_t>{};
}

std::vector<uint8_t> OggWithDamagedSetup(int nSerial)
{
    Tone tone;
    tone.fSeconds = 0.5;
    tone.nRate = 22050;
    // Bits 130..134 of the setup header: the length less one of the first
    // codebook's first entry (its 8 entries are neither ordered nor sparse).
    const auto lengthen = [](std::vector<uint8_t>& setup)
    {
        // Vorbis fills each byte from its low bit, so bit 130 is bit 2 of byte 16 (16 * 8 + 2),
        // and the mask flips the lowest bit of that length field.
        if (setup.size() > 16)
            setup[16] ^= 0x04;
    };
    return OggWithPacket(Ogg(tone, 0.0f, nSerial), 2, lengthen);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // The file is closed even after a short write. A failed close counts as failure too, because
    // buffered bytes may reach the disk only then.
    return std::fclose(pFile) == 0 && bWritten;
}
} // namespace ToneFiles
