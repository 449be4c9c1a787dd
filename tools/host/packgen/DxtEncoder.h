#pragma once
// Block compression of 4x4 texels into DXT1 (8 bytes) and DXT5 (16 bytes),
// the formats Direct3D 9 samples directly.

#include <cstdint>

namespace PackGen
{
// Texels are 0xAARRGGBB, row after row. DXT1 keeps one bit of alpha: a block
// with a texel under half alpha takes the three-colour mode with
// transparent black.
void EncodeDxt1Block(const uint32_t texels[16], uint8_t out[8]);
void EncodeDxt5Block(const uint32_t texels[16], uint8_t out[16]);
} // namespace PackGen
