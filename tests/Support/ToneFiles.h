#pragma once
// Test sounds made on the spot: sine tones as 16-bit PCM, RIFF/WAVE bytes
// and Ogg Vorbis bytes (through libvorbisenc). Plain C++, shared with the
// build machine's tone generator (tools/host/tonegen).

#include <cstdint>
#include <functional>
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
// The stream of one link again, packet n changed and every page checksum
// made anew, so that a damaged packet reaches the decoder rather than
// being dropped with its page (packet 2 is the setup header). Pages end
// where they ended. Empty when the bytes hold no packet n.
std::vector<uint8_t> OggWithPacket(const std::vector<uint8_t>& ogg, size_t nPacket,
                                   const std::function<void(std::vector<uint8_t>&)>& change);
// Half a second of stereo tone whose setup header has one bit changed: the
// first codeword of the first codebook is a bit longer, so that the code
// lengths no longer make a complete code and no decoder can be built from
// them, though the header still parses.
std::vector<uint8_t> OggWithDamagedSetup(int nSerial = 1);

// Little-endian fields of RIFF headers.
void Put32(std::vector<uint8_t>& out, uint32_t n);
void Put16(std::vector<uint8_t>& out, uint16_t n);
void PutTag(std::vector<uint8_t>& out, const char* pszTag);

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
} // namespace ToneFiles
