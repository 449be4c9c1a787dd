/*
 * Lets a scene be drawn into a texture instead of the current render target. Create settles format
 * and size, makes the colour texture and, if asked, a depth surface; Begin saves the device's
 * target, depth surface and viewport and binds its own, and End puts the saved ones back. Depth
 * surfaces come from one list shared by all targets and are matched by device, size and format. A
 * device reset drops the textures and that list, but the remembered sizes and formats let
 * GetTexture and Begin make them again on demand.
 */
#include "Engine/Graphics/RenderToTexture.h"

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/FormatNames.h"
#include "Engine/Utils/Log.h"
#include "Graphics/Effects/TextureLoading.h"

#include <cmath>
#include <vector>

namespace
{
constexpr const char* kSourceName = "src/Graphics/RenderToTexture";

// The depth surfaces shared by every target, in order of creation; each
// holds a reference of the cache.
std::vector<IDirect3DSurface9*>& DepthCache()
{
    static std::vector<IDirect3DSurface9*> cache;
    return cache;
}

// Nulling the pointer makes a second call do nothing, so the clean-up paths may overlap.
template <class T>
void ReleaseAndClear(T*& p)
{
    if (p)
    {
        p->Release();
        p = nullptr;
    }
}

// Decides whether Begin may add D3DCLEAR_STENCIL: Clear fails when that flag is given for a depth
// surface without stencil bits.
bool HasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D24FS8;
}
} // namespace

// Rounds on the logarithmic scale, so the switch lies at the lower power times the square root of
// two, not halfway: 600 (log2 about 9.23) gives 512 and 800 (about 9.64) gives 1024, while 1448
// gives 1024 and 1449 gives 2048.
UINT NearestPowerOfTwo(UINT nValue)
{
    // The logarithm of zero is minus infinity, so zero is answered beforehand.
    if (nValue == 0)
        return 1;
    const double l = std::log2(static_cast<double>(nValue));
    const double n = std::floor(l);
    return 1u << static_cast<unsigned>(l - n >= 0.5 ? n + 1 : n);
}

// Clearing the lowest set bit leaves zero only when a single bit was set: 8 & 7 is 0, 6 & 5 is 4.
// Zero itself would pass that test and is excluded first.
bool IsPowerOfTwo(UINT nValue)
{
    return nValue != 0 && (nValue & (nValue - 1)) == 0;
}

DWORD ColourChannelByte(float fValue)
{
    if (fValue >= 1.0f)
        return 255;
    if (fValue <= 0.0f)
        return 0;
    // Adding a half rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<DWORD>(fValue * 255.0f + 0.5f);
}

D3DCOLOR PackClearColour(const D3DXCOLOR& colour)
{
    return (ColourChannelByte(colour.a) << 24) | (ColourChannelByte(colour.r) << 16) |
           (ColourChannelByte(colour.g) << 8) | ColourChannelByte(colour.b);
}

CRenderToTexture::~CRenderToTexture()
{
    ReleaseSaved();
    ReleaseTextures();
}

size_t CRenderToTexture::GetDepthCacheSize()
{
    return DepthCache().size();
}

// Any failure returns with m_bValid still false, so Begin and End refuse to run until a later
// Create succeeds.
HRESULT CRenderToTexture::Create(IDirect3DDevice9* pDevice, bool bUseDepthBuffer, UINT nWidth, UINT nHeight,
                                 D3DFORMAT format)
{
    m_bValid = false;
    m_bCapsRead = false;
    m_bRequiresPowerOfTwo = false;
    ReleaseSaved();
    ReleaseTextures();
    if (!pDevice)
        return E_INVALIDARG;
    D3DCAPS9 caps = {};
    if (SUCCEEDED(pDevice->GetDeviceCaps(&caps)))
    {
        m_bCapsRead = true;
        m_bRequiresPowerOfTwo = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    }
    m_bUseDepthBuffer = bUseDepthBuffer;
    m_pDevice = pDevice;

    // Before anything is made a failed query needs no line: the target stays
    // invalid and the caller has the result.
    HRESULT hr = pDevice->GetViewport(&m_SavedViewport);
    if (FAILED(hr))
        return hr;
    {
        IDirect3DSurface9* pTarget = nullptr;
        hr = pDevice->GetRenderTarget(0, &pTarget);
        if (FAILED(hr))
            return hr;
        hr = pTarget->GetDesc(&m_BackBufferDesc);
        pTarget->Release();
        if (FAILED(hr))
            return hr;
    }
    m_Format = format != D3DFMT_UNKNOWN ? format : m_BackBufferDesc.Format;

    // Without a depth buffer a device may have no depth surface at all.
    IDirect3DSurface9* pCurrentDepth = nullptr;
    hr = pDevice->GetDepthStencilSurface(&pCurrentDepth);
    if (FAILED(hr) && hr != D3DERR_NOTFOUND)
        return hr;

    m_nWidth = nWidth ? nWidth : m_BackBufferDesc.Width;
    m_nHeight = nHeight ? nHeight : m_BackBufferDesc.Height;
    // This may change m_nWidth and m_nHeight to what was really made, so the depth buffer and the
    // viewport below must be set up after it.
    hr = CreateRenderTarget();
    if (FAILED(hr))
    {
        ReleaseAndClear(pCurrentDepth);
        return hr;
    }

    if (bUseDepthBuffer)
    {
        D3DSURFACE_DESC depthDesc = {};
        if (pCurrentDepth)
            pCurrentDepth->GetDesc(&depthDesc);
        // First the format of the depth surface now bound, then D16. CreateDepthBuffer records
        // each request, so a rebuild after a reset asks for the one tried last.
        hr = CreateDepthBuffer(m_nWidth, m_nHeight, depthDesc.Format, &m_pDepthSurface);
        if (FAILED(hr))
            hr = CreateDepthBuffer(m_nWidth, m_nHeight, D3DFMT_D16, &m_pDepthSurface);
        if (!D3D_CHECK_AT(kSourceName, hr))
        {
            ReleaseAndClear(pCurrentDepth);
            ReleaseAndClear(m_pTexture);
            return hr;
        }
        D3DSURFACE_DESC desc = {};
        m_pDepthSurface->GetDesc(&desc);
        m_bDepthHasStencil = HasStencil(desc.Format);
    }
    ReleaseAndClear(pCurrentDepth);
    m_Viewport = {0, 0, m_nWidth, m_nHeight, 0.0f, 1.0f};
    m_bValid = true;
    return S_OK;
}

HRESULT CRenderToTexture::CreateRenderTarget()
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Both powers come from the size on entry, since the size itself may be overwritten just
    // below.
    const UINT nPowerWidth = NearestPowerOfTwo(m_nWidth);
    const UINT nPowerHeight = NearestPowerOfTwo(m_nHeight);
    // On a device limited to powers of two, one unfit side is enough to round both: 800 x 600
    // becomes 1024 x 512.
    if (m_bCapsRead && m_bRequiresPowerOfTwo && (!IsPowerOfTwo(m_nWidth) || !IsPowerOfTwo(m_nHeight)))
    {
        m_nWidth = nPowerWidth;
        m_nHeight = nPowerHeight;
    }
    ReleaseAndClear(m_pTexture);
    g_Log.Printf(" RenderToTexture: Creating render target %u x %u x %s... ", m_nWidth, m_nHeight,
                 GetFormatName(m_Format));
    HRESULT hr =
        cache.CreateTextureD3DX(m_nWidth, m_nHeight, 1, D3DUSAGE_RENDERTARGET, m_Format, D3DPOOL_DEFAULT, &m_pTexture);
    if (FAILED(hr))
    {
        m_pTexture = nullptr;
        g_Log.Printf("error %x - %s\n", static_cast<unsigned>(hr), DXGetErrorString(hr));
        LOG_ERROR_AT(kSourceName);
        m_bValid = false;
        return hr;
    }
    D3DSURFACE_DESC desc = {};
    m_pTexture->GetLevelDesc(0, &desc);
    g_Log.Printf("real params %u x %u\n", desc.Width, desc.Height);

    // D3DX moved the size somewhere else than the power of two: ask for that.
    if ((desc.Width != m_nWidth && desc.Width != nPowerWidth) ||
        (desc.Height != m_nHeight && desc.Height != nPowerHeight))
    {
        m_nWidth = nPowerWidth;
        m_nHeight = nPowerHeight;
        ReleaseAndClear(m_pTexture);
        g_Log.Printf(" RenderToTexture:  adjusting params to %u x %u x %s... ", m_nWidth, m_nHeight,
                     GetFormatName(m_Format));
        hr = cache.CreateTextureD3DX(m_nWidth, m_nHeight, 1, D3DUSAGE_RENDERTARGET, m_Format, D3DPOOL_DEFAULT,
                                     &m_pTexture);
        if (FAILED(hr))
        {
            m_pTexture = nullptr;
            g_Log.Printf("error %x\n", static_cast<unsigned>(hr));
            LOG_ERROR_AT(kSourceName);
            m_bValid = false;
            return hr;
        }
        m_pTexture->GetLevelDesc(0, &desc);
        g_Log.Printf("real params %u x %u\n", desc.Width, desc.Height);
    }
    // Keeps the size really made, so a rebuild after a reset asks for that one directly.
    m_nWidth = desc.Width;
    m_nHeight = desc.Height;
    CResourceManager::Instance().AddTexture(m_pTexture);
    return S_OK;
}

HRESULT CRenderToTexture::CreateDepthBuffer(UINT nWidth, UINT nHeight, D3DFORMAT format, IDirect3DSurface9** ppSurface)
{
    *ppSurface = nullptr;
    g_Log.Printf(" RenderToTexture:  creating depth buffer %u x %u x %s... ", nWidth, nHeight, GetFormatName(format));
    // Noted before the attempt, so Begin can ask again with the same values once a reset has
    // dropped the surface.
    m_bDepthRequested = true;
    m_nDepthWidth = nWidth;
    m_nDepthHeight = nHeight;
    m_DepthFormat = format;
    for (IDirect3DSurface9* pCached : DepthCache())
    {
        // A surface kept from an earlier device cannot serve this one.
        IDirect3DDevice9* pOwner = nullptr;
        // GetDevice adds a reference; only the address is needed for the comparison, so it is
        // given back at once.
        if (SUCCEEDED(pCached->GetDevice(&pOwner)) && pOwner)
            pOwner->Release();
        D3DSURFACE_DESC desc = {};
        if (pOwner == m_pDevice && SUCCEEDED(pCached->GetDesc(&desc)) && desc.Width == nWidth &&
            desc.Height == nHeight && desc.Format == format)
        {
            g_Log.Printf("found in cache\n");
            pCached->AddRef();
            *ppSurface = pCached;
            return S_OK;
        }
    }
    IDirect3DSurface9* pSurface = nullptr;
    const HRESULT hr = CDeviceStateCache::Instance().CreateDepthStencilSurface(nWidth, nHeight, format,
                                                                               D3DMULTISAMPLE_NONE, 0, TRUE, &pSurface);
    if (FAILED(hr) || !pSurface)
    {
        g_Log.Printf("error %x\n", static_cast<unsigned>(hr));
        return FAILED(hr) ? hr : E_FAIL;
    }
    D3DSURFACE_DESC desc = {};
    pSurface->GetDesc(&desc);
    g_Log.Printf("real params %u x %u\n", desc.Width, desc.Height);
    // The list keeps the creation reference and the caller gets one of its own, so the surface can
    // outlive the target it was made for.
    DepthCache().push_back(pSurface);
    pSurface->AddRef();
    *ppSurface = pSurface;
    return S_OK;
}

IDirect3DTexture9* CRenderToTexture::GetTexture()
{
    // After a reset this makes an empty texture of the remembered size; a failure clears m_bValid,
    // so Begin then refuses too.
    if (!m_pTexture && m_pDevice)
        CreateRenderTarget();
    return m_pTexture;
}

HRESULT CRenderToTexture::Begin(bool bClear)
{
    if (!m_bValid)
    {
        LOG_ERROR_AT(kSourceName);
        return E_FAIL;
    }
    if (!m_pTexture)
    {
        const HRESULT hr = CreateRenderTarget();
        if (!m_pTexture)
            return FAILED(hr) ? hr : E_FAIL;
    }
    // A Begin without its End: let go of what that one saved.
    ReleaseSaved();

    HRESULT hr = m_pDevice->GetViewport(&m_SavedViewport);
    if (SUCCEEDED(hr))
        hr = m_pDevice->GetRenderTarget(0, &m_pSavedRenderTarget);
    if (SUCCEEDED(hr))
    {
        // A device without a depth surface answers NOTFOUND: nothing to put back.
        const HRESULT hrDepth = m_pDevice->GetDepthStencilSurface(&m_pSavedDepthStencil);
        if (FAILED(hrDepth) && hrDepth != D3DERR_NOTFOUND)
            hr = hrDepth;
    }
    if (!D3D_CHECK_AT(kSourceName, hr))
    {
        ReleaseSaved();
        m_bValid = false;
        return hr;
    }

    IDirect3DSurface9* pLevel = nullptr;
    hr = m_pTexture->GetSurfaceLevel(0, &pLevel);
    // A failed rebuild leaves the pointer null: the target is then bound without depth, and the
    // clear below leaves out depth and stencil.
    if (SUCCEEDED(hr) && m_bUseDepthBuffer && !m_pDepthSurface && m_bDepthRequested)
        CreateDepthBuffer(m_nDepthWidth, m_nDepthHeight, m_DepthFormat, &m_pDepthSurface);
    if (SUCCEEDED(hr))
        hr = m_pDevice->SetRenderTarget(0, pLevel);
    if (SUCCEEDED(hr))
    {
        hr = m_pDevice->SetDepthStencilSurface(m_bUseDepthBuffer ? m_pDepthSurface : nullptr);
        if (FAILED(hr))
        {
            // Setting a target resets the viewport to the whole target.
            m_pDevice->SetRenderTarget(0, m_pSavedRenderTarget);
            m_pDevice->SetViewport(&m_SavedViewport);
        }
    }
    // The device holds its own reference to the bound surface.
    ReleaseAndClear(pLevel);
    if (!D3D_CHECK_AT(kSourceName, hr))
    {
        ReleaseSaved();
        m_bValid = false;
        return hr;
    }

    hr = m_pDevice->SetViewport(&m_Viewport);
    if (FAILED(hr))
    {
        m_pDevice->SetRenderTarget(0, m_pSavedRenderTarget);
        m_pDevice->SetDepthStencilSurface(m_pSavedDepthStencil);
        m_pDevice->SetViewport(&m_SavedViewport);
        LOG_ERROR_AT(kSourceName);
        ReleaseSaved();
        m_bValid = false;
        return hr;
    }

    if (bClear)
    {
        // Clear fails as a whole if asked for a depth or stencil plane that is not there, so flags
        // are added only for what is bound.
        DWORD dwFlags = D3DCLEAR_TARGET;
        if (m_bUseDepthBuffer && m_pDepthSurface)
        {
            dwFlags |= D3DCLEAR_ZBUFFER;
            if (m_bDepthHasStencil)
                dwFlags |= D3DCLEAR_STENCIL;
        }
        m_pDevice->Clear(0, nullptr, dwFlags, PackClearColour(m_ClearColour), 1.0f, 0);
    }
    return S_OK;
}

HRESULT CRenderToTexture::End()
{
    if (!m_bValid)
        return E_FAIL;
    // With no Begin before it the saved target is null, which Direct3D refuses for target 0, so
    // the call fails and the object turns invalid.
    HRESULT hr = m_pDevice->SetRenderTarget(0, m_pSavedRenderTarget);
    // A null saved depth surface is a valid argument: it unbinds depth, as it was before Begin.
    if (SUCCEEDED(hr))
        hr = m_pDevice->SetDepthStencilSurface(m_pSavedDepthStencil);
    if (!D3D_CHECK_AT(kSourceName, hr))
    {
        ReleaseSaved();
        m_bValid = false;
        return hr;
    }
    ReleaseSaved();
    // Comes last, because restoring the target has reset the viewport.
    hr = m_pDevice->SetViewport(&m_SavedViewport);
    if (!D3D_CHECK_AT(kSourceName, hr))
    {
        m_bValid = false;
        return hr;
    }
    return S_OK;
}

void CRenderToTexture::ReleaseSaved()
{
    ReleaseAndClear(m_pSavedRenderTarget);
    ReleaseAndClear(m_pSavedDepthStencil);
}

void CRenderToTexture::ReleaseTextures()
{
    ReleaseAndClear(m_pTexture);
    ReleaseAndClear(m_pDepthSurface);
}

// Default-pool surfaces must be gone before the device is reset. The list is shared, so the first
// target called empties it for all; the others still drop their own references in their own call.
// m_bValid is left as it is, so the next Begin can rebuild.
void CRenderToTexture::ReleaseDeviceResources()
{
    ReleaseTextures();
    for (IDirect3DSurface9* pSurface : DepthCache())
        pSurface->Release();
    DepthCache().clear();
}
