#pragma once
// Sound files the tests make: written to the test's output folder, with
// RIFF/WAVE headers built field by field where a test needs them broken.

#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Support/TestPaths.h"
#include "Support/ToneFiles.h"

namespace SoundFixtures
{
using ToneFiles::Put16;
using ToneFiles::Put32;
using ToneFiles::PutTag;

struct WaveLayout
{
    const char* pszRiff = "RIFF";
    const char* pszWave = "WAVE";
    uint32_t nFmtSize = 16;
    uint16_t nTag = 1;
    uint16_t nChannels = 1;
    uint32_t nRate = 11025;
    uint16_t nBlockAlign = 2;
    uint16_t nBits = 16;
    // Written behind the 16 bytes when nFmtSize exceeds them (cbSize first).
    std::vector<uint8_t> extra;
    std::vector<uint8_t> data = std::vector<uint8_t>(64, 0x11);
    // Announced data size; the true one when negative.
    int64_t nDataSize = -1;
};

inline std::vector<uint8_t> Wave(const WaveLayout& layout)
{
    std::vector<uint8_t> out;
    PutTag(out, layout.pszRiff);
    Put32(out, 0);
    PutTag(out, layout.pszWave);
    PutTag(out, "fmt ");
    Put32(out, layout.nFmtSize);
    std::vector<uint8_t> fmt;
    Put16(fmt, layout.nTag);
    Put16(fmt, layout.nChannels);
    Put32(fmt, layout.nRate);
    Put32(fmt, layout.nRate * layout.nBlockAlign);
    Put16(fmt, layout.nBlockAlign);
    Put16(fmt, layout.nBits);
    fmt.insert(fmt.end(), layout.extra.begin(), layout.extra.end());
    fmt.resize(layout.nFmtSize, 0);
    out.insert(out.end(), fmt.begin(), fmt.end());
    if (layout.nFmtSize % 2)
        out.push_back(0);
    PutTag(out, "data");
    Put32(out, layout.nDataSize < 0 ? uint32_t(layout.data.size()) : uint32_t(layout.nDataSize));
    out.insert(out.end(), layout.data.begin(), layout.data.end());
    const uint32_t nRiff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(nRiff >> (8 * i));
    return out;
}

// Writes the bytes to the output folder; the path for the readers.
inline std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = TestPaths::Output(name);
    ToneFiles::WriteFile(path, bytes);
    return path;
}

// 16-bit PCM of that rate and channel count.
inline WAVEFORMATEX PcmFormat(uint32_t nRate, uint16_t nChannels)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = nChannels;
    format.nSamplesPerSec = nRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(2 * nChannels);
    format.nAvgBytesPerSec = nRate * format.nBlockAlign;
    return format;
}

inline ToneFiles::Tone Tone(double fSeconds, uint32_t nRate = 44100, uint16_t nChannels = 2)
{
    ToneFiles::Tone tone;
    tone.fSeconds = fSeconds;
    tone.nRate = nRate;
    tone.nChannels = nChannels;
    return tone;
}
} // namespace SoundFixtures
