// The preview mode of the real front end inside a host window that the test
// makes, read back from the screen. Screen reads need the screen to
// themselves: this program runs alone.

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <ocidl.h>
#include <olectl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "FrontEndProcess.h"
#include "Support/TestPaths.h"

using namespace FrontEndProcess;

namespace
{
constexpr int kPictureWidth = 152;
constexpr int kPictureHeight = 112;
constexpr DWORD kWait = 15000;
constexpr DWORD kPaintWait = 400;

// 32-bit pixels, top row first, as 0x00RRGGBB.
struct TImage
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> pixels;

    int Channel(int x, int y, int nShift) const { return (pixels[y * nWidth + x] >> nShift) & 0xFF; }
};

// Handles the test thread's messages for the time.
void Pump(DWORD nMilliseconds)
{
    const DWORD nStart = GetTickCount();
    do
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - nStart < nMilliseconds);
}

// Draws into a 32-bit top-down DIB of the size and reads it back.
template <typename Draw>
TImage DrawImage(int nWidth, int nHeight, Draw draw)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = nWidth;
    info.bmiHeader.biHeight = -nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    const HDC hScreen = GetDC(nullptr);
    const HDC hDC = CreateCompatibleDC(hScreen);
    const HBITMAP hBitmap = CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    const HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    draw(hDC, hScreen);
    GdiFlush();
    TImage image;
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    const auto* pPixels = static_cast<const uint32_t*>(pBits);
    image.pixels.assign(pPixels, pPixels + nWidth * nHeight);
    for (uint32_t& pixel : image.pixels)
        pixel &= 0xFFFFFF;
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hDC);
    ReleaseDC(nullptr, hScreen);
    return image;
}

// The host's client area as the screen shows it.
TImage CaptureClient(HWND hWnd)
{
    RECT client;
    GetClientRect(hWnd, &client);
    POINT origin = {0, 0};
    ClientToScreen(hWnd, &origin);
    return DrawImage(client.right, client.bottom,
                     [&](HDC hDC, HDC hScreen)
                     { BitBlt(hDC, 0, 0, client.right, client.bottom, hScreen, origin.x, origin.y, SRCCOPY); });
}

// The preview JPEG as the OLE picture loader decodes it, drawn the way the
// front end draws it, at its own size.
TImage DecodedPicture()
{
    const std::string bytes = ReadFileText(WindowsPath(ASHGROVE_FRONTEND_PREVIEW));
    TImage image;
    const HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!hMemory || bytes.empty())
        return image;
    memcpy(GlobalLock(hMemory), bytes.data(), bytes.size());
    GlobalUnlock(hMemory);
    ComPtr<IStream> pStream;
    ComPtr<IPicture> pPicture;
    if (FAILED(CreateStreamOnHGlobal(hMemory, TRUE, pStream.GetAddressOf())) ||
        FAILED(OleLoadPicture(pStream.Get(), static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(pPicture.GetAddressOf()))))
        return image;
    OLE_XSIZE_HIMETRIC nWidth = 0;
    OLE_YSIZE_HIMETRIC nHeight = 0;
    pPicture->get_Width(&nWidth);
    pPicture->get_Height(&nHeight);
    return DrawImage(
        kPictureWidth, kPictureHeight,
        [&](HDC hDC, HDC)
        { pPicture->Render(hDC, 0, 0, kPictureWidth, kPictureHeight, 0, nHeight, nWidth, -nHeight, nullptr); });
}

// A 24-bit BMP for the reviewer.
void SaveBitmap(const TImage& image, const std::string& name)
{
    const std::string path = WindowsPath(TestPaths::Output(name));
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return;
    const int nStride = (image.nWidth * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + nStride * image.nHeight;
    info.biSize = sizeof(info);
    info.biWidth = image.nWidth;
    info.biHeight = image.nHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::fwrite(&file, sizeof(file), 1, pFile);
    std::fwrite(&info, sizeof(info), 1, pFile);
    std::vector<uint8_t> row(nStride, 0);
    for (int y = image.nHeight - 1; y >= 0; --y)
    {
        for (int x = 0; x < image.nWidth; ++x)
        {
            const uint32_t pixel = image.pixels[y * image.nWidth + x];
            row[x * 3] = pixel & 0xFF;
            row[x * 3 + 1] = (pixel >> 8) & 0xFF;
            row[x * 3 + 2] = (pixel >> 16) & 0xFF;
        }
        std::fwrite(row.data(), 1, row.size(), pFile);
    }
    std::fclose(pFile);
}

int LargestDifference(const TImage& a, const TImage& b)
{
    if (a.nWidth != b.nWidth || a.nHeight != b.nHeight || a.pixels.empty())
        return 256;
    int nLargest = 0;
    for (int y = 0; y < a.nHeight; ++y)
    {
        for (int x = 0; x < a.nWidth; ++x)
        {
            for (const int nShift : {0, 8, 16})
                nLargest = std::max(nLargest, std::abs(a.Channel(x, y, nShift) - b.Channel(x, y, nShift)));
        }
    }
    return nLargest;
}

// The mean of each channel over the blocks of a grid laid over the image.
std::vector<double> BlockMeans(const TImage& image, int nColumns, int nRows)
{
    std::vector<double> means(nColumns * nRows * 3, 0.0);
    std::vector<int> counts(nColumns * nRows, 0);
    for (int y = 0; y < image.nHeight; ++y)
    {
        for (int x = 0; x < image.nWidth; ++x)
        {
            const int nBlock = (y * nRows / image.nHeight) * nColumns + x * nColumns / image.nWidth;
            ++counts[nBlock];
            for (int c = 0; c < 3; ++c)
                means[nBlock * 3 + c] += image.Channel(x, y, c * 8);
        }
    }
    for (size_t i = 0; i < means.size(); ++i)
        means[i] /= std::max(1, counts[i / 3]);
    return means;
}

// The picture stretched to the size by the nearest pixel.
TImage Stretched(const TImage& picture, int nWidth, int nHeight)
{
    TImage image;
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.pixels.resize(nWidth * nHeight);
    for (int y = 0; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
            image.pixels[y * nWidth + x] =
                picture.pixels[(y * picture.nHeight / nHeight) * picture.nWidth + x * picture.nWidth / nWidth];
    }
    return image;
}

double LargestBlockDifference(const TImage& a, const TImage& b)
{
    const std::vector<double> meansA = BlockMeans(a, 10, 8);
    const std::vector<double> meansB = BlockMeans(b, 10, 8);
    double largest = 0;
    for (size_t i = 0; i < meansA.size(); ++i)
        largest = std::max(largest, std::abs(meansA[i] - meansB[i]));
    return largest;
}

// A plain top-level window whose client area is the preview area.
class CHost
{
public:
    CHost(int nWidth, int nHeight, COLORREF colour = RGB(255, 0, 255))
    {
        m_hBrush = CreateSolidBrush(colour);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = m_hBrush;
        windowClass.lpszClassName = L"AshgrovePreviewHost";
        UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
        RegisterClassW(&windowClass);
        m_hWnd = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Preview host",
                                 WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, nWidth, nHeight, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        Pump(100);
    }
    ~CHost()
    {
        Destroy();
        DeleteObject(m_hBrush);
    }
    CHost(const CHost&) = delete;
    CHost& operator=(const CHost&) = delete;

    HWND Hwnd() const { return m_hWnd; }
    std::string Number() const { return std::to_string(reinterpret_cast<INT_PTR>(m_hWnd)); }
    void Destroy()
    {
        if (m_hWnd)
            DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
    }
    // Waits until another process has put its child into the window and
    // painted it.
    bool WaitForChild() const
    {
        const DWORD nStart = GetTickCount();
        while (!GetWindow(m_hWnd, GW_CHILD) && GetTickCount() - nStart < kWait)
            Pump(20);
        Pump(kPaintWait);
        return GetWindow(m_hWnd, GW_CHILD) != nullptr;
    }

private:
    HBRUSH m_hBrush = nullptr;
    HWND m_hWnd = nullptr;
};

class PreviewTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }
};
} // namespace

TEST_F(PreviewTest, PictureFillsThePreviewAreaPixelForPixel)
{
    const TImage expected = DecodedPicture();
    ASSERT_EQ(expected.nWidth, kPictureWidth) << "the preview JPEG decodes";
    SaveBitmap(expected, "decoded.bmp");

    CHost host(kPictureWidth, kPictureHeight);
    ASSERT_NE(host.Hwnd(), nullptr);
    const CProcess frontEnd(FrontEndPath(), "/p " + host.Number(), "");
    ASSERT_TRUE(host.WaitForChild()) << "the preview window is a child of the host";
    const HWND hChild = GetWindow(host.Hwnd(), GW_CHILD);
    RECT child;
    GetClientRect(hChild, &child);
    EXPECT_EQ(child.right, kPictureWidth);
    EXPECT_EQ(child.bottom, kPictureHeight);
    {
        RECT w;
        GetWindowRect(hChild, &w);
        RECT hw;
        GetWindowRect(host.Hwnd(), &hw);
        printf("DIAG child visible %d style %lx rect %ld %ld %ld %ld host %ld %ld %ld %ld\n", IsWindowVisible(hChild),
               GetWindowLongW(hChild, GWL_STYLE), w.left, w.top, w.right, w.bottom, hw.left, hw.top, hw.right,
               hw.bottom);
        Pump(3000);
    }

    const TImage shown = CaptureClient(host.Hwnd());
    SaveBitmap(shown, "preview-152x112.bmp");
    EXPECT_LE(LargestDifference(shown, expected), 2);

    // Covered by another window and uncovered, it paints again.
    const HWND hCover = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 80, 80, 120, 80, nullptr,
                                        nullptr, nullptr, nullptr);
    Pump(kPaintWait);
    EXPECT_GT(LargestDifference(CaptureClient(host.Hwnd()), expected), 2) << "the cover is seen";
    DestroyWindow(hCover);
    Pump(kPaintWait);
    const TImage uncovered = CaptureClient(host.Hwnd());
    SaveBitmap(uncovered, "preview-uncovered.bmp");
    EXPECT_LE(LargestDifference(uncovered, expected), 2);

    // Destroying the host ends the front end.
    host.Destroy();
    ASSERT_TRUE(frontEnd.WaitForEnd(kWait));
    EXPECT_EQ(frontEnd.ExitCode(), 0u);
}

TEST_F(PreviewTest, PictureIsStretchedUprightOverALargerArea)
{
    const TImage picture = DecodedPicture();
    ASSERT_EQ(picture.nWidth, kPictureWidth);
    constexpr int kWidth = 300;
    constexpr int kHeight = 200;
    CHost host(kWidth, kHeight);
    const CProcess frontEnd(FrontEndPath(), "/p:" + host.Number(), "");
    ASSERT_TRUE(host.WaitForChild());
    const TImage shown = CaptureClient(host.Hwnd());
    SaveBitmap(shown, "preview-300x200.bmp");

    const TImage expected = Stretched(picture, kWidth, kHeight);
    EXPECT_LT(LargestBlockDifference(shown, expected), 12.0);
    TImage flipped = expected;
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&expected.pixels[(kHeight - 1 - y) * kWidth], kWidth, &flipped.pixels[y * kWidth]);
    EXPECT_GT(LargestBlockDifference(shown, flipped), 24.0) << "upside down would differ: the test can tell";

    host.Destroy();
    ASSERT_TRUE(frontEnd.WaitForEnd(kWait));
    EXPECT_EQ(frontEnd.ExitCode(), 0u);
}
