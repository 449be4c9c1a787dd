#pragma once
// The "fnt0" bitmap font file: a header, the glyph records, the kerning
// records, then the glyph texture as an image file of any format the
// Direct3D extension library reads from memory. All integers little-endian.
// Shared by the font loader and the font generator, so it needs no platform
// header.

#include <cstdint>

namespace FontFile
{
constexpr char kMagic[4] = {'f', 'n', 't', '0'};
// Version digit of files whose glyph codes are UTF-16 code units; with any
// other version a glyph code is one byte of the font's code page.
constexpr char kVersionUtf16 = '1';
constexpr char kVersionBytes = '0';

struct THeader
{
    char Magic[4];
    char Version;
    uint8_t Reserved[3];
    uint32_t LineHeight;
    uint32_t TextureWidth;
    uint32_t TextureHeight;
    // Bytes of the image after the kerning records.
    uint32_t ImageSize;
    uint32_t GlyphCount;
    uint32_t KerningCount;
};

// Pixels; x and y place the glyph's image in the texture, the offsets place
// it against the pen position and the top of the line.
struct TGlyph
{
    // The low byte, or with version 1 the low 16 bits.
    uint32_t Code;
    int32_t XOffset;
    int32_t YOffset;
    int32_t X;
    int32_t Y;
    int32_t Width;
    int32_t Height;
    int32_t XAdvance;
};

// Pixels added between the two characters, given as UTF-16 code units.
struct TKerning
{
    uint16_t First;
    uint16_t Second;
    int32_t Amount;
};

static_assert(sizeof(THeader) == 32, "fnt0 header");
static_assert(sizeof(TGlyph) == 32, "fnt0 glyph record");
static_assert(sizeof(TKerning) == 8, "fnt0 kerning record");
} // namespace FontFile
