#pragma once
// Images of the pack builder: 0xAARRGGBB texels made by procedure or read
// from PNG, and their DDS files with mip chains.

#include <cstdint>
#include <string>
#include <vector>

namespace PackGen
{
struct Image
{
    uint32_t nWidth = 0;
    uint32_t nHeight = 0;
    std::vector<uint32_t> texels; // 0xAARRGGBB, top row first
};

enum class DdsFormat
{
    A8R8G8B8,
    Dxt1,
    Dxt5
};

// "A8R8G8B8", "DXT1" or "DXT5"; false for anything else.
bool ParseDdsFormat(const std::string& name, DdsFormat& format);

// The next level down: half each side (at least 1), each texel the mean of
// the 2x2 (or 2x1) it covers.
Image HalveImage(const Image& image);

// A whole DDS file: the 128-byte header, then each level from the top down
// to 1x1 when mips is set. Compressed levels are whole 4x4 blocks.
std::string WriteDds(const Image& image, DdsFormat format, bool bMips);

// Procedures by name: "checker" (two colours, cells of cell texels), "solid"
// (the first colour), "gradient" (first to second colour, left to right),
// "noise" (the two colours mixed by value noise of the seed), "rings" (for
// alpha tests: alpha falls from the centre).
bool MakeProceduralImage(const std::string& pattern, uint32_t nWidth, uint32_t nHeight, uint32_t c0, uint32_t c1,
                         uint32_t nCell, uint32_t nSeed, Image& image, std::string& error);

// An 8-bit RGB or RGBA PNG; false with the reason otherwise.
bool ReadPng(const std::string& path, Image& image, std::string& error);
} // namespace PackGen
