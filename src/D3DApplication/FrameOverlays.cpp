#include "Engine/D3DApplication/FrameOverlays.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/TuningControl.h"

#include <algorithm>
#include <cmath>

namespace
{
// The shipped tuning's logo colour, for a value that is no number.
constexpr float kDefaultLogoRed = 232.0f;
constexpr float kDefaultLogoGreen = 206.0f;
constexpr float kDefaultLogoBlue = 150.0f;

// Truncated and held to a byte: a float beyond int's range has no integer
// conversion at all.
uint32_t ColourByte(TuningControl& tuning, const char* pszName, float fDefault)
{
    const float fValue = *tuning.GetValuePointer(pszName);
    if (std::isnan(fValue))
        return static_cast<uint32_t>(fDefault);
    return static_cast<uint32_t>(std::clamp(fValue, 0.0f, 255.0f));
}

double Megabytes(int32_t nBytes)
{
    return nBytes / 1048576.0;
}
} // namespace

FrameOverlays::Settings FrameOverlays::ReadSettings(TuningControl& tuning)
{
    Settings settings;
    const bool bEnableDraw = *tuning.GetValuePointer("Tuning.EnableDraw") > 0.5f;
    const bool bEnableControl = *tuning.GetValuePointer("EnableControl") > 0.5f;
    settings.bDrawEditor = bEnableDraw && bEnableControl;
    settings.fShadowShiftX = *tuning.GetValuePointer("NamesTextShadowShiftX");
    settings.fShadowShiftY = *tuning.GetValuePointer("NamesTextShadowShiftY");
    return settings;
}

uint32_t FrameOverlays::ReadLogoColour(TuningControl& tuning)
{
    return 0xFF000000u | ColourByte(tuning, "LogoColorR", kDefaultLogoRed) << 16 |
           ColourByte(tuning, "LogoColorG", kDefaultLogoGreen) << 8 | ColourByte(tuning, "LogoColorB", kDefaultLogoBlue);
}

void FrameOverlays::FrameRateStatistics::Count(float fRate)
{
    ++nFrames;
    if (fRate <= 1.0f)
        return;
    if (!bRated)
    {
        bRated = true;
        fLowest = fHighest = fRate;
        return;
    }
    fLowest = std::min(fLowest, fRate);
    fHighest = std::max(fHighest, fRate);
}

void FrameOverlays::LogVideoMemory(const CDeviceStateCache& cache)
{
    g_Log.Printf("Total video memory used: %.1f\n", Megabytes(cache.GetTotalMemory()));
    g_Log.Printf(" vertex buffers: %.1f\n", Megabytes(cache.GetVertexBufferMemory()));
    g_Log.Printf(" index buffers: %.1f\n", Megabytes(cache.GetIndexBufferMemory()));
    g_Log.Printf(" created textures: %.1f\n", Megabytes(cache.GetCreatedTextureMemory()));
    g_Log.Printf(" loaded textures: %.1f\n", Megabytes(cache.GetLoadedTextureMemory()));
}
