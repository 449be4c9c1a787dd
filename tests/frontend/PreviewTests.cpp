// The preview mode of the real front end inside a host window that the test
// makes, and its pictures read back from the screen. Wine draws a child
// window of another process's window into no surface at all, so the
// pictures come from the same preview run inside this process. Screen reads
// need the screen to themselves: this program runs alone.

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
#include "PreviewWnd.h"
#include "ScreenImage.h"
#include "Support/TestPaths.h"

using namespace FrontEndProcess;

namespace
{
// DecodedPicture draws at this size and the pixel test makes its host this large, so the two can
// be compared without any scaling.
constexpr int kPictureWidth = 152;
constexpr int kPictureHeight = 112;
// Milliseconds. The upper limit for a child window to appear or a process to end; a wait returns
// sooner when the event comes.
constexpr DWORD kWait = 15000;
// Milliseconds. Both the settling time after a child has appeared and the period of the timer that
// drives the preview steps.
constexpr DWORD kPaintWait = 400;

// Handles the test thread's messages for the time.
void Pump(DWORD nMilliseconds)
{
    const DWORD nStart = GetTickCount();
    // The messages are handled at least once, even for a wait of 0. The unsigned difference stays
    // right when the tick count wraps around.
    do
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Gives up the processor between rounds, so a wait can overrun by about this much.
        Sleep(10);
    } while (GetTickCount() - nStart < nMilliseconds);
}

// The host's client area as the screen shows it.
TImage CaptureClient(HWND hWnd)
{
    RECT client;
    GetClientRect(hWnd, &client);
    // The host's client corner in screen coordinates, because the copy below reads from the whole
    // screen. Whatever lies over the host at that moment is copied too.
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
    // An empty image stands for failure here and below; the tests check its width before they use
    // the pixels.
    if (!hMemory || bytes.empty())
        return image;
    memcpy(GlobalLock(hMemory), bytes.data(), bytes.size());
    GlobalUnlock(hMemory);
    ComPtr<IStream> pStream;
    ComPtr<IPicture> pPicture;
    // TRUE hands the memory block to the stream, which frees it with its last reference, so there
    // is no GlobalFree afterwards.
    if (FAILED(CreateStreamOnHGlobal(hMemory, TRUE, pStream.GetAddressOf())) ||
        FAILED(OleLoadPicture(pStream.Get(), static_cast<LONG>(bytes.size()), FALSE, IID_IPicture,
                              reinterpret_cast<void**>(pPicture.GetAddressOf()))))
        return image;
    // The picture reports its size in hundredths of a millimetre, and Render wants the source
    // rectangle in the same unit.
    OLE_XSIZE_HIMETRIC nWidth = 0;
    OLE_YSIZE_HIMETRIC nHeight = 0;
    pPicture->get_Width(&nWidth);
    pPicture->get_Height(&nHeight);
    // The source rectangle starts at nHeight and has a negative height because the picture's own y
    // axis points upwards. With a positive height the image would come out upside down.
    return DrawImage(
        kPictureWidth, kPictureHeight,
        [&](HDC hDC, HDC)
        { pPicture->Render(hDC, 0, 0, kPictureWidth, kPictureHeight, 0, nHeight, nWidth, -nHeight, nullptr); });
}

// The result is the largest gap in a single colour channel, 0 to 255. Images that differ in size
// or hold no pixels give 256, which fails every "at most" check.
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
    // One flat array, three channel sums for each block, the blocks row by row.
    std::vector<double> means(nColumns * nRows * 3, 0.0);
    std::vector<int> counts(nColumns * nRows, 0);
    for (int y = 0; y < image.nHeight; ++y)
    {
        for (int x = 0; x < image.nWidth; ++x)
        {
            // Integer scaling keeps the index inside the grid. In a 152 x 112 image on a 10 x 8
            // grid the last pixel (151, 111) gives row 888 / 112 = 7 and column 1510 / 152 = 9, so
            // block 79 of 0 to 79.
            const int nBlock = (y * nRows / image.nHeight) * nColumns + x * nColumns / image.nWidth;
            ++counts[nBlock];
            for (int c = 0; c < 3; ++c)
                means[nBlock * 3 + c] += image.Channel(x, y, c * 8);
        }
    }
    // Three neighbouring entries share one block count. A block that got no pixel is divided by 1
    // and stays 0.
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
    // Source positions are rounded down, so they stay inside the picture: column 299 of 300 reads
    // 299 * 152 / 300 = 151, the last of 152. The picture must not be empty.
    for (int y = 0; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
            image.pixels[y * nWidth + x] =
                picture.pixels[(y * picture.nHeight / nHeight) * picture.nWidth + x * picture.nWidth / nWidth];
    }
    return image;
}

// Comparing averages makes the result depend little on how the stretch mixes neighbouring pixels.
// At 300 x 200 each block covers 30 x 25 pixels.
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
    // The default magenta shows in the pictures wherever the preview does not cover the host.
    CHost(int nWidth, int nHeight, COLORREF colour = RGB(255, 0, 255))
    {
        m_hBrush = CreateSolidBrush(colour);
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = m_hBrush;
        windowClass.lpszClassName = L"AshgrovePreviewHost";
        // Each host registers the class again with its own brush. A class left from an earlier
        // host would make the registration fail and would still name that host's deleted brush.
        UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
        RegisterClassW(&windowClass);
        // Topmost, so that ordinary windows do not get into the screen pictures. A popup without a
        // frame has a client area as large as the window, and WS_CLIPCHILDREN keeps the host's
        // background from painting over the preview.
        m_hWnd = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Preview host",
                                 WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, nWidth, nHeight, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
        Pump(100);
    }
    ~CHost()
    {
        // The window goes before the brush that its class paints with.
        Destroy();
        DeleteObject(m_hBrush);
    }
    CHost(const CHost&) = delete;
    CHost& operator=(const CHost&) = delete;

    HWND Hwnd() const { return m_hWnd; }
    // The handle as a decimal number, as the "/p" argument takes it.
    std::string Number() const { return std::to_string(reinterpret_cast<INT_PTR>(m_hWnd)); }
    void Destroy()
    {
        if (m_hWnd)
            DestroyWindow(m_hWnd);
        // Cleared so that the destructor does nothing after a test has already destroyed the
        // window.
        m_hWnd = nullptr;
    }
    // Waits until another process has put its child into the window and
    // painted it.
    bool WaitForChild() const
    {
        // The host must go on handling messages while it waits: creating a child window sends
        // messages to its parent, and the other process would hang on an unanswered one.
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

// ShowPreview run in this process over a host of the size: the host's
// pictures when first painted, while covered and once uncovered; the host
// is destroyed at the end, which must end ShowPreview.
struct TPreviewRun
{
    // Differs from the 0 the tests expect, so a run that never got its result is noticed.
    int nResult = -1;
    bool bChildCoversHost = false;
    TImage shown;
    TImage covered;
    TImage uncovered;
};

// What one preview run in this process steps through.
struct TPreviewSteps
{
    // Both pointers lead to locals of RunPreviewHere and hold only while ShowPreview runs there.
    TPreviewRun* pRun = nullptr;
    CHost* pHost = nullptr;
    int nStep = 0;
    HWND hCover = nullptr;
};
// Global because a timer callback gets no pointer of the caller's.
TPreviewSteps s_Steps;

// The steps run from the preview's own message loop.
void CALLBACK NextPreviewStep(HWND, UINT, UINT_PTR, DWORD)
{
    TPreviewRun& run = *s_Steps.pRun;
    const HWND hHost = s_Steps.pHost->Hwnd();
    // Each tick does one step, so a whole timer period passes for painting between two steps. The
    // number goes up before the step runs; later ticks fall through to the default and do nothing.
    switch (s_Steps.nStep++)
    {
    case 0:
    {
        const HWND hChild = GetWindow(hHost, GW_CHILD);
        RECT child = {}, client = {};
        GetClientRect(hChild, &child);
        GetClientRect(hHost, &client);
        // Without a child its rectangle stays empty, and the handle check keeps that from counting
        // as covered.
        run.bChildCoversHost = hChild && EqualRect(&child, &client);
        run.shown = CaptureClient(hHost);
        // The cover spans 80 to 200 across and 80 to 160 down. The host starts at (100, 100), so
        // its upper left 100 x 60 pixels are hidden.
        s_Steps.hCover = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 80, 80, 120, 80, nullptr,
                                         nullptr, nullptr, nullptr);
        break;
    }
    case 1:
        run.covered = CaptureClient(hHost);
        // Removing the cover exposes the preview again, and the next step shows whether it was
        // repainted.
        DestroyWindow(s_Steps.hCover);
        break;
    case 2:
        run.uncovered = CaptureClient(hHost);
        // Destroying the host takes the child window with it, which has to end the message loop
        // this callback runs in.
        s_Steps.pHost->Destroy();
        break;
    default: break;
    }
}

TPreviewRun RunPreviewHere(int nWidth, int nHeight)
{
    TPreviewRun run;
    CHost host(nWidth, nHeight);
    s_Steps = {&run, &host, 0, nullptr};
    // Set before ShowPreview, which returns only after the last step. A timer without a window is
    // delivered through the thread's message queue, so the preview's own loop calls the steps.
    const UINT_PTR nTimer = SetTimer(nullptr, 0, kPaintWait, NextPreviewStep);
    run.nResult = ShowPreview(GetModuleHandleW(nullptr), host.Hwnd());
    KillTimer(nullptr, nTimer);
    return run;
}

class PreviewTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }
};
} // namespace

TEST_F(PreviewTest, FrontEndPutsItsPreviewOverTheHostAndEndsWithIt)
{
    const std::pair<int, int> sizes[] = {{kPictureWidth, kPictureHeight}, {300, 200}};
    for (const auto& [nWidth, nHeight] : sizes)
    {
        SCOPED_TRACE(testing::Message() << nWidth << " x " << nHeight);
        CHost host(nWidth, nHeight);
        ASSERT_NE(host.Hwnd(), nullptr);
        // The front end gets the host only as a number on its command line.
        const CProcess frontEnd(FrontEndPath(), "/p " + host.Number(), "");
        ASSERT_TRUE(host.WaitForChild()) << "the preview window is a child of the host";
        const HWND hChild = GetWindow(host.Hwnd(), GW_CHILD);
        DWORD nProcessId = 0;
        GetWindowThreadProcessId(hChild, &nProcessId);
        // Proves that the child was made by the started process.
        EXPECT_EQ(nProcessId, frontEnd.Id());
        RECT child;
        GetWindowRect(hChild, &child);
        RECT hostRect;
        GetWindowRect(host.Hwnd(), &hostRect);
        EXPECT_TRUE(EqualRect(&child, &hostRect)) << "over the whole client area of a borderless host";
        EXPECT_TRUE(IsWindowVisible(hChild));
        EXPECT_FALSE(frontEnd.WaitForEnd(0)) << "it runs while the host lives";

        // Nothing else tells the front end to stop; it has to notice the loss of its window and
        // leave with 0.
        host.Destroy();
        ASSERT_TRUE(frontEnd.WaitForEnd(kWait));
        EXPECT_EQ(frontEnd.ExitCode(), 0u);
    }
}

TEST_F(PreviewTest, PictureFillsThePreviewAreaPixelForPixelAndPaintsAgainWhenUncovered)
{
    const TImage expected = DecodedPicture();
    ASSERT_EQ(expected.nWidth, kPictureWidth) << "the preview JPEG decodes";
    SaveBitmap(expected, "decoded.bmp");

    const TPreviewRun run = RunPreviewHere(kPictureWidth, kPictureHeight);
    EXPECT_EQ(run.nResult, 0);
    EXPECT_TRUE(run.bChildCoversHost);
    SaveBitmap(run.shown, "preview-152x112.bmp");
    SaveBitmap(run.uncovered, "preview-uncovered.bmp");
    // Two levels in a channel are allowed for rounding between the two ways of drawing.
    EXPECT_LE(LargestDifference(run.shown, expected), 2);
    // Without this check the last one could pass although the cover never hid anything.
    EXPECT_GT(LargestDifference(run.covered, expected), 2) << "the cover is seen";
    EXPECT_LE(LargestDifference(run.uncovered, expected), 2);
}

TEST_F(PreviewTest, PictureIsStretchedUprightOverALargerArea)
{
    const TImage picture = DecodedPicture();
    ASSERT_EQ(picture.nWidth, kPictureWidth);
    constexpr int kWidth = 300;
    constexpr int kHeight = 200;
    const TPreviewRun run = RunPreviewHere(kWidth, kHeight);
    EXPECT_EQ(run.nResult, 0);
    SaveBitmap(run.shown, "preview-300x200.bmp");

    const TImage expected = Stretched(picture, kWidth, kHeight);
    EXPECT_LT(LargestBlockDifference(run.shown, expected), 12.0);
    TImage flipped = expected;
    // Row y is taken from row 199 - y, which turns the expected picture upside down.
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(&expected.pixels[(kHeight - 1 - y) * kWidth], kWidth, &flipped.pixels[y * kWidth]);
    EXPECT_GT(LargestBlockDifference(run.shown, flipped), 24.0) << "upside down would differ: the test can tell";
}

TEST_F(PreviewTest, NoHostEndsAtOnce)
{
    // Neither a null handle nor a number that belongs to no window may start the message loop: the
    // call would not return and the test would hang.
    EXPECT_EQ(ShowPreview(GetModuleHandleW(nullptr), nullptr), 0);
    EXPECT_EQ(ShowPreview(GetModuleHandleW(nullptr), reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7654321))), 0);
}
