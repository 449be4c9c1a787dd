/*
 * Converts RGB to BT.601 studio range in two ways, and reads, changes and restores the desktop's
 * look. DesktopStateGuard takes colour, wallpaper and style when built and writes them back when
 * destroyed. The style lives in the registry, the other two behind system calls.
 */
#include "DesktopTestSupport.h"

#include "Engine/Utils/Registry.h"

#include <cmath>

namespace
{
const char kDesktopKey[] = "Control Panel\\Desktop";
} // namespace

// White gives y = 0.859 * 255 + 16 = 235.045, where Bt601Rounded gives 235.
Yuv Bt601(int r, int g, int b)
{
    Yuv yuv;
    yuv.y = 0.257 * r + 0.504 * g + 0.098 * b + 16.0;
    yuv.v = 0.439 * r - 0.368 * g - 0.071 * b + 128.0;
    yuv.u = -0.148 * r - 0.291 * g + 0.439 * b + 128.0;
    return yuv;
}

Yuv Bt601Rounded(int r, int g, int b)
{
    Yuv yuv;
    yuv.y = std::round(16.0 + (65.481 * r + 128.553 * g + 24.966 * b) / 255.0);
    yuv.u = std::round(128.0 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255.0);
    yuv.v = std::round(128.0 + (112.0 * r - 93.786 * g - 18.214 * b) / 255.0);
    return yuv;
}

std::string CurrentWallpaper()
{
    char szPath[MAX_PATH] = {};
    SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, szPath, 0);
    return szPath;
}

bool ReadWallpaperStyle(std::string& style)
{
    style.clear();
    return SUCCEEDED(RegistryReadString(HKEY_CURRENT_USER, kDesktopKey, "WallpaperStyle", style, false));
}

void SetBackgroundColour(COLORREF colour)
{
    const INT element = COLOR_BACKGROUND;
    SetSysColors(1, &element, &colour);
}

// m_Style must stay declared before m_bHadStyle, whose initialiser fills it; initialised later, it
// would be emptied again.
DesktopStateGuard::DesktopStateGuard()
    : m_Colour(GetSysColor(COLOR_BACKGROUND)), m_Wallpaper(CurrentWallpaper()), m_Style(),
      m_bHadStyle(ReadWallpaperStyle(m_Style))
{
}

DesktopStateGuard::~DesktopStateGuard()
{
    if (m_bHadStyle)
        RegistryWriteString(HKEY_CURRENT_USER, kDesktopKey, "WallpaperStyle", m_Style, false);
    else
        RegistryDeleteValue(HKEY_CURRENT_USER, kDesktopKey, "WallpaperStyle", false);
    // Setting the wallpaper makes Windows read the style, so the style is restored first.
    if (CurrentWallpaper() != m_Wallpaper)
        SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(m_Wallpaper.c_str()), SPIF_SENDCHANGE);
    if (GetSysColor(COLOR_BACKGROUND) != m_Colour)
        SetBackgroundColour(m_Colour);
}
