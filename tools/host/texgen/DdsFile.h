#pragma once
// Writes DirectDraw Surface files as D3DX reads them: a 2D texture or a cube
// (six faces in the order +X, -X, +Y, -Y, +Z, -Z), each with its mip levels
// largest first, compressed DXT1 or DXT5 or plain A8R8G8B8.

#include <cstdint>
#include <string>
#include <vector>

namespace TexGen
{
enum class DdsFormat
{
    Dxt1,
    Dxt5,
    A8R8G8B8,
};

struct TDdsTexture
{
    int nWidth = 0;
    int nHeight = 0;
    DdsFormat format = DdsFormat::Dxt1;
    bool bCube = false;
    // Per face (one, or six for a cube), per level: the level's bytes as the
    // format lays them out (blocks, or B, G, R, A texels).
    std::vector<std::vector<std::vector<uint8_t>>> Faces;
};

// The whole file; the header describes exactly the levels given.
std::vector<uint8_t> EncodeDds(const TDdsTexture& texture);
} // namespace TexGen
