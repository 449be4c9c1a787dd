// The block compressor against known blocks, and the DDS header it goes in.
#include "DdsFile.h"
#include "Dxt.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using namespace TexGen;

namespace
{
using TBlock = std::array<uint8_t, 64>;

// Gives one colour to all 16 texels. Alpha defaults to 255 because the colour decoder leaves A
// alone for opaque blocks, so four-channel comparisons need an opaque source.
TBlock Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    TBlock block;
    for (int i = 0; i < 16; ++i)
    {
        block[4 * i] = r;
        block[4 * i + 1] = g;
        block[4 * i + 2] = b;
        block[4 * i + 3] = a;
    }
    return block;
}

// Encodes and decodes as DXT1, the stricter reading: if the endpoints came out in the wrong order,
// a texel could turn transparent black, which the opaque starting value of decoded lets a
// comparison of channel 3 catch. pEncoded, if given, receives the raw 8 bytes.
TBlock ColourRoundTrip(const TBlock& block, std::array<uint8_t, 8>* pEncoded = nullptr)
{
    std::array<uint8_t, 8> encoded{};
    Dxt::EncodeColourBlock(block.data(), encoded.data());
    TBlock decoded = Solid(0, 0, 0);
    Dxt::DecodeColourBlock(encoded.data(), true, decoded.data());
    if (pEncoded)
        *pEncoded = encoded;
    return decoded;
}

// Starts the result as a copy of the source because the alpha decoder is asked for A alone; R, G
// and B then still match the input.
TBlock AlphaRoundTrip(const TBlock& block, std::array<uint8_t, 8>* pEncoded = nullptr)
{
    std::array<uint8_t, 8> encoded{};
    Dxt::EncodeAlphaBlock(block.data(), encoded.data());
    TBlock decoded = block;
    Dxt::DecodeAlphaBlock(encoded.data(), decoded.data());
    if (pEncoded)
        *pEncoded = encoded;
    return decoded;
}

// Largest difference over channels nFirst to nFirst + nCount - 1: (0, 3) is colour, (3, 1) alpha
// alone. The bytes are promoted to int before the subtraction, so it can go negative without
// wrapping.
int MaxChannelError(const TBlock& a, const TBlock& b, int nFirst, int nCount)
{
    int nWorst = 0;
    for (int i = 0; i < 16; ++i)
        for (int c = nFirst; c < nFirst + nCount; ++c)
            nWorst = std::max(nWorst, std::abs(a[4 * i + c] - b[4 * i + c]));
    return nWorst;
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t nOffset)
{
    // Little-endian, as DDS stores its numbers. The top byte is cast first because shifting an int
    // left by 24 would reach the sign bit for bytes of 0x80 and up.
    return bytes[nOffset] | (bytes[nOffset + 1] << 8) | (bytes[nOffset + 2] << 16) |
           (static_cast<uint32_t>(bytes[nOffset + 3]) << 24);
}
} // namespace

TEST(DxtColour, SolidColoursThat565HoldsComeBackExact)
{
    struct TCase
    {
        const char* pszName;
        uint8_t r, g, b;
        std::array<uint8_t, 8> expected;
    };
    // Expected bytes are the two 565 endpoints, low byte first, then four bytes of 2-bit indices.
    // Red is 31 << 11 = 0xf800, stored 00 f8; the grey is 16 << 11 | 32 << 5 | 16 = 0x8410, stored
    // 10 84. Equal endpoints select DXT1's three-colour mode, yet index 0 still reads the first
    // colour, so the texels stay opaque.
    const TCase cases[] = {
        {"black", 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"white", 255, 255, 255, {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}},
        {"red", 255, 0, 0, {0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0}},
        // 5-bit 16, 6-bit 32, 5-bit 16 expanded
        {"grey 565", 132, 130, 132, {0x10, 0x84, 0x10, 0x84, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const TBlock block = Solid(c.r, c.g, c.b);
        std::array<uint8_t, 8> encoded{};
        EXPECT_EQ(MaxChannelError(ColourRoundTrip(block, &encoded), block, 0, 4), 0);
        EXPECT_EQ(encoded, c.expected);
    }
}

TEST(DxtColour, OtherSolidColoursComeWithinTwoLevels)
{
    // Rounding each channel to 565 isn't enough here: blue 250 falls between the 5-bit steps 247
    // and 255, which miss by 3 and 5. A blend two thirds of the way towards 247 gives about 250,
    // so the encoder has to use the interpolated colours.
    for (const TBlock& block : {Solid(100, 150, 200), Solid(7, 3, 250), Solid(33, 66, 99)})
        EXPECT_LE(MaxChannelError(ColourRoundTrip(block), block, 0, 3), 2);
}

TEST(DxtColour, TwoColoursAreTheEndpointsInFourColourMode)
{
    TBlock block;
    for (int i = 0; i < 16; ++i)
    {
        // Red where column plus row is even, so neighbouring rows start with different colours and
        // a mistake in row or bit order shows in the index bytes.
        const bool bRed = ((i % 4) + (i / 4)) % 2 == 0;
        const uint8_t texel[4] = {static_cast<uint8_t>(bRed ? 255 : 0), 0, static_cast<uint8_t>(bRed ? 0 : 255), 255};
        std::memcpy(&block[4 * i], texel, 4);
    }
    std::array<uint8_t, 8> encoded{};
    EXPECT_EQ(MaxChannelError(ColourRoundTrip(block, &encoded), block, 0, 4), 0);
    const int c0 = encoded[0] | (encoded[1] << 8), c1 = encoded[2] | (encoded[3] << 8);
    EXPECT_GT(c0, c1); // never the three-colour mode with transparent black
    EXPECT_EQ(c0, 0xf800);
    EXPECT_EQ(c1, 0x001f);
    // Checkerboard of indices 0 and 1.
    EXPECT_EQ(encoded[4], 0x44);
    // A row's first texel sits in the lowest two bits. Row 0 has indices 0, 1, 0, 1, which pack to
    // 0x44; row 1 has 1, 0, 1, 0, which pack to 0x11.
    EXPECT_EQ(encoded[5], 0x11);
}

TEST(DxtColour, AGradientKeepsCloseToItself)
{
    TBlock block;
    for (int i = 0; i < 16; ++i)
    {
        // Blue falls while red and green rise. Endpoints made from the minimum and maximum of each
        // channel would lie on the wrong diagonal of the colour box and miss by far more than the
        // limit.
        const uint8_t texel[4] = {static_cast<uint8_t>(40 + 8 * i), static_cast<uint8_t>(60 + 5 * i),
                                  static_cast<uint8_t>(90 - 3 * i), 255};
        std::memcpy(&block[4 * i], texel, 4);
    }
    // Four levels over red's span of 120 leave at best 15 either side.
    EXPECT_LE(MaxChannelError(ColourRoundTrip(block), block, 0, 3), 17);
}

TEST(DxtAlpha, BlockValues)
{
    struct TCase
    {
        const char* pszName;
        std::array<uint8_t, 16> alpha;
        std::array<uint8_t, 2> endpoints;
    };
    // In DXT5 a first endpoint above the second gives eight interpolated values; otherwise there
    // are six, plus fixed codes for 0 and 255. So 70, 0 yields the steps of 10 exactly, while 40,
    // 200 leaves 0 and 255 to the fixed codes. The cut-out needs just 0 as an endpoint, its 255
    // being a fixed code.
    const TCase cases[] = {
        {"opaque", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}, {255, 255}},
        {"cut-out", {0, 255, 255, 0, 0, 255, 255, 0, 255, 255, 255, 255, 0, 0, 0, 0}, {0, 0}},
        {"half", {128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128, 128}, {128, 128}},
        {"eight steps", {0, 10, 20, 30, 40, 50, 60, 70, 70, 60, 50, 40, 30, 20, 10, 0}, {70, 0}},
        {"two with cut-out", {0, 40, 200, 255, 0, 40, 200, 255, 0, 40, 200, 255, 0, 40, 200, 255}, {40, 200}},
    };
    for (const TCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TBlock block = Solid(10, 20, 30);
        for (int i = 0; i < 16; ++i)
            block[4 * i + 3] = c.alpha[i];
        std::array<uint8_t, 8> encoded{};
        EXPECT_EQ(MaxChannelError(AlphaRoundTrip(block, &encoded), block, 3, 1), 0);
        EXPECT_EQ(encoded[0], c.endpoints[0]);
        EXPECT_EQ(encoded[1], c.endpoints[1]);
    }
}

TEST(DxtImage, LevelsSmallerThanABlockRoundTrip)
{
    Rgba8Image image;
    image.nWidth = 2;
    image.nHeight = 1;
    // Opaque red, then transparent blue. Padding repeats the last column and row, so the block
    // still holds two colours and two alphas, and both formats can return them exactly.
    image.Bytes = {255, 0, 0, 255, 0, 0, 255, 0};
    for (Dxt::Format format : {Dxt::Format::Dxt1, Dxt::Format::Dxt5})
    {
        const std::vector<uint8_t> bytes = Dxt::Compress(image, format);
        ASSERT_EQ(bytes.size(), Dxt::BlockBytes(format));
        const Rgba8Image decoded = Dxt::Decompress(bytes.data(), 2, 1, format);
        std::vector<uint8_t> expected = image.Bytes;
        if (format == Dxt::Format::Dxt1)
            expected[7] = 255; // DXT1 here is opaque
        EXPECT_EQ(decoded.Bytes, expected);
    }
}

TEST(DdsFile, HeaderDescribesTheLevelsAndFaces)
{
    TDdsTexture texture;
    texture.nWidth = texture.nHeight = 8;
    texture.format = DdsFormat::Dxt5;
    texture.bCube = true;
    // 8x8, 4x4, 2x2, 1x1: four blocks, then one each.
    const std::vector<std::vector<uint8_t>> levels = {std::vector<uint8_t>(64, 1), std::vector<uint8_t>(16, 2),
                                                      std::vector<uint8_t>(16, 3), std::vector<uint8_t>(16, 4)};
    texture.Faces.assign(6, levels);
    const std::vector<uint8_t> file = EncodeDds(texture);
    // 128 is the 4-byte magic plus the 124-byte header; 112 is one face's levels, 64 + 16 + 16 +
    // 16. The 2x2 and 1x1 levels still take a whole 16-byte block.
    ASSERT_EQ(file.size(), 128u + 6 * 112);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "DDS ");
    EXPECT_EQ(Word(file, 4), 124u);
    EXPECT_EQ(Word(file, 12), 8u);  // height
    EXPECT_EQ(Word(file, 16), 8u);  // width
    EXPECT_EQ(Word(file, 20), 64u); // top level's bytes
    EXPECT_EQ(Word(file, 28), 4u);  // mip levels
    EXPECT_EQ(std::string(file.begin() + 84, file.begin() + 88), "DXT5");
    EXPECT_EQ(Word(file, 108), 0x401008u); // texture, complex, mip map
    EXPECT_EQ(Word(file, 112), 0xfe00u);   // cube, all six faces
    EXPECT_EQ(file[128 + 112], 1);         // the second face starts after the first's levels
}
