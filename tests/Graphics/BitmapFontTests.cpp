// Bitmap fonts: the generated fonts on the real device, the glyph table and
// kerning of small fonts made in memory, damaged files.

#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Engine/Graphics/BitmapFont.h"
#include "Engine/Graphics/CachedText.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/LogCapture.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"
#include "TestDdsFile.h"
#include "TestFontFile.h"

namespace
{
int CountPresent(const BitmapFont& font)
{
    int nPresent = 0;
    for (unsigned nCode = 0; nCode < BitmapFont::kGlyphCount; ++nCode)
        nPresent += font.GetGlyph(static_cast<unsigned char>(nCode))->m_bPresent;
    return nPresent;
}

// Fonts made in memory load their tables without a device; their texture
// then fails, which these tests do not look at.
class BitmapFontTables : public testing::Test
{
protected:
    void SetUp() override { CDeviceStateCache::Instance().SetDevice(nullptr); }

    void Load(const TestFontFile& file)
    {
        const std::vector<uint8_t> bytes = file.Bytes();
        EXPECT_FALSE(m_Font.LoadFromMemory(bytes.data(), bytes.size()));
        ASSERT_NE(m_Font.GetGlyph('A'), nullptr);
    }

    BitmapFont m_Font;
};
} // namespace

TEST(BitmapFontGenerated, FontsLoadWithTheirMetricsAndImages)
{
    struct TRow
    {
        const char* pszName;
        bool bResource;
        uint32_t nLineHeight;
        int nGlyphs;
        unsigned char upper;     // a letter of the code page's upper half
        unsigned char undefined; // a byte the code page leaves out
    };
    const TRow rows[] = {
        {"newfont.fnt", true, 42, 218, 0xE9, 0x81},
        {"rusfont.fnt", true, 42, 222, 0xC0, 0x98},
        {"NewFont.fnt", false, 42, 218, 0xE9, 0x81},
        {"SmallFont.fnt", false, 16, 218, 0xE9, 0x81},
    };

    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetDevice(device.Device());
    for (const TRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        BitmapFont font;
        const int32_t nLoadedBefore = cache.GetLoadedTextureMemory();
        const int32_t nTotalBefore = cache.GetTotalMemory();
        ASSERT_TRUE(row.bResource ? font.LoadFromResource(row.pszName)
                                  : font.LoadFromFile(TestPaths::Output(row.pszName).c_str()));

        EXPECT_EQ(font.GetLineHeight(), row.nLineHeight);
        EXPECT_EQ(CountPresent(font), row.nGlyphs);
        for (const int nCode : {0, 31, 127, int(row.undefined)})
            EXPECT_FALSE(font.GetGlyph(static_cast<unsigned char>(nCode))->m_bPresent) << nCode;
        EXPECT_TRUE(font.GetGlyph(row.upper)->m_bPresent);
        const BitmapFont::Glyph& space = *font.GetGlyph(' ');
        EXPECT_TRUE(space.m_bPresent);
        EXPECT_EQ(space.m_fWidth, 0.0f);
        EXPECT_GT(space.m_fXAdvance, 0.0f);
        if (row.nLineHeight > 20) // small sizes round this pair's kerning to 0
        {
            EXPECT_LT(font.GetGlyph('A')->GetKerning('V'), 0);
        }
        EXPECT_FALSE(font.GetKerningPairs().empty());

        IDirect3DTexture9* pTexture = font.GetTexture();
        ASSERT_NE(pTexture, nullptr);
        D3DSURFACE_DESC desc;
        ASSERT_TRUE(SUCCEEDED(pTexture->GetLevelDesc(0, &desc)));
        EXPECT_EQ(desc.Width, 512u);
        EXPECT_EQ(desc.Height, 512u);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(pTexture->GetLevelCount(), 1u);
        EXPECT_EQ(cache.GetLoadedTextureMemory() - nLoadedBefore, 512 * 512 * 4);
        EXPECT_EQ(cache.GetTotalMemory() - nTotalBefore, 512 * 512 * 4);

        // The image of "A": white texels with coverage where its corners say.
        const BitmapFont::Glyph& a = *font.GetGlyph('A');
        D3DLOCKED_RECT locked;
        ASSERT_TRUE(SUCCEEDED(pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)));
        const int x0 = static_cast<int>(a.m_TexCoords[0].x * 512 + 0.5f);
        const int y0 = static_cast<int>(a.m_TexCoords[0].y * 512 + 0.5f);
        int nCovered = 0;
        bool bWhite = true;
        for (int y = y0; y < y0 + static_cast<int>(a.m_fHeight); ++y)
            for (int x = x0; x < x0 + static_cast<int>(a.m_fWidth); ++x)
            {
                const uint32_t texel = static_cast<const uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x];
                nCovered += (texel >> 24) > 128;
                bWhite = bWhite && (texel & 0xFFFFFF) == 0xFFFFFF;
            }
        pTexture->UnlockRect(0);
        EXPECT_GT(nCovered, a.m_fWidth * a.m_fHeight / 5);
        EXPECT_TRUE(bWhite);
    }
    cache.SetDevice(nullptr);
}

TEST_F(BitmapFontTables, GlyphRecordsFillTheirSlots)
{
    TestFontFile file = MakeLayoutFont();
    // A second record of the same code adds corners; the rest is the later one's.
    file.Glyphs.push_back(MakeGlyph('B', 3, 4, 0, 32, 8, 8, 9));
    Load(file);

    EXPECT_EQ(m_Font.GetLineHeight(), 20u);
    EXPECT_EQ(CountPresent(m_Font), 4);
    const BitmapFont::Glyph& a = *m_Font.GetGlyph('A');
    EXPECT_EQ(a.m_fWidth, 10.0f);
    EXPECT_EQ(a.m_fHeight, 12.0f);
    EXPECT_EQ(a.m_fXOffset, 1.0f);
    EXPECT_EQ(a.m_fYOffset, 2.0f);
    EXPECT_EQ(a.m_fXAdvance, 12.0f);
    EXPECT_FLOAT_EQ(a.m_fTexWidth, 10.0f / 64);
    ASSERT_EQ(a.m_TexCoords.size(), 4u);
    const float u1 = 10.0f / 64, v1 = 12.0f / 64;
    const D3DXVECTOR2 corners[] = {{0, 0}, {u1, 0}, {u1, v1}, {0, v1}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(a.m_TexCoords[i].x, corners[i].x) << i;
        EXPECT_FLOAT_EQ(a.m_TexCoords[i].y, corners[i].y) << i;
    }

    const BitmapFont::Glyph& b = *m_Font.GetGlyph('B');
    ASSERT_EQ(b.m_TexCoords.size(), 8u);
    EXPECT_FLOAT_EQ(b.m_TexCoords[0].x, 0.5f);
    EXPECT_FLOAT_EQ(b.m_TexCoords[4].y, 0.5f);
    EXPECT_EQ(b.m_fXAdvance, 9.0f);

    // The table is indexed by the unsigned byte.
    EXPECT_TRUE(m_Font.GetGlyph(0xC9)->m_bPresent);
    EXPECT_EQ(m_Font.GetGlyph(0xC9)->m_fYOffset, -1.0f);
    EXPECT_FALSE(m_Font.GetGlyph(0x49)->m_bPresent);
    EXPECT_FALSE(m_Font.GetGlyph(0xFF)->m_bPresent);
}

// The callers fall back to a second font when the first one's texture
// fails (the renderer from its file to its resource, the overlay from its
// small font to the large one); the second must not draw with the first
// one's corners, glyphs or kerning.
TEST_F(BitmapFontTables, AFontLoadedAfterAFailedOneReplacesItsTables)
{
    Load(MakeLayoutFont());

    TestFontFile second;
    second.LineHeight = 30;
    second.TextureWidth = 128;
    second.Glyphs = {MakeGlyph('A', 0, 1, 64, 32, 16, 20, 18), MakeGlyph('W', 0, 1, 96, 0, 20, 20, 22)};
    second.Kerning = {{'A', 'W', -3}};
    Load(second);

    EXPECT_EQ(m_Font.GetLineHeight(), 30u);
    const BitmapFont::Glyph& a = *m_Font.GetGlyph('A');
    ASSERT_EQ(a.m_TexCoords.size(), 4u);
    EXPECT_FLOAT_EQ(a.m_TexCoords[0].x, 0.5f);
    EXPECT_FLOAT_EQ(a.m_TexCoords[0].y, 0.5f);
    EXPECT_EQ(a.m_fXAdvance, 18.0f);
    EXPECT_EQ(a.GetKerning('W'), -3);
    EXPECT_EQ(a.GetKerning('V'), 0);
    EXPECT_FALSE(m_Font.GetGlyph('V')->m_bPresent);
    EXPECT_FALSE(m_Font.GetGlyph('B')->m_bPresent);
    EXPECT_EQ(CountPresent(m_Font), 2);
    EXPECT_EQ(m_Font.GetKerningPairs().size(), 1u);
}

TEST_F(BitmapFontTables, KerningSitsInTheSlotOfTheFirstCharacter)
{
    Load(MakeLayoutFont());
    EXPECT_EQ(m_Font.GetGlyph('A')->GetKerning('V'), -2);
    EXPECT_EQ(m_Font.GetGlyph('A')->m_Kerning.size(), 1u);
    EXPECT_TRUE(m_Font.GetGlyph('V')->m_Kerning.empty());
    EXPECT_EQ(m_Font.GetGlyph('V')->GetKerning('A'), 0);
    ASSERT_EQ(m_Font.GetKerningPairs().size(), 1u);
    EXPECT_EQ(m_Font.GetKerningPairs()[0].Amount, -2);
}

TEST_F(BitmapFontTables, Version1CodesGoThroughTheAnsiCodePage)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the expected slots are those of code page 1252";
    TestFontFile file;
    file.Version = FontFile::kVersionUtf16;
    // A, e acute, the euro sign, and a Cyrillic letter that 1252 lacks.
    file.Glyphs = {MakeGlyph(0x0041, 0, 0, 0, 0, 4, 4, 5), MakeGlyph(0x00E9, 0, 0, 0, 0, 4, 4, 6),
                   MakeGlyph(0x20AC, 0, 0, 0, 0, 4, 4, 7), MakeGlyph(0x0416, 0, 0, 0, 0, 4, 4, 8)};
    file.Kerning = {{0x20AC, 0x0041, -1}, {0x0160, 0x00E9, 2}};
    Load(file);

    EXPECT_EQ(m_Font.GetGlyph('A')->m_fXAdvance, 5.0f);
    EXPECT_EQ(m_Font.GetGlyph(0xE9)->m_fXAdvance, 6.0f);
    EXPECT_EQ(m_Font.GetGlyph(0x80)->m_fXAdvance, 7.0f);
    EXPECT_EQ(m_Font.GetGlyph('?')->m_fXAdvance, 8.0f);
    EXPECT_FALSE(m_Font.GetGlyph(0x16)->m_bPresent);
    EXPECT_EQ(m_Font.GetGlyph(0x80)->GetKerning('A'), -1);
    EXPECT_EQ(m_Font.GetGlyph(0x8A)->GetKerning(0xE9), 2);
}

TEST_F(BitmapFontTables, ByteFileKerningCodesAreTheBytes)
{
    // S caron and quotation marks are bytes 0x80-0x9F in 1252, which as
    // UTF-16 code units are control characters outside every code page.
    TestFontFile file = MakeLayoutFont();
    file.Glyphs.push_back(MakeGlyph(0x8A, 0, 0, 0, 0, 4, 4, 5));
    file.Kerning.push_back({0x8A, 'A', -1});
    file.Kerning.push_back({'A', 0x93, -3});
    file.Kerning.push_back({0xC9, 0x8A, 1});
    Load(file);

    EXPECT_EQ(m_Font.GetGlyph(0x8A)->GetKerning('A'), -1);
    EXPECT_EQ(m_Font.GetGlyph('A')->GetKerning(0x93), -3);
    EXPECT_EQ(m_Font.GetGlyph(0xC9)->GetKerning(0x8A), 1);
    EXPECT_TRUE(m_Font.GetGlyph('?')->m_Kerning.empty());
}

TEST_F(BitmapFontTables, DamagedDataIsRefusedAndLeavesTheFontUntouched)
{
    Load(MakeLayoutFont());

    // Each damaged file would change the line height and the advance of "A".
    TestFontFile changed = MakeLayoutFont();
    changed.LineHeight = 99;
    changed.Glyphs[0].XAdvance = 99;
    changed.Image.assign(16, 0xAB);
    const std::vector<uint8_t> good = changed.Bytes();
    auto patched = [&good](size_t nOffset, uint32_t nValue)
    {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[nOffset], &nValue, sizeof(nValue));
        return bytes;
    };
    const FontFile::THeader& header = *reinterpret_cast<const FontFile::THeader*>(good.data());
    struct TRow
    {
        const char* pszName;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[3] = '1';
    const TRow rows[] = {
        {"31 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 31)},
        {"wrong magic", wrongMagic},
        {"one glyph short", std::vector<uint8_t>(good.begin(), good.begin() + 32 + 3 * 32)},
        {"image cut at the end", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"kerning count too large", patched(28, header.KerningCount + 1)},
        {"glyph count wrapping 32 bits", patched(24, 0x08000000)},
        {"kerning count wrapping 32 bits", patched(28, 0x20000000)},
        {"image size too large", patched(20, 0xFFFFFFF0)},
        {"zero texture width", patched(12, 0)},
        {"zero texture height", patched(16, 0)},
    };
    for (const TRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        EXPECT_FALSE(m_Font.LoadFromMemory(row.bytes.data(), row.bytes.size()));
        EXPECT_EQ(m_Font.GetLineHeight(), 20u);
        EXPECT_EQ(m_Font.GetGlyph('A')->m_fXAdvance, 12.0f);
        EXPECT_EQ(m_Font.GetGlyph('A')->m_TexCoords.size(), 4u);
    }
    EXPECT_FALSE(m_Font.LoadFromMemory(nullptr, good.size()));
    EXPECT_EQ(m_Font.GetLineHeight(), 20u);
}

// The image of a font file goes to the extension library, which trusts a DDS
// header: it loops for a minute over endless mip levels and reads past the end
// of an image shorter than its header says.
TEST(BitmapFontDevice, DamagedDdsImagesAreRefusedBeforeTheyAreRead)
{
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetDevice(device.Device());

    const struct
    {
        const char* pszName;
        std::vector<uint8_t> image;
        const char* pszLine; // null: the image loads
    } rows[] = {
        {"a whole image", Dds("ARGB", 64, 64, 1), nullptr},
        {"endless mip levels", WithValueAt(Dds("ARGB", 64, 64, 1), 28, 0xFFFFFFFF),
         "Error loading texture font image: its DDS header claims 4294967295 mip levels\n"},
        {"image shorter than its header says", CutTo(Dds("ARGB", 1024, 1024, 1), 128 + 4096),
         "Error loading texture font image: its DDS header claims 4194304 bytes of images, the file holds 4096\n"},
        {"header cut short", CutTo(Dds("ARGB", 64, 64, 1), 100),
         "Error loading texture font image: its DDS header is cut short (100 bytes)\n"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        TestFontFile file = MakeLayoutFont();
        file.Image = row.image;
        const std::vector<uint8_t> bytes = file.Bytes();
        const LogCapture log;
        BitmapFont font;
        EXPECT_EQ(font.LoadFromMemory(bytes.data(), bytes.size()), row.pszLine == nullptr);
        EXPECT_EQ(font.GetTexture() != nullptr, row.pszLine == nullptr);
        // The tables are filled all the same.
        EXPECT_EQ(font.GetGlyph('A')->m_fXAdvance, 12.0f);
        if (row.pszLine)
        {
            EXPECT_EQ(log.Count(row.pszLine), 1u) << log.Text();
        }
    }

    // A file names itself in the line.
    const std::string path = TestPaths::Output("EndlessImage.fnt");
    {
        TestFontFile file = MakeLayoutFont();
        file.Image = WithValueAt(Dds("ARGB", 64, 64, 1), 28, 0xFFFFFFFF);
        const std::vector<uint8_t> bytes = file.Bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const LogCapture log;
    BitmapFont font;
    EXPECT_FALSE(font.LoadFromFile(path.c_str()));
    EXPECT_EQ(log.Count("Error loading texture " + path + ": its DDS header claims 4294967295 mip levels\n"), 1u)
        << log.Text();
    cache.SetDevice(nullptr);
}

TEST_F(BitmapFontTables, LoadersReportMissingAndDamagedSources)
{
    EXPECT_FALSE(m_Font.LoadFromFile(TestPaths::Output("Missing.fnt").c_str()));
    EXPECT_FALSE(m_Font.LoadFromFile(nullptr));
    EXPECT_FALSE(m_Font.LoadFromResource("MISSING.FNT"));
    // Found but not a font: the caller must be able to fall back.
    EXPECT_FALSE(m_Font.LoadFromResource("broken.fnt"));
    EXPECT_EQ(m_Font.GetGlyph('A'), nullptr);
    EXPECT_EQ(m_Font.GetLineHeight(), 0u);
}

TEST_F(BitmapFontTables, ReleaseEmptiesTheFont)
{
    Load(MakeLayoutFont());
    m_Font.Release();
    EXPECT_EQ(m_Font.GetGlyph('A'), nullptr);
    EXPECT_TRUE(m_Font.GetKerningPairs().empty());
    EXPECT_EQ(m_Font.GetTexture(), nullptr);
}

// Damaged copies of the generated font: truncated, bytes changed in the
// header and the tables, counts replaced. None may crash, and text laid out
// with whatever loaded stays finite.
TEST_F(BitmapFontTables, TenThousandDamagedFontsLoadOrAreRefused)
{
    const std::vector<uint8_t> original = ResourceBytes("NEWFONT.FNT");
    ASSERT_GT(original.size(), 1000u);
    const FontFile::THeader& header = *reinterpret_cast<const FontFile::THeader*>(original.data());
    const size_t nTables = 32 + size_t(header.GlyphCount) * 32 + size_t(header.KerningCount) * 8;

    std::mt19937 random(20240611);
    auto below = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::string text;
    for (int nCode = 1; nCode < 256; ++nCode)
        text += static_cast<char>(nCode);

    int nLoaded = 0;
    for (int nRun = 0; nRun < 10000; ++nRun)
    {
        std::vector<uint8_t> bytes = original;
        switch (nRun % 4)
        {
        case 0: bytes.resize(below(nTables + 64)); break;
        case 1:
            for (size_t n = 1 + below(16); n > 0; --n)
                bytes[below(nTables)] = static_cast<uint8_t>(random());
            break;
        case 2:
        {
            const uint32_t nValue =
                below(4) == 0 ? static_cast<uint32_t>(random()) : static_cast<uint32_t>(below(2000));
            std::memcpy(&bytes[8 + 4 * below(6)], &nValue, sizeof(nValue));
            break;
        }
        default:
            bytes.resize(32 + below(4096));
            for (size_t i = 4; i < bytes.size(); ++i)
                bytes[i] = static_cast<uint8_t>(random());
            break;
        }

        BitmapFont font;
        font.LoadFromMemory(bytes.data(), bytes.size());
        CachedText batch;
        batch.SetFont(&font);
        const float fWidth = batch.MeasureText(text.c_str(), 1.0f);
        ASSERT_TRUE(std::isfinite(fWidth)) << "run " << nRun;
        nLoaded += font.GetGlyph('A') != nullptr;
    }
    // Most damage in the tables still loads; truncation and counts do not.
    EXPECT_GT(nLoaded, 1000);
    EXPECT_LT(nLoaded, 9000);
}
