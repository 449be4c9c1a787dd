#pragma once
// A bitmap font: one texture holding every glyph image, and 256 glyph slots,
// one per byte of the font's code page, with the pen advance and the kerning
// of each glyph. Loaded from a "fnt0" font file (Engine/FontFile.h).

#include <windows.h>

#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/FontFile.h"

class BitmapFont
{
public:
    static constexpr unsigned kGlyphCount = 256;

    struct Glyph
    {
        // Pixels added to the pen between this glyph and the following
        // character, keyed by that character's byte.
        std::map<signed char, int32_t> m_Kerning;
        // Defined by the font file; text drawing skips every other slot.
        bool m_bPresent = false;
        // Four corners per definition in the file (top-left, top-right,
        // bottom-right, bottom-left); drawing uses the first four.
        std::vector<D3DXVECTOR2> m_TexCoords;
        // Pixels.
        float m_fWidth = 0.0f;
        float m_fHeight = 0.0f;
        // Fractions of the texture's width and height.
        float m_fTexWidth = 0.0f;
        float m_fTexHeight = 0.0f;
        // Pixels from the pen to the image's left edge and from the top of
        // the line to its top edge, and the pen's move after the glyph.
        float m_fXOffset = 0.0f;
        float m_fYOffset = 0.0f;
        float m_fXAdvance = 0.0f;

        // The kerning before the following byte; 0 when the font has none.
        int32_t GetKerning(unsigned char next) const;
    };

    BitmapFont() = default;
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // Parses a whole font file and creates its texture on the state cache's
    // device. Data that is not a complete font file is refused and leaves the
    // font as it was; when only the texture fails, the glyph table is filled
    // and the result is false. A file that is read replaces all that an
    // earlier load left.
    bool LoadFromMemory(const void* pData, size_t nSize);
    // A path for the C library, relative to the current folder; false when
    // it does not open.
    bool LoadFromFile(const char* pszPath);
    // An RCDATA resource of the program's own module, by name in any case.
    bool LoadFromResource(std::string name);

    // The slot of the byte; null while nothing is loaded.
    const Glyph* GetGlyph(unsigned char code) const;
    uint32_t GetLineHeight() const { return m_nLineHeight; }
    // Null until a load succeeded. Owned by the font.
    IDirect3DTexture9* GetTexture() const { return m_pTexture.Get(); }
    // The kerning records as the file holds them.
    const std::vector<FontFile::TKerning>& GetKerningPairs() const { return m_KerningPairs; }

    // Frees the texture and the tables; the memory counters keep the bytes.
    void Release();

private:
    // LoadFromMemory with the name of the file or resource for the log.
    bool Load(const void* pData, size_t nSize, const std::string& name);

    ComPtr<IDirect3DTexture9> m_pTexture;
    std::vector<Glyph> m_Glyphs;
    std::vector<FontFile::TKerning> m_KerningPairs;
    uint32_t m_nLineHeight = 0;
};
