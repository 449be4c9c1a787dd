/*
 * Saves what a Direct3D 9 device shows as a JPEG file. TakeScreenshot settles the file name, reads
 * the back buffer if asked to, and falls back to the front buffer when that gives nothing. For a
 * windowed device the front buffer is read through GDI, otherwise through Direct3D. Each route
 * ends in a system-memory surface that D3DX writes out, and failures of the final read or the save
 * reach the caller as exceptions.
 */
#include "D3DApplication/Screenshot.h"

#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Format.h"

#include <d3dx9.h>
#include <shlobj.h>

#include <cstdint>
#include <stdexcept>

namespace
{
// The last number tried; once all are taken, this one is used again.
constexpr int kMaxScreenshotNumber = 999;

// The swap chain's back buffer copied into system memory (through a
// resolved copy when it is multisampled); null when it cannot be read.
ComPtr<IDirect3DSurface9> ReadBackBuffer(IDirect3DDevice9* pDevice, UINT nSwapChain)
{
    ComPtr<IDirect3DSwapChain9> pSwapChain;
    ComPtr<IDirect3DSurface9> pBackBuffer;
    D3DSURFACE_DESC desc = {};
    if (FAILED(pDevice->GetSwapChain(nSwapChain, pSwapChain.GetAddressOf())) ||
        FAILED(pSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, pBackBuffer.GetAddressOf())) ||
        FAILED(pBackBuffer->GetDesc(&desc)))
        return nullptr;
    ComPtr<IDirect3DSurface9> pSource = pBackBuffer;
    // GetRenderTargetData refuses a multisampled source, so StretchRect first resolves it into a
    // plain target of the same size and format.
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE)
    {
        // Drops only this second reference, leaving the pointer free to receive the new target;
        // pBackBuffer still holds the surface that StretchRect reads.
        pSource.Reset();
        if (FAILED(pDevice->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                               pSource.GetAddressOf(), nullptr)) ||
            FAILED(pDevice->StretchRect(pBackBuffer.Get(), nullptr, pSource.Get(), nullptr, D3DTEXF_NONE)))
            return nullptr;
    }
    ComPtr<IDirect3DSurface9> pCopy;
    // GetRenderTargetData needs a system-memory surface matching the source in size and format.
    if (FAILED(pDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                    pCopy.GetAddressOf(), nullptr)) ||
        FAILED(pDevice->GetRenderTargetData(pSource.Get(), pCopy.Get())))
        return nullptr;
    return pCopy;
}

// A failed query counts as not windowed, which sends TakeScreenshot to GetFrontBufferData.
bool IsWindowed(IDirect3DDevice9* pDevice, UINT nSwapChain)
{
    ComPtr<IDirect3DSwapChain9> pSwapChain;
    D3DPRESENT_PARAMETERS parameters = {};
    return SUCCEEDED(pDevice->GetSwapChain(nSwapChain, pSwapChain.GetAddressOf())) &&
           SUCCEEDED(pSwapChain->GetPresentParameters(&parameters)) && parameters.Windowed;
}

// The front buffer of a windowed device is the adapter's part of the
// desktop. GDI reads it on every system, where Direct3D's own read gives
// black on some software renderers.
HRESULT ReadDesktop(IDirect3DDevice9* pDevice, UINT nAdapter, IDirect3DSurface9* pSurface, UINT nWidth, UINT nHeight)
{
    // The monitor's corner in desktop coordinates. A second monitor to the right of a 1920 wide
    // one starts at x = 1920, and one to the left has a negative x. If it cannot be found, the
    // copy starts at 0, 0.
    POINT origin = {0, 0};
    ComPtr<IDirect3D9> pD3D;
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (SUCCEEDED(pDevice->GetDirect3D(pD3D.GetAddressOf())) && pD3D &&
        GetMonitorInfoA(pD3D->GetAdapterMonitor(nAdapter), &monitor))
        origin = {monitor.rcMonitor.left, monitor.rcMonitor.top};

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(nWidth);
    // A negative height makes the bitmap top-down, so row y starts at pixel y * nWidth, in the
    // same order as the surface's rows. At 32 bits a pixel the rows have no padding.
    info.bmiHeader.biHeight = -static_cast<LONG>(nHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const HDC hScreen = GetDC(nullptr);
    const HDC hMemory = CreateCompatibleDC(hScreen);
    void* pBits = nullptr;
    const HBITMAP hBitmap = CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    // Stays a failure unless the GDI copy works and the surface can be locked.
    HRESULT hr = E_FAIL;
    if (hMemory && hBitmap)
    {
        const HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
        if (BitBlt(hMemory, 0, 0, static_cast<int>(nWidth), static_cast<int>(nHeight), hScreen, origin.x, origin.y,
                   SRCCOPY))
        {
            // GDI may batch its drawing; the copy must be finished before the bits are read
            // directly.
            GdiFlush();
            D3DLOCKED_RECT locked;
            hr = pSurface->LockRect(&locked, nullptr, 0);
            if (SUCCEEDED(hr))
            {
                for (UINT y = 0; y < nHeight; ++y)
                {
                    const auto* pSource = static_cast<const uint32_t*>(pBits) + static_cast<size_t>(y) * nWidth;
                    // The surface's rows are Pitch bytes apart, which may be more than nWidth * 4,
                    // so the row is found in bytes and only then treated as pixels. The surface
                    // must have 32-bit pixels and at least the given size.
                    auto* pDest = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
                    for (UINT x = 0; x < nWidth; ++x)
                        pDest[x] = pSource[x] | 0xFF000000u;
                }
                pSurface->UnlockRect();
            }
        }
        // A bitmap cannot be deleted while selected into a device context, so the old one goes
        // back first.
        SelectObject(hMemory, hOld);
    }
    if (hBitmap)
        DeleteObject(hBitmap);
    if (hMemory)
        DeleteDC(hMemory);
    ReleaseDC(nullptr, hScreen);
    return hr;
}
} // namespace

// Returns 0 on success and throws otherwise. An empty path asks for a numbered name made from the
// prefix; a given path is used as it is.
int TakeScreenshot(UINT nAdapter, bool bMultiMonitor, IDirect3DDevice9* pDevice, const std::string& prefix,
                   const std::string& path, ScreenshotSource source)
{
    if (!pDevice)
        throw std::invalid_argument("Function \"Screenshot\": LPDIRECT3DDEVICE9 lpDevice is NULL.");
    const std::string file = path.empty() ? MakeScreenshotPath(prefix) : path;

    // A device spanning several monitors has one swap chain for each adapter in its group;
    // otherwise the only one used is 0.
    const UINT nSwapChain = bMultiMonitor ? nAdapter : 0;
    ComPtr<IDirect3DSurface9> pSurface;
    if (source == ScreenshotSource::BackBuffer)
        pSurface = ReadBackBuffer(pDevice, nSwapChain);
    // Reached when the front buffer was asked for and also when the back buffer could not be read,
    // so that failure alone does not throw.
    if (!pSurface)
    {
        // The front buffer shows the frame presented before.
        D3DDISPLAYMODE mode = {};
        ComPtr<IDirect3D9> pD3D;
        if (SUCCEEDED(pDevice->GetDirect3D(pD3D.GetAddressOf())) && pD3D)
            pD3D->GetAdapterDisplayMode(nAdapter, &mode);
        // The front buffer can be read only into system memory.
        if (FAILED(pDevice->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                        pSurface.GetAddressOf(), nullptr)))
            throw std::runtime_error("Function \"Screenshot\": IDirect3DDevice8::CreateOffscreenPlainSurface failed.");
        const HRESULT hrRead = IsWindowed(pDevice, nSwapChain)
                                   ? ReadDesktop(pDevice, nAdapter, pSurface.Get(), mode.Width, mode.Height)
                                   : pDevice->GetFrontBufferData(nSwapChain, pSurface.Get());
        if (FAILED(hrRead))
            throw std::runtime_error("Function \"Screenshot\": IDirect3DDevice8::GetFrontBuffer failed.");
    }
    if (FAILED(D3DXSaveSurfaceToFileA(file.c_str(), D3DXIFF_JPG, pSurface.Get(), nullptr, nullptr)))
        throw std::runtime_error(
            FormatString("Function \"Screenshot\": The file \"%s\" could not be created.", file.c_str()));
    return 0;
}

// Uses the user's pictures folder without creating it, and the root of drive C when the folder
// cannot be obtained.
std::string MakeScreenshotPath(const std::string& prefix)
{
    char szFolder[MAX_PATH] = {};
    const std::string folder =
        SHGetSpecialFolderPathA(nullptr, szFolder, CSIDL_MYPICTURES, FALSE) ? std::string(szFolder) + "\\" : "C:\\";
    return NextScreenshotPath(folder, prefix);
}

// Tries the numbers from 1 up and returns the first name not found, so gaps are filled: with 01
// and 03 present, the result ends in "Screenshot 02.jpg". The folder must end in a backslash, as
// the parts are simply joined.
std::string NextScreenshotPath(const std::string& folder, const std::string& prefix)
{
    std::string candidate;
    for (int nNumber = 1; nNumber <= kMaxScreenshotNumber; ++nNumber)
    {
        // At least two digits are written: 7 gives 07, while 100 stays 100.
        candidate = folder + prefix + FormatString(" Screenshot %02i.jpg", nNumber);
        WIN32_FIND_DATAA found = {};
        const HANDLE hFind = FindFirstFileA(candidate.c_str(), &found);
        if (hFind == INVALID_HANDLE_VALUE)
            return candidate;
        FindClose(hFind);
    }
    // All numbers are in use, so the name with 999 is returned although that file exists.
    return candidate;
}
