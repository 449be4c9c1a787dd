#pragma once
// One render-target texture that survives device resets: it keeps the size
// and format it was asked for, makes the texture on first request and drops
// it at every reset, so the next request makes a new (empty) one. Holders
// share it through RefPtr.

#include <windows.h>

#include <d3d9.h>

#include "Engine/Utils/RefCounter.h"
#include "Engine/Graphics/DeviceObject.h"

class CManagedTexture : public CDeviceObject, public RefCounter
{
public:
    CManagedTexture(UINT nWidth, UINT nHeight, D3DFORMAT format);
    ~CManagedTexture() override;

    // The held texture (no reference added), made on the state cache's
    // device when none is held; null when that failed (the next call tries
    // again).
    IDirect3DTexture9* GetTexture();
    // The result of the last creation.
    HRESULT GetLastResult() const { return m_hrLast; }

    void ReleaseDeviceResources() override;

private:
    IDirect3DTexture9* m_pTexture = nullptr; // owned
    UINT m_nWidth;
    UINT m_nHeight;
    UINT m_nLevels = 1;
    D3DFORMAT m_Format;
    DWORD m_dwUsage = D3DUSAGE_RENDERTARGET;
    D3DPOOL m_Pool = D3DPOOL_DEFAULT;
    HRESULT m_hrLast = S_OK;
};
