#pragma once
// What takes the wallpaper's finished frames and shows them on the desktop.

#include <windows.h>

#include <d3dx9.h>

#include "Engine/Utils/ComPtr.h"

#include <cstdint>

// The pixel shader "Overlay.psh" that converts the frames to YUV: the file
// in the current folder when it assembles, else the module's RCDATA
// "OVERLAY.PSH"; null when both fail, with the assembler's text logged.
ComPtr<ID3DXBuffer> AssembleOverlayShader(HMODULE hResources);

class DesktopRenderer
{
public:
    // One frame of 32-bit X8R8G8B8 pixels of the size the renderer was made
    // for, rows nPitch bytes apart.
    virtual HRESULT UpdateFrame(const void* pPixels, uint32_t nPitch) = 0;
    // Shows the output over the desktop where the desktop has the key colour.
    virtual HRESULT Show(COLORREF key) = 0;
    virtual bool IsInitialized() const = 0;
    // The frames arrive converted to YUV already (Y in red, V in green and
    // U in blue).
    virtual void SetShaderConverted(bool bConverted) = 0;
    virtual ~DesktopRenderer() = default;
};
