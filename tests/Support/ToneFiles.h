#pragma once
// Test sounds made on the spot: sine tones as 16-bit PCM, RIFF/WAVE bytes
// and Ogg Vorbis bytes (through libvorbisenc). Plain C++, shared with the
// build machine's tone generator (tools/host/tonegen).

#include <cstdint>
#include <string>
#include <vector>

namespace ToneFiles
{
struct Tone
{
    double fFrequency = 440.0;
    double fSeconds = 1.0;
    uint32_t nRate = 44100;
    uint16_t nChannels = 2;
    // Of full scale.
    double fAmplitude = 0.5;
};

// Interleaved samples, every channel the same.
std::vector<int16_t> Samples(const Tone& tone);
std::vector<uint8_t> Wave(const std::vector<int16_t>& samples, uint32_t nRate, uint16_t nChannels);
std::vector<uint8_t> Wave(const Tone& tone);
// Quality -0.1 .. 1.0; the serial makes the bytes repeatable and tells the
// links of a chain apart. Empty when the encoder refuses the format.
std::vector<uint8_t> Ogg(const std::vector<int16_t>& samples, uint32_t nRate, uint16_t nChannels, float fQuality = 0.4f,
                         int nSerial = 1);
std::vector<uint8_t> Ogg(const Tone& tone, float fQuality = 0.4f, int nSerial = 1);

// Little-endian fields of RIFF headers.
void Put32(std::vector<uint8_t>& out, uint32_t n);
void Put16(std::vector<uint8_t>& out, uint16_t n);
void PutTag(std::vector<uint8_t>& out, const char* pszTag);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace ToneFiles
