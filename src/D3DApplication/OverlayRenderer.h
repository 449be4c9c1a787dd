#pragma once
// The desktop renderer over a DirectDraw overlay surface: the frames are
// packed into a UYVY (or YUY2) flip chain shown over the primary surface
// with a destination colour key.

#include "Engine/D3DApplication/DesktopRenderer.h"

#include <ddraw.h>

#include "Engine/Utils/ComPtr.h"

#include <cstdint>

// The packed 4:2:2 layouts the overlay may take.
enum class YuvLayout
{
    Uyvy, // U Y0 V Y1
    Yuy2, // Y0 U Y1 V
};

// X8R8G8B8 rows to 4:2:2 words, width / 2 pixel pairs a row (an odd last
// pixel is left out). ConvertRgbFrame converts with integer BT.601 studio
// range formulas; PackYuvFrame takes pixels converted already (Y in red,
// V in green, U in blue) and averages the chroma of each pair.
void ConvertRgbFrame(const uint8_t* pSource, uint32_t nSourcePitch, uint8_t* pDest, uint32_t nDestPitch,
                     uint32_t nWidth, uint32_t nHeight, YuvLayout layout);
void PackYuvFrame(const uint8_t* pSource, uint32_t nSourcePitch, uint8_t* pDest, uint32_t nDestPitch, uint32_t nWidth,
                  uint32_t nHeight, YuvLayout layout);

class OverlayRenderer : public DesktopRenderer
{
public:
    OverlayRenderer() = default;
    OverlayRenderer(const OverlayRenderer&) = delete;
    OverlayRenderer& operator=(const OverlayRenderer&) = delete;

    // DirectDraw loaded by name, the primary surface and the overlay.
    HRESULT InitDirectDraw(int nWidth, int nHeight);

    HRESULT UpdateFrame(const void* pPixels, uint32_t nPitch) override;
    HRESULT Show(COLORREF key) override;
    bool IsInitialized() const override { return m_bInitialized; }
    void SetShaderConverted(bool bConverted) override { m_bShaderConverted = bConverted; }
    ~OverlayRenderer() override;

private:
    HRESULT CreateOverlay();
    // Restores lost surfaces and shows the overlay again after a loss;
    // E_FAIL when a surface cannot be restored.
    HRESULT RestoreSurfaces();
    void Release();

    bool m_bInitialized = false;
    bool m_bShaderConverted = false;
    int m_nWidth = 0;
    int m_nHeight = 0;

    bool m_bOverlay = false;
    bool m_bOverlayStretch = false;
    bool m_bDestKeyOverlay = false;

    YuvLayout m_Layout = YuvLayout::Uyvy;

    HMODULE m_hDirectDraw = nullptr;
    ComPtr<IDirectDraw7> m_pDirectDraw;
    ComPtr<IDirectDrawSurface7> m_pPrimary;
    ComPtr<IDirectDrawSurface7> m_pOverlay;
    ComPtr<IDirectDrawSurface7> m_pBackBuffer;
    COLORREF m_Key = 0;
};
