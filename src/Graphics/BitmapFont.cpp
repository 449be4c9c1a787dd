/*
 * Turns a packed font file into a table of glyphs indexed by one-byte codes, and one texture that
 * holds their pictures. Files, resources and memory blocks all go through Load, which checks the
 * header, fills glyphs and kerning and creates the texture last. Drawing code looks up a byte with
 * GetGlyph and asks that glyph for the kerning to the next byte. A load that stops at the header
 * checks leaves the earlier font as it was; one that fails at the image leaves the new glyphs
 * without a texture.
 */
#include "Engine/Graphics/BitmapFont.h"

#include <cstdio>
#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/NamedResource.h"
#include "Graphics/Effects/TextureLoading.h"

namespace
{
// One byte of the process's ANSI code page for a UTF-16 code unit: the code
// page's default character where it has none.
unsigned char ToAnsi(uint16_t nCode)
{
    const wchar_t wide = static_cast<wchar_t>(nCode);
    char narrow = 0;
    WideCharToMultiByte(CP_ACP, 0, &wide, 1, &narrow, 1, nullptr, nullptr);
    return static_cast<unsigned char>(narrow);
}

// Byte-code files store kerning codes as their bytes widened to 16 bits;
// converting those as UTF-16 would move every code from 128 up to another
// character wherever the ANSI code page differs from Latin-1.
unsigned char KerningCode(uint16_t nCode, bool bUtf16)
{
    return !bUtf16 && nCode <= 0xFF ? static_cast<unsigned char>(nCode) : ToAnsi(nCode);
}

constexpr DWORD kImageFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
constexpr DWORD kMipFilter = D3DX_FILTER_BOX;
} // namespace

int32_t BitmapFont::Glyph::GetKerning(unsigned char next) const
{
    // The map's keys are signed: code 200 is stored and sought as -56. Load makes the same
    // conversion, and changing only one side would lose every pair from 128 up.
    const auto it = m_Kerning.find(static_cast<signed char>(next));
    return it == m_Kerning.end() ? 0 : it->second;
}

bool BitmapFont::LoadFromMemory(const void* pData, size_t nSize)
{
    return Load(pData, nSize, "font image");
}

bool BitmapFont::Load(const void* pData, size_t nSize, const std::string& name)
{
    FontFile::THeader header;
    if (!pData || nSize < sizeof(header))
        return false;
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    // The header is copied out because the data may start at any address, aligned or not.
    std::memcpy(&header, pBytes, sizeof(header));
    if (std::memcmp(header.Magic, FontFile::kMagic, sizeof(header.Magic)) != 0)
        return false;
    // Every part the header announces must lie inside the data.
    const uint64_t nNeeded = sizeof(header) + uint64_t(header.GlyphCount) * sizeof(FontFile::TGlyph) +
                             uint64_t(header.KerningCount) * sizeof(FontFile::TKerning) + header.ImageSize;
    if (nNeeded > nSize || header.TextureWidth == 0 || header.TextureHeight == 0)
        return false;

    const bool bUtf16 = header.Version == FontFile::kVersionUtf16;
    m_nLineHeight = header.LineHeight;

    std::vector<FontFile::TGlyph> records(header.GlyphCount);
    const uint8_t* pRecords = pBytes + sizeof(header);
    if (!records.empty())
        std::memcpy(records.data(), pRecords, records.size() * sizeof(FontFile::TGlyph));
    // A file replaces all that an earlier load left: callers fall back to a
    // second font when the first one's texture fails.
    m_Glyphs.assign(kGlyphCount, Glyph());
    m_pTexture.Reset();

    // Texture coordinates are shares of the header's size. A glyph at X = 64 with Width = 16 in a
    // texture 256 wide runs from 0.25 to 0.3125. Shares stay right even when the library scales
    // the image to another size.
    const float fInvWidth = 1.0f / static_cast<float>(header.TextureWidth);
    const float fInvHeight = 1.0f / static_cast<float>(header.TextureHeight);
    for (const FontFile::TGlyph& record : records)
    {
        const unsigned char code =
            bUtf16 ? ToAnsi(static_cast<uint16_t>(record.Code)) : static_cast<unsigned char>(record.Code);
        Glyph& glyph = m_Glyphs[code];
        glyph.m_fTexWidth = static_cast<float>(record.Width) * fInvWidth;
        glyph.m_fTexHeight = static_cast<float>(record.Height) * fInvHeight;
        glyph.m_fWidth = static_cast<float>(record.Width);
        glyph.m_fHeight = static_cast<float>(record.Height);
        const float u = static_cast<float>(record.X) * fInvWidth;
        const float v = static_cast<float>(record.Y) * fInvHeight;
        // The corners go clockwise from the top left.
        glyph.m_TexCoords.emplace_back(u, v);
        glyph.m_TexCoords.emplace_back(u + glyph.m_fTexWidth, v);
        glyph.m_TexCoords.emplace_back(u + glyph.m_fTexWidth, v + glyph.m_fTexHeight);
        glyph.m_TexCoords.emplace_back(u, v + glyph.m_fTexHeight);
        glyph.m_fXOffset = static_cast<float>(record.XOffset);
        glyph.m_fYOffset = static_cast<float>(record.YOffset);
        glyph.m_fXAdvance = static_cast<float>(record.XAdvance);
        glyph.m_bPresent = true;
    }

    // Kerning records follow the last glyph record directly, and the image follows the last pair,
    // so the order of these steps is the file's layout.
    const uint8_t* pKerning = pRecords + records.size() * sizeof(FontFile::TGlyph);
    m_KerningPairs.resize(header.KerningCount);
    if (!m_KerningPairs.empty())
        std::memcpy(m_KerningPairs.data(), pKerning, m_KerningPairs.size() * sizeof(FontFile::TKerning));
    // Each pair is filed under its first character, which may have no glyph record of its own.
    // When a pair occurs twice, the later amount wins.
    for (const FontFile::TKerning& pair : m_KerningPairs)
    {
        const signed char second = static_cast<signed char>(KerningCode(pair.Second, bUtf16));
        m_Glyphs[KerningCode(pair.First, bUtf16)].m_Kerning[second] = pair.Amount;
    }

    const uint8_t* pImage = pKerning + m_KerningPairs.size() * sizeof(FontFile::TKerning);
    // The extension library trusts a DDS header: it loops for a minute over
    // endless mip levels and reads past an image shorter than it claims.
    if (IsUnreadableDdsFile(pImage, header.ImageSize, name))
        return false;
    D3DXIMAGE_INFO info;
    ComPtr<IDirect3DTexture9> pTexture;
    // One mip level is made, and the size comes from the image, rounded up to powers of two. The
    // managed pool lets the texture survive a device reset.
    const HRESULT hr = CDeviceStateCache::Instance().CreateTextureFromFileInMemoryEx(
        pImage, header.ImageSize, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, kImageFilter,
        kMipFilter, &info, pTexture.GetAddressOf());
    if (FAILED(hr) || !pTexture)
        return false;
    m_pTexture = pTexture;
    return true;
}

bool BitmapFont::LoadFromFile(const char* pszPath)
{
    FILE* pFile = pszPath ? std::fopen(pszPath, "rb") : nullptr;
    if (!pFile)
        return false;
    std::vector<uint8_t> data;
    bool bRead = std::fseek(pFile, 0, SEEK_END) == 0;
    const long nLength = bRead ? std::ftell(pFile) : -1;
    // A failed seek or length query gives -1 and skips the read. An empty file reads well but is
    // then refused by Load's size test.
    bRead = nLength >= 0 && std::fseek(pFile, 0, SEEK_SET) == 0;
    if (bRead)
    {
        data.resize(static_cast<size_t>(nLength));
        bRead = std::fread(data.data(), 1, data.size(), pFile) == data.size();
    }
    std::fclose(pFile);
    return bRead && Load(data.data(), data.size(), pszPath);
}

bool BitmapFont::LoadFromResource(std::string name)
{
    const Storage::ResourceBytes bytes = Storage::LoadNamedResource(GetModuleHandleA(nullptr), name.c_str(), RT_RCDATA);
    if (!bytes.pData)
        return false;
    const bool bLoaded = Load(bytes.pData, bytes.nSize, name);
    // The bytes can go now, because Load has copied the records and the texture holds its own
    // pixels.
    FreeResource(bytes.hData);
    return bLoaded;
}

// Null means that no font is loaded. A code the font lacks still gives a glyph, with m_bPresent
// unset. The pointer is valid only until the next load or Release.
const BitmapFont::Glyph* BitmapFont::GetGlyph(unsigned char code) const
{
    return m_Glyphs.empty() ? nullptr : &m_Glyphs[code];
}

void BitmapFont::Release()
{
    m_pTexture.Reset();
    m_KerningPairs.clear();
    m_KerningPairs.shrink_to_fit();
    m_Glyphs.clear();
    m_Glyphs.shrink_to_fit();
}
