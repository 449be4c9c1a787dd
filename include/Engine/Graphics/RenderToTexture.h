#pragma once
// A texture drawn into between Begin and End, with the depth-stencil
// surface used meanwhile. Depth surfaces of one size and format are shared
// program-wide. A reset drops texture and depth surface; both come back
// from the recorded request at the next GetTexture or Begin.

#include <windows.h>

#include <d3dx9.h>

#include "Engine/Graphics/DeviceObject.h"

// The nearest power of two on a logarithmic scale (724 gives 512, 725 1024).
UINT NearestPowerOfTwo(UINT nValue);
bool IsPowerOfTwo(UINT nValue);
// A colour channel as a byte: 1 or more gives 255, 0 or less 0, else
// rounded.
DWORD ColourChannelByte(float fValue);
// ARGB from a colour with every channel clamped that way.
D3DCOLOR PackClearColour(const D3DXCOLOR& colour);

class CRenderToTexture : public CDeviceObject
{
public:
    CRenderToTexture() = default;
    ~CRenderToTexture() override;

    // Width, height or format 0 take those of render target 0.
    HRESULT Create(IDirect3DDevice9* pDevice, bool bUseDepthBuffer, UINT nWidth, UINT nHeight, D3DFORMAT format);
    // Makes the texture render target 0 (with the depth surface, or none)
    // and clears it when asked. A failure leaves the device's target, depth
    // surface and viewport as they were.
    HRESULT Begin(bool bClear);
    // Puts back what Begin replaced.
    HRESULT End();
    // Made again first when a reset dropped it.
    IDirect3DTexture9* GetTexture();
    HRESULT CreateRenderTarget();
    // A cached or new depth surface, with a reference for the caller.
    HRESULT CreateDepthBuffer(UINT nWidth, UINT nHeight, D3DFORMAT format, IDirect3DSurface9** ppSurface);
    // Texture and depth surface; the cache stays.
    void ReleaseTextures();
    // Also empties the depth-surface cache.
    void ReleaseDeviceResources() override;
    void SetClearColor(const D3DXCOLOR& colour) { m_ClearColour = colour; }

    UINT GetWidth() const { return m_nWidth; }
    UINT GetHeight() const { return m_nHeight; }
    bool IsValid() const { return m_bValid; }
    // Surfaces in the program-wide depth cache.
    static size_t GetDepthCacheSize();

private:
    void ReleaseSaved();

    bool m_bValid = false;
    bool m_bUseDepthBuffer = false;
    bool m_bDepthHasStencil = false;
    bool m_bCapsRead = false;
    bool m_bRequiresPowerOfTwo = false;
    UINT m_nWidth = 0;
    UINT m_nHeight = 0;
    D3DFORMAT m_Format = D3DFMT_UNKNOWN;
    D3DSURFACE_DESC m_BackBufferDesc = {};
    IDirect3DTexture9* m_pTexture = nullptr;           // owned
    IDirect3DSurface9* m_pSavedRenderTarget = nullptr; // held between Begin and End
    IDirect3DSurface9* m_pSavedDepthStencil = nullptr; // held between Begin and End
    IDirect3DSurface9* m_pDepthSurface = nullptr;      // owned
    IDirect3DDevice9* m_pDevice = nullptr;             // not owned
    bool m_bDepthRequested = false;
    UINT m_nDepthWidth = 0;
    UINT m_nDepthHeight = 0;
    D3DFORMAT m_DepthFormat = D3DFMT_UNKNOWN;
    D3DVIEWPORT9 m_SavedViewport = {};
    D3DVIEWPORT9 m_Viewport = {};
    D3DXCOLOR m_ClearColour = D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f);
};
