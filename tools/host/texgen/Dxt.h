#pragma once
// Our block compressor and its decoder for the two Direct3D formats the
// scene uses: DXT1 (opaque colour, 8 bytes a block) and DXT5 (colour plus
// interpolated alpha, 16 bytes a block). Blocks are 4 x 4 texels; a block
// is given as 16 RGBA texels, rows top first.

#include "Image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TexGen::Dxt
{
enum class Format
{
    Dxt1,
    Dxt5,
};

constexpr size_t BlockBytes(Format format)
{
    return format == Format::Dxt1 ? 8 : 16;
}

// The colour half of a block, always in four-colour mode (so it reads the
// same in DXT1 and DXT5); alpha is ignored. A block of one colour that RGB
// 565 holds comes out exact.
void EncodeColourBlock(const uint8_t* pRgba, uint8_t* pOut);
// The alpha half of a DXT5 block from the A of the 16 texels; a block of at
// most two values of which any is 0 or 255, or of one value, comes out exact.
void EncodeAlphaBlock(const uint8_t* pRgba, uint8_t* pOut);

// Decodes the colour half into RGB of 16 texels, leaving A; in DXT1 a block
// whose first colour is not above its second has three colours and black
// transparent, as the hardware reads it.
void DecodeColourBlock(const uint8_t* pBlock, bool bDxt1, uint8_t* pRgba);
void DecodeAlphaBlock(const uint8_t* pBlock, uint8_t* pRgba);

// A whole level: blocks in rows, texels past the edge of a level smaller
// than 4 x 4 repeating the last row or column.
std::vector<uint8_t> Compress(const Rgba8Image& image, Format format);
Rgba8Image Decompress(const uint8_t* pData, int nWidth, int nHeight, Format format);
} // namespace TexGen::Dxt
