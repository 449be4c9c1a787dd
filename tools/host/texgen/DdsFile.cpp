/*
 * Serialises a texture into one byte vector: magic number, 124-byte header, then the level data
 * unchanged. Flags, pitch and level count are derived from the texture's format and its first
 * face, so the other faces must have the same levels. The fields have no names in the output;
 * their order of writing alone places them, and a Put added or dropped shifts everything after it.
 */
#include "DdsFile.h"

#include <algorithm>

namespace TexGen
{
namespace
{
constexpr uint32_t kMagic = 0x20534444; // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8, DDSD_PIXELFORMAT = 0x1000,
                   DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
// The cube flag together with one bit for each of the six faces.
constexpr uint32_t DDSCAPS2_CUBEMAP_ALLFACES = 0x200 | 0xFC00;

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 8) | (static_cast<uint32_t>(c) << 16) |
           (static_cast<uint32_t>(d) << 24);
}

void Put(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first, whatever the byte order of the host.
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
} // namespace

std::vector<uint8_t> EncodeDds(const TDdsTexture& texture)
{
    const bool bCompressed = texture.format != DdsFormat::A8R8G8B8;
    // Needs at least one face, and that face at least one level.
    const uint32_t nLevels = static_cast<uint32_t>(texture.Faces.front().size());
    const bool bComplex = nLevels > 1 || texture.bCube;

    uint32_t nFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    nFlags |= bCompressed ? DDSD_LINEARSIZE : DDSD_PITCH;
    if (nLevels > 1)
        nFlags |= DDSD_MIPMAPCOUNT;
    // Size of the whole top level when compressed, bytes per row when not: 128 x 256 in DXT1 is 32
    // * 64 blocks of 8 bytes, 16384; a plain row of 128 texels is 512.
    const uint32_t nPitchOrSize = bCompressed ? static_cast<uint32_t>(texture.Faces.front().front().size())
                                              : static_cast<uint32_t>(texture.nWidth) * 4;

    std::vector<uint8_t> out;
    Put(out, kMagic);
    Put(out, kHeaderSize);
    Put(out, nFlags);
    Put(out, static_cast<uint32_t>(texture.nHeight));
    Put(out, static_cast<uint32_t>(texture.nWidth));
    Put(out, nPitchOrSize);
    Put(out, 0); // depth
    Put(out, nLevels > 1 ? nLevels : 0);
    for (int k = 0; k < 11; ++k)
        Put(out, 0); // reserved
    Put(out, kPixelFormatSize);
    if (bCompressed)
    {
        Put(out, DDPF_FOURCC);
        Put(out, texture.format == DdsFormat::Dxt1 ? FourCC('D', 'X', 'T', '1') : FourCC('D', 'X', 'T', '5'));
        // Bit count and masks mean nothing beside a FourCC, but their five words must still fill
        // the 32-byte pixel format.
        for (int k = 0; k < 5; ++k)
            Put(out, 0);
    }
    else
    {
        Put(out, DDPF_RGB | DDPF_ALPHAPIXELS);
        Put(out, 0);
        Put(out, 32);
        // Masks for red, green, blue, alpha; in a little-endian word they give the byte order B,
        // G, R, A.
        Put(out, 0x00ff0000);
        Put(out, 0x0000ff00);
        Put(out, 0x000000ff);
        Put(out, 0xff000000);
    }
    Put(out, DDSCAPS_TEXTURE | (bComplex ? DDSCAPS_COMPLEX : 0) | (nLevels > 1 ? DDSCAPS_MIPMAP : 0));
    Put(out, texture.bCube ? DDSCAPS2_CUBEMAP_ALLFACES : 0);
    Put(out, 0);
    Put(out, 0);
    Put(out, 0); // reserved
    // All levels of one face come before the next face, as Direct3D expects of a cube.
    for (const auto& face : texture.Faces)
        for (const auto& level : face)
            out.insert(out.end(), level.begin(), level.end());
    return out;
}
} // namespace TexGen
