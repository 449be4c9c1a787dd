// Cached text: layout read from the vertex buffer's system copy without a
// device, and text and rectangles drawn on the real device.

#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Graphics/BitmapFont.h"
#include "Engine/Graphics/CachedText.h"
#include "Engine/Graphics/Colour.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Graphics/Font.h"
#include "Graphics/TextVertices.h"
#include "Support/LogCapture.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"
#include "TestFontFile.h"

namespace
{
// Copies the laid out vertices, four for each quad. The length comes from the quad count and not
// from the buffer's size, because the buffer has spare capacity behind the last quad. A batch that
// never made a buffer gives an empty vector.
std::vector<FontVertex> Quads(const CachedText& batch)
{
    if (!batch.GetVertexBuffer())
        return {};
    const FontVertex* pVertices = static_cast<const FontVertex*>(batch.GetVertexBuffer()->GetData());
    return std::vector<FontVertex>(pVertices, pVertices + 4 * batch.GetQuadCount());
}

// Lays out text with a small font made in memory, whose metrics the tests use as plain numbers:
// "A" advances by 12, "V" by 11, and the pair "AV" is kerned by -2. Layout runs one clear, add and
// build cycle and returns the vertices; tests that need the steps apart call m_Batch themselves.
class CachedTextLayout : public testing::Test
{
protected:
    void SetUp() override
    {
        // The cache is one object for the whole program, so a device set by an earlier test has to
        // be taken out here.
        CDeviceStateCache::Instance().SetDevice(nullptr);
        const std::vector<uint8_t> bytes = MakeLayoutFont().Bytes();
        m_Font.LoadFromMemory(bytes.data(), bytes.size());
        // A font that failed to load gives batches without quads. Stopping here shows the cause
        // instead of a row of wrong counts, as a fatal failure in SetUp skips the test's body.
        ASSERT_NE(m_Font.GetGlyph('A'), nullptr);
        m_Batch.SetFont(&m_Font);
    }

    // Adds the text in white at scale 1 and builds the batch.
    std::vector<FontVertex> Layout(const std::string& text, float x = 0.0f, float y = 0.0f, float fScale = 1.0f)
    {
        // A test may lay out several texts in turn. Without the clear, the second would be added
        // to a batch already built and would not appear.
        m_Batch.Clear();
        m_Batch.AddText(text, x, y, 1, 1, 1, 1, fScale);
        m_Batch.Build();
        return Quads(m_Batch);
    }

    // The batch is given the font's address, so the font is declared first and is destroyed last.
    BitmapFont m_Font;
    CachedText m_Batch;
};
} // namespace

TEST(TextColour, ComponentsArePackedAsARGB)
{
    EXPECT_EQ(PackColour(1.0f, 0.5f, 0.0f, 0.2f), 0x33FF8000u);
    EXPECT_EQ(PackColour(2.0f, -1.0f, 0.999f, 1.0f), 0xFFFF00FFu);
    EXPECT_EQ(PackColour(NAN, 0.1f, 0.0f, 0.0f), 0x00001A00u);
}

TEST_F(CachedTextLayout, PositionsSnapToPixelCentres)
{
    struct TRow
    {
        float x, y, fSnappedX, fSnappedY;
    };
    // Snapping is the floor plus a half, also below zero: -0.3 has the floor -1 and gives -0.5,
    // where cutting off the fraction would give 0.5. A whole number moves up by a half, so -4
    // gives -3.5.
    const TRow rows[] = {{10.7f, 20.2f, 10.5f, 20.5f}, {-0.3f, 0.0f, -0.5f, 0.5f}, {3.0f, -4.0f, 3.5f, -3.5f}};
    for (const TRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        const std::vector<FontVertex> quads = Layout("A", row.x, row.y);
        EXPECT_EQ(m_Batch.GetEntries()[0].m_fX, row.fSnappedX);
        EXPECT_EQ(m_Batch.GetEntries()[0].m_fY, row.fSnappedY);
        ASSERT_EQ(quads.size(), 4u);
        // "A" sits 1 pixel right of the pen and 2 below the line's top.
        EXPECT_EQ(quads[0].x, row.fSnappedX + 1);
        EXPECT_EQ(quads[0].y, row.fSnappedY + 2);
    }
}

TEST_F(CachedTextLayout, QuadsCarryCornersTextureAndColour)
{
    m_Batch.AddText("A", 0, 0, 1.0f, 0.5f, 0.0f, 0.2f, 2.0f);
    m_Batch.Build();
    const std::vector<FontVertex> quads = Quads(m_Batch);
    ASSERT_EQ(quads.size(), 4u);
    // The glyph is 10 by 12 texels at the corner of a 64 by 64 texture, so its coordinates end at
    // 10/64 and 12/64.
    const float u1 = 10.0f / 64, v1 = 12.0f / 64;
    // The pen snaps to 0.5 and is not scaled, while the glyph's offset and size are. At scale 2
    // the left edge is 0.5 + 1 × 2 = 2.5 and the right 2.5 + 10 × 2 = 22.5; the top is 0.5 + 2 × 2
    // = 4.5 and the bottom 4.5 + 12 × 2 = 28.5. Corners run clockwise from the top left.
    const FontVertex expected[] = {{2.5f, 4.5f, 0, 1, 0x33FF8000, 0, 0},
                                   {22.5f, 4.5f, 0, 1, 0x33FF8000, u1, 0},
                                   {22.5f, 28.5f, 0, 1, 0x33FF8000, u1, v1},
                                   {2.5f, 28.5f, 0, 1, 0x33FF8000, 0, v1}};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(quads[i].x, expected[i].x);
        EXPECT_EQ(quads[i].y, expected[i].y);
        EXPECT_EQ(quads[i].z, 0.0f);
        EXPECT_EQ(quads[i].rhw, 1.0f);
        EXPECT_EQ(quads[i].colour, expected[i].colour);
        EXPECT_FLOAT_EQ(quads[i].u, expected[i].u);
        EXPECT_FLOAT_EQ(quads[i].v, expected[i].v);
    }
    // Indices are filled for the whole capacity, not just for the quads in use, so the second
    // quad's six can be read although one quad was laid out. Quad n uses vertices 4n to 4n + 3 as
    // two triangles that share a diagonal.
    const uint16_t* pIndices = static_cast<const uint16_t*>(m_Batch.GetIndexBuffer()->GetData());
    const std::vector<uint16_t> indices(pIndices, pIndices + 12);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
}

TEST_F(CachedTextLayout, KerningPullsTheSecondGlyphAndShortensTheWidth)
{
    // Advances 12 and 11, kerning -2, at scale 2.
    const std::vector<FontVertex> quads = Layout("AV", 0, 0, 2.0f);
    ASSERT_EQ(quads.size(), 8u);
    // The kerning is scaled together with the advance: (12 - 2) × 2 = 20 pixels after the snapped
    // pen at 0.5.
    EXPECT_EQ(quads[4].x, 0.5f + (12 - 2) * 2);
    EXPECT_EQ(m_Batch.MeasureText("AV", 2.0f), (12 + 11 - 2) * 2.0f);
    EXPECT_EQ(m_Batch.MeasureText("AV", 1.0f), m_Batch.MeasureText("A", 1.0f) + m_Batch.MeasureText("V", 1.0f) - 2);
    // Kerning belongs to the ordered pair. "VA" has none in this font and keeps the full 11 + 12.
    EXPECT_EQ(m_Batch.MeasureText("VA", 1.0f), 23.0f);
    m_Batch.Clear();
    EXPECT_EQ(m_Batch.AddText("AV", 0, 0, 1, 1, 1, 1, 0.75f), 15); // 15.75 truncated
}

// A byte without a glyph is passed over as if it were not there: the pen stays, and the glyph
// before it remains the left half of the kerning pair. So "V" is still kerned against "A" across
// two such bytes, and a newline does not start a new line.
TEST_F(CachedTextLayout, BytesWithoutAGlyphKeepThePenAndTheKerning)
{
    const float fKernedX = Layout("AV")[4].x;
    const std::vector<FontVertex> quads = Layout("A\n\x01V");
    ASSERT_EQ(quads.size(), 8u);
    EXPECT_EQ(quads[4].x, fKernedX);
    // Measured as drawn.
    EXPECT_EQ(m_Batch.MeasureText("A\n\x01V", 1.0f), m_Batch.MeasureText("AV", 1.0f));
    EXPECT_TRUE(Layout("\n\x01\x7F").empty());
    // The total counts the bytes added, not the quads, so it is 3 here although nothing is drawn.
    EXPECT_EQ(m_Batch.GetTotalChars(), 3);
}

TEST_F(CachedTextLayout, ClippingKeepsQuadsInsideOrCrossingIntoTheOuterRectangle)
{
    // "A" covers x + 1.5 to x + 1.5 + 10 × scale and y + 2.5 to y + 2.5 + 12 × scale.
    struct TRow
    {
        const char* pszName;
        float x, y, fScale;
        int nQuads;
    };
    // A quad inside the inner rectangle is kept. One that crosses its edge is kept only if it lies
    // within the outer rectangle, and one wholly beyond the inner edge is dropped even where the
    // outer still has room. At x = 95 and scale 1 the quad runs from 96.5 to 106.5 and stays; at x
    // = 100 it runs from 101.5 to 111.5 and goes.
    const TRow rows[] = {
        {"inside", 50, 10, 1, 1},
        {"right of the inner rectangle", 100, 10, 1, 0},
        {"crossing x = 100, ending before 120", 95, 10, 1, 1},
        {"crossing x = 100 and x = 120", 95, 10, 3, 0},
        {"wide, crossing x = 100 only", 85, 10, 3, 1},
        {"above", 50, -20, 1, 0},
        {"crossing the top, outside the outer rectangle", 50, -5, 1, 0},
        {"below", 50, 101, 1, 0},
    };
    // The outer rectangle is wider only on the right, so a quad that crosses the top, left or
    // bottom edge is always dropped.
    m_Batch.SetClipRect(0, 0, 100, 100);
    m_Batch.SetOuterClipRect(0, 0, 120, 100);
    for (const TRow& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        Layout("A", row.x, row.y, row.fScale);
        EXPECT_EQ(m_Batch.GetQuadCount(), row.nQuads);
    }
    // Dropped glyphs still move the pen: "B" lands where it would.
    const std::vector<FontVertex> quads = Layout("AAAB", -30, 10);
    ASSERT_EQ(quads.size(), 4u);
    // The pen starts at -29.5 and three advances of 12 bring it to 6.5; "B" sits 1 pixel further
    // at 7.5. The third "A" ends at 5.5, but begins left of both rectangles and is dropped.
    EXPECT_EQ(quads[0].x, -29.5f + 3 * 12 + 1);

    // The marker in the left edge alone turns clipping off. The outer rectangle set above is still
    // in place and must then have no effect either.
    m_Batch.SetClipRect(CachedText::kNoClip, 0, 0, 0);
    Layout("A", 5000, -5000);
    EXPECT_EQ(m_Batch.GetQuadCount(), 1);
}

// Draw builds the batch if that has not been done, and then keeps the result until Clear. Text
// added in between is stored and counted, which is why the total is 2, but it gets no quad. After
// Clear both texts are added before the first Draw and both appear.
TEST_F(CachedTextLayout, TextAddedAfterABuildWaitsForClear)
{
    m_Batch.AddText("A", 0, 0, 1, 1, 1, 1, 1);
    m_Batch.Draw();
    EXPECT_TRUE(m_Batch.IsBuilt());
    m_Batch.AddText("V", 0, 30, 1, 1, 1, 1, 1);
    m_Batch.Draw();
    EXPECT_EQ(m_Batch.GetQuadCount(), 1);
    EXPECT_EQ(m_Batch.GetTotalChars(), 2);

    m_Batch.Clear();
    EXPECT_FALSE(m_Batch.IsBuilt());
    EXPECT_EQ(m_Batch.GetTotalChars(), 0);
    m_Batch.AddText("A", 0, 0, 1, 1, 1, 1, 1);
    m_Batch.AddText("V", 0, 30, 1, 1, 1, 1, 1);
    m_Batch.Draw();
    EXPECT_EQ(m_Batch.GetQuadCount(), 2);
}

// New buffers get room for 1,000 characters more than the batch needs, so text that grows a little
// from frame to frame does not make new buffers each time. 2,000 characters give a capacity of
// 3,000, and 2,500 fit into it.
TEST_F(CachedTextLayout, BuffersGrowWithSpareCapacityAndAreReused)
{
    Layout(std::string(2000, 'A'));
    EXPECT_EQ(m_Batch.GetCapacity(), 3000);
    // A quad takes four vertices of 28 bytes, which is 112, and six 16-bit indices, which is 12.
    EXPECT_EQ(m_Batch.GetVertexBuffer()->GetSize(), 3000u * 112);
    EXPECT_EQ(m_Batch.GetIndexBuffer()->GetSize(), 3000u * 12);
    EXPECT_TRUE(m_Batch.GetVertexBuffer()->IsSeparate());
    EXPECT_EQ(m_Batch.GetVertexBuffer()->GetName(), "CachedText");
    // Kept as a raw pointer, only to be compared with the buffer in use after the next layout.
    const CManagedVertexBuffer* pFirst = m_Batch.GetVertexBuffer().get();

    Layout(std::string(2500, 'V'));
    EXPECT_EQ(m_Batch.GetVertexBuffer().get(), pFirst);
    EXPECT_EQ(m_Batch.GetQuadCount(), 2500);

    // One character above the capacity makes new buffers, for 3,001 + 1,000. Their indices must be
    // filled up to the new end: the last quad is number 4,000, and its sixth index goes back to
    // its first vertex, 16,000.
    Layout(std::string(3001, 'B'));
    EXPECT_EQ(m_Batch.GetCapacity(), 4001);
    const uint16_t* pIndices = static_cast<const uint16_t*>(m_Batch.GetIndexBuffer()->GetData());
    EXPECT_EQ(pIndices[6 * 4000 + 5], 4 * 4000);
}

// A 16-bit index reaches 65,536 vertices, which is 16,384 quads of four. Longer batches lose their
// tail and log one message, and the spare capacity stops at the same limit.
TEST_F(CachedTextLayout, BatchBeyondSixteenBitIndicesIsCut)
{
    LogCapture log;
    Layout(std::string(20000, 'A'));
    EXPECT_EQ(m_Batch.GetCapacity(), CachedText::kMaxChars);
    EXPECT_EQ(m_Batch.GetQuadCount(), CachedText::kMaxChars);
    EXPECT_NE(log.Text().find("CachedText: a batch of 20000 characters is cut to 16384\n"), std::string::npos);
    // The last quad's last index still addresses a vertex of the buffer.
    const uint16_t* pIndices = static_cast<const uint16_t*>(m_Batch.GetIndexBuffer()->GetData());
    // The fifth of a quad's six indices names its highest vertex: 4 × 16,383 + 3 = 65,535, the
    // largest value the type holds.
    EXPECT_EQ(pIndices[6 * CachedText::kMaxChars - 2], 65535);
}

// Covers both a batch without entries and one whose entries are all empty. Neither makes buffers
// or counts as built.
TEST_F(CachedTextLayout, EmptyBatchesMakeNoBuffers)
{
    m_Batch.Draw();
    m_Batch.AddText("", 0, 0, 1, 1, 1, 1, 1);
    m_Batch.AddText("", 5, 5, 1, 1, 1, 1, 1);
    m_Batch.Draw();
    EXPECT_EQ(m_Batch.GetVertexBuffer(), nullptr);
    EXPECT_EQ(m_Batch.GetIndexBuffer(), nullptr);
    EXPECT_FALSE(m_Batch.IsBuilt());
}

TEST_F(CachedTextLayout, WithoutALoadedFontNothingIsMeasuredOrLaidOut)
{
    BitmapFont unloaded;
    // The cast gives both elements of the list one type; a bare nullptr would keep the list's type
    // from being deduced.
    for (BitmapFont* pFont : {static_cast<BitmapFont*>(nullptr), &unloaded})
    {
        CachedText batch;
        batch.SetFont(pFont);
        EXPECT_EQ(batch.MeasureText("AV", 1.0f), 0.0f);
        EXPECT_EQ(batch.AddText("AV", 0, 0, 1, 1, 1, 1, 1), 0);
        batch.AddTextAligned("AV", 10, 10, 0.5f, 0.5f, 1, 1, 1, 1);
        batch.Build();
        EXPECT_EQ(batch.GetQuadCount(), 0);
        // Entries are stored even without a usable font. The line height is then 0, so half of it
        // moves nothing and y = 10 only snaps to 10.5.
        EXPECT_EQ(batch.GetEntries()[1].m_fY, 10.5f);
    }
}

TEST_F(CachedTextLayout, AlignmentMovesByWidthAndLineHeight)
{
    // "AV" is 21 pixels wide; the line is 20 high.
    struct TRow
    {
        float ax, ay, fX, fY;
    };
    // The position moves back by the given share of the size before it snaps: half of 21 takes x
    // from 100 to 89.5, whose floor plus a half is 89.5 again, and the full width gives 79 and
    // then 79.5. Half the line height takes y from 50 to 40 and then 40.5.
    const TRow rows[] = {
        {0, 0, 100.5f, 50.5f}, {0.5f, 0.5f, 89.5f, 40.5f}, {1, 1, 79.5f, 30.5f}, {0, 1, 100.5f, 30.5f}};
    for (const TRow& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.ax << ", " << row.ay);
        m_Batch.Clear();
        m_Batch.AddTextAligned("AV", 100, 50, row.ax, row.ay, 1, 1, 1, 1);
        EXPECT_EQ(m_Batch.GetEntries()[0].m_fX, row.fX);
        EXPECT_EQ(m_Batch.GetEntries()[0].m_fY, row.fY);
        EXPECT_EQ(m_Batch.GetEntries()[0].m_fScale, 1.0f);
    }
    // At scale 2 the centre moves by the doubled width and height.
    m_Batch.Clear();
    m_Batch.AddTextAligned("AV", 100, 50, 0.5f, 0.5f, 1, 1, 1, 1, 2.0f);
    EXPECT_EQ(m_Batch.GetEntries()[0].m_fX, 79.5f);
    EXPECT_EQ(m_Batch.GetEntries()[0].m_fY, 30.5f);
    EXPECT_EQ(m_Batch.GetEntries()[0].m_fScale, 2.0f);
}

namespace
{
// A device with the program's cache on it; device objects let go of their
// buffers before the device goes.
class TextDrawing : public testing::Test
{
protected:
    TextDrawing() : m_Device(560, 128) {}

    void SetUp() override
    {
        ASSERT_NE(m_Device.Device(), nullptr) << m_Device.Error();
        CDeviceStateCache::Instance().SetDevice(m_Device.Device());
    }
    void TearDown() override
    {
        // The fixture's device is destroyed after TearDown, so the cache lets go of its buffers
        // and of the pointer while the device still exists.
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    // States the text and the rectangle set, at values unlike theirs. Text
    // leaves culling and the depth test to its caller.
    void SetOtherStates()
    {
        // The values go through the cache, so that its record and the device agree before anything
        // is drawn.
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        cache.SetRenderState(D3DRS_LIGHTING, TRUE);
        cache.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        cache.SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        cache.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        cache.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        cache.SetRenderState(D3DRS_FOGENABLE, TRUE);
        cache.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
        cache.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        cache.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
    }

    // The cache holds the values SetOtherStates gave, and so does the device.
    void ExpectOtherStates()
    {
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        IDirect3DDevice9* pDevice = m_Device.Device();
        const std::pair<D3DRENDERSTATETYPE, DWORD> renderStates[] = {
            {D3DRS_LIGHTING, TRUE},         {D3DRS_ALPHABLENDENABLE, FALSE},  {D3DRS_ALPHATESTENABLE, FALSE},
            {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ZERO}, {D3DRS_FOGENABLE, TRUE},
        };
        for (const auto& [state, nValue] : renderStates)
        {
            // Each state is read from the cache and from the device, because a change made past
            // the cache, or a cache restored without the device, would show in only one of them.
            DWORD nDevice = 0;
            pDevice->GetRenderState(state, &nDevice);
            EXPECT_EQ(cache.GetRenderState(state), nValue) << state;
            EXPECT_EQ(nDevice, nValue) << state;
        }
        EXPECT_EQ(cache.GetTextureStageState(0, D3DTSS_COLOROP), DWORD(D3DTOP_ADD));
        EXPECT_EQ(cache.GetTextureStageState(1, D3DTSS_COLOROP), DWORD(D3DTOP_MODULATE));
        DWORD nFilter = 0;
        pDevice->GetSamplerState(0, D3DSAMP_MINFILTER, &nFilter);
        EXPECT_EQ(nFilter, DWORD(D3DTEXF_ANISOTROPIC));
        // Every scope of saved states that was opened while drawing must have been closed again.
        EXPECT_EQ(cache.GetScopeDepth(), 0u);
    }

    TestDevice m_Device;
};

// Colour without alpha, as the pixels are compared; the clear adds the alpha byte.
constexpr uint32_t kBackground = 0x102040;
} // namespace

TEST_F(TextDrawing, LatinAndCyrillicLinesAreDrawnAndStatesComeBack)
{
    BitmapFont latin, cyrillic;
    ASSERT_TRUE(latin.LoadFromResource("newfont.fnt"));
    ASSERT_TRUE(cyrillic.LoadFromResource("rusfont.fnt"));
    CachedText latinText, cyrillicText;
    latinText.SetFont(&latin);
    cyrillicText.SetFont(&cyrillic);
    latinText.AddText("Ashgrove Hall \xE0 l'\xE9t\xE9: AV Wa", 8, 8, 1, 1, 0, 1, 1);
    // "Усадьба у воды" in Windows-1251.
    cyrillicText.AddText("\xD3\xF1\xE0\xE4\xFC\xE1\xE0 \xF3 \xE2\xEE\xE4\xFB", 8, 64, 1, 1, 1, 1, 1);

    IDirect3DDevice9* pDevice = m_Device.Device();
    SetOtherStates();
    ASSERT_TRUE(SUCCEEDED(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000 | kBackground, 1.0f, 0)));
    ASSERT_TRUE(SUCCEEDED(pDevice->BeginScene()));
    // Two batches with different fonts are drawn one after the other, so the second must not
    // depend on states the first has put back.
    latinText.Draw();
    cyrillicText.Draw();
    pDevice->EndScene();
    ExpectOtherStates();
    EXPECT_TRUE(m_Device.SaveBackBuffer(TestPaths::Output("CachedText.png")));

    // Yellow text in the upper line, white in the lower, background between
    // and beyond the lines' ends.
    const std::vector<uint32_t> pixels = m_Device.ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // The text starts at x = 8, so its width plus 16 leaves 8 pixels of margin behind its end. The
    // same limit holds for the lower line, whose text therefore has to stay shorter than the
    // upper.
    const int nLatinWidth = static_cast<int>(latinText.MeasureText(latinText.GetEntries()[0].m_Text.c_str(), 1));
    int nYellow = 0, nWhite = 0, nStray = 0;
    for (UINT y = 0; y < m_Device.Height(); ++y)
        for (UINT x = 0; x < m_Device.Width(); ++x)
        {
            const uint32_t pixel = m_Device.PixelAt(pixels, x, y);
            if (y < 8 || (y >= 54 && y < 62) || x >= UINT(nLatinWidth + 16))
                nStray += !ColoursNear(pixel, kBackground);
            else if (y < 54)
                nYellow += ColoursNear(pixel, 0xFFFF00, 24);
            else
                nWhite += ColoursNear(pixel, 0xFFFFFF, 24);
        }
    EXPECT_GT(nYellow, 1000);
    EXPECT_GT(nWhite, 800);
    EXPECT_EQ(nStray, 0);
    // Every byte has a glyph; the spaces are quads of no size.
    EXPECT_EQ(latinText.GetQuadCount(), static_cast<int>(latinText.GetEntries()[0].m_Text.size()));
    // The fonts are released while the device is still there and set in the cache.
    latin.Release();
    cyrillic.Release();
}

TEST_F(TextDrawing, RectangleIsBlendedAndStatesComeBack)
{
    IDirect3DDevice9* pDevice = m_Device.Device();
    SetOtherStates();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Culling and the depth test could hide a rectangle, so they start at values that must come
    // back as well.
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    cache.SetRenderState(D3DRS_ZFUNC, D3DCMP_NEVER);
    ASSERT_TRUE(SUCCEEDED(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0)));
    ASSERT_TRUE(SUCCEEDED(pDevice->BeginScene()));
    // Given no device, the rectangle is drawn on the one in the cache. Half-transparent red over
    // black gives 0x80 in the red channel.
    Font::DrawRect(nullptr, 10, 10, 50, 30, 1, 0, 0, 0.5f);
    Font::DrawRect(pDevice, 60, 10, 70, 30, 0, 1, 0, 1);
    pDevice->EndScene();
    ExpectOtherStates();
    EXPECT_EQ(cache.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));
    EXPECT_EQ(cache.GetRenderState(D3DRS_ZFUNC), DWORD(D3DCMP_NEVER));

    const std::vector<uint32_t> pixels = m_Device.ReadPixels();
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(ColoursNear(m_Device.PixelAt(pixels, 20, 20), 0x800000))
        << std::hex << m_Device.PixelAt(pixels, 20, 20);
    EXPECT_TRUE(ColoursNear(m_Device.PixelAt(pixels, 65, 20), 0x00FF00))
        << std::hex << m_Device.PixelAt(pixels, 65, 20);
    // The four numbers are two corners, not a corner and a size: as a size, 50 by 30 from (10, 10)
    // would cover both of these pixels.
    EXPECT_TRUE(ColoursNear(m_Device.PixelAt(pixels, 55, 20), 0x000000));
    EXPECT_TRUE(ColoursNear(m_Device.PixelAt(pixels, 20, 35), 0x000000));
}

// With no device given and none in the cache the call has to return without drawing; coming back
// from it is the whole test.
TEST(TextDrawingWithoutDevice, RectangleIsSkipped)
{
    CDeviceStateCache::Instance().SetDevice(nullptr);
    Font::DrawRect(nullptr, 0, 0, 10, 10, 1, 1, 1, 1);
}
