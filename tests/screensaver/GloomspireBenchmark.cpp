// Figures for the manor application on the real device behind the
// forwarding device, for the fixture pack and the shipped manor: start to
// first frame split by the set-up's steps (goal: 1 s in all), a steady frame
// against a raw replay of its own recorded calls (our overhead, goal 5 %),
// the state calls per frame that set what the device already held, by kind
// (goal 0), and a device reset with the frame after it. The clock is held, so
// every frame draws the same picture. Each timed frame ends with an event
// query, so the times include the drawing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "Engine/Utils/Log.h"
#include "GloomspireFrameProbe.h"
#include "Support/BenchmarkClock.h"
#include "Support/ForwardingDevice.h"
#include "Support/LogCapture.h"
#include "Support/TestDevice.h"

namespace
{
constexpr UINT kWidth = 640, kHeight = 360;

// Waits until the device has drawn everything asked of it.
void Finish(IDirect3DDevice9* pDevice)
{
    ComPtr<IDirect3DQuery9> pQuery;
    if (FAILED(pDevice->CreateQuery(D3DQUERYTYPE_EVENT, pQuery.GetAddressOf())))
        return;
    pQuery->Issue(D3DISSUE_END);
    while (pQuery->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
    {
    }
}

// The milliseconds of the day of each stamped log line that holds the
// text, in order.
double LineTime(const std::string& log, const std::string& text)
{
    static const std::regex line("(\\d\\d):(\\d\\d):(\\d\\d):(\\d{4}) - ([^\\n]*)");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        if ((*it)[5].str().find(text) != std::string::npos)
            return ((std::stod((*it)[1]) * 60 + std::stod((*it)[2])) * 60 + std::stod((*it)[3])) * 1000 +
                   std::stod((*it)[4]);
    return -1;
}

void Measure(const char* pszSize, const std::string& pack)
{
    TestDevice device(kWidth, kHeight);
    GloomspireStorage storage(pack);
    ASSERT_NE(nullptr, device.Device()) << device.Error();
    ForwardingDevice forwarding(device.Device());
    GloomspireFrameProbe app;
    app.UseDevice(&forwarding, WindowedParameters(kWidth, kHeight, device.Window()), device.Window());
    app.PrepareSettings();

    // Start to first frame, by the set-up's own log lines.
    LogCapture log;
    g_Log.Printf("benchmark: set-up\n");
    ASSERT_EQ(S_OK, app.InitDeviceObjects());
    GloomspireStorage::Advance(5.0f);
    ASSERT_EQ(S_OK, app.Frame());
    Finish(device.Device());
    g_Log.Printf("benchmark: first frame\n");
    const struct
    {
        const char* pszStep;
        const char* pszFrom;
        const char* pszTo;
    } kSteps[] = {
        {"framework set-up", "benchmark: set-up", "Loading scene..."},
        {"scene pack, switches, textures", "Loading scene...", "Init cameras"},
        {"cameras", "Init cameras", "Init skybox"},
        {"sky box", "Init skybox", "Init multimaterials"},
        {"multi-materials", "Init multimaterials", "Init water"},
        {"water", "Init water", "Init raven"},
        {"sounds", "Init raven", "Init effects"},
        {"effects, tuning, height fog", "Init effects", "InitScene() finished."},
        {"loading screen, first frame", "InitScene() finished.", "benchmark: first frame"},
    };
    const std::string text = log.Text();
    const double fTotalMs = LineTime(text, "benchmark: first frame") - LineTime(text, "benchmark: set-up");
    std::printf("%s: start to first frame %.0f ms (goal 1000 ms)\n", pszSize, fTotalMs);
    for (const auto& step : kSteps)
        std::printf("  %-32s %6.0f ms\n", step.pszStep, LineTime(text, step.pszTo) - LineTime(text, step.pszFrom));

    // The steady frame: one recorded frame teaches the wrapper the device's
    // state, the next is the one kept.
    for (int i = 0; i < 3; ++i)
        app.Frame();
    forwarding.SetRecording(true);
    app.Frame();
    forwarding.ClearCalls();
    app.Frame();
    forwarding.SetRecording(false);
    Finish(device.Device());
    const size_t nCalls = forwarding.Calls().size();
    size_t nDraws = 0;
    for (const RecordedCall& call : forwarding.Calls())
        nDraws += std::string(call.pszMethod).rfind("Draw", 0) == 0 ? 1 : 0;

    constexpr int kFrames = 20;
    const auto frames = [&]
    {
        for (int i = 0; i < kFrames; ++i)
            app.Frame();
        Finish(device.Device());
    };
    const auto replays = [&]
    {
        for (int i = 0; i < kFrames; ++i)
            forwarding.Replay(device.Device());
        Finish(device.Device());
    };
    // Alternated, the best of each: the machine's load falls on both alike.
    double fFrameMs = 1e30, fReplayMs = 1e30;
    for (int nRound = 0; nRound < 8; ++nRound)
    {
        fFrameMs = std::min(fFrameMs, BestSeconds(frames, 1) * 1000 / kFrames);
        fReplayMs = std::min(fReplayMs, BestSeconds(replays, 1) * 1000 / kFrames);
    }
    std::printf("%s: steady frame %.3f ms, its %zu device calls (%zu draws) replayed %.3f ms: overhead %.1f %% "
                "(goal 5 %%)\n",
                pszSize, fFrameMs, nCalls, nDraws, fReplayMs, (fFrameMs - fReplayMs) / fReplayMs * 100);
    size_t nRedundant = 0;
    for (const auto& kind : forwarding.Redundant())
        nRedundant += kind.second;
    std::printf("%s: state calls setting what the device held: %zu a frame (goal 0)\n", pszSize, nRedundant);
    for (const auto& kind : forwarding.Redundant())
        std::printf("  %-28s %zu\n", kind.first.c_str(), kind.second);

    // The replay holds the frame's render targets, which a reset needs
    // released.
    forwarding.ClearCalls();

    // Resets, each with the frame after it that makes the resources again.
    constexpr int kResets = 10;
    double fResetSeconds = 0, fAfterSeconds = 0;
    for (int i = 0; i < kResets; ++i)
    {
        const double fStart = BenchmarkSeconds();
        ASSERT_EQ(S_OK, app.HandleDeviceReset());
        const double fReset = BenchmarkSeconds();
        app.Frame();
        Finish(device.Device());
        fResetSeconds += fReset - fStart;
        fAfterSeconds += BenchmarkSeconds() - fReset;
    }
    std::printf("%s: reset %.1f ms, the frame after it %.1f ms (a steady frame %.1f ms)\n", pszSize,
                fResetSeconds * 1000 / kResets, fAfterSeconds * 1000 / kResets, fFrameMs);
}
} // namespace

TEST(GloomspireBenchmark, FixturePack)
{
    Measure("fixture pack", "Gloomspire");
}

TEST(GloomspireBenchmark, ShippedManor)
{
    Measure("shipped manor", "");
}
