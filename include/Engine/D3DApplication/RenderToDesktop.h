#pragma once
// The desktop under a render-to-desktop wallpaper: the desktop renderer
// that shows the frames, and the user's wallpaper, wallpaper style and
// background colour, switched to the key-coloured background and given back
// as they were found.

#include <windows.h>

#include "Engine/D3DApplication/DesktopRenderer.h"

#include <memory>
#include <string>

// Where the desktop renderer shows through: red 16, green 0, blue 16.
constexpr COLORREF kDesktopKeyColour = 0x00100010;

// Desktop composition through dwmapi loaded by name: systems before Vista
// have none, and it is never on there.
bool IsCompositionEnabled();
void EnableComposition(bool bEnable);

// True unless "WallpaperStyle" is exactly "2" (a missing value too).
bool HasOtherWallpaperStyle();

class RenderToDesktop
{
public:
    RenderToDesktop();
    RenderToDesktop(const RenderToDesktop&) = delete;
    RenderToDesktop& operator=(const RenderToDesktop&) = delete;

    // Remembers the background colour, the wallpaper style and the wallpaper.
    HRESULT SaveDesktop();
    // The key-coloured background bitmap, stretched, as the wallpaper.
    HRESULT SetDesktopBackground();
    // Shows the renderer's output with the key colour and, when asked to,
    // paints the desktop background in it.
    HRESULT ShowOverlay();
    // Gives back what is still as this object left it.
    HRESULT RestoreDesktop();

    bool IsInUse() const { return m_bInUse; }
    void SetInUse(bool bInUse) { m_bInUse = bInUse; }
    DesktopRenderer* GetRenderer() const { return m_pRenderer.get(); }
    void SetRenderer(std::unique_ptr<DesktopRenderer> pRenderer) { m_pRenderer = std::move(pRenderer); }
    void SetChangeDesktopColour(bool bChange) { m_bChangeDesktopColour = bChange; }
    // Composition was on and was switched off for the overlay.
    bool HasSwitchedOffComposition() const { return m_bSwitchedOffComposition; }
    void SetSwitchedOffComposition(bool bSwitched) { m_bSwitchedOffComposition = bSwitched; }
    const std::string& GetBackgroundPath() const { return m_BackgroundPath; }
    // For tests: another bitmap than the one beside the program.
    void SetBackgroundPath(std::string path) { m_BackgroundPath = std::move(path); }

private:
    bool m_bInUse = false;
    std::unique_ptr<DesktopRenderer> m_pRenderer;
    bool m_bChangeDesktopColour = false;
    bool m_bSwitchedOffComposition = false;

    bool m_bStateSaved = false;
    COLORREF m_SavedColour = 0;
    std::string m_SavedWallpaper;
    bool m_bHadStyle = false;
    std::string m_SavedStyle;
    std::string m_BackgroundPath;
    COLORREF m_KeyColour = 0;
};
