#pragma once
// The splash picture kept in a render target of the back buffer's size.

#include "Engine/D3DApplication/d3dapp.h"
#include "Engine/Graphics/RenderToTexture.h"

// Ready once the loading screen has drawn its last picture into it.
class CSplashTarget : public ISplashPicture
{
public:
    HRESULT Create(IDirect3DDevice9* pDevice, const D3DSURFACE_DESC& backBuffer)
    {
        return m_Target.Create(pDevice, false, backBuffer.Width, backBuffer.Height, backBuffer.Format);
    }
    CRenderToTexture& GetTarget() { return m_Target; }
    void SetReady() { m_bReady = true; }
    bool IsReady() override { return m_bReady; }
    IDirect3DTexture9* GetTexture() override { return m_Target.GetTexture(); }

private:
    CRenderToTexture m_Target;
    bool m_bReady = false;
};
