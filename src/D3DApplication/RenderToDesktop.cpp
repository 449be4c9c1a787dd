#include "Engine/D3DApplication/RenderToDesktop.h"

#include "Engine/D3DApplication/InstanceLock.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/Registry.h"

#include <dwmapi.h>

namespace
{
const char kDesktopKey[] = "Control Panel\\Desktop";
const char kStyleValue[] = "WallpaperStyle";
// Stretched.
const char kOurStyle[] = "2";

bool ReadStyle(std::string& style)
{
    return SUCCEEDED(RegistryReadString(HKEY_CURRENT_USER, kDesktopKey, kStyleValue, style, false));
}

std::string CurrentWallpaper()
{
    char szPath[MAX_PATH] = {};
    if (!SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, szPath, 0))
        return std::string();
    return szPath;
}

bool SetWallpaper(const std::string& path)
{
    return SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()), SPIF_SENDCHANGE) != FALSE;
}

bool SetBackgroundColour(COLORREF colour)
{
    const INT element = COLOR_BACKGROUND;
    return SetSysColors(1, &element, &colour) != FALSE;
}
} // namespace

bool IsCompositionEnabled()
{
    const HMODULE hDwm = LoadLibraryA("dwmapi.dll");
    if (!hDwm)
        return false;
    using DwmIsCompositionEnabledFn = HRESULT(WINAPI*)(BOOL*);
    const auto pfnEnabled = FindSystemFunction<DwmIsCompositionEnabledFn>(hDwm, "DwmIsCompositionEnabled");
    BOOL bEnabled = FALSE;
    const bool bResult = pfnEnabled && SUCCEEDED(pfnEnabled(&bEnabled)) && bEnabled;
    FreeLibrary(hDwm);
    return bResult;
}

void EnableComposition(bool bEnable)
{
    const HMODULE hDwm = LoadLibraryA("dwmapi.dll");
    if (!hDwm)
        return;
    using DwmEnableCompositionFn = HRESULT(WINAPI*)(UINT);
    if (const auto pfnEnable = FindSystemFunction<DwmEnableCompositionFn>(hDwm, "DwmEnableComposition"))
        pfnEnable(bEnable ? DWM_EC_ENABLECOMPOSITION : DWM_EC_DISABLECOMPOSITION);
    FreeLibrary(hDwm);
}

bool HasOtherWallpaperStyle()
{
    std::string style;
    return !ReadStyle(style) || style != kOurStyle;
}

RenderToDesktop::RenderToDesktop()
{
    // The program's own folder at any length: a relative name would be
    // looked up in whatever folder the desktop has.
    std::string folder = D3DApp::GetProcessImagePath(nullptr);
    folder.erase(folder.rfind('\\') + 1);
    m_BackgroundPath = folder + "Background.bmp";
}

HRESULT RenderToDesktop::SaveDesktop()
{
    m_bStateSaved = false;
    m_SavedColour = GetSysColor(COLOR_BACKGROUND);
    m_SavedStyle.clear();
    m_bHadStyle = ReadStyle(m_SavedStyle);
    m_SavedWallpaper = CurrentWallpaper();
    m_bStateSaved = true;
    return S_OK;
}

HRESULT RenderToDesktop::SetDesktopBackground()
{
    if (FAILED(RegistryWriteString(HKEY_CURRENT_USER, kDesktopKey, kStyleValue, kOurStyle, false)))
        g_Log.Printf("Failed to set the wallpaper style.\n");
    if (GetFileAttributesA(m_BackgroundPath.c_str()) == INVALID_FILE_ATTRIBUTES || !SetWallpaper(m_BackgroundPath))
        g_Log.Printf("Failed to set the desktop background \"%s\".\n", m_BackgroundPath.c_str());
    InvalidateRect(nullptr, nullptr, TRUE);
    return S_OK;
}

HRESULT RenderToDesktop::ShowOverlay()
{
    if (!m_pRenderer || !m_bInUse)
        return E_FAIL;
    m_KeyColour = kDesktopKeyColour;
    const HRESULT hr = m_pRenderer->Show(m_KeyColour);
    if (FAILED(hr))
        return hr;
    if (m_bChangeDesktopColour && !SetBackgroundColour(m_KeyColour))
        return E_FAIL;
    return S_OK;
}

HRESULT RenderToDesktop::RestoreDesktop()
{
    if (!m_bStateSaved)
        return E_FAIL;
    if (!HasOtherWallpaperStyle())
    {
        // A style that was not there is taken away again.
        if (m_bHadStyle)
            RegistryWriteString(HKEY_CURRENT_USER, kDesktopKey, kStyleValue, m_SavedStyle, false);
        else
            RegistryDeleteValue(HKEY_CURRENT_USER, kDesktopKey, kStyleValue, false);
    }
    const std::string current = CurrentWallpaper();
    if (current == m_BackgroundPath)
        SetWallpaper(m_SavedWallpaper);
    else if (!HasOtherWallpaperStyle())
        SetWallpaper(current);
    if (m_bChangeDesktopColour && GetSysColor(COLOR_BACKGROUND) == kDesktopKeyColour &&
        !SetBackgroundColour(m_SavedColour))
        return E_FAIL;
    return S_OK;
}
