// What the screensaver's window procedure costs per mouse move and hot key
// while the screensaver runs: neither ends it (the mouse stays at its first
// place, the key is bound). Prints ns per message at two run lengths,
// through the whole window procedure (the framework's part and the system's
// default handling included) and through the application's own handlers.

#include <gtest/gtest.h>

#include <cstdio>

#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"
#include "TestScreensaverApp.h"

namespace
{
class InputApp : public CTestScreensaverApp
{
public:
    explicit InputApp(RecordingDevice& device)
    {
        m_pd3dDevice.Attach(&device);
        m_bActive = true;
        m_bInputReady = true;
        m_Settings.GetOrCreate("DisableOnMouseActivate") = NodeValue(0);
        AddHotKey(
            VK_F1, WM_KEYDOWN, "F1", "- Help", [this](int* pKey) { return HandleCommandKey(*pKey); }, VK_F1);
    }
    ~InputApp() override { m_pd3dDevice.Detach(); }
};

// Every other message a key when bKeys, else mouse moves only.
double NanosecondsPerMessage(unsigned nMessages, bool bWholeProcedure, bool bKeys)
{
    RecordingDevice device;
    InputApp app(device);
    const HWND hWnd = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const double fStart = BenchmarkSeconds();
    for (unsigned i = 0; i < nMessages; ++i)
    {
        const bool bKey = bKeys && i % 2;
        const UINT uMsg = bKey ? WM_KEYDOWN : WM_MOUSEMOVE;
        const WPARAM wParam = bKey ? VK_F1 : 0;
        const LPARAM lParam = bKey ? 0 : MAKELPARAM(100, 200);
        if (bWholeProcedure)
            app.HandleMessage(hWnd, uMsg, wParam, lParam);
        else if (bKey)
            app.HandleKey(hWnd, uMsg, wParam, lParam);
        else
            app.HandleMouseActivity(hWnd, uMsg, wParam, lParam);
    }
    const double fSeconds = BenchmarkSeconds() - fStart;
    MSG msg;
    const bool bClosed = PeekMessageA(&msg, hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    EXPECT_FALSE(bClosed) << "nothing may end the run";
    DestroyWindow(hWnd);
    return fSeconds * 1e9 / nMessages;
}

TEST(ScreensaverInputBenchmark, MouseMovesAndHotKeysThroughTheWindowProcedure)
{
    for (const bool bWhole : {true, false})
    {
        for (const bool bKeys : {false, true})
        {
            for (const unsigned nMessages : {10000u, 100000u})
                std::printf("%s, mouse moves%s, %u messages: %.1f ns per message\n",
                            bWhole ? "HandleMessage" : "HandleKey and HandleMouseActivity",
                            bKeys ? " and a hot key" : "", nMessages, NanosecondsPerMessage(nMessages, bWhole, bKeys));
        }
    }
}
} // namespace
