#pragma once
// Font files made in memory, and the bytes of the program's resources.

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Graphics/FontFile.h"

struct TestFontFile
{
    char Version = FontFile::kVersionBytes;
    uint32_t LineHeight = 20;
    uint32_t TextureWidth = 64;
    uint32_t TextureHeight = 64;
    std::vector<FontFile::TGlyph> Glyphs;
    std::vector<FontFile::TKerning> Kerning;
    std::vector<uint8_t> Image;

    // Header, records and image, the header's counts and size matching.
    std::vector<uint8_t> Bytes() const;
};

FontFile::TGlyph MakeGlyph(uint32_t nCode, int32_t nXOffset, int32_t nYOffset, int32_t x, int32_t y, int32_t nWidth,
                           int32_t nHeight, int32_t nXAdvance);

// A small Latin layout font: "A" and "V" (kerning -2 from A to V), "B", and
// "É" (0xC9); no image, so without a device only its table loads.
TestFontFile MakeLayoutFont();

// An RCDATA resource of the test program; empty when missing.
std::vector<uint8_t> ResourceBytes(const char* pszName);
