// What a frame's overlays read from the tuning variables, the frame-rate
// statistics and the video-memory lines.

#include "Engine/D3DApplication/FrameOverlays.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/TuningControl.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

// Writes tuning variables into a fresh TuningControl and checks what the overlay functions make of
// them: the editor's switches, the text's shadow shifts and the logo's colour. The frame-rate
// statistics and the video-memory log are fed by hand in the same way, so no test here creates a
// device. The cases sit on the edges of the rules: one half for a switch, one frame per second for
// a rate, and the range of a byte for a colour.
TEST(FrameOverlays, TheEditorNeedsBothSwitches)
{
    // A switch counts as on above one half: 0.5 still leaves the editor out, while 0.6 in both
    // draws it.
    const struct
    {
        float fEnableDraw;
        float fEnableControl;
        bool bDrawn;
    } cases[] = {{1, 1, true}, {1, 0, false}, {0, 1, false}, {0.5f, 1, false}, {0.6f, 0.6f, true}};
    for (const auto& c : cases)
    {
        TuningControl tuning;
        *tuning.GetValuePointer("Tuning.EnableDraw") = c.fEnableDraw;
        *tuning.GetValuePointer("EnableControl") = c.fEnableControl;
        *tuning.GetValuePointer("NamesTextShadowShiftX") = 1.5f;
        *tuning.GetValuePointer("NamesTextShadowShiftY") = -2.0f;
        const auto settings = FrameOverlays::ReadSettings(tuning);
        EXPECT_EQ(settings.bDrawEditor, c.bDrawn) << c.fEnableDraw << " " << c.fEnableControl;
        EXPECT_FLOAT_EQ(settings.fShadowShiftX, 1.5f);
        EXPECT_FLOAT_EQ(settings.fShadowShiftY, -2.0f);
    }
}

TEST(FrameOverlays, LogoColourTruncatedToBytes)
{
    TuningControl tuning;
    *tuning.GetValuePointer("LogoColorR") = 107.9f;
    *tuning.GetValuePointer("LogoColorG") = 35.2f;
    *tuning.GetValuePointer("LogoColorB") = 0.0f;
    // The fractions are cut off, not rounded: 107.9 gives 107 (0x6B) and 35.2 gives 35 (0x23). The
    // alpha byte is always 0xFF.
    EXPECT_EQ(FrameOverlays::ReadLogoColour(tuning), 0xFF6B2300u);
}

TEST(FrameOverlays, LogoColourOutsideAByteIsHeldToItAndNaNIsTheDefault)
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        float fValue;
        // For NaN this is 232, or 0xE8, the red byte of the default colour 0xFFE8CE96.
        uint32_t nByte;
    } rows[] = {
        {"above", 300.0f, 255},
        {"far above int", 1e30f, 255},
        {"infinite", kInfinity, 255},
        {"below", -5.0f, 0},
        {"far below int", -1e30f, 0},
        {"minus infinite", -kInfinity, 0},
        {"just under a byte", 255.9f, 255},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 232},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        TuningControl tuning;
        *tuning.GetValuePointer("LogoColorR") = row.fValue;
        *tuning.GetValuePointer("LogoColorG") = 1.0f;
        *tuning.GetValuePointer("LogoColorB") = 2.0f;
        // Only red varies; green 1 and blue 2 must come through unchanged. A red of 300 is held to
        // 255 and gives 0xFFFF0102.
        EXPECT_EQ(FrameOverlays::ReadLogoColour(tuning), 0xFF000102u | row.nByte << 16) << std::hex;
    }
    TuningControl unset;
    for (const char* pszName : {"LogoColorR", "LogoColorG", "LogoColorB"})
        *unset.GetValuePointer(pszName) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(FrameOverlays::ReadLogoColour(unset), 0xFFE8CE96u) << "the shipped colour";
}

TEST(FrameOverlays, RatesOfOneOrLessOnlyCountFrames)
{
    // All eight rates count as frames, but only 30, 60 and 25 are above 1 and may move the lowest
    // and highest.
    FrameOverlays::FrameRateStatistics statistics;
    for (float fRate : {0.0f, 1.0f, 0.5f, 30.0f, 1.0f, 60.0f, 25.0f, 0.9f})
        statistics.Count(fRate);
    EXPECT_EQ(statistics.nFrames, 8);
    EXPECT_FLOAT_EQ(statistics.fLowest, 25.0f);
    EXPECT_FLOAT_EQ(statistics.fHighest, 60.0f);
}

TEST(FrameOverlays, VideoMemoryInMegabytes)
{
    // A cache of its own starts with empty totals, whatever other tests have left in the shared
    // instance.
    CDeviceStateCache cache;
    cache.AddVertexBufferBytes(3 * 1048576);
    cache.AddLoadedTextureBytes(1048576 / 2);
    const LogCapture capture;
    FrameOverlays::LogVideoMemory(cache);
    for (const char* pszLine : {"Total video memory used: 3.5\n", " vertex buffers: 3.0\n", " index buffers: 0.0\n",
                                " created textures: 0.0\n", " loaded textures: 0.5\n"})
        EXPECT_EQ(capture.Count(pszLine), 1u) << pszLine << capture.Text();
}
