#pragma once
// What a frame's overlays read from the tuning variables, the frame-rate
// statistics kept for the exit log, and the video-memory log line set.

#include <cstdint>

class CDeviceStateCache;
class TuningControl;

namespace FrameOverlays
{
struct Settings
{
    // "Tuning.EnableDraw" and "EnableControl" both above 0.5.
    bool bDrawEditor = false;
    // "NamesTextShadowShiftX" and "...Y", in 1024 × 768 units.
    float fShadowShiftX = 0.0f;
    float fShadowShiftY = 0.0f;
};

Settings ReadSettings(TuningControl& tuning);
// 0xFF000000 | R << 16 | G << 8 | B from "LogoColorR", "LogoColorG" and
// "LogoColorB", each truncated and held to 0-255; NaN gives the shipped
// colour's byte.
uint32_t ReadLogoColour(TuningControl& tuning);

struct FrameRateStatistics
{
    int32_t nFrames = 0;
    float fLowest = 0.0f;
    float fHighest = 0.0f;
    float fStart = 0.0f; // seconds on the application clock
    bool bRated = false; // a rate above 1 was counted

    // One drawn frame at that rate; rates of 1 or less count only as frames.
    void Count(float fRate);
};

// "Total video memory used: %.1f" and its four parts, in megabytes.
void LogVideoMemory(const CDeviceStateCache& cache);
} // namespace FrameOverlays
