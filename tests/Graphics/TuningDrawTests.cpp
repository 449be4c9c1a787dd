// The tuning editor's drawing and tuned textures: layout read from the
// cached text without a device, pictures on the real device.

#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <set>
#include <string>
#include <vector>

#include "Engine/Graphics/BitmapFont.h"
#include "Engine/Graphics/CachedText.h"
#include "Engine/Graphics/TuningControlDraw.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Format.h"
#include "Graphics/TunedTexture.h"
#include "Engine/Utils/TuningControl.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"
#include "Support/SuiteDevice.h"
#include "TestFontFile.h"
#include "Utils/TuningTestText.h"

namespace
{
using Strings = std::vector<std::string>;

// Matches the whole text of an entry and returns the first one, or null. Where a text occurs
// twice, as the selected name does in the header and in its row, the caller must tell them apart
// by position.
const CachedText::TextEntry* FindEntry(const CachedText& text, const std::string& piece)
{
    for (const CachedText::TextEntry& entry : text.GetEntries())
        if (entry.m_Text == piece)
            return &entry;
    return nullptr;
}

// Line height 20; no device, so only the glyph table loads.
class TuningDrawLayout : public testing::Test
{
protected:
    void SetUp() override
    {
        // The cache is shared by the whole process and may still hold a device from an earlier
        // test, so it is cleared before the font loads.
        CDeviceStateCache::Instance().SetDevice(nullptr);
        const std::vector<uint8_t> bytes = MakeLayoutFont().Bytes();
        m_Font.LoadFromMemory(bytes.data(), bytes.size());
        // The heights expected below are multiples of this, so a different font stops the test
        // here instead of failing every position.
        ASSERT_EQ(m_Font.GetLineHeight(), 20u);
        m_Text.SetFont(&m_Font);
    }

    // Declared before the text that points to it, so it is destroyed after it.
    BitmapFont m_Font;
    CachedText m_Text;
};
} // namespace

// Reading the settings also writes to the tree: what the text does not give is created with its
// default, which the later checks look for.
TEST(TuningDrawSettings, ReadFromTheTreeWithDefaults)
{
    TuningControl tree;
    ASSERT_TRUE(TuningTestText::Parse(tree, "Tuning.TabShift 15.9\nTuning.Colors.Leaves.g 0.25\n"
                                            "Tuning.EnableBackground 0\nEditor.FontScale 0"));
    const TuningControl::CDrawSettings settings(tree, "Tuning");
    // The fraction is cut off, not rounded: 15.9 would round to 16.
    EXPECT_EQ(settings.nTabShift, 15);
    EXPECT_EQ(settings.leaves.g, 0.25f);
    // Just g was given for this colour; the other components fall back one by one.
    EXPECT_EQ(settings.leaves.r, 0.16f);
    EXPECT_EQ(settings.leaves.a, 1.0f);
    EXPECT_FALSE(settings.bEnableBackground);
    EXPECT_EQ(settings.activeAdd.r, 0.79f);
    EXPECT_EQ(settings.filter.b, 0.5f);
    EXPECT_EQ(settings.fBackgroundMarginX, 3.0f);
    EXPECT_EQ(settings.fBackgroundMarginY, 5.0f);
    // The FontScale of 0 in the text belongs to the prefix "Editor" and must not leak into
    // "Tuning".
    EXPECT_EQ(settings.fFontScale, 1.0f);
    EXPECT_EQ(settings.fPosX, 10.0f);
    EXPECT_EQ(settings.fPosY, 240.0f);
    EXPECT_EQ(settings.nShownRows, 7);
    // Missing variables are created and marked used; existing ones keep
    // their values.
    EXPECT_TRUE(tree.Exists("Tuning.Colors.BackgroundColor.b"));
    EXPECT_EQ(tree.GetSaveText().find("#Tuning"), std::string::npos);
    // The same tree read under the other prefix: an explicit 0 is kept and not taken for a missing
    // value.
    EXPECT_EQ(TuningControl::CDrawSettings(tree, "Editor").fFontScale, 0.0f);
}

TEST_F(TuningDrawLayout, RowsAroundTheCursor)
{
    TuningControl tree;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += FormatString("L%02d %d\n", i, i);
    ASSERT_TRUE(TuningTestText::Parse(tree, text));
    // Comes before the drawing and the row count, since building the settings adds the "Tuning"
    // branch that takes up row 1.
    const TuningControl::CDrawSettings settings(tree, "Tuning");
    // Row 0 is the root, row 1 the closed "Tuning" branch, then the leaves.
    tree.SelectPath({"L18"}, -1);
    // L18 lies two rows below its own number, behind the root and the branch. The heights expected
    // below are measured from this row.
    ASSERT_EQ(tree.GetCursorRow(), 20);
    TuningDraw::Draw(tree, m_Text, settings);

    // A row is drawn as several entries at one height; the set reduces them to one value per row.
    std::set<float> ys;
    Strings names;
    for (const CachedText::TextEntry& entry : m_Text.GetEntries())
    {
        ys.insert(entry.m_fY);
        // The height test leaves out the header, which repeats the selected leaf's name at 60.5.
        if (entry.m_Text.size() == 3 && entry.m_Text[0] == 'L' && entry.m_fY > 60.5f)
            names.push_back(entry.m_Text);
    }
    // The header 9 lines above the cursor row, rows 13 to 27 around it.
    std::set<float> expected{60.5f};
    // Seven rows on either side of the cursor, the default of nShownRows. Row 13 lies at 240.5 - 7
    // * 20 = 100.5 and row 27 at 380.5.
    for (int nRow = 13; nRow <= 27; ++nRow)
        expected.insert(240.5f + static_cast<float>(nRow - 20) * 20.0f);
    EXPECT_EQ(ys, expected);
    Strings leaves;
    // Rows 13 to 27 less the two leading rows give leaves 11 to 25, in drawing order.
    for (int i = 11; i <= 25; ++i)
        leaves.push_back(FormatString("L%02d", i));
    EXPECT_EQ(names, leaves);

    const CachedText::TextEntry& header = m_Text.GetEntries().front();
    EXPECT_EQ(header.m_Text, "L18");
    EXPECT_EQ(header.m_fX, 10.5f);
    EXPECT_EQ(header.m_fY, 60.5f);
    EXPECT_EQ(header.m_fRed, 0.70f);

    // The cursor row: indented one step, brightened, with its details.
    const CachedText::TextEntry* pName = nullptr;
    // The header has the same text, so the height picks out the row's entry.
    for (const CachedText::TextEntry& entry : m_Text.GetEntries())
        if (entry.m_Text == "L18" && entry.m_fY == 240.5f)
            pName = &entry;
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(pName->m_fX, 25.5f);
    // The leaf red of 0.16 plus the active row's 0.79; the sum is rounded, hence the tolerant
    // comparison.
    EXPECT_FLOAT_EQ(pName->m_fRed, 0.95f);
    EXPECT_EQ(pName->m_fGreen, 1.0f);
    EXPECT_EQ(pName->m_fAlpha, 1.0f);
    const CachedText::TextEntry* pDetails = FindEntry(m_Text, "(1.0000000000)");
    ASSERT_NE(pDetails, nullptr);
    EXPECT_EQ(pDetails->m_fY, 240.5f);
    EXPECT_NE(FindEntry(m_Text, "18.0000000000"), nullptr);
    const CachedText::TextEntry* pOther = FindEntry(m_Text, "L11");
    ASSERT_NE(pOther, nullptr);
    // A leaf away from the cursor keeps the plain 0.16, so the brightening stays on the selected
    // row.
    EXPECT_EQ(pOther->m_fRed, 0.16f);
}

TEST_F(TuningDrawLayout, BranchesVectorsAndDetails)
{
    TuningControl tree;
    ASSERT_TRUE(TuningTestText::Parse(tree, "Fog.Color[] 1;2\nFog.Density 0.5 <0, 1>\nFog.Steps 3 (int)\n"
                                            "Fog.Near 2 0.01 <1,>\nFog.On 1 (bool)"));
    const TuningControl::CDrawSettings settings(tree, "Tuning");
    // Typed in capitals although the names are in mixed case: the Fog rows must still be drawn,
    // and the header shows the filter as typed.
    tree.GetFilter().SetText("FOG.");
    // Both the vector and its branch have to be open, or the element rows would not be drawn.
    tree.FindNode("Fog.Color")->SetOpen(true);
    tree.GetRoot().FindBranch("Fog")->SetOpen(true);
    struct Case
    {
        Strings path;
        // Index of the selected vector element, or -1 to select the variable or branch itself.
        int nElement;
        Strings pieces;
    };
    // Pieces are whole entries, so punctuation and values are listed apart. Floats show ten
    // decimals and an int none. The details hold the step, 1 unless the text gives one, then the
    // range, with ".." for an open end: "0.01 <1,>" becomes "(0.0100000000 [1.0000000000 - ..])".
    const Case cases[] = {
        {{"Fog"}, -1, {"Fog", " (FOG.)", "-  --------", "- Fog", "- Color", "[", "0", "] = ", "1.0000000000", "(..)"}},
        {{"Fog", "Color"}, -1, {"(1.0000000000)"}},
        {{"Fog", "Color"}, 1, {"[", "1", "2.0000000000", "(..)"}},
        {{"Fog", "Density"},
         -1,
         {"Density", " = ", "0.5000000000", " ", "(1.0000000000 [0.0000000000 - 1.0000000000])"}},
        {{"Fog", "Steps"}, -1, {"3", "(1)"}},
        {{"Fog", "Near"}, -1, {"(0.0100000000 [1.0000000000 - ..])"}},
        {{"Fog", "On"}, -1, {"true"}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.pieces.front());
        tree.SelectPath(row.path, row.nElement);
        // Without this, entries left from the previous case could satisfy the search.
        m_Text.Clear();
        TuningDraw::Draw(tree, m_Text, settings);
        for (const std::string& piece : row.pieces)
            EXPECT_NE(FindEntry(m_Text, piece), nullptr) << piece;
    }
    // A bool has no details; without details shown only ".." remains.
    tree.SelectPath({"Fog", "On"}, -1);
    m_Text.Clear();
    TuningDraw::Draw(tree, m_Text, settings);
    const CachedText::TextEntry* pBool = FindEntry(m_Text, "true");
    ASSERT_NE(pBool, nullptr);
    for (const CachedText::TextEntry& entry : m_Text.GetEntries())
    {
        if (entry.m_fY == pBool->m_fY)
        {
            // With position 0, rfind looks at the start alone, so it returns 0 exactly when the
            // entry begins with a bracket, as details do.
            EXPECT_NE(entry.m_Text.rfind('(', 0), 0u) << entry.m_Text;
        }
    }
    tree.SelectPath({"Fog", "Density"}, -1);
    tree.OnKey('X');
    tree.OnKey('I');
    m_Text.Clear();
    TuningDraw::Draw(tree, m_Text, settings);
    // The same text was found for Density in the cases above, so its absence comes from the two
    // keys.
    EXPECT_EQ(FindEntry(m_Text, "(1.0000000000 [0.0000000000 - 1.0000000000])"), nullptr);
}

TEST(TunedTexture, EnableGatesEverything)
{
    TuningControl tree;
    // The null texture is harmless because the missing Enable counts as off and the function stops
    // there.
    DrawTunedTexture(tree, nullptr, "Debug");
    DrawTunedTexture(tree, nullptr, "Debug.");
    EXPECT_TRUE(tree.Exists("Debug.Enable"));
    // A prefix with or without its final dot must lead to the same variables, not to a name with
    // two dots.
    EXPECT_FALSE(tree.Exists("Debug..Enable"));
    // The placement variables are not created while drawing is off, so an unused texture adds just
    // its switch to the tree.
    for (const char* pszName : {"Debug.X", "Debug.Y", "Debug.Width", "Debug.Height", "Debug.Alpha"})
        EXPECT_FALSE(tree.Exists(pszName)) << pszName;
}

// --- On the real device ----------------------------------------------------

namespace
{
// Three different channels, none of them zero, so black backgrounds and blended pixels stand out
// from the untouched screen.
constexpr D3DCOLOR kClear = D3DCOLOR_XRGB(60, 90, 120);

class TuningOnScreen : public SuiteDevice<640, 480>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        // The base may leave no device, and the clear is skipped then.
        if (m_pDevice)
            m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kClear, 1.0f, 0);
    }
};
} // namespace

TEST_F(TuningOnScreen, EditorOverATree)
{
    BitmapFont font;
    ASSERT_TRUE(font.LoadFromFile(TestPaths::Output("NewFont.fnt").c_str()));
    CachedText text;
    text.SetFont(&font);

    TuningControl tree;
    ASSERT_TRUE(TuningTestText::Parse(tree, "Tuning.EnableDraw 1 (bool)\nTuning.FontScale 0.5\n"
                                            "Water.Waves[] 1;2.5;3\nWater.Speed 4 0.1 <0, 10>\n"
                                            "Water.Reflection 1 (bool)\nFog.Density 0.02 0.001\n"
                                            "Fog.Mode 1 (int) {Linear=1} {Exp=2}\nCamera.Fov 60 <10, 120>"));
    tree.GetRoot().FindBranch("Water")->SetOpen(true);
    tree.FindNode("Water.Waves")->SetOpen(true);
    tree.GetRoot().FindBranch("Fog")->SetOpen(true);
    // Selects the second element, 2.5, which lies inside two opened branches and so is drawn.
    tree.SelectPath({"Water", "Waves"}, 1);
    const TuningControl::CDrawSettings settings(tree, "Tuning");

    m_pDevice->BeginScene();
    // This fills the cached text; the following call is what puts it on the screen, so both stand
    // inside the scene.
    TuningDraw::Draw(tree, text, settings);
    text.Draw();
    m_pDevice->EndScene();
    ASSERT_TRUE(s_pDevice->SaveBackBuffer(TestPaths::Output("TuningEditor.png")));

    const std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // The row backgrounds are black; the screen beyond the text is not.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 53, 263), 0x000000));
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 630, 250), kClear));
    // Counts nearly white pixels with a wide tolerance, as smoothed glyph edges are seldom pure
    // white.
    int nBright = 0;
    for (const uint32_t pixel : pixels)
        nBright += ColoursNear(pixel, 0xFFFFFF, 90) ? 1 : 0;
    EXPECT_GT(nBright, 10) << "the selected row is brightened";
}

TEST_F(TuningOnScreen, TunedTextureBlendsOverTheScreen)
{
    ComPtr<IDirect3DTexture9> pTexture;
    ASSERT_HRESULT_SUCCEEDED(
        m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr));
    D3DLOCKED_RECT locked;
    ASSERT_HRESULT_SUCCEEDED(pTexture->LockRect(0, &locked, nullptr, 0));
    // Pitch is in bytes while the pointer steps over 4-byte pixels, hence the division. The red is
    // fully opaque, so any transparency must come from the Alpha variable.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            static_cast<uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = 0xFFFF0000;
    pTexture->UnlockRect(0);

    TuningControl tree;
    // X is cut to 20, so the picture covers columns 20 to 59 and rows 30 to 79. Rounding to 21
    // would leave column 20 uncovered and fill column 60.
    ASSERT_TRUE(TuningTestText::Parse(tree, "Shadow.Enable 1\nShadow.X 20.7\nShadow.Y 30\nShadow.Width 40\n"
                                            "Shadow.Height 50\nShadow.Alpha 128"));
    m_pDevice->BeginScene();
    DrawTunedTexture(tree, pTexture.Get(), "Shadow.");
    m_pDevice->EndScene();

    const std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // An alpha of 128 is about one half, giving red (255 + 60) / 2 = 157, green 45 and blue 60. As
    // 128/255 is slightly more than half, the comparisons allow a difference of 4.
    const uint32_t half = D3DCOLOR_XRGB((255 + 60) / 2, 90 / 2, 120 / 2);
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 20, 30), half, 4));
    // The last covered pixel in both directions; the checks after it look just past the right,
    // left and bottom edges.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 59, 79), half, 4));
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 60, 50), kClear));
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 19, 50), kClear));
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 30, 80), kClear));
}
