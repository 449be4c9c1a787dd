// Pixel codecs on memory rows, and texture copies on the real device.

#include <gmock/gmock.h>

#include <d3d9.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Graphics/TextureUtils.h"
#include "Support/LogCapture.h"
#include "Support/SuiteDevice.h"
#include "Support/TestDevice.h"

namespace
{
// One channel's place in a pixel: the shift of its lowest bit and its width. A width of 0 stands
// for a channel the format lacks; Max, Get and the bits Put changes then all come to 0, so callers
// need no special case.
struct Field
{
    unsigned nShift;
    unsigned nBits;
};

// Shifts count from the low bit of the pixel read as a little-endian number. The X1R5G5B5,
// X4R4G4B4 and X8R8G8B8 rows list their spare bits as alpha, so ReadPixel is expected to return
// those bits too. V8U8 and L6V5U5 take the low bits as red.
struct FormatRow
{
    const char* name;
    D3DFORMAT format;
    unsigned nBytes;
    Field red, green, blue, alpha;
};

// Written out apart from the code under test.
const FormatRow kFormats[] = {
    {"A8R8G8B8", D3DFMT_A8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}},
    {"X8R8G8B8", D3DFMT_X8R8G8B8, 4, {16, 8}, {8, 8}, {0, 8}, {24, 8}},
    {"R5G6B5", D3DFMT_R5G6B5, 2, {11, 5}, {5, 6}, {0, 5}, {0, 0}},
    {"X1R5G5B5", D3DFMT_X1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}},
    {"A1R5G5B5", D3DFMT_A1R5G5B5, 2, {10, 5}, {5, 5}, {0, 5}, {15, 1}},
    {"A4R4G4B4", D3DFMT_A4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}},
    {"X4R4G4B4", D3DFMT_X4R4G4B4, 2, {8, 4}, {4, 4}, {0, 4}, {12, 4}},
    {"A8R3G3B2", D3DFMT_A8R3G3B2, 2, {5, 3}, {2, 3}, {0, 2}, {8, 8}},
    {"V8U8", D3DFMT_V8U8, 2, {0, 8}, {8, 8}, {0, 0}, {0, 0}},
    {"L6V5U5", D3DFMT_L6V5U5, 2, {0, 5}, {5, 5}, {10, 6}, {0, 0}},
};

// Serves both as the divisor that scales a field to 0..1 and as its mask before shifting: 5 bits
// give 31. The width must stay below 32, where the shift would be undefined.
uint32_t Max(const Field& f)
{
    return (1u << f.nBits) - 1;
}

// With a green of {5, 6}, the pixel 0x07C0 shifts to 0x3E, which is 62.
uint32_t Get(uint32_t nPixel, const Field& f)
{
    return (nPixel >> f.nShift) & Max(f);
}

// The value is cut to the field's width, so the test can pass its 0..255 counter unscaled: 200 put
// into 5 bits becomes 200 & 31 = 8, and the neighbouring fields stay as they were.
uint32_t Put(uint32_t nPixel, const Field& f, uint32_t nValue)
{
    return (nPixel & ~(Max(f) << f.nShift)) | ((nValue & Max(f)) << f.nShift);
}

// Alpha is left out on purpose: the complement of this mask is what WritePixel must preserve. For
// A4R4G4B4 the mask is 0x0FFF.
uint32_t ColourMask(const FormatRow& row)
{
    return (Max(row.red) << row.red.nShift) | (Max(row.green) << row.green.nShift) | (Max(row.blue) << row.blue.nShift);
}

// A pixel of `bytes` bytes at index 1 of a three-pixel row, neighbours set.
struct Row
{
    // The whole array gets the 0xA5 pattern, the middle pixel included, so a fresh row also shows
    // which destination bits a write left alone.
    explicit Row(unsigned nBytes) : nBytes(nBytes) { std::memset(data, 0xA5, sizeof(data)); }
    uint32_t Load() const
    {
        // Must start at zero: a 2-byte pixel overwrites just the low half, and the upper half
        // would otherwise be garbage.
        uint32_t nPixel = 0;
        std::memcpy(&nPixel, data + nBytes, nBytes);
        return nPixel;
    }
    void Store(uint32_t nPixel) { std::memcpy(data + nBytes, &nPixel, nBytes); }
    // Checks pixels 0 and 2, so a write of the wrong width or at the wrong index shows up.
    bool NeighboursUntouched() const
    {
        for (unsigned i = 0; i < nBytes; ++i)
            if (data[i] != 0xA5 || data[2 * nBytes + i] != 0xA5)
                return false;
        return true;
    }
    // Size of a pixel and also the offset of the middle one. It may not exceed 4, the size of the
    // integer that Load copies into.
    unsigned nBytes;
    uint8_t data[12];
};
} // namespace

// Each round builds a pixel, decodes it, compares the channels with exact quotients, then encodes
// the colour onto a patterned row and expects the same colour bits back.
TEST(PixelCodec, EveryFieldValueRoundTripsAndAlphaIsKept)
{
    for (const FormatRow& format : kFormats)
    {
        SCOPED_TRACE(format.name);
        const uint32_t nPixelMask = format.nBytes == 4 ? 0xFFFFFFFFu : 0xFFFFu;
        for (uint32_t v = 0; v < 256; ++v)
        {
            // Every channel steps through all of its values; the spare and
            // alpha bits carry a pattern of their own.
            Row source(format.nBytes);
            // The multiplication repeats v in all four bytes, so the bits outside the colour
            // fields change from round to round too: v = 1 gives 0x9D3B5F70.
            uint32_t nSourcePixel = (0x9C3A5E71u ^ (v * 0x01010101u)) & nPixelMask;
            nSourcePixel = Put(nSourcePixel, format.red, v);
            // Because 7 is odd, v * 7 + 3 still reaches every value of a field of up to 8 bits.
            // The channels differ from one another, so swapped ones are noticed: v = 0 gives red
            // 0, green 3 and a blue with all its bits set.
            nSourcePixel = Put(nSourcePixel, format.green, v * 7 + 3);
            nSourcePixel = Put(nSourcePixel, format.blue, 255 - v);
            source.Store(nSourcePixel);

            // No decoded channel can be -1, so one that ReadPixel leaves unwritten fails the
            // comparison. A channel missing from the format must come back as 0.
            D3DCOLORVALUE colour = {-1, -1, -1, -1};
            ReadPixel(source.data, format.format, 1, colour);
            const Field channels[] = {format.red, format.green, format.blue, format.alpha};
            const float values[] = {colour.r, colour.g, colour.b, colour.a};
            for (int c = 0; c < 4; ++c)
            {
                // The comparison is exact, without tolerance: a 5-bit 30 must decode to the float
                // nearest 30/31.
                const float fExpected =
                    channels[c].nBits ? static_cast<float>(Get(nSourcePixel, channels[c])) / Max(channels[c]) : 0.0f;
                ASSERT_EQ(values[c], fExpected) << "channel " << c << " value " << v;
            }

            Row dest(format.nBytes);
            const uint32_t nDestBefore = dest.Load();
            WritePixel(dest.data, format.format, 1, colour);
            const uint32_t nDestAfter = dest.Load();
            const uint32_t nMask = ColourMask(format);
            ASSERT_EQ(nDestAfter & nMask, nSourcePixel & nMask) << "value " << v;
            // Alpha and spare bits must keep the 0xA5 pattern although the colour carries an
            // alpha: in A1R5G5B5 bit 15 stays set from 0xA5A5.
            ASSERT_EQ(nDestAfter & ~nMask, nDestBefore & ~nMask) << "value " << v;
            ASSERT_TRUE(dest.NeighboursUntouched());
        }
    }
}

TEST(PixelCodec, TruncationMaskingAndRefusedFormats)
{
    // 1.0 fills a 5-bit red.
    Row row(2);
    row.Store(0);
    WritePixel(row.data, D3DFMT_X1R5G5B5, 1, D3DCOLORVALUE{1.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(row.Load(), 31u << 10);

    // A 6-bit green of 62 written into a 5-bit green truncates to 30.
    row.Store(62u << 5);
    // 62/63 of 31 is about 30.5, so rounding to nearest would give 31 where truncation gives 30.
    D3DCOLORVALUE colour = {};
    ReadPixel(row.data, D3DFMT_R5G6B5, 1, colour);
    row.Store(0);
    WritePixel(row.data, D3DFMT_X1R5G5B5, 1, colour);
    EXPECT_EQ(row.Load(), 30u << 5);

    // Values outside [0, 1] stay inside their own field.
    const D3DCOLORVALUE wild = {2.0f, -1.0f, 1e30f, 0.0f};
    row.Store(0x8000);
    WritePixel(row.data, D3DFMT_A1R5G5B5, 1, wild);
    // The alpha bit starts set and must stay so; the values that the colour fields take from such
    // input are not pinned down here.
    EXPECT_EQ(row.Load() & 0x8000u, 0x8000u);
    EXPECT_TRUE(row.NeighboursUntouched());

    // 24-bit and unknown formats are left alone.
    for (D3DFORMAT format : {D3DFMT_R8G8B8, D3DFMT_A16B16G16R16, D3DFMT_DXT1})
    {
        SCOPED_TRACE(static_cast<int>(format));
        EXPECT_FALSE(IsPixelFormatHandled(format));
        Row untouched(4);
        D3DCOLORVALUE kept = {0.25f, 0.5f, 0.75f, 1.0f};
        ReadPixel(untouched.data, format, 1, kept);
        // The preset colour must survive, so callers cannot take an unchanged colour for a decoded
        // one without asking IsPixelFormatHandled.
        EXPECT_EQ(kept.g, 0.5f);
        WritePixel(untouched.data, format, 1, D3DCOLORVALUE{1, 1, 1, 1});
        EXPECT_EQ(untouched.Load(), 0xA5A5A5A5u);
    }
}

namespace
{
class TextureCopy : public SharedDevice<64, 64>
{
protected:
    // Uses the managed pool, whose textures can be locked without a dynamic usage. A failed
    // creation is recorded but an empty pointer is still returned, as ASSERT cannot be used in a
    // function that returns a value.
    ComPtr<IDirect3DTexture9> Make(UINT nSize, UINT nLevels, D3DFORMAT format)
    {
        ComPtr<IDirect3DTexture9> pTexture;
        EXPECT_TRUE(SUCCEEDED(s_pDevice->Device()->CreateTexture(nSize, nSize, nLevels, 0, format, D3DPOOL_MANAGED,
                                                                 pTexture.GetAddressOf(), nullptr)));
        return pTexture;
    }

    // Fills every level with a function of (level, x, y).
    template <class Fill>
    static void FillTexture(IDirect3DTexture9* pTexture, Fill fill)
    {
        for (DWORD nLevel = 0; nLevel < pTexture->GetLevelCount(); ++nLevel)
        {
            D3DSURFACE_DESC desc;
            pTexture->GetLevelDesc(nLevel, &desc);
            D3DLOCKED_RECT rect;
            // A failure here leaves FillTexture but not the calling test.
            ASSERT_TRUE(SUCCEEDED(pTexture->LockRect(nLevel, &rect, nullptr, 0)));
            for (UINT y = 0; y < desc.Height; ++y)
                for (UINT x = 0; x < desc.Width; ++x)
                {
                    const uint32_t nPixel = fill(nLevel, x, y);
                    // Rows are Pitch bytes apart, which may be more than the width times 4. The
                    // step of 4 limits this helper to 32-bit formats.
                    std::memcpy(static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch + x * 4, &nPixel, 4);
                }
            pTexture->UnlockRect(nLevel);
        }
    }

    static uint32_t PixelAt(IDirect3DTexture9* pTexture, DWORD nLevel, UINT x, UINT y)
    {
        D3DLOCKED_RECT rect;
        // The marker cannot pass for a copied pixel: the tests expect the level, 0 or 1, in bits
        // 16 to 23, where the marker has 0xAD.
        if (FAILED(pTexture->LockRect(nLevel, &rect, nullptr, D3DLOCK_READONLY)))
            return 0xDEADBEEF;
        uint32_t nPixel;
        std::memcpy(&nPixel, static_cast<uint8_t*>(rect.pBits) + y * rect.Pitch + x * 4, 4);
        pTexture->UnlockRect(nLevel);
        return nPixel;
    }

    // Encodes the position in the colour, so a pixel copied from the wrong place or level is
    // recognised: level 1 at (3, 2) is 0xFF010302. Coordinates must stay below 256.
    static uint32_t SourcePixel(DWORD nLevel, UINT x, UINT y) { return 0xFF000000u | (nLevel << 16) | (x << 8) | y; }
};
} // namespace

TEST_F(TextureCopy, ColourReplacedDestinationAlphaKept)
{
    const ComPtr<IDirect3DTexture9> pSource = Make(8, 2, D3DFMT_X8R8G8B8);
    const ComPtr<IDirect3DTexture9> pDest = Make(8, 2, D3DFMT_A8R8G8B8);
    FillTexture(pSource.Get(), SourcePixel);
    // Alpha differs by column and the colour is unlike the source's. At (3, 3) of level 1 the
    // result must be 0x13010303: old alpha, new colour.
    FillTexture(pDest.Get(), [](DWORD, UINT x, UINT) { return (0x10u + x) << 24 | 0x00ABCDEFu; });

    EXPECT_TRUE(CopyTexture(pDest.Get(), pSource.Get()));
    // Level 1 is 4x4, so 3 is its last valid index and checks the far corner there.
    for (DWORD nLevel = 0; nLevel < 2; ++nLevel)
        for (UINT xy : {0u, 3u})
            EXPECT_EQ(PixelAt(pDest.Get(), nLevel, xy, xy),
                      (0x10u + xy) << 24 | (SourcePixel(nLevel, xy, xy) & 0xFFFFFF))
                << "level " << nLevel << " at " << xy;
}

TEST_F(TextureCopy, SizeAndLevelMismatchesCopyTheOverlapAndReturnFalse)
{
    // A larger source: the top-left of each level is copied.
    const ComPtr<IDirect3DTexture9> pLarge = Make(16, 2, D3DFMT_X8R8G8B8);
    const ComPtr<IDirect3DTexture9> pSmall = Make(8, 2, D3DFMT_X8R8G8B8);
    FillTexture(pLarge.Get(), SourcePixel);
    FillTexture(pSmall.Get(), [](DWORD, UINT, UINT) { return 0u; });
    // False does not mean that nothing was copied; it reports that the two textures did not match.
    EXPECT_FALSE(CopyTexture(pSmall.Get(), pLarge.Get()));
    // The last pixel of the small level tells cropping from scaling, which would bring a pixel
    // from further out. The top byte is masked off because an X8 format gives it no meaning.
    EXPECT_EQ(PixelAt(pSmall.Get(), 0, 7, 7) & 0xFFFFFF, SourcePixel(0, 7, 7) & 0xFFFFFF);
    EXPECT_EQ(PixelAt(pSmall.Get(), 1, 3, 2) & 0xFFFFFF, SourcePixel(1, 3, 2) & 0xFFFFFF);

    // Three source levels into two: both common levels are copied.
    const ComPtr<IDirect3DTexture9> pThree = Make(8, 3, D3DFMT_X8R8G8B8);
    const ComPtr<IDirect3DTexture9> pTwo = Make(8, 2, D3DFMT_X8R8G8B8);
    FillTexture(pThree.Get(), SourcePixel);
    FillTexture(pTwo.Get(), [](DWORD, UINT, UINT) { return 0u; });
    EXPECT_FALSE(CopyTexture(pTwo.Get(), pThree.Get()));
    EXPECT_EQ(PixelAt(pTwo.Get(), 1, 1, 1) & 0xFFFFFF, SourcePixel(1, 1, 1) & 0xFFFFFF);
}

TEST_F(TextureCopy, FailuresAreLoggedAndNothingIsCopied)
{
    const ComPtr<IDirect3DTexture9> pDest = Make(8, 1, D3DFMT_A8R8G8B8);
    const ComPtr<IDirect3DTexture9> pSource = Make(8, 1, D3DFMT_X8R8G8B8);
    const ComPtr<IDirect3DTexture9> pCompressed = Make(8, 1, D3DFMT_DXT5);
    const ComPtr<IDirect3DTexture9> pWide = Make(8, 1, D3DFMT_A16B16G16R16);
    // Make returns empty pointers on failure, and the device may refuse a format, so this stops
    // before one is used.
    ASSERT_TRUE(pDest && pSource && pCompressed && pWide);
    FillTexture(pSource.Get(), SourcePixel);

    // The destination is held locked, so any attempt to lock it would show.
    D3DLOCKED_RECT held;
    ASSERT_TRUE(SUCCEEDED(pDest->LockRect(0, &held, nullptr, 0)));
    {
        const LogCapture log;
        EXPECT_FALSE(CopyTexture(pDest.Get(), pCompressed.Get()));
        // Getting this message rather than the one about the destination lock shows that the
        // compressed source is refused first.
        EXPECT_THAT(log.Text(), testing::EndsWith(" - FAILED to read info from DXT texture!\n"));
    }
    {
        const LogCapture log;
        EXPECT_FALSE(CopyTexture(pDest.Get(), pSource.Get()));
        EXPECT_THAT(log.Text(), testing::EndsWith(" - FAILED to lock destination texture!\n"));
    }
    // Must come before the next case, or the destination would still refuse its lock and hide the
    // source's failure.
    pDest->UnlockRect(0);

    D3DLOCKED_RECT heldSource;
    ASSERT_TRUE(SUCCEEDED(pSource->LockRect(0, &heldSource, nullptr, 0)));
    {
        const LogCapture log;
        EXPECT_FALSE(CopyTexture(pDest.Get(), pSource.Get()));
        EXPECT_THAT(log.Text(), testing::EndsWith(" - FAILED to lock source texture!\n"));
    }
    pSource->UnlockRect(0);
    // The failed copy released its lock on the destination.
    D3DLOCKED_RECT again;
    // Direct3D refuses a second lock on a level that is still locked, so success proves the
    // release.
    EXPECT_TRUE(SUCCEEDED(pDest->LockRect(0, &again, nullptr, 0)));
    pDest->UnlockRect(0);

    {
        const LogCapture log;
        EXPECT_FALSE(CopyTexture(pDest.Get(), pWide.Get()));
        EXPECT_NE(log.Text().find("not supported"), std::string::npos) << log.Text();
    }
}
