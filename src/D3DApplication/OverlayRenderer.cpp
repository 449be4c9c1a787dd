#include "D3DApplication/OverlayRenderer.h"

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"

namespace
{
using DirectDrawCreateExFn = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);

// {15E65EC0-3B9C-11D2-B92F-00609797EA5B}
constexpr GUID kDirectDraw7 = {0x15e65ec0, 0x3b9c, 0x11d2, {0xb9, 0x2f, 0x00, 0x60, 0x97, 0x97, 0xea, 0x5b}};

const char* TrueFalse(bool bValue)
{
    return bValue ? "true" : "false";
}

// One 4:2:2 word in memory order.
inline void WritePair(uint8_t* pDest, uint8_t u, uint8_t y0, uint8_t v, uint8_t y1, YuvLayout layout)
{
    if (layout == YuvLayout::Uyvy)
    {
        pDest[0] = u;
        pDest[1] = y0;
        pDest[2] = v;
        pDest[3] = y1;
    }
    else
    {
        pDest[0] = y0;
        pDest[1] = u;
        pDest[2] = y1;
        pDest[3] = v;
    }
}

inline int Luma(int r, int g, int b)
{
    return ((65 * g) >> 7) + ((13 * b) >> 7) + (r >> 2) + 16;
}

template <class PairFn>
void ForEachPair(const uint8_t* pSource, uint32_t nSourcePitch, uint8_t* pDest, uint32_t nDestPitch, uint32_t nWidth,
                 uint32_t nHeight, YuvLayout layout, PairFn pair)
{
    const uint32_t nPairs = nWidth / 2;
    for (uint32_t y = 0; y < nHeight; ++y)
    {
        const uint8_t* p = pSource + static_cast<size_t>(y) * nSourcePitch;
        uint8_t* q = pDest + static_cast<size_t>(y) * nDestPitch;
        for (uint32_t x = 0; x < nPairs; ++x, p += 8, q += 4)
        {
            uint8_t u, y0, v, y1;
            pair(p, p + 4, u, y0, v, y1);
            WritePair(q, u, y0, v, y1, layout);
        }
    }
}
} // namespace

void ConvertRgbFrame(const uint8_t* pSource, uint32_t nSourcePitch, uint8_t* pDest, uint32_t nDestPitch,
                     uint32_t nWidth, uint32_t nHeight, YuvLayout layout)
{
    ForEachPair(pSource, nSourcePitch, pDest, nDestPitch, nWidth, nHeight, layout,
                [](const uint8_t* p0, const uint8_t* p1, uint8_t& u, uint8_t& y0, uint8_t& v, uint8_t& y1)
                {
                    const int b0 = p0[0], g0 = p0[1], r0 = p0[2];
                    const int b1 = p1[0], g1 = p1[1], r1 = p1[2];
                    y0 = static_cast<uint8_t>(Luma(r0, g0, b0));
                    y1 = static_cast<uint8_t>(Luma(r1, g1, b1));
                    u = static_cast<uint8_t>(((56 * b1 >> 7) + (56 * b0 >> 7) - (19 * r1 >> 7) - (37 * g1 >> 7) -
                                              (19 * r0 >> 7) - (37 * g0 >> 7) + 256) >>
                                             1);
                    v = static_cast<uint8_t>(((56 * r1 >> 7) + (56 * r0 >> 7) - (47 * g1 >> 7) - (9 * b1 >> 7) -
                                              (47 * g0 >> 7) - (9 * b0 >> 7) + 256) >>
                                             1);
                });
}

void PackYuvFrame(const uint8_t* pSource, uint32_t nSourcePitch, uint8_t* pDest, uint32_t nDestPitch, uint32_t nWidth,
                  uint32_t nHeight, YuvLayout layout)
{
    ForEachPair(pSource, nSourcePitch, pDest, nDestPitch, nWidth, nHeight, layout,
                [](const uint8_t* p0, const uint8_t* p1, uint8_t& u, uint8_t& y0, uint8_t& v, uint8_t& y1)
                {
                    u = static_cast<uint8_t>((p0[0] + p1[0]) >> 1);
                    v = static_cast<uint8_t>((p0[1] + p1[1]) >> 1);
                    y0 = p0[2];
                    y1 = p1[2];
                });
}

OverlayRenderer::~OverlayRenderer()
{
    Release();
}

void OverlayRenderer::Release()
{
    m_bInitialized = false;
    m_pBackBuffer.Reset();
    m_pOverlay.Reset();
    m_pPrimary.Reset();
    m_pDirectDraw.Reset();
    if (m_hDirectDraw)
        FreeLibrary(m_hDirectDraw);
    m_hDirectDraw = nullptr;
}

HRESULT OverlayRenderer::InitDirectDraw(int nWidth, int nHeight)
{
    g_Log.Printf("Initializing overlay desktop renderer.\n");
    Release();
    m_nWidth = nWidth;
    m_nHeight = nHeight;

    m_hDirectDraw = LoadLibraryA("DDRAW.DLL");
    if (!m_hDirectDraw)
    {
        g_Log.Printf("Error at COverlay::InitDirectDraw failed to load DDRAW.DLL\n");
        return E_FAIL;
    }
    const auto pfnCreate = FindSystemFunction<DirectDrawCreateExFn>(m_hDirectDraw, "DirectDrawCreateEx");
    if (!pfnCreate)
    {
        g_Log.Printf("Error failed to load function DirectDrawCreateEx from dll.\n");
        return E_FAIL;
    }
    HRESULT hr = pfnCreate(nullptr, reinterpret_cast<void**>(m_pDirectDraw.GetAddressOf()), kDirectDraw7, nullptr);
    if (!CheckResultText(hr, "Error failed to creat IID_IDirectDraw7.\n"))
        return hr;
    hr = m_pDirectDraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL);
    if (!CheckResultText(hr, "Error failed to set cooperative level to DDSCL_NORMAL.\n"))
        return hr;

    DDSURFACEDESC2 primary = {};
    primary.dwSize = sizeof(primary);
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    hr = m_pDirectDraw->CreateSurface(&primary, m_pPrimary.GetAddressOf(), nullptr);
    if (!CheckResultText(hr, "Failed to creat surface.\n"))
        return hr;
    DDPIXELFORMAT primaryFormat = {};
    primaryFormat.dwSize = sizeof(primaryFormat);
    hr = m_pPrimary->GetPixelFormat(&primaryFormat);
    if (!CheckResultText(hr, "Failed to get pixel format from surface.\n"))
        return hr;

    g_Log.Printf("Direct draw initialized correctly.\n");
    hr = CreateOverlay();
    if (FAILED(hr))
        return hr;
    g_Log.Printf("Overlay initialized correctly.\n");
    m_bInitialized = true;
    return hr;
}

HRESULT OverlayRenderer::CreateOverlay()
{
    DDCAPS caps = {};
    caps.dwSize = sizeof(caps);
    HRESULT hr = m_pDirectDraw->GetCaps(&caps, nullptr);
    if (!CheckResultText(hr, "Failed to get overlay caps.\n"))
        return hr;
    m_bOverlay = (caps.dwCaps & DDCAPS_OVERLAY) != 0;
    m_bOverlayStretch = (caps.dwCaps & DDCAPS_OVERLAYSTRETCH) != 0;
    m_bDestKeyOverlay = (caps.dwCKeyCaps & DDCKEYCAPS_DESTOVERLAY) != 0;
    if (!m_bOverlay || !m_bOverlayStretch || !m_bDestKeyOverlay)
    {
        g_Log.Printf("Bad overlay caps.\n");
        g_Log.Printf("Overlay.Enabled (%s).\n", TrueFalse(m_bOverlay));
        g_Log.Printf("Overlay.Stretch(%s).\n", TrueFalse(m_bOverlayStretch));
        g_Log.Printf("Overlay.DestCKey(%s).\n", TrueFalse(m_bDestKeyOverlay));
        return E_FAIL;
    }

    static const struct
    {
        DWORD dwFourCC;
        YuvLayout layout;
    } s_Formats[] = {{MAKEFOURCC('U', 'Y', 'V', 'Y'), YuvLayout::Uyvy},
                     {MAKEFOURCC('Y', 'U', 'Y', '2'), YuvLayout::Yuy2}};
    for (const auto& format : s_Formats)
    {
        DDSURFACEDESC2 desc = {};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_BACKBUFFERCOUNT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(m_nWidth);
        desc.dwHeight = static_cast<DWORD>(m_nHeight);
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_OVERLAY | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;
        desc.ddpfPixelFormat.dwSize = sizeof(desc.ddpfPixelFormat);
        desc.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
        desc.ddpfPixelFormat.dwFourCC = format.dwFourCC;
        if (FAILED(m_pDirectDraw->CreateSurface(&desc, m_pOverlay.ReleaseAndGetAddressOf(), nullptr)))
            continue;

        DDBLTFX fill = {};
        fill.dwSize = sizeof(fill);
        fill.dwFillColor = 0;
        m_pOverlay->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill);
        m_Layout = format.layout;
        DDSCAPS2 backCaps = {};
        backCaps.dwCaps = DDSCAPS_BACKBUFFER;
        return m_pOverlay->GetAttachedSurface(&backCaps, m_pBackBuffer.ReleaseAndGetAddressOf());
    }
    g_Log.Printf("Error while creating overlay no overlay formats support.\n");
    g_Log.Printf("Failed to create overaly.\n");
    return E_FAIL;
}

HRESULT OverlayRenderer::RestoreSurfaces()
{
    bool bLost = false;
    for (IDirectDrawSurface7* pSurface : {m_pPrimary.Get(), m_pOverlay.Get(), m_pBackBuffer.Get()})
    {
        if (pSurface->IsLost() != DDERR_SURFACELOST)
            continue;
        if (FAILED(pSurface->Restore()))
            return E_FAIL;
        bLost = true;
    }
    if (bLost)
        Show(m_Key);
    return S_OK;
}

HRESULT OverlayRenderer::UpdateFrame(const void* pPixels, uint32_t nPitch)
{
    if (!m_bInitialized || !pPixels)
        return E_FAIL;
    if (FAILED(RestoreSurfaces()))
        return E_FAIL;

    DDSURFACEDESC2 locked = {};
    locked.dwSize = sizeof(locked);
    if (FAILED(m_pBackBuffer->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)))
        return E_FAIL;
    if (!locked.lpSurface)
    {
        m_pBackBuffer->Unlock(nullptr);
        return E_FAIL;
    }
    const auto* pSource = static_cast<const uint8_t*>(pPixels);
    auto* pDest = static_cast<uint8_t*>(locked.lpSurface);
    const uint32_t nDestPitch = static_cast<uint32_t>(locked.lPitch);
    const auto nWidth = static_cast<uint32_t>(m_nWidth);
    const auto nHeight = static_cast<uint32_t>(m_nHeight);
    if (m_bShaderConverted)
        PackYuvFrame(pSource, nPitch, pDest, nDestPitch, nWidth, nHeight, m_Layout);
    else
        ConvertRgbFrame(pSource, nPitch, pDest, nDestPitch, nWidth, nHeight, m_Layout);
    m_pBackBuffer->Unlock(nullptr);
    m_pOverlay->Flip(nullptr, DDFLIP_WAIT);
    return S_OK;
}

HRESULT OverlayRenderer::Show(COLORREF key)
{
    if (!m_pOverlay || !m_pPrimary)
        return E_FAIL;
    RECT rcSource = {0, 0, m_nWidth, m_nHeight};
    DDOVERLAYFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dckDestColorkey.dwColorSpaceLowValue = key;
    fx.dckDestColorkey.dwColorSpaceHighValue = key;
    m_Key = key;
    return m_pOverlay->UpdateOverlay(&rcSource, m_pPrimary.Get(), nullptr, DDOVER_SHOW | DDOVER_KEYDESTOVERRIDE, &fx);
}
