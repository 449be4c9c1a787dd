// The icon's pixels become the device cursor: transparent where the mask is
// set, opaque colour elsewhere; full screen with the cursor shown only.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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

// A colour icon of the size with its hot spot at (3, 5): one colour
// everywhere but the top-left pixel, which the mask makes transparent.
constexpr uint32_t kIconColour = 0x00C08040;

HICON MakeIcon(UINT nWidth, UINT nHeight)
{
    const UINT nMaskStride = (nWidth + 15) / 16 * 2; // monochrome rows are word aligned
    std::vector<uint8_t> mask(static_cast<size_t>(nMaskStride) * nHeight, 0);
    mask[0] = 0x80;
    const std::vector<uint32_t> colour(static_cast<size_t>(nWidth) * nHeight, kIconColour);
    ICONINFO info = {};
    info.fIcon = FALSE;
    info.xHotspot = 3;
    info.yHotspot = 5;
    info.hbmMask = CreateBitmap(static_cast<int>(nWidth), static_cast<int>(nHeight), 1, 1, mask.data());
    info.hbmColor = CreateBitmap(static_cast<int>(nWidth), static_cast<int>(nHeight), 1, 32, colour.data());
    const HICON hIcon = CreateIconIndirect(&info);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return hIcon;
}

// Keeps what the device is handed as its cursor.
class CursorCapture : public RecordingDevice
{
public:
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT x, UINT y, IDirect3DSurface9* pBitmap) override
    {
        D3DSURFACE_DESC desc = {};
        D3DLOCKED_RECT locked = {};
        if (pBitmap && SUCCEEDED(pBitmap->GetDesc(&desc)) && SUCCEEDED(pBitmap->LockRect(&locked, nullptr, 0)))
        {
            nWidth = desc.Width;
            nHeight = desc.Height;
            pixels.clear();
            for (UINT row = 0; row < desc.Height; ++row)
            {
                const auto* pRow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                     static_cast<size_t>(row) * locked.Pitch);
                pixels.insert(pixels.end(), pRow, pRow + desc.Width);
            }
            pBitmap->UnlockRect();
        }
        nHotX = x;
        nHotY = y;
        return RecordingDevice::SetCursorProperties(x, y, pBitmap);
    }
    uint32_t At(UINT x, UINT y) const { return pixels[static_cast<size_t>(y) * nWidth + x]; }

    UINT nWidth = 0, nHeight = 0, nHotX = 0, nHotY = 0;
    std::vector<uint32_t> pixels;
};

// Devices take cursors only in powers of two, each side on its own; the
// pointer of a larger system setting (48 pixels at 150 %) is one of
// another size. The icon sits at the top left, the rest is transparent.
TEST(DeviceCursor, AnyIconSizeGoesToTheDeviceInAPowerOfTwo)
{
    TestDevice real;
    ASSERT_NE(real.Device(), nullptr) << real.Error();
    const struct
    {
        UINT nWidth, nHeight, nSurfaceWidth, nSurfaceHeight;
    } cases[] = {{32, 32, 32, 32}, {48, 48, 64, 64}, {24, 40, 32, 64}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(std::to_string(row.nWidth) + " x " + std::to_string(row.nHeight));
        const HICON hIcon = MakeIcon(row.nWidth, row.nHeight);
        ASSERT_NE(hIcon, nullptr);
        EXPECT_EQ(CreateCursorTexture(real.Device(), hIcon), S_OK);

        CursorCapture device;
        EXPECT_EQ(CreateCursorTexture(&device, hIcon), S_OK);
        ASSERT_EQ(device.nWidth, row.nSurfaceWidth);
        ASSERT_EQ(device.nHeight, row.nSurfaceHeight);
        EXPECT_EQ(device.nHotX, 3u);
        EXPECT_EQ(device.nHotY, 5u);
        EXPECT_EQ(device.At(0, 0), 0u);
        EXPECT_EQ(device.At(1, 0), 0xFF000000u | kIconColour);
        EXPECT_EQ(device.At(row.nWidth - 1, row.nHeight - 1), 0xFF000000u | kIconColour);
        if (row.nSurfaceWidth > row.nWidth)
        {
            EXPECT_EQ(device.At(row.nWidth, 1), 0u);
        }
        if (row.nSurfaceHeight > row.nHeight)
        {
            EXPECT_EQ(device.At(1, row.nHeight), 0u);
        }
        DestroyIcon(hIcon);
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
