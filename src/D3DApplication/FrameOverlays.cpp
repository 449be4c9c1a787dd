#include "Engine/D3DApplication/FrameOverlays.h"

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/TuningControl.h"

#include <algorithm>

namespace
{
uint32_t ColourByte(TuningControl& tuning, const char* pszName)
{
    return static_cast<uint32_t>(static_cast<int>(*tuning.GetValuePointer(pszName))) & 0xFF;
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
    return 0xFF000000u | ColourByte(tuning, "LogoColorR") << 16 | ColourByte(tuning, "LogoColorG") << 8 |
           ColourByte(tuning, "LogoColorB");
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
