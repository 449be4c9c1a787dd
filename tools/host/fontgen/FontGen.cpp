// Renders the characters 32-255 of one Windows code page from a TrueType
// font into a 512 x 512 atlas (white, coverage in alpha) and writes a "fnt0"
// font file with the glyph table, the font's kerning and the atlas as PNG.
//
//   fontgen FONT.ttf CODEPAGE PIXELSIZE OUT.fnt

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Graphics/FontFile.h"

namespace
{
// Turns one code page into a font file in a single straight pass. MapCodePage pairs bytes with
// characters, main looks up each character's glyph and drops those the font lacks, and Render
// copies the image and metrics out of FreeType. Pack then chooses each atlas position, which
// EncodeAtlas needs before it can copy the coverage in. WriteFontFile joins the header, tables and
// PNG in memory, and main writes the result to disk last. Errors end the program through Fail with
// status 1.
constexpr int kAtlasSize = 512;
// Empty texels around every glyph image, so that filtering at other scales
// does not bleed a neighbour in.
constexpr int kPadding = 2;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 255;
constexpr int kDeleteCode = 127;

struct TRendered
{
    uint8_t nCode = 0;
    // The face's own glyph number, kept because the kerning lookup in main works on glyph indices,
    // not on characters.
    FT_UInt nIndex = 0;
    // Render fills everything but X and Y, which stay 0 until Pack places the glyph.
    FontFile::TGlyph Record = {};
    std::vector<uint8_t> Coverage; // Width x Height, top row first
};

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    std::exit(1);
}

// The Unicode character of every byte that the code page defines.
std::vector<std::pair<uint8_t, uint32_t>> MapCodePage(int nCodePage)
{
    const std::string name = "CP" + std::to_string(nCodePage);
    // Naming the byte order keeps iconv from putting a byte order mark ahead of the character, so
    // one character is exactly four bytes.
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        Fail("no converter for " + name);
    std::vector<std::pair<uint8_t, uint32_t>> map;
    for (int nCode = kFirstCode; nCode <= kLastCode; ++nCode)
    {
        if (nCode == kDeleteCode)
            continue;
        char in = static_cast<char>(nCode);
        uint8_t out[4] = {};
        char* pIn = &in;
        char* pOut = reinterpret_cast<char*>(out);
        size_t nInLeft = 1, nOutLeft = sizeof(out);
        // Returns the converter to its initial state, so that a byte that failed cannot affect the
        // next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft) == static_cast<size_t>(-1) || nOutLeft != 0)
            continue; // a byte the code page leaves undefined
        // With code page 1252, byte 0x80 arrives as AC 20 00 00 and gives 0x20AC. The last byte is
        // widened first because a shift by 24 could reach the sign bit of an int.
        const uint32_t nChar = out[0] | (out[1] << 8) | (out[2] << 16) | (uint32_t(out[3]) << 24);
        map.emplace_back(static_cast<uint8_t>(nCode), nChar);
    }
    iconv_close(cd);
    return map;
}

// FreeType measures in 1/64 pixel. Adding 32, half a pixel, rounds to the nearest whole one, with
// halves going up: 416 (6.5) gives 7 and -96 (-1.5) gives -1.
int RoundPixels(FT_Pos value)
{
    return static_cast<int>((value + 32) >> 6);
}

// The glyph slot belongs to the face and is overwritten by the next load, so everything needed
// later is copied out here.
TRendered Render(FT_Face face, uint8_t nCode, FT_UInt nIndex)
{
    if (FT_Load_Glyph(face, nIndex, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
        Fail("cannot render glyph " + std::to_string(nIndex));
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A blank glyph such as the space has no bitmap, so its mode is not checked; it still gets a
    // record for its advance.
    if (bitmap.width && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        Fail("unexpected bitmap mode");

    TRendered glyph;
    glyph.nCode = nCode;
    glyph.nIndex = nIndex;
    glyph.Record.Code = nCode;
    glyph.Record.XOffset = slot->bitmap_left;
    // bitmap_top counts upwards from the baseline, while the record counts downwards from the top
    // of the line. With an ascender of 30 and a bitmap_top of 22 the image starts 8 pixels down; a
    // glyph taller than the ascender gets a negative offset.
    glyph.Record.YOffset = RoundPixels(face->size->metrics.ascender) - slot->bitmap_top;
    glyph.Record.Width = static_cast<int32_t>(bitmap.width);
    glyph.Record.Height = static_cast<int32_t>(bitmap.rows);
    glyph.Record.XAdvance = RoundPixels(slot->advance.x);
    glyph.Coverage.resize(size_t(bitmap.width) * bitmap.rows);
    // Rows are copied one at a time because FreeType's pitch may be larger than the width, while
    // Coverage has no gaps.
    for (unsigned y = 0; y < bitmap.rows; ++y)
        std::memcpy(&glyph.Coverage[size_t(y) * bitmap.width], bitmap.buffer + ptrdiff_t(y) * bitmap.pitch,
                    bitmap.width);
    return glyph;
}

// Shelves from the top, tallest glyphs first; writes each glyph's place into
// its record. False when the atlas is too small.
bool Pack(std::vector<TRendered>& glyphs)
{
    // Sorting pointers leaves the glyphs themselves in code order, which is the order the file's
    // table gets.
    std::vector<TRendered*> order;
    for (TRendered& glyph : glyphs)
        order.push_back(&glyph);
    std::stable_sort(order.begin(), order.end(),
                     [](const TRendered* a, const TRendered* b) { return a->Record.Height > b->Record.Height; });
    int x = kPadding, y = kPadding, nShelf = 0;
    for (TRendered* pGlyph : order)
    {
        FontFile::TGlyph& record = pGlyph->Record;
        // At x = 490 a glyph 20 wide just fits, as 490 + 20 + 2 is 512; one 21 wide starts a new
        // shelf.
        if (x + record.Width + kPadding > kAtlasSize)
        {
            x = kPadding;
            // nShelf is the tallest glyph of the shelf being closed, so a shelf at y = 2 holding
            // glyphs up to 20 high puts the next at 24.
            y += nShelf + kPadding;
            nShelf = 0;
        }
        if (y + record.Height + kPadding > kAtlasSize)
            return false;
        record.X = x;
        record.Y = y;
        x += record.Width + kPadding;
        nShelf = std::max(nShelf, static_cast<int>(record.Height));
    }
    return true;
}

std::vector<uint8_t> EncodeAtlas(const std::vector<TRendered>& glyphs)
{
    // White everywhere, so that filtering at glyph edges blends no dark texel.
    std::vector<uint8_t> rgba(size_t(kAtlasSize) * kAtlasSize * 4, 255);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 0;
    // Only the alpha byte is written; texel (3, 1) has its alpha at (512 + 3) * 4 + 3 = 2063.
    for (const TRendered& glyph : glyphs)
        for (int y = 0; y < glyph.Record.Height; ++y)
            for (int x = 0; x < glyph.Record.Width; ++x)
                rgba[(size_t(glyph.Record.Y + y) * kAtlasSize + glyph.Record.X + x) * 4 + 3] =
                    glyph.Coverage[size_t(y) * glyph.Record.Width + x];

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = kAtlasSize;
    image.height = kAtlasSize;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t nSize = 0;
    // Without a buffer this call only reports the size needed; the second call does the writing
    // and sets nSize to the bytes used.
    if (!png_image_write_to_memory(&image, nullptr, &nSize, 0, rgba.data(), 0, nullptr))
        Fail(std::string("cannot encode the atlas: ") + image.message);
    std::vector<uint8_t> png(nSize);
    if (!png_image_write_to_memory(&image, png.data(), &nSize, 0, rgba.data(), 0, nullptr))
        Fail(std::string("cannot encode the atlas: ") + image.message);
    png.resize(nSize);
    return png;
}

// Little-endian, whatever the build machine.
void Put(std::vector<uint8_t>& out, uint32_t nValue, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        out.push_back(static_cast<uint8_t>(nValue >> (8 * i)));
}

std::vector<uint8_t> WriteFontFile(uint32_t nLineHeight, const std::vector<TRendered>& glyphs,
                                   const std::vector<FontFile::TKerning>& kerning, const std::vector<uint8_t>& image)
{
    std::vector<uint8_t> out(std::begin(FontFile::kMagic), std::end(FontFile::kMagic));
    out.reserve(sizeof(FontFile::THeader) + glyphs.size() * sizeof(FontFile::TGlyph) +
                kerning.size() * sizeof(FontFile::TKerning) + image.size());
    out.push_back(FontFile::kVersionBytes);
    // Fills up the four bytes that the version byte begins.
    Put(out, 0, 3);
    Put(out, nLineHeight, 4);
    Put(out, kAtlasSize, 4);
    Put(out, kAtlasSize, 4);
    Put(out, static_cast<uint32_t>(image.size()), 4);
    Put(out, static_cast<uint32_t>(glyphs.size()), 4);
    Put(out, static_cast<uint32_t>(kerning.size()), 4);
    for (const TRendered& glyph : glyphs)
    {
        const FontFile::TGlyph& r = glyph.Record;
        // Negative offsets are stored as two's complement, so -1 becomes FF FF FF FF.
        for (const int32_t nValue : {int32_t(r.Code), r.XOffset, r.YOffset, r.X, r.Y, r.Width, r.Height, r.XAdvance})
            Put(out, static_cast<uint32_t>(nValue), 4);
    }
    for (const FontFile::TKerning& pair : kerning)
    {
        Put(out, pair.First, 2);
        Put(out, pair.Second, 2);
        Put(out, static_cast<uint32_t>(pair.Amount), 4);
    }
    out.insert(out.end(), image.begin(), image.end());
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        Fail("usage: fontgen FONT.ttf CODEPAGE PIXELSIZE OUT.fnt");
    const char* pszFont = argv[1];
    const int nCodePage = std::atoi(argv[2]);
    const int nPixels = std::atoi(argv[3]);
    const char* pszOut = argv[4];
    // atoi returns 0 for text that is not a number, so that is refused here too.
    if (nPixels <= 0 || nPixels > 200)
        Fail("pixel size out of range");

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library))
        Fail("cannot start FreeType");
    if (FT_New_Face(library, pszFont, 0, &face))
        Fail(std::string("cannot open ") + pszFont);
    if (FT_Set_Pixel_Sizes(face, 0, nPixels))
        Fail("cannot set the pixel size");

    std::vector<TRendered> glyphs;
    // Index 0 means the font has no such character; that code then gets no record, rather than the
    // missing-glyph box.
    for (const auto& [nCode, nChar] : MapCodePage(nCodePage))
        if (const FT_UInt nIndex = FT_Get_Char_Index(face, nChar))
            glyphs.push_back(Render(face, nCode, nIndex));
    if (!Pack(glyphs))
        Fail("the glyphs do not fit into the atlas at " + std::to_string(nPixels) + " pixels");

    // The font's own pair kerning, grid-fitted to whole pixels. Codes are the
    // code page's bytes, widened to 16 bits.
    std::vector<FontFile::TKerning> kerning;
    if (FT_HAS_KERNING(face))
        for (const TRendered& first : glyphs)
            for (const TRendered& second : glyphs)
            {
                FT_Vector delta;
                // Pairs that round to no shift are left out, since up to 223 glyphs make 49729
                // ordered pairs.
                if (FT_Get_Kerning(face, first.nIndex, second.nIndex, FT_KERNING_DEFAULT, &delta) == 0 &&
                    RoundPixels(delta.x) != 0)
                    kerning.push_back({first.nCode, second.nCode, RoundPixels(delta.x)});
            }

    // Rounded up, unlike the other metrics, so that lines never sit closer than the font asks:
    // 1217/64 gives 20, 1216/64 exactly 19.
    const uint32_t nLineHeight = static_cast<uint32_t>((face->size->metrics.height + 63) >> 6);
    const std::vector<uint8_t> file = WriteFontFile(nLineHeight, glyphs, kerning, EncodeAtlas(glyphs));
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // Opened only once all the data exists, so an earlier failure leaves an existing output file
    // untouched.
    FILE* pFile = std::fopen(pszOut, "wb");
    if (!pFile)
        Fail(std::string("cannot write ") + pszOut + ": " + std::strerror(errno));
    const bool bWritten = std::fwrite(file.data(), 1, file.size(), pFile) == file.size();
    // Buffered data may fail to reach the disk only at the close, so both results count. fclose
    // comes first in the test so that it runs even after a short write, and the partial file is
    // then removed.
    if (std::fclose(pFile) != 0 || !bWritten)
    {
        std::remove(pszOut);
        Fail(std::string("cannot write ") + pszOut);
    }
    std::printf("%s: %zu glyphs, %zu kerning pairs, line height %u\n", pszOut, glyphs.size(), kerning.size(),
                nLineHeight);
    return 0;
}
