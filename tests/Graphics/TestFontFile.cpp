/*
 * Writes a font file into one block of bytes: the header, the glyph records, the kerning records
 * and the image, in that order. The header's counts and image size are taken from the vectors,
 * while version, line height and texture size are copied as set, so these can be made to disagree
 * with the rest. A ready sample font and a reader for embedded resources serve tests that need no
 * hand-made file.
 */
#include "TestFontFile.h"

#include <windows.h>

#include <cstring>

std::vector<uint8_t> TestFontFile::Bytes() const
{
    FontFile::THeader header = {};
    std::memcpy(header.Magic, FontFile::kMagic, sizeof(header.Magic));
    header.Version = Version;
    header.LineHeight = LineHeight;
    header.TextureWidth = TextureWidth;
    header.TextureHeight = TextureHeight;
    header.ImageSize = static_cast<uint32_t>(Image.size());
    header.GlyphCount = static_cast<uint32_t>(Glyphs.size());
    header.KerningCount = static_cast<uint32_t>(Kerning.size());

    std::vector<uint8_t> bytes(sizeof(header) + Glyphs.size() * sizeof(FontFile::TGlyph) +
                               Kerning.size() * sizeof(FontFile::TKerning) + Image.size());
    uint8_t* p = bytes.data();
    std::memcpy(p, &header, sizeof(header));
    p += sizeof(header);
    // An empty vector may hand out a null pointer, which memcpy must not get even for zero bytes.
    if (!Glyphs.empty())
        std::memcpy(p, Glyphs.data(), Glyphs.size() * sizeof(FontFile::TGlyph));
    p += Glyphs.size() * sizeof(FontFile::TGlyph);
    if (!Kerning.empty())
        std::memcpy(p, Kerning.data(), Kerning.size() * sizeof(FontFile::TKerning));
    p += Kerning.size() * sizeof(FontFile::TKerning);
    if (!Image.empty())
        std::memcpy(p, Image.data(), Image.size());
    return bytes;
}

FontFile::TGlyph MakeGlyph(uint32_t nCode, int32_t nXOffset, int32_t nYOffset, int32_t x, int32_t y, int32_t nWidth,
                           int32_t nHeight, int32_t nXAdvance)
{
    return {nCode, nXOffset, nYOffset, x, y, nWidth, nHeight, nXAdvance};
}

TestFontFile MakeLayoutFont()
{
    TestFontFile font;
    // É has a negative y offset and three more rows than the other glyphs, so it reaches above
    // them.
    font.Glyphs = {MakeGlyph('A', 1, 2, 0, 0, 10, 12, 12), MakeGlyph('V', 0, 2, 16, 0, 10, 12, 11),
                   MakeGlyph('B', 1, 2, 32, 0, 9, 12, 11), MakeGlyph(0xC9, 1, -1, 48, 0, 9, 15, 11)};
    font.Kerning = {{'A', 'V', -2}};
    return font;
}

std::vector<uint8_t> ResourceBytes(const char* pszName)
{
    const HRSRC hResource = FindResourceA(nullptr, pszName, RT_RCDATA);
    const HGLOBAL hData = hResource ? LoadResource(nullptr, hResource) : nullptr;
    const uint8_t* pData = hData ? static_cast<const uint8_t*>(LockResource(hData)) : nullptr;
    // Covers a failure at each of the three steps above. The locked data belongs to the loaded
    // module, so it is copied and needs no release.
    if (!pData)
        return {};
    return std::vector<uint8_t>(pData, pData + SizeofResource(nullptr, hResource));
}
