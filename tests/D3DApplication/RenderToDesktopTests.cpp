// The desktop under the render-to-desktop wallpaper, in Wine's prefix and
// put back afterwards, and the overlay renderer's YUV packing.

#include "D3DApplication/OverlayRenderer.h"
#include "Engine/D3DApplication/RenderToDesktop.h"
#include "DesktopTestSupport.h"

#include "Engine/Utils/Registry.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const char kDesktopKey[] = "Control Panel\\Desktop";

// Starts each test from a known wallpaper, style and background colour, with a recording renderer
// in place of the real overlay, so that a test can compare the desktop before and after
// RestoreDesktop.
class DesktopState : public testing::Test
{
protected:
    void SetUp() override
    {
        // A known start: a wallpaper of the user's, the style "0", grey.
        SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(kUsers), SPIF_SENDCHANGE);
        RegistryWriteString(HKEY_CURRENT_USER, kDesktopKey, "WallpaperStyle", "0", false);
        SetBackgroundColour(kGrey);
        m_Desktop.SetChangeDesktopColour(true);
        m_Desktop.SetInUse(true);
        auto pRenderer = std::make_unique<RecordingDesktopRenderer>();
        // The pointer is taken before the move, as m_Desktop owns the renderer from then on; it is
        // valid only while m_Desktop keeps that renderer.
        m_pRenderer = pRenderer.get();
        m_Desktop.SetRenderer(std::move(pRenderer));
    }
    std::string Style()
    {
        std::string style;
        // A missing value gets a text of its own, so that it cannot be confused with an empty
        // style.
        return ReadWallpaperStyle(style) ? style : "(none)";
    }

    static constexpr const char* kUsers = "C:\\windows\\users wallpaper.bmp";
    static constexpr COLORREF kGrey = 0x00505050;
    // Declared before m_Desktop, so it is built before SetUp changes anything and destroyed after
    // m_Desktop is gone.
    DesktopStateGuard m_Guard;
    RenderToDesktop m_Desktop;
    RecordingDesktopRenderer* m_pRenderer = nullptr;
};

TEST_F(DesktopState, TheBackgroundBitmapLiesBesideTheProgram)
{
    const std::string& path = m_Desktop.GetBackgroundPath();
    // "\Background.bmp" has 15 characters. The check ensures that something precedes it and keeps
    // the subtraction below from wrapping round.
    ASSERT_GT(path.size(), 15u);
    EXPECT_EQ("\\Background.bmp", path.substr(path.size() - 15));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str())) << path << " made by the build";
}

TEST_F(DesktopState, SaveSetShowAndRestoreRoundTrip)
{
    ASSERT_EQ(S_OK, m_Desktop.SaveDesktop());
    ASSERT_EQ(S_OK, m_Desktop.SetDesktopBackground());
    EXPECT_EQ("2", Style());
    EXPECT_FALSE(HasOtherWallpaperStyle());
    EXPECT_EQ(m_Desktop.GetBackgroundPath(), CurrentWallpaper());
    ASSERT_EQ(S_OK, m_Desktop.ShowOverlay());
    // Compares the whole list, so a second Show or another colour fails as well.
    EXPECT_EQ(std::vector<COLORREF>{kDesktopKeyColour}, m_pRenderer->Shows);
    EXPECT_EQ(kDesktopKeyColour, GetSysColor(COLOR_BACKGROUND));

    ASSERT_EQ(S_OK, m_Desktop.RestoreDesktop());
    EXPECT_EQ("0", Style());
    EXPECT_EQ(kUsers, CurrentWallpaper());
    EXPECT_EQ(kGrey, GetSysColor(COLOR_BACKGROUND));
}

// Wallpaper, style and colour are judged separately on restore: one that no longer has the value
// set by the program is left alone, the others go back.
TEST_F(DesktopState, WhatTheUserChangedMeanwhileStays)
{
    ASSERT_EQ(S_OK, m_Desktop.SaveDesktop());
    m_Desktop.SetDesktopBackground();
    m_Desktop.ShowOverlay();
    const char* pszNew = "C:\\windows\\another.bmp";
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(pszNew), SPIF_SENDCHANGE);
    SetBackgroundColour(0x00203040);

    ASSERT_EQ(S_OK, m_Desktop.RestoreDesktop());
    EXPECT_EQ(pszNew, CurrentWallpaper());
    EXPECT_EQ(0x00203040u, GetSysColor(COLOR_BACKGROUND));
    EXPECT_EQ("0", Style()) << "the style is still ours, so it goes back";
}

TEST_F(DesktopState, AMissingStyleIsMissingAgainAfterRestore)
{
    // Restoring must delete the value again here, as writing an empty one would not bring back the
    // state before the save.
    RegistryDeleteValue(HKEY_CURRENT_USER, kDesktopKey, "WallpaperStyle", false);
    EXPECT_TRUE(HasOtherWallpaperStyle());
    ASSERT_EQ(S_OK, m_Desktop.SaveDesktop());
    m_Desktop.SetDesktopBackground();
    EXPECT_FALSE(HasOtherWallpaperStyle());
    ASSERT_EQ(S_OK, m_Desktop.RestoreDesktop());
    EXPECT_EQ("(none)", Style());
    EXPECT_TRUE(HasOtherWallpaperStyle());
}

TEST_F(DesktopState, RestoreWithoutSaveAndOverlayWithoutUseFail)
{
    // Nothing has been saved yet, so there is nothing to go back to.
    EXPECT_EQ(E_FAIL, m_Desktop.RestoreDesktop());
    m_Desktop.SetInUse(false);
    EXPECT_EQ(E_FAIL, m_Desktop.ShowOverlay());
    // The refused overlay must have no side effects: the renderer is not called and the background
    // colour stays grey.
    EXPECT_TRUE(m_pRenderer->Shows.empty());
    EXPECT_EQ(kGrey, GetSysColor(COLOR_BACKGROUND));
}

TEST_F(DesktopState, AMissingBackgroundBitmapIsLogged)
{
    m_Desktop.SetBackgroundPath("C:\\no such folder\\Background.bmp");
    ASSERT_EQ(S_OK, m_Desktop.SaveDesktop());
    // Capturing begins after the save, so the message found can only come from the steps below.
    const LogCapture log;
    m_Desktop.SetDesktopBackground();
    EXPECT_TRUE(log.Contains("Failed to set the desktop background \"C:\\no such folder\\Background.bmp\".\n"))
        << log.Text();
    // Restoring must still leave the user's wallpaper in place after the failed change.
    m_Desktop.RestoreDesktop();
    EXPECT_EQ(kUsers, CurrentWallpaper());
}

// X8R8G8B8 rows with a padded pitch.
struct Frame
{
    Frame(uint32_t nWidth, uint32_t nHeight, uint32_t nPadding)
        : nPitch(nWidth * 4 + nPadding), Bytes(static_cast<size_t>(nPitch) * nHeight, 0xEE)
    {
    }
    void Set(uint32_t x, uint32_t y, uint32_t rgb)
    {
        // Steps by the pitch, not the width: with 5 pixels and 12 bytes of padding the pitch is
        // 32, so pixel (1, 1) starts at byte 36.
        uint8_t* p = &Bytes[static_cast<size_t>(y) * nPitch + x * 4];
        // X8R8G8B8 is a little-endian 32-bit value, so blue comes first in memory and the unused
        // byte last.
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = (rgb >> 16) & 0xFF;
        p[3] = 0;
    }
    // Must stay declared before Bytes, whose size is computed from it during construction.
    uint32_t nPitch;
    std::vector<uint8_t> Bytes;
};

// Checks two things for each colour: the exact bytes expected from the integer formulas, and their
// distance from the BT.601 values. White shows why a tolerance is needed: it yields a Y of 233,
// where BT.601 has 235.
TEST(YuvPacking, ConvertedColoursAreBt601WithinTwo)
{
    // Each colour as a pair of equal pixels: then U and V are that colour's.
    const struct
    {
        uint32_t rgb;
        uint8_t y, u, v; // the integer formulas' own results
    } rows[] = {
        {0x000000, 16, 128, 128}, {0xFFFFFF, 233, 129, 129}, {0xFF0000, 79, 91, 239},
        {0x00FF00, 145, 55, 35},  {0x0000FF, 41, 239, 111},  {0x808080, 126, 128, 128},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.rgb);
        Frame frame(2, 1, 0);
        frame.Set(0, 0, row.rgb);
        frame.Set(1, 0, row.rgb);
        uint8_t out[4] = {};
        ConvertRgbFrame(frame.Bytes.data(), frame.nPitch, out, 4, 2, 1, YuvLayout::Uyvy);
        // UYVY stores a pair as U, Y0, V, Y1; with two equal pixels both Y bytes must match.
        EXPECT_EQ(row.u, out[0]);
        EXPECT_EQ(row.y, out[1]);
        EXPECT_EQ(row.v, out[2]);
        EXPECT_EQ(row.y, out[3]);
        const Yuv exact = Bt601Rounded((row.rgb >> 16) & 0xFF, (row.rgb >> 8) & 0xFF, row.rgb & 0xFF);
        EXPECT_LE(std::fabs(out[1] - exact.y), 2.0);
        EXPECT_LE(std::fabs(out[0] - exact.u), 2.0);
        EXPECT_LE(std::fabs(out[2] - exact.v), 2.0);
    }
}

// The truncating shifts lose up to 3 on mixed colours.
TEST(YuvPacking, ARampStaysWithinThreeOfBt601)
{
    Frame frame(512, 1, 0);
    // Halving x gives both pixels of a pair the same colour, so averaging U and V changes nothing.
    // Pixels 200 and 201 both get red 100, green 155 and blue 50, which is what the loop below
    // expects for pair 100.
    for (uint32_t x = 0; x < 512; ++x)
        frame.Set(x, 0, ((x / 2) << 16) | ((255 - x / 2) << 8) | (x / 4));
    // Two bytes for each pixel, so the one row fills the pitch of 1024 exactly.
    std::vector<uint8_t> out(512 * 2);
    ConvertRgbFrame(frame.Bytes.data(), frame.nPitch, out.data(), 1024, 512, 1, YuvLayout::Uyvy);
    for (uint32_t pair = 0; pair < 256; ++pair)
    {
        const Yuv exact =
            Bt601Rounded(static_cast<int>(pair), static_cast<int>(255 - pair), static_cast<int>(pair / 2));
        EXPECT_LE(std::fabs(out[pair * 4 + 1] - exact.y), 3.0) << pair;
        EXPECT_LE(std::fabs(out[pair * 4 + 0] - exact.u), 3.0) << pair;
        EXPECT_LE(std::fabs(out[pair * 4 + 2] - exact.v), 3.0) << pair;
    }
}

TEST(YuvPacking, PackingAveragesEachPairAndKeepsToThePitch)
{
    // Odd width (the last pixel has no pair), padded rows on both sides.
    Frame frame(5, 2, 12);
    for (uint32_t y = 0; y < 2; ++y)
    {
        // PackYuvFrame takes pixels that are already converted, with Y in the red byte, V in green
        // and U in blue. The factors keep each channel within 0 to 255 for x up to 4.
        for (uint32_t x = 0; x < 5; ++x)
            frame.Set(x, y, ((100 + 10 * x + y) << 16) | ((20 * x) << 8) | (200 - 30 * x));
    }
    const uint32_t nDestPitch = 16;
    // The filler 0x77 shows up any byte written outside the pairs.
    std::vector<uint8_t> out(nDestPitch * 2, 0x77);
    PackYuvFrame(frame.Bytes.data(), frame.nPitch, out.data(), nDestPitch, 5, 2, YuvLayout::Uyvy);
    for (uint32_t y = 0; y < 2; ++y)
    {
        for (uint32_t pair = 0; pair < 2; ++pair)
        {
            const uint8_t* q = &out[y * nDestPitch + pair * 4];
            const uint32_t x0 = pair * 2, x1 = x0 + 1;
            // In row 0, pixels 0 and 1 have U 200 and 170, V 0 and 20, Y 100 and 110, so the first
            // pair is 185, 100, 10, 110. The two Y values are kept apart; only U and V are
            // averaged.
            EXPECT_EQ((200 - 30 * x0 + 200 - 30 * x1) / 2, q[0]) << "U " << y << "," << pair;
            EXPECT_EQ(100 + 10 * x0 + y, q[1]) << "Y0";
            EXPECT_EQ((20 * x0 + 20 * x1) / 2, q[2]) << "V";
            EXPECT_EQ(100 + 10 * x1 + y, q[3]) << "Y1";
        }
        // Two pairs take 8 bytes; the rest of the row, including where the fifth pixel would go,
        // must keep the filler.
        for (uint32_t nByte = 8; nByte < nDestPitch; ++nByte)
            EXPECT_EQ(0x77, out[y * nDestPitch + nByte]) << "past the pairs of row " << y;
    }

    // YUY2 takes the same values as Y0 U Y1 V.
    std::vector<uint8_t> yuy2(nDestPitch * 2);
    PackYuvFrame(frame.Bytes.data(), frame.nPitch, yuy2.data(), nDestPitch, 5, 2, YuvLayout::Yuy2);
    // The first pair is enough to show the byte order, since the values themselves were checked
    // above.
    EXPECT_EQ(out[1], yuy2[0]);
    EXPECT_EQ(out[0], yuy2[1]);
    EXPECT_EQ(out[3], yuy2[2]);
    EXPECT_EQ(out[2], yuy2[3]);
}
} // namespace
