// What a frame's overlays cost on the real device: the test screensaver's
// frame bare and with the frame-rate text, 20 on-screen messages and the
// tuning editor, presented, at two back-buffer sizes. Prints ms per frame,
// the overlays' share and their characters.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "D3DApplication/MessageList.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/BenchmarkClock.h"
#include "Support/TestDevice.h"
#include "TestScreensaverApp.h"

namespace
{
constexpr int kMessages = 20;

class OverlayApp : public CTestScreensaverApp
{
public:
    // With the overlays or without, fixed at the first frame.
    OverlayApp(TestDevice& device, bool bOverlays)
    {
        ReadSettings();
        m_pd3dDevice = device.Device();
        CDeviceStateCache::Instance().SetDevice(device.Device());
        m_hWnd = device.Window();
        m_d3dsdBackBuffer.Width = device.Width();
        m_d3dsdBackBuffer.Height = device.Height();
        InitDeviceObjects();
        *m_Tuning.GetOrCreateValuePointer("Tuning.EnableDraw", 0.0f) = bOverlays ? 1.0f : 0.0f;
        *m_Tuning.GetOrCreateValuePointer("EnableControl", 0.0f) = bOverlays ? 1.0f : 0.0f;
        m_bShowFPS = bOverlays ? 1 : 0;
        m_fFPS = 42.0f;
    }
    // What the managers hold goes before the device.
    ~OverlayApp() override
    {
        DeleteResources();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    void Frame()
    {
        CScreensaverApp::RenderScene();
        m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
};

// Milliseconds per presented frame, the best of three runs.
double MillisecondsPerFrame(OverlayApp& app, int nFrames)
{
    app.Frame();
    return BestSeconds(
               [&]
               {
                   for (int i = 0; i < nFrames; ++i)
                       app.Frame();
               },
               3) *
           1000.0 / nFrames;
}

TEST(FrameOverlaysBenchmark, OverlaysOfOneFrameOnTheRealDevice)
{
    CMessageList& list = CScreensaverApp::GetMessageList();
    const struct
    {
        UINT nWidth, nHeight;
    } sizes[] = {{640, 480}, {1280, 1024}};
    for (const auto& size : sizes)
    {
        TestDevice device(size.nWidth, size.nHeight);
        ASSERT_NE(nullptr, device.Device()) << device.Error();
        list.GetMessages().clear();
        OverlayApp bare(device, false);
        const double fBare = MillisecondsPerFrame(bare, 20);

        const float colour[4] = {0.2f, 0.9f, 0.3f, 1.0f};
        size_t nCharacters = 0;
        for (int n = 0; n < kMessages; ++n)
        {
            const std::string text = "On-screen message " + std::to_string(n + 1);
            nCharacters += text.size();
            list.Add(text, -1.0f, 1e6f, 20.0f + static_cast<float>(n % 2) * 300.0f,
                     40.0f + static_cast<float>(n / 2) * 24.0f, colour, 1.0f);
        }
        OverlayApp overlays(device, true);
        const double fOverlays = MillisecondsPerFrame(overlays, 20);
        std::printf("%ux%u: %.2f ms per frame bare, %.2f ms with the FPS text, %d messages (%zu characters) and "
                    "the editor: %.2f ms for the overlays (%.2fx)\n",
                    size.nWidth, size.nHeight, fBare, fOverlays, kMessages, nCharacters, fOverlays - fBare,
                    fBare > 0.0 ? fOverlays / fBare : 0.0);
        list.GetMessages().clear();
    }
}
} // namespace
