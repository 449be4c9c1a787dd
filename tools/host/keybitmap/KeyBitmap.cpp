// keybitmap OUT.bmp WIDTH HEIGHT RRGGBB
// Writes an uncompressed 24-bit Windows bitmap of one colour: the desktop
// background under a render-to-desktop wallpaper, in its key colour.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// The low byte goes first whatever the host's byte order, so 0x1234 is stored as 34 12. Bits above
// the sixteenth are dropped by the cast.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
    {
        std::fprintf(stderr, "usage: keybitmap OUT.bmp WIDTH HEIGHT RRGGBB\n");
        return 2;
    }
    const long nWidth = std::strtol(argv[2], nullptr, 10);
    const long nHeight = std::strtol(argv[3], nullptr, 10);
    const unsigned long colour = std::strtoul(argv[4], nullptr, 16);
    // strtol gives 0 for text without digits, so a word in place of a size is refused here too.
    // The 4096 limit also keeps the 32-bit sums below from wrapping: the largest picture takes
    // 12288 * 4096 = 50331648 bytes.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 4096 || nHeight > 4096 || colour > 0xFFFFFF)
    {
        std::fprintf(stderr, "keybitmap: bad size or colour\n");
        return 2;
    }
    // Bitmap rows are padded to a multiple of four bytes. A width of 5 gives (15 + 3) & ~3 = 16,
    // one byte of padding, and a width of 4 stays at 12.
    const uint32_t nRow = (static_cast<uint32_t>(nWidth) * 3 + 3) & ~3u;
    const uint32_t nPixels = nRow * static_cast<uint32_t>(nHeight);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // first pixel.
    Put32(out, 54 + nPixels);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(nWidth));
    // A positive height means rows stored bottom up, which makes no difference here as the rows
    // are all alike.
    Put32(out, static_cast<uint32_t>(nHeight));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0); // BI_RGB
    Put32(out, nPixels);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (long y = 0; y < nHeight; ++y)
    {
        for (long x = 0; x < nWidth; ++x)
        {
            out.push_back(static_cast<uint8_t>(colour));       // blue
            out.push_back(static_cast<uint8_t>(colour >> 8));  // green
            out.push_back(static_cast<uint8_t>(colour >> 16)); // red
        }
        for (uint32_t pad = static_cast<uint32_t>(nWidth) * 3; pad < nRow; ++pad)
            out.push_back(0);
    }
    std::FILE* pFile = std::fopen(argv[1], "wb");
    // The close is part of the test because buffered bytes may reach the disk only then.
    if (!pFile || std::fwrite(out.data(), 1, out.size(), pFile) != out.size() || std::fclose(pFile) != 0)
    {
        std::fprintf(stderr, "keybitmap: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
