/*
 * Collects texts, turns them into one batch of textured quads and draws them with a single indexed
 * call. AddText stores entries; the first Draw after Clear runs Build, which sizes the buffers and
 * writes four vertices per visible glyph, and later Draw calls reuse the result. m_nTotalChars
 * bounds the number of quads and so sets the buffer size. Add the texts and set the clip
 * rectangles before the build, since none of those calls resets m_bBuilt.
 */
#include "Engine/Graphics/CachedText.h"

#include <algorithm>
#include <cmath>

#include "Engine/Graphics/BitmapFont.h"
#include "Engine/Graphics/Colour.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/ScreenSpaceStates.h"
#include "Engine/Utils/Log.h"
#include "Graphics/TextVertices.h"

namespace
{
constexpr DWORD kDynamicUsage = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

// The glyph that text drawing uses for the byte, or null.
const BitmapFont::Glyph* DrawnGlyph(const BitmapFont* pFont, unsigned char code)
{
    const BitmapFont::Glyph* pGlyph = pFont ? pFont->GetGlyph(code) : nullptr;
    // BuildVertices reads four texture coordinates without a further check, so a glyph with fewer
    // must not get through.
    return pGlyph && pGlyph->m_bPresent && pGlyph->m_TexCoords.size() >= 4 ? pGlyph : nullptr;
}

// The pen position after the text, unscaled: kerning from the last drawn
// glyph to the next, bytes without a glyph skipped.
float PenAfter(const BitmapFont* pFont, const char* pszText)
{
    float fPen = 0.0f;
    const BitmapFont::Glyph* pPrevious = nullptr;
    for (const char* p = pszText; *p; ++p)
    {
        const unsigned char code = static_cast<unsigned char>(*p);
        const BitmapFont::Glyph* pGlyph = DrawnGlyph(pFont, code);
        if (!pGlyph)
            continue;
        const float fKerning = pPrevious ? static_cast<float>(pPrevious->GetKerning(code)) : 0.0f;
        // Has to match the pen steps in BuildVertices, or measured and drawn widths drift apart.
        // Advances of 10 and 12 with a kerning of -1 give 21.
        fPen += fKerning + pGlyph->m_fXAdvance;
        pPrevious = pGlyph;
    }
    return fPen;
}

// Outcode of a point against a rectangle: 8 left, 4 right, 2 above, 1 below.
template <class Rect>
int Outcode(const FontVertex& vertex, const Rect& rect)
{
    // Points on an edge count as inside. Against a rectangle from 0 to 100 both ways, the point
    // (-5, 120) gives 8 | 1 = 9.
    int nCode = 0;
    if (vertex.x < static_cast<float>(rect.nLeft))
        nCode |= 8;
    else if (vertex.x > static_cast<float>(rect.nRight))
        nCode |= 4;
    if (vertex.y < static_cast<float>(rect.nTop))
        nCode |= 2;
    else if (vertex.y > static_cast<float>(rect.nBottom))
        nCode |= 1;
    return nCode;
}
} // namespace

int CachedText::AddText(const std::string& text, float x, float y, float r, float g, float b, float a, float fScale)
{
    TextEntry entry;
    entry.m_Text = text;
    // Snaps to half positions, 10.7 to 10.5 and -0.2 to -0.5, so that texts start at the same
    // fraction of a pixel.
    entry.m_fX = std::floor(x) + 0.5f;
    entry.m_fY = std::floor(y) + 0.5f;
    entry.m_fRed = r;
    entry.m_fGreen = g;
    entry.m_fBlue = b;
    entry.m_fAlpha = a;
    entry.m_fScale = fScale;
    m_Entries.push_back(std::move(entry));
    // Counts bytes, including those without a glyph, so it is an upper bound for the quads.
    m_nTotalChars += static_cast<int>(text.size());
    return static_cast<int>(MeasureText(text.c_str(), fScale));
}

void CachedText::AddTextAligned(const char* pszText, float x, float y, float ax, float ay, float r, float g, float b,
                                float a, float fScale)
{
    const float fWidth = MeasureText(pszText, fScale);
    const float fLineHeight = m_pFont ? static_cast<float>(m_pFont->GetLineHeight()) * fScale : 0.0f;
    AddText(pszText, x - fWidth * ax, y - fLineHeight * ay, r, g, b, a, fScale);
}

float CachedText::MeasureText(const char* pszText, float fScale) const
{
    return PenAfter(m_pFont, pszText) * fScale;
}

// Keeps the buffers and their capacity, so the next batch can reuse them if it fits.
void CachedText::Clear()
{
    m_Entries.clear();
    m_nTotalChars = 0;
    m_bBuilt = false;
}

void CachedText::Build()
{
    const int nWanted = std::min(m_nTotalChars, kMaxChars);
    // The first build must get into CreateBuffers even with no characters, because m_pStateCache
    // is set there. The spare characters let a slightly longer batch reuse the buffers.
    if (!m_pStateCache || nWanted > m_nMaxChars)
        CreateBuffers(std::min(nWanted + kSpareChars, kMaxChars));
    BuildVertices();
    m_bBuilt = true;
}

void CachedText::Draw()
{
    if (m_nTotalChars == 0)
        return;
    if (!m_bBuilt)
        Build();
    IDirect3DDevice9* pDevice = m_pStateCache->GetDevice();
    // With no quads the buffers may not exist, so this test has to come before they are used.
    if (!pDevice || m_nQuads == 0)
        return;
    // Uploads what the build wrote; a buffer that could not be made is
    // logged by its manager.
    IDirect3DVertexBuffer9* pVertices = m_VertexBuffer->GetBuffer();
    IDirect3DIndexBuffer9* pIndices = m_IndexBuffer->GetBuffer();
    if (!pVertices || !pIndices)
        return;

    CDeviceStateCache& cache = *m_pStateCache;
    // The early returns all lie above this line, so each push meets its pop.
    cache.PushStates();
    cache.SetTextureStageStates(0, ScreenSpaceStates::kCachedTextStage);
    const DWORD nFilter = m_bLinearFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    cache.SetSamplerState(0, D3DSAMP_MAGFILTER, nFilter);
    cache.SetSamplerState(0, D3DSAMP_MINFILTER, nFilter);
    cache.SetSamplerState(0, D3DSAMP_MIPFILTER, nFilter);
    DXUtil::DisableTextureStages(1, 2);
    cache.SetRenderStates(ScreenSpaceStates::kCachedText);

    pDevice->SetTexture(0, m_pFont ? m_pFont->GetTexture() : nullptr);
    pDevice->SetTexture(1, nullptr);
    pDevice->SetTexture(2, nullptr);
    pDevice->SetStreamSource(0, pVertices, m_VertexBuffer->GetOffset(), sizeof(FontVertex));
    pDevice->SetIndices(pIndices);
    pDevice->SetFVF(FontVertex::kFVF);
    pDevice->SetVertexShader(nullptr);
    pDevice->SetPixelShader(nullptr);
    // The start index counts indices, not bytes: an offset of 240 with stride 2 is index 120. The
    // base vertex stays 0 because the vertex offset is already in SetStreamSource.
    pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4 * m_nQuads,
                                  m_IndexBuffer->GetOffset() / m_IndexBuffer->GetStride(), 2 * m_nQuads);
    cache.PopStates();
}

void CachedText::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_InnerClip = {left, top, right, bottom};
}

void CachedText::SetOuterClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_OuterClip = {left, top, right, bottom};
}

void CachedText::CreateBuffers(int nChars)
{
    m_pStateCache = &CDeviceStateCache::Instance();
    m_nMaxChars = nChars;
    if (nChars == 0)
        return;
    const UINT nVertexBytes = static_cast<UINT>(nChars) * 4 * sizeof(FontVertex);
    const UINT nIndexBytes = static_cast<UINT>(nChars) * 6 * sizeof(uint16_t);
    m_VertexBuffer = CVertexBufferManager::Instance().CreateBuffer(nVertexBytes, FontVertex::kFVF, kDynamicUsage,
                                                                   D3DPOOL_DEFAULT, true, "CachedText");
    m_IndexBuffer = CIndexBufferManager::Instance().CreateBuffer(nIndexBytes, D3DFMT_INDEX16, D3DUSAGE_WRITEONLY,
                                                                 D3DPOOL_DEFAULT, true, "CachedText");
    uint16_t* pIndices = static_cast<uint16_t*>(m_IndexBuffer->Lock(true));
    // A piece whose allocation failed has size 0, so it is caught here before the indices are
    // written.
    if (m_VertexBuffer->GetSize() < nVertexBytes || m_IndexBuffer->GetSize() < nIndexBytes || !pIndices)
    {
        // Out of memory, logged by the buffer: no capacity, tried again at
        // the next build.
        m_nMaxChars = 0;
        return;
    }
    for (int k = 0; k < nChars; ++k)
    {
        // The highest index is 4 * k + 3, which fits 16 bits up to k = 16383, so kMaxChars must
        // not exceed 16384. For k = 2 the pattern is 8, 9, 10, 10, 11, 8. It does not depend on
        // the text and is written only when the buffers are made.
        const uint16_t nFirst = static_cast<uint16_t>(4 * k);
        const uint16_t pattern[6] = {nFirst,
                                     static_cast<uint16_t>(nFirst + 1),
                                     static_cast<uint16_t>(nFirst + 2),
                                     static_cast<uint16_t>(nFirst + 2),
                                     static_cast<uint16_t>(nFirst + 3),
                                     nFirst};
        std::copy(std::begin(pattern), std::end(pattern), pIndices + 6 * k);
    }
}

void CachedText::BuildVertices()
{
    m_nQuads = 0;
    FontVertex* pVertices = m_nMaxChars > 0 ? static_cast<FontVertex*>(m_VertexBuffer->Lock(true)) : nullptr;
    if (!pVertices)
        return;

    int nQuads = 0;
    bool bCut = false;
    for (const TextEntry& entry : m_Entries)
    {
        const float s = entry.m_fScale;
        const D3DCOLOR colour = PackColour(entry.m_fRed, entry.m_fGreen, entry.m_fBlue, entry.m_fAlpha);
        float fPen = 0.0f;
        const BitmapFont::Glyph* pPrevious = nullptr;
        for (const char c : entry.m_Text)
        {
            const unsigned char code = static_cast<unsigned char>(c);
            const BitmapFont::Glyph* pGlyph = DrawnGlyph(m_pFont, code);
            if (!pGlyph)
                continue;
            // Tested before the quad is written, so that the write stays within the buffer.
            if (nQuads == m_nMaxChars)
            {
                bCut = true;
                break;
            }
            const float fKerning = pPrevious ? static_cast<float>(pPrevious->GetKerning(code)) : 0.0f;
            // The pen is unscaled, the entry position is not: at 10.5 with pen 20, offset 1,
            // kerning -1 and scale 2, x is 10.5 + 20 * 2 = 50.5.
            const float x = entry.m_fX + (fPen + pGlyph->m_fXOffset + fKerning) * s;
            const float y = entry.m_fY + pGlyph->m_fYOffset * s;
            const float w = pGlyph->m_fWidth * s;
            const float h = pGlyph->m_fHeight * s;
            const std::vector<D3DXVECTOR2>& uv = pGlyph->m_TexCoords;
            FontVertex* pQuad = pVertices + 4 * nQuads;
            // Corners run clockwise from the top left; the index pattern and the order of the
            // texture coordinates depend on it.
            pQuad[0] = {x, y, 0.0f, 1.0f, colour, uv[0].x, uv[0].y};
            pQuad[1] = {x + w, y, 0.0f, 1.0f, colour, uv[1].x, uv[1].y};
            pQuad[2] = {x + w, y + h, 0.0f, 1.0f, colour, uv[2].x, uv[2].y};
            pQuad[3] = {x, y + h, 0.0f, 1.0f, colour, uv[3].x, uv[3].y};
            fPen += fKerning + pGlyph->m_fXAdvance;
            // A hidden quad is not counted, so the next glyph overwrites its slot. The pen has
            // moved on regardless, which keeps the following glyphs in place.
            if (IsVisible(pQuad))
                ++nQuads;
            pPrevious = pGlyph;
        }
        if (bCut)
            break;
    }
    m_nQuads = nQuads;

    // Shared by all instances, so the message is logged once per run and not at each build.
    static bool s_bCutReported = false;
    if (bCut && !s_bCutReported)
    {
        s_bCutReported = true;
        g_Log.Printf("CachedText: a batch of %d characters is cut to %d\n", m_nTotalChars, m_nMaxChars);
    }
}

bool CachedText::IsVisible(const FontVertex* pQuad) const
{
    if (m_InnerClip.nLeft == kNoClip)
        return true;
    const int nCode = Outcode(pQuad[0], m_InnerClip);
    bool bSame = true;
    for (int i = 1; i < 4; ++i)
        bSame = bSame && Outcode(pQuad[i], m_InnerClip) == nCode;
    // Equal codes mean that the quad is wholly inside (0) or wholly beyond the same side, which
    // settles it without the outer rectangle.
    if (bSame)
        return nCode == 0;
    // A quad across the inner edge is kept whole if all its corners lie in the outer rectangle.
    // With right edges at 100 and 110, a glyph from 95 to 105 is drawn and one from 95 to 115 is
    // dropped.
    for (int i = 0; i < 4; ++i)
        if (Outcode(pQuad[i], m_OuterClip) != 0)
            return false;
    return true;
}
