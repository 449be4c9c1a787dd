// The icon's pixels become the device cursor: transparent where the mask is
// set, opaque colour elsewhere; full screen with the cursor shown only.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "D3DApplication/DeviceCursor.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

namespace
{
TEST(DeviceCursor, ColourIconTakesColourWhereTheMaskIsClear)
{
    constexpr UINT kSide = 32;
    // Bottom-up rows: row 0 of the DIB is the cursor's bottom row.
    std::vector<uint32_t> mask(kSide * kSide, 0);
    std::vector<uint32_t> colour(kSide * kSide, 0x00123456);
    mask[(kSide - 1) * kSide + 0] = 0x00FFFFFF; // the cursor's top-left pixel
    colour[(kSide - 1) * kSide + 1] = 0x00ABCDEF;
    const std::vector<uint32_t> pixels = ConvertCursorPixels(mask.data(), colour.data(), kSide, kSide);
    ASSERT_EQ(pixels.size(), kSide * kSide);
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[1], 0xFFABCDEFu);
    EXPECT_EQ(pixels[kSide * kSide - 1], 0xFF123456u);
}

TEST(DeviceCursor, MonochromeIconTakesColourFromTheMasksLowerHalf)
{
    constexpr UINT kSide = 32;
    // 32 × 64 bottom-up: rows 32 to 63 are the AND mask (the icon's upper
    // half), rows 0 to 31 the colour.
    std::vector<uint32_t> mask(kSide * 2 * kSide, 0);
    for (UINT x = 0; x < kSide; ++x)
    {
        mask[(2 * kSide - 1) * kSide + x] = x % 2 ? 0x00FFFFFF : 0; // cursor row 0: every odd pixel masked
        mask[(kSide - 1) * kSide + x] = 0x00FFFFFF;                 // its colour: white
    }
    const std::vector<uint32_t> pixels = ConvertCursorPixels(mask.data(), nullptr, kSide, kSide);
    ASSERT_EQ(pixels.size(), kSide * kSide);
    EXPECT_EQ(pixels[0], 0xFFFFFFFFu);
    EXPECT_EQ(pixels[1], 0u);
    EXPECT_EQ(pixels[kSide], 0xFF000000u); // row 1: black, opaque
}

// A hidden window whose class has the arrow.
class ArrowWindow
{
public:
    ArrowWindow()
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = "DeviceCursorTestWindow";
        RegisterClassA(&wc);
        m_hWnd = CreateWindowA(wc.lpszClassName, "", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~ArrowWindow() { DestroyWindow(m_hWnd); }
    HWND m_hWnd;
};

TEST(DeviceCursor, FullScreenWithTheCursorShownSetsAndShowsIt)
{
    ArrowWindow window;
    ASSERT_NE(window.m_hWnd, nullptr);
    const struct
    {
        bool bShow;
        bool bWindowed;
        size_t nExpected;
    } cases[] = {{true, false, 1}, {true, true, 0}, {false, false, 0}};
    for (const auto& row : cases)
    {
        RecordingDevice device;
        ShowDeviceCursor(&device, window.m_hWnd, row.bShow, row.bWindowed);
        EXPECT_EQ(device.CountOf("SetCursorProperties"), row.nExpected) << row.bShow << row.bWindowed;
        EXPECT_EQ(device.CallTexts("ShowCursor"),
                  row.nExpected ? std::vector<std::string>{"ShowCursor(1)"} : std::vector<std::string>{});
    }
}

TEST(DeviceCursor, TheArrowBecomesTheRealDevicesCursor)
{
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    EXPECT_EQ(CreateCursorTexture(device.Device(), LoadCursorA(nullptr, IDC_ARROW)), S_OK);
    EXPECT_EQ(CreateCursorTexture(device.Device(), nullptr), E_FAIL);
}
} // namespace
