#pragma once
// A batch of screen texts laid out once with a bitmap font into one vertex
// buffer of pretransformed quads and drawn with a single indexed draw until
// the batch is cleared. Text added after a build shows only once the batch
// has been cleared and filled again, so users whose text changes clear and
// refill it, typically once per frame.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/BufferManager.h"

class BitmapFont;
class CDeviceStateCache;
struct FontVertex;

class CachedText
{
public:
    // 16-bit indices reach 65,536 vertices; characters beyond are not drawn.
    static constexpr int kMaxChars = 65536 / 4;
    // Capacity added above the text whenever the buffers are made.
    static constexpr int kSpareChars = 1000;
    // In the left bound of the inner clip rectangle: no clipping.
    static constexpr int32_t kNoClip = INT_MIN;

    struct TextEntry
    {
        std::string m_Text; // bytes of the font's code page
        // The top-left corner of the line in pixels, snapped to pixel centres.
        float m_fX = 0.0f;
        float m_fY = 0.0f;
        float m_fRed = 1.0f;
        float m_fGreen = 1.0f;
        float m_fBlue = 1.0f;
        float m_fAlpha = 1.0f;
        // 1 is the font's own pixel size.
        float m_fScale = 1.0f;
    };

    CachedText() = default;
    CachedText(const CachedText&) = delete;
    CachedText& operator=(const CachedText&) = delete;

    // Not owned; without a loaded font nothing is measured or drawn.
    void SetFont(BitmapFont* pFont) { m_pFont = pFont; }
    BitmapFont* GetFont() const { return m_pFont; }

    // Appends the text with its top-left corner at the pixel centre below and
    // right of (x, y); returns its width at that scale, truncated.
    int AddText(const std::string& text, float x, float y, float r, float g, float b, float a, float fScale);
    // With (x, y) at the fraction (ax, ay) of the line's width and height
    // at that scale: (0, 0) top-left, (0.5, 0.5) centre, (1, 1) bottom-right.
    void AddTextAligned(const char* pszText, float x, float y, float ax, float ay, float r, float g, float b, float a,
                        float fScale = 1.0f);
    // The width in pixels as Build lays the text out.
    float MeasureText(const char* pszText, float fScale) const;

    // Removes every entry; the buffers stay.
    void Clear();
    // Lays out the entries into the vertex buffer, making or growing the
    // buffers when the text outgrows them.
    void Build();
    // Builds when needed and draws the batch; every cached state it sets is
    // put back. Binds the font texture, the buffers and the vertex format on
    // the device and leaves them bound.
    void Draw();

    // Quads wholly outside the inner rectangle are dropped; those crossing
    // its border stay only when wholly inside the outer one.
    void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetOuterClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Point sampling of the font texture instead of linear filtering.
    void DisableFiltering() { m_bLinearFilter = false; }

    const std::vector<TextEntry>& GetEntries() const { return m_Entries; }
    int GetTotalChars() const { return m_nTotalChars; }
    bool IsBuilt() const { return m_bBuilt; }
    // Quads written by the last build.
    int GetQuadCount() const { return m_nQuads; }
    // Characters the buffers hold.
    int GetCapacity() const { return m_nMaxChars; }
    // Null until the first build.
    const std::shared_ptr<CManagedVertexBuffer>& GetVertexBuffer() const { return m_VertexBuffer; }
    const std::shared_ptr<CManagedIndexBuffer>& GetIndexBuffer() const { return m_IndexBuffer; }

private:
    struct TClipRect
    {
        int32_t nLeft = kNoClip;
        int32_t nTop = kNoClip;
        int32_t nRight = kNoClip;
        int32_t nBottom = kNoClip;
    };

    void CreateBuffers(int nChars);
    void BuildVertices();
    bool IsVisible(const FontVertex* pQuad) const;

    std::vector<TextEntry> m_Entries;
    std::shared_ptr<CManagedVertexBuffer> m_VertexBuffer;
    std::shared_ptr<CManagedIndexBuffer> m_IndexBuffer;
    // Set when the buffers are first made; the device is taken from it at
    // each draw, so a batch built before the device existed still draws.
    CDeviceStateCache* m_pStateCache = nullptr;
    // Characters, 4 vertices and 6 indices each.
    int m_nMaxChars = 0;
    BitmapFont* m_pFont = nullptr; // owned by the user
    int m_nTotalChars = 0;
    bool m_bBuilt = false;
    int m_nQuads = 0;
    TClipRect m_InnerClip;
    TClipRect m_OuterClip;
    bool m_bLinearFilter = true;
};
