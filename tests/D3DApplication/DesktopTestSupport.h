#pragma once
// A desktop renderer that records what it is handed, the test application
// that makes it, and the desktop's state put back after a test.

#include "Engine/D3DApplication/DesktopRenderer.h"
#include "Engine/D3DApplication/RenderToDesktop.h"

#include "ProbeApp.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingDesktopRenderer : public DesktopRenderer
{
public:
    HRESULT UpdateFrame(const void* pPixels, uint32_t nPitch) override
    {
        ++nFrames;
        LastFrame.assign(static_cast<const uint8_t*>(pPixels),
                         static_cast<const uint8_t*>(pPixels) + static_cast<size_t>(nPitch) * nHeight);
        nLastPitch = nPitch;
        return S_OK;
    }
    HRESULT Show(COLORREF key) override
    {
        Shows.push_back(key);
        return S_OK;
    }
    bool IsInitialized() const override { return true; }
    void SetShaderConverted(bool bConverted) override { bShaderConverted = bConverted; }

    // The pixel (B, G, R, X in memory) at x, y of the last frame.
    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = &LastFrame.at(static_cast<size_t>(y) * nLastPitch + x * 4);
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }

    uint32_t nHeight = 0;
    int nFrames = 0;
    std::vector<uint8_t> LastFrame;
    uint32_t nLastPitch = 0;
    std::vector<COLORREF> Shows;
    bool bShaderConverted = false;
};

// The wallpaper on its render-to-desktop way, with a recording renderer
// (kept by the test through m_pRenderer) or a failing one.
class DesktopProbeApp : public ProbeApp
{
public:
    DesktopProbeApp() { SetWallpaperMode(true); }
    ~DesktopProbeApp() override { TearDownRenderToDesktop(); }

    using CD3DApplication::m_bWallpaperRenderingActive;

    RecordingDesktopRenderer* m_pRenderer = nullptr;
    HRESULT m_hrRenderer = S_OK;
    bool HasOverlayShader() const { return m_pOverlayShader != nullptr; }
    IDirect3DTexture9* WallpaperTexture() const { return m_pWallpaperTexture->GetTexture(); }

protected:
    std::unique_ptr<DesktopRenderer> CreateDesktopRenderer(UINT, UINT nHeight, HRESULT& hr) override
    {
        hr = m_hrRenderer;
        if (FAILED(hr))
            return nullptr;
        auto pRenderer = std::make_unique<RecordingDesktopRenderer>();
        pRenderer->nHeight = nHeight;
        m_pRenderer = pRenderer.get();
        return pRenderer;
    }
};

// The desktop's background colour, wallpaper and wallpaper style, put back
// as they were.
class DesktopStateGuard
{
public:
    DesktopStateGuard();
    ~DesktopStateGuard();
    DesktopStateGuard(const DesktopStateGuard&) = delete;
    DesktopStateGuard& operator=(const DesktopStateGuard&) = delete;

    COLORREF m_Colour;
    std::string m_Wallpaper;
    std::string m_Style;
    bool m_bHadStyle;
};

// BT.601 studio range of an RGB colour (0..255 each) as the overlay shader
// puts it: Y in red, V in green, U in blue, each 0..255 unrounded.
struct Yuv
{
    double y, u, v;
};
Yuv Bt601(int r, int g, int b);
// The same from the standard's own matrix, rounded to whole numbers.
Yuv Bt601Rounded(int r, int g, int b);

std::string CurrentWallpaper();
bool ReadWallpaperStyle(std::string& style);
void SetBackgroundColour(COLORREF colour);
