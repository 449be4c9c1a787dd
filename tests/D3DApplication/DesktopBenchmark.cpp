// What the render-to-desktop wallpaper costs a frame: the processor's YUV
// conversion and the packing of shader-converted pixels in ns per pixel at
// three frame sizes, and the frame copy's read-back on the real device in
// ms per frame and MB/s.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "D3DApplication/OverlayRenderer.h"
#include "DesktopTestSupport.h"
#include "Support/BenchmarkClock.h"

namespace
{
using FrameFn = void (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t, YuvLayout);

double NanosecondsPerPixel(FrameFn pfnFrame, uint32_t nWidth, uint32_t nHeight)
{
    std::vector<uint8_t> source(static_cast<size_t>(nWidth) * nHeight * 4);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> dest(static_cast<size_t>(nWidth) * nHeight * 2);
    const int nFrames = 10;
    pfnFrame(source.data(), nWidth * 4, dest.data(), nWidth * 2, nWidth, nHeight, YuvLayout::Uyvy);
    const double fStart = BenchmarkSeconds();
    for (int i = 0; i < nFrames; ++i)
        pfnFrame(source.data(), nWidth * 4, dest.data(), nWidth * 2, nWidth, nHeight, YuvLayout::Uyvy);
    const double fSeconds = BenchmarkSeconds() - fStart;
    return fSeconds * 1e9 / (static_cast<double>(nWidth) * nHeight * nFrames);
}

TEST(DesktopBenchmark, YuvConversionPerPixel)
{
    const struct
    {
        uint32_t nWidth, nHeight;
    } sizes[] = {{640, 480}, {1280, 1024}, {1920, 1080}};
    for (const auto& size : sizes)
    {
        const double fConvert = NanosecondsPerPixel(ConvertRgbFrame, size.nWidth, size.nHeight);
        const double fPack = NanosecondsPerPixel(PackYuvFrame, size.nWidth, size.nHeight);
        std::printf("%ux%u: ConvertRgbFrame %.2f ns/pixel, PackYuvFrame %.2f ns/pixel (%.2fx)\n", size.nWidth,
                    size.nHeight, fConvert, fPack, fPack > 0 ? fConvert / fPack : 0.0);
    }
}

TEST(DesktopBenchmark, FrameCopyOnTheRealDevice)
{
    DesktopStateGuard desktop;
    DesktopProbeApp app;
    ASSERT_EQ(S_OK, app.Create(GetModuleHandleA(nullptr)));
    ASSERT_TRUE(app.IsRenderingToDesktop());
    const D3DPRESENT_PARAMETERS& pp = app.PresentParameters();
    const double fBytes = static_cast<double>(pp.BackBufferWidth) * pp.BackBufferHeight * 4;
    for (int nFrames : {10, 40})
    {
        ASSERT_EQ(S_OK, app.CopyWallpaperFrame());
        const double fStart = BenchmarkSeconds();
        for (int i = 0; i < nFrames; ++i)
            app.CopyWallpaperFrame();
        const double fSeconds = BenchmarkSeconds() - fStart;
        std::printf("Frame copy %ux%u with the shader pass, %d frames: %.2f ms/frame, %.1f MB/s\n", pp.BackBufferWidth,
                    pp.BackBufferHeight, nFrames, fSeconds * 1000.0 / nFrames, fBytes * nFrames / fSeconds / 1e6);
    }
}
} // namespace
