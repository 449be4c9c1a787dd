// The render-to-desktop wallpaper: each frame is drawn into a texture, read
// back into system memory and handed to the desktop renderer, which shows
// it over a key-coloured desktop.

#include "Engine/D3DApplication/d3dapp.h"

#include "D3DApplication/OverlayRenderer.h"
#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"

namespace
{
const char kOverlayShaderName[] = "Overlay.psh";

// Level 0 of the texture, made when it has none.
HRESULT GetLevelZero(CManagedTexture& texture, ComPtr<IDirect3DSurface9>& pSurface)
{
    IDirect3DTexture9* pTexture = texture.GetTexture();
    // ReleaseAndGetAddressOf drops a surface the pointer already holds, so reusing a pointer leaks
    // nothing.
    return pTexture ? pTexture->GetSurfaceLevel(0, pSurface.ReleaseAndGetAddressOf()) : E_FAIL;
}

// Stops at the first failure, so the colour target may already be changed when the depth surface
// is refused. A null depth surface is valid and switches depth off.
HRESULT SetTargets(IDirect3DDevice9* pDevice, IDirect3DSurface9* pColour, IDirect3DSurface9* pDepth)
{
    const HRESULT hr = pDevice->SetRenderTarget(0, pColour);
    return FAILED(hr) ? hr : pDevice->SetDepthStencilSurface(pDepth);
}
} // namespace

// The renderer is returned even when its initialization failed; the caller must look at hr as well
// as the pointer.
std::unique_ptr<DesktopRenderer> CD3DApplication::CreateDesktopRenderer(UINT nWidth, UINT nHeight, HRESULT& hr)
{
    auto pRenderer = std::make_unique<OverlayRenderer>();
    hr = pRenderer->InitDirectDraw(static_cast<int>(nWidth), static_cast<int>(nHeight));
    return pRenderer;
}

// m_bWallpaperRenderingActive is raised at the start and taken back on both failure exits. The
// renderer is handed over only after its initialization succeeded; until then the object is marked
// as not in use, and CopyWallpaperFrame refuses to run.
HRESULT CD3DApplication::SetUpRenderToDesktop()
{
    const UINT nWidth = m_d3dsdBackBuffer.Width;
    const UINT nHeight = m_d3dsdBackBuffer.Height;
    m_bWallpaperRenderingActive = true;

    m_pWallpaperTexture = RefPtr<CManagedTexture>(new CManagedTexture(nWidth, nHeight, D3DFMT_X8R8G8B8));
    m_pWallpaperLockable.Reset();
    // GetRenderTargetData copies only into a system memory surface of the same size and format as
    // the target. Size and format here must therefore follow both render textures.
    const HRESULT hrLockable = m_pd3dDevice->CreateTexture(nWidth, nHeight, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                           m_pWallpaperLockable.GetAddressOf(), nullptr);
    if (FAILED(hrLockable) || !m_pWallpaperLockable)
    {
        m_bWallpaperRenderingActive = false;
        g_Log.Printf("Failed to create wallpaper lockable texture: %s\n", DXGetErrorString(hrLockable));
        return FAILED(hrLockable) ? hrLockable : E_FAIL;
    }
    m_pOverlayTarget = RefPtr<CManagedTexture>(new CManagedTexture(nWidth, nHeight, D3DFMT_X8R8G8B8));

    m_pRenderToDesktop = std::make_unique<RenderToDesktop>();
    // Remembers that composition was switched off here, so that TearDownRenderToDesktop turns it
    // on again only in that case.
    if (IsCompositionEnabled())
    {
        EnableComposition(false);
        m_pRenderToDesktop->SetSwitchedOffComposition(true);
    }
    m_pRenderToDesktop->SaveDesktop();
    m_pRenderToDesktop->SetInUse(false);

    HRESULT hrRenderer = E_FAIL;
    std::unique_ptr<DesktopRenderer> pRenderer = CreateDesktopRenderer(nWidth, nHeight, hrRenderer);
    if (FAILED(hrRenderer) || !pRenderer)
    {
        m_pRenderToDesktop->SetChangeDesktopColour(true);
        m_bWallpaperRenderingActive = false;
        g_Log.Printf("Failed to initialize RenderToDesktop object: %s\n", DXGetErrorString(hrRenderer));
        return FAILED(hrRenderer) ? hrRenderer : E_FAIL;
    }
    m_pRenderToDesktop->SetRenderer(std::move(pRenderer));
    m_pRenderToDesktop->SetInUse(true);
    m_pRenderToDesktop->SetChangeDesktopColour(true);

    // The shader is optional: without it the set-up still succeeds, and CopyWallpaperFrame reads
    // the wallpaper texture directly.
    CreateOverlayShader();
    if (m_pOverlayShader)
        m_pRenderToDesktop->GetRenderer()->SetShaderConverted(true);
    return hrLockable;
}

// A loose file in the current directory wins over the resource built into the module, so the
// shader can be changed without a new build. Null means that both failed and the reason is in the
// log.
ComPtr<ID3DXBuffer> AssembleOverlayShader(HMODULE hResources)
{
    ComPtr<ID3DXBuffer> pShader;
    ComPtr<ID3DXBuffer> pErrors;
    HRESULT hr = D3DXAssembleShaderFromFileA(kOverlayShaderName, nullptr, nullptr, 0, pShader.GetAddressOf(),
                                             pErrors.GetAddressOf());
    if (FAILED(hr))
    {
        // A module without the resource gives no text: the file's then says
        // what went wrong.
        pShader.Reset();
        ComPtr<ID3DXBuffer> pResourceErrors;
        hr = D3DXAssembleShaderFromResourceA(hResources, "OVERLAY.PSH", nullptr, nullptr, 0, pShader.GetAddressOf(),
                                             pResourceErrors.GetAddressOf());
        if (pResourceErrors)
            pErrors = pResourceErrors;
    }
    if (SUCCEEDED(hr) && pShader)
        return pShader;
    g_Log.Printf("Failed to assemble overlay shader.\n");
    if (pErrors)
        g_Log.Printf("%s\n", static_cast<const char*>(pErrors->GetBufferPointer()));
    return nullptr;
}

void CD3DApplication::CreateOverlayShader()
{
    // Dropped first, so a failure below leaves no shader and turns the shader pass off, rather
    // than keeping an old one.
    m_pOverlayShader.Reset();
    const ComPtr<ID3DXBuffer> pShader = AssembleOverlayShader(GetModuleHandleA(nullptr));
    if (!pShader)
        return;
    if (FAILED(m_pd3dDevice->CreatePixelShader(static_cast<const DWORD*>(pShader->GetBufferPointer()),
                                               m_pOverlayShader.GetAddressOf())))
    {
        m_pOverlayShader.Reset();
        g_Log.Printf("Failed to create pixel shader.\n");
    }
}

// Sends the drawing that follows into the wallpaper texture. If that cannot be done, wallpaper
// rendering is switched off.
void CD3DApplication::SetWallpaperTarget()
{
    ComPtr<IDirect3DSurface9> pSurface;
    HRESULT hr = m_pWallpaperTexture ? GetLevelZero(*m_pWallpaperTexture, pSurface) : E_FAIL;
    if (SUCCEEDED(hr))
    {
        // The target change leaves the depth buffer; it is set again as it is.
        ComPtr<IDirect3DSurface9> pDepth;
        // The result is not checked: without a depth buffer the pointer stays null, and SetTargets
        // can pass that on.
        m_pd3dDevice->GetDepthStencilSurface(pDepth.GetAddressOf());
        hr = SetTargets(m_pd3dDevice.Get(), pSurface.Get(), pDepth.Get());
    }
    if (!CheckResultText(hr, "Failed to set render target: %s\n"))
        m_bWallpaperRenderingActive = false;
}

// Runs for each failing frame, so only the first error is logged. Handing hr back lets callers log
// and return in one statement.
HRESULT CD3DApplication::WallpaperError(const char* pszText, HRESULT hr)
{
    if (!m_bWallpaperErrorLogged)
    {
        g_Log.Printf("Wallpaper render error: %s\n", pszText);
        m_bWallpaperErrorLogged = true;
    }
    return hr;
}

// Expects the finished frame in the wallpaper texture, still set as render target, and no open
// scene, since the shader pass begins its own. The frame goes through the optional shader pass
// into the overlay target, then into system memory, then to the renderer; at the end the wallpaper
// texture becomes the target again for the next frame.
HRESULT CD3DApplication::CopyWallpaperFrame()
{
    // A lost device is caught here, before any target is changed.
    HRESULT hr = m_pd3dDevice->TestCooperativeLevel();
    if (FAILED(hr))
        return WallpaperError("failed to test cooperative level.", hr);
    if (!m_pRenderToDesktop || !m_pRenderToDesktop->IsInUse())
        return WallpaperError("render to desktop is not initialized.", E_FAIL);

    ComPtr<IDirect3DSurface9> pReadBack;
    hr = m_pWallpaperLockable->GetSurfaceLevel(0, pReadBack.GetAddressOf());
    if (FAILED(hr))
        return WallpaperError("failed to lock wallpaper lockable texture.", hr);

    const UINT nWidth = m_d3dsdBackBuffer.Width;
    const UINT nHeight = m_d3dsdBackBuffer.Height;
    const bool bShaderPass = m_pOverlayTarget && m_pOverlayShader;
    // Declared outside the block because the restore at the end needs the same depth surface.
    ComPtr<IDirect3DSurface9> pDepth;
    if (bShaderPass)
    {
        ComPtr<IDirect3DSurface9> pOverlaySurface;
        hr = GetLevelZero(*m_pOverlayTarget, pOverlaySurface);
        if (FAILED(hr))
            return WallpaperError("filed to get overlay render target surface.", hr);
        hr = m_pd3dDevice->GetDepthStencilSurface(pDepth.GetAddressOf());
        if (FAILED(hr))
            return WallpaperError("failed to get depth stencil surface.", hr);
        hr = SetTargets(m_pd3dDevice.Get(), pOverlaySurface.Get(), pDepth.Get());
        if (FAILED(hr))
            return WallpaperError("failed to set render target or set depth stencil surface.", hr);

        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        cache.PushStates();
        m_pd3dDevice->BeginScene();
        m_pd3dDevice->SetPixelShader(m_pOverlayShader.Get());
        DXUtil::DrwaRect(m_pd3dDevice.Get(), 0, 0, static_cast<int>(nWidth), static_cast<int>(nHeight),
                         m_pWallpaperTexture->GetTexture());
        m_pd3dDevice->EndScene();
        // The shader was set on the device directly, so it is also taken off directly, before the
        // cached states return.
        m_pd3dDevice->SetPixelShader(nullptr);
        cache.PopStates();
    }

    {
        ComPtr<IDirect3DSurface9> pTarget;
        // Reads whichever target is current: the overlay target after a shader pass, otherwise the
        // wallpaper texture. One read-back thus serves both cases.
        hr = m_pd3dDevice->GetRenderTarget(0, pTarget.GetAddressOf());
        if (FAILED(hr))
            return WallpaperError("failed to get render target.", hr);
        // Waits until the graphics card has finished the frame, which makes this the costly step.
        hr = m_pd3dDevice->GetRenderTargetData(pTarget.Get(), pReadBack.Get());
        if (FAILED(hr))
            return WallpaperError("failed to get render target data.", hr);
    }

    D3DLOCKED_RECT locked = {};
    hr = pReadBack->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr))
        return WallpaperError("failed to lock rect.", hr);
    // The pitch goes along because a row may be longer than its pixels: 1366 pixels take 5464
    // bytes, and the driver may pad them. The bits are valid only until UnlockRect, so the
    // renderer must be done with them when UpdateFrame returns.
    if (DesktopRenderer* pRenderer = m_pRenderToDesktop->GetRenderer())
        pRenderer->UpdateFrame(locked.pBits, static_cast<uint32_t>(locked.Pitch));
    pReadBack->UnlockRect();

    // The overlay is shown once the second frame is on it.
    if (m_bFirstWallpaperFrame)
        m_bFirstWallpaperFrame = false;
    else if (!m_bOverlayShown)
    {
        m_pRenderToDesktop->ShowOverlay();
        m_bOverlayShown = true;
    }

    if (bShaderPass)
    {
        // The shader pass left the overlay target set. Without this the next frame would be drawn
        // there, and the pass would read an old wallpaper texture.
        ComPtr<IDirect3DSurface9> pSurface;
        hr = GetLevelZero(*m_pWallpaperTexture, pSurface);
        if (FAILED(hr))
            return WallpaperError("failed to get wallpaper render texture surface.", hr);
        hr = SetTargets(m_pd3dDevice.Get(), pSurface.Get(), pDepth.Get());
        if (FAILED(hr))
            WallpaperError("failed to restore render target or depth stencil surface.", hr);
    }
    return hr;
}

// Does nothing unless the set-up got as far as a working renderer. The desktop is restored while
// the renderer still exists, and composition comes back last, only if it was switched off here and
// is still off.
void CD3DApplication::TearDownRenderToDesktop()
{
    if (!m_pRenderToDesktop || !m_pRenderToDesktop->IsInUse())
        return;
    m_pRenderToDesktop->RestoreDesktop();
    m_pRenderToDesktop->SetRenderer(nullptr);
    if (m_pRenderToDesktop->HasSwitchedOffComposition() && !IsCompositionEnabled())
        EnableComposition(true);
}
