/*
 * Opens a window with a real Direct3D 9 device for tests and moves pictures between surfaces,
 * files and plain pixel vectors. The constructor does not throw on a failed step: it leaves a text
 * in m_Error and the device null, so a test must check before drawing. Pixels travel as
 * 0x00RRGGBB, row by row from the top without padding, and the readers return an empty result on
 * failure. Both back buffer and texture reads go through ReadTargetPixels, and CountPixelsApart
 * compares such a vector with a loaded picture.
 */
#include "Support/TestDevice.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr const char* kWindowClass = "Ashgrove Test Window";

// The static is initialised once per process, so several TestDevice objects share one
// registration; registering the same class name again would fail.
void RegisterWindowClass()
{
    static const bool s_bRegistered = []
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kWindowClass;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        return RegisterClassA(&wc) != 0;
    }();
    (void)s_bRegistered;
}

std::string Describe(const char* pszCall, HRESULT hr)
{
    char text[128];
    std::snprintf(text, sizeof(text), "%s failed: 0x%08lX", pszCall, static_cast<unsigned long>(hr));
    return text;
}
} // namespace

TestDevice::TestDevice(UINT nWidth, UINT nHeight) : m_nWidth(nWidth), m_nHeight(nHeight)
{
    RegisterWindowClass();
    RECT rect = {0, 0, static_cast<LONG>(nWidth), static_cast<LONG>(nHeight)};
    // Grows the rectangle by the frame and title bar, so that the client area, not the whole
    // window, has the size asked for.
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    m_hWnd = CreateWindowA(kWindowClass, "Test device", WS_OVERLAPPEDWINDOW, 0, 0, rect.right - rect.left,
                           rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!m_hWnd)
    {
        m_Error = "CreateWindow failed";
        return;
    }
    // Shows the window without taking the focus from whatever the user is working in.
    ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);

    // Direct3DCreate9 returns an object that already carries a reference; Attach takes that one
    // over, where a further AddRef would leak it.
    m_pD3D.Attach(Direct3DCreate9(D3D_SDK_VERSION));
    if (!m_pD3D)
    {
        m_Error = "Direct3DCreate9 failed";
        return;
    }

    D3DPRESENT_PARAMETERS pp = WindowedParameters(nWidth, nHeight, m_hWnd);
    // FPU_PRESERVE keeps Direct3D from switching the x87 unit to single precision, which would
    // change the results of double arithmetic on this thread.
    const HRESULT hr = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd,
                                            D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &pp,
                                            m_pDevice.GetAddressOf());
    if (FAILED(hr))
        m_Error = Describe("CreateDevice", hr);
}

TestDevice::~TestDevice()
{
    // Released in reverse order of creation: the device first, then the Direct3D object, and the
    // window last because the device presents into it.
    m_pDevice.Reset();
    m_pD3D.Reset();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

// Call it before Present: the swap effect is DISCARD, which leaves the back buffer's contents
// undefined afterwards.
std::vector<uint32_t> TestDevice::ReadPixels() const
{
    return ReadBackBufferPixels(m_pDevice.Get(), m_nWidth, m_nHeight);
}

uint32_t TestDevice::PixelAt(const std::vector<uint32_t>& pixels, UINT x, UINT y) const
{
    // Expects a picture as wide as the device. An index past the end throws through at(), but an x
    // equal to the width with y 0 quietly reads the first pixel of row 1.
    return pixels.at(static_cast<size_t>(y) * m_nWidth + x);
}

bool TestDevice::SaveBackBuffer(const std::string& path) const
{
    if (!m_pDevice)
        return false;
    ComPtr<IDirect3DSurface9> pBackBuffer;
    if (FAILED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.GetAddressOf())))
        return false;
    // The ending chooses the format, compared by exact case: shot.bmp is written as BMP, while
    // shot.BMP, shot.jpeg or a name without a dot is written as PNG.
    const size_t nDot = path.find_last_of('.');
    const std::string extension = nDot == std::string::npos ? "" : path.substr(nDot + 1);
    const D3DXIMAGE_FILEFORMAT format = extension == "bmp"   ? D3DXIFF_BMP
                                        : extension == "jpg" ? D3DXIFF_JPG
                                                             : D3DXIFF_PNG;
    return SUCCEEDED(D3DXSaveSurfaceToFileA(path.c_str(), format, pBackBuffer.Get(), nullptr, nullptr));
}

namespace
{
// A render-target surface of that size and 32-bit format, read back.
std::vector<uint32_t> ReadTargetPixels(IDirect3DDevice9* pDevice, IDirect3DSurface9* pTarget, UINT nWidth, UINT nHeight,
                                       D3DFORMAT format)
{
    std::vector<uint32_t> pixels;
    ComPtr<IDirect3DSurface9> pCopy;
    // A render target in video memory can't simply be locked, so it is copied to system memory
    // first. GetRenderTargetData demands the same size and format on both sides, hence the
    // parameters.
    if (FAILED(pDevice->CreateOffscreenPlainSurface(nWidth, nHeight, format, D3DPOOL_SYSTEMMEM, pCopy.GetAddressOf(),
                                                    nullptr)) ||
        FAILED(pDevice->GetRenderTargetData(pTarget, pCopy.Get())))
        return pixels;

    D3DLOCKED_RECT locked;
    if (FAILED(pCopy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return pixels;
    pixels.resize(static_cast<size_t>(nWidth) * nHeight);
    for (UINT y = 0; y < nHeight; ++y)
    {
        // Steps by Pitch, since a row in the surface may be longer than nWidth * 4 bytes.
        const auto* pRow = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < nWidth; ++x)
            pixels[static_cast<size_t>(y) * nWidth + x] = pRow[x] & 0x00FFFFFFu;
    }
    pCopy->UnlockRect();
    return pixels;
}
} // namespace

std::vector<uint32_t> ReadBackBufferPixels(IDirect3DDevice9* pDevice, UINT nWidth, UINT nHeight)
{
    ComPtr<IDirect3DSurface9> pBackBuffer;
    if (!pDevice || FAILED(pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.GetAddressOf())))
        return {};
    return ReadTargetPixels(pDevice, pBackBuffer.Get(), nWidth, nHeight, D3DFMT_X8R8G8B8);
}

// Reads level 0 only. The texture must be a render target in a 32-bit format, because
// GetRenderTargetData takes no other source and the rows are read as uint32_t.
std::vector<uint32_t> ReadTexturePixels(IDirect3DDevice9* pDevice, IDirect3DTexture9* pTexture)
{
    D3DSURFACE_DESC desc = {};
    ComPtr<IDirect3DSurface9> pLevel;
    if (!pDevice || !pTexture || FAILED(pTexture->GetLevelDesc(0, &desc)) ||
        FAILED(pTexture->GetSurfaceLevel(0, pLevel.GetAddressOf())))
        return {};
    return ReadTargetPixels(pDevice, pLevel.Get(), desc.Width, desc.Height, desc.Format);
}

D3DPRESENT_PARAMETERS WindowedParameters(UINT nWidth, UINT nHeight, HWND hWnd, bool bDepthBuffer)
{
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = nWidth;
    parameters.BackBufferHeight = nHeight;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = hWnd;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = bDepthBuffer;
    // Direct3D ignores this format unless EnableAutoDepthStencil is set, so it can stay filled in
    // for both cases.
    parameters.AutoDepthStencilFormat = D3DFMT_D24X8;
    // Present does not wait for the monitor's refresh, so tests are not slowed to its rate.
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

bool ColoursNear(uint32_t a, uint32_t b, int nTolerance)
{
    // Shifts 0, 8 and 16 pick blue, green and red; the top byte is left out. Each channel must fit
    // by itself: 0x102030 and 0x122030 are near with tolerance 2 but not with 1.
    for (int nShift = 0; nShift <= 16; nShift += 8)
    {
        const int nA = static_cast<int>((a >> nShift) & 0xFF);
        const int nB = static_cast<int>((b >> nShift) & 0xFF);
        if (std::abs(nA - nB) > nTolerance)
            return false;
    }
    return true;
}

size_t CountPixelsApart(const std::vector<uint32_t>& pixels, const TestPicture& reference, int nTolerance)
{
    const size_t nCommon = std::min(pixels.size(), reference.Pixels.size());
    // Pixels that only one side has count as apart, so an empty read-back can't match a picture.
    // With 100 against 90 pixels the count starts at 10.
    size_t nApart = std::max(pixels.size(), reference.Pixels.size()) - nCommon;
    for (size_t i = 0; i < nCommon; ++i)
        nApart += !ColoursNear(pixels[i], reference.Pixels[i], nTolerance);
    return nApart;
}

// The file's size is read first so that the surface matches it exactly and D3DX copies pixel for
// pixel without scaling. On failure the picture comes back as default-constructed, without pixels.
TestPicture LoadPictureFile(IDirect3DDevice9* pDevice, const std::string& path)
{
    TestPicture picture;
    D3DXIMAGE_INFO info = {};
    ComPtr<IDirect3DSurface9> pSurface;
    if (FAILED(D3DXGetImageInfoFromFileA(path.c_str(), &info)) ||
        FAILED(pDevice->CreateOffscreenPlainSurface(info.Width, info.Height, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH,
                                                    pSurface.GetAddressOf(), nullptr)) ||
        FAILED(D3DXLoadSurfaceFromFileA(pSurface.Get(), nullptr, nullptr, path.c_str(), nullptr, D3DX_FILTER_NONE, 0,
                                        nullptr)))
        return picture;
    D3DLOCKED_RECT locked;
    if (FAILED(pSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return picture;
    picture.nWidth = info.Width;
    picture.nHeight = info.Height;
    picture.Pixels.resize(static_cast<size_t>(info.Width) * info.Height);
    for (UINT y = 0; y < info.Height; ++y)
    {
        const auto* pRow = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
        for (UINT x = 0; x < info.Width; ++x)
            picture.Pixels[static_cast<size_t>(y) * info.Width + x] = pRow[x] & 0x00FFFFFFu;
    }
    pSurface->UnlockRect();
    return picture;
}

bool SavePictureFile(IDirect3DDevice9* pDevice, const std::vector<uint32_t>& pixels, UINT nWidth,
                     const std::string& path)
{
    // The height is not passed but derived, so the pixels must fill whole rows: 12 pixels at width
    // 4 give 3 rows, 13 are refused. The empty check also keeps a surface of height 0 from being
    // asked for.
    if (!pDevice || nWidth == 0 || pixels.empty() || pixels.size() % nWidth != 0)
        return false;
    const UINT nHeight = static_cast<UINT>(pixels.size() / nWidth);
    ComPtr<IDirect3DSurface9> pSurface;
    if (FAILED(pDevice->CreateOffscreenPlainSurface(nWidth, nHeight, D3DFMT_X8R8G8B8, D3DPOOL_SCRATCH,
                                                    pSurface.GetAddressOf(), nullptr)))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(pSurface->LockRect(&locked, nullptr, 0)))
        return false;
    // Copies row by row because the vector is packed while the surface's rows are Pitch bytes
    // apart.
    for (UINT y = 0; y < nHeight; ++y)
        std::copy_n(&pixels[static_cast<size_t>(y) * nWidth], nWidth,
                    reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch));
    pSurface->UnlockRect();
    // Unlocked first, as D3DX has to lock the surface itself. The format is PNG whatever the path
    // ends in, unlike in SaveBackBuffer.
    return SUCCEEDED(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, pSurface.Get(), nullptr, nullptr));
}
