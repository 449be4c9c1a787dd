#include "D3DApplication/DeviceCursor.h"

namespace
{
// All rows of a bitmap as 32-bit bottom-up DIB rows.
bool ReadDibRows(HDC hdc, HBITMAP hBitmap, UINT nWidth, UINT nRows, std::vector<uint32_t>& rows)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(nWidth);
    info.bmiHeader.biHeight = static_cast<LONG>(nRows);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    rows.assign(static_cast<size_t>(nWidth) * nRows, 0);
    return GetDIBits(hdc, hBitmap, 0, nRows, rows.data(), &info, DIB_RGB_COLORS) == static_cast<int>(nRows);
}

// Devices take cursor images only in powers of two, each side on its own.
UINT CursorSide(UINT nPixels)
{
    UINT nSide = 1;
    while (nSide < nPixels)
        nSide *= 2;
    return nSide;
}
} // namespace

std::vector<uint32_t> ConvertCursorPixels(const uint32_t* pMaskRows, const uint32_t* pColourRows, UINT nWidth,
                                          UINT nHeight)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(nWidth) * nHeight);
    // A monochrome mask has 2 × height rows, bottom-up: the AND mask is its
    // upper half, so its last rows; the colour half lies height rows below.
    const UINT nMaskRows = pColourRows ? nHeight : 2 * nHeight;
    for (UINT y = 0; y < nHeight; ++y)
    {
        const UINT nMaskRow = nMaskRows - 1 - y;
        const uint32_t* pMask = pMaskRows + static_cast<size_t>(nMaskRow) * nWidth;
        const uint32_t* pColour = pColourRows ? pColourRows + static_cast<size_t>(nHeight - 1 - y) * nWidth
                                              : pMaskRows + static_cast<size_t>(nMaskRow - nHeight) * nWidth;
        for (UINT x = 0; x < nWidth; ++x)
            pixels[static_cast<size_t>(y) * nWidth + x] = pMask[x] != 0 ? 0 : (pColour[x] | 0xFF000000u);
    }
    return pixels;
}

HRESULT CreateCursorTexture(IDirect3DDevice9* pDevice, HICON hIcon)
{
    ICONINFO iconInfo = {};
    if (!pDevice || !GetIconInfo(hIcon, &iconInfo))
        return E_FAIL;
    const auto deleteBitmaps = [&]
    {
        if (iconInfo.hbmMask)
            DeleteObject(iconInfo.hbmMask);
        if (iconInfo.hbmColor)
            DeleteObject(iconInfo.hbmColor);
    };
    BITMAP mask = {};
    if (!iconInfo.hbmMask || !GetObject(iconInfo.hbmMask, sizeof(mask), &mask))
    {
        deleteBitmaps();
        return E_FAIL;
    }
    const UINT nWidth = static_cast<UINT>(mask.bmWidth);
    const UINT nMaskRows = static_cast<UINT>(mask.bmHeight);
    const UINT nHeight = iconInfo.hbmColor ? nMaskRows : nMaskRows / 2;

    // The icon at the top left, the rest transparent; the hot spot stays.
    const UINT nSurfaceWidth = CursorSide(nWidth);
    const UINT nSurfaceHeight = CursorSide(nHeight);
    IDirect3DSurface9* pSurface = nullptr;
    HRESULT hr = pDevice->CreateOffscreenPlainSurface(nSurfaceWidth, nSurfaceHeight, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                      &pSurface, nullptr);
    if (FAILED(hr))
    {
        deleteBitmaps();
        return hr;
    }

    std::vector<uint32_t> maskRows;
    std::vector<uint32_t> colourRows;
    HDC hScreen = GetDC(nullptr);
    HDC hMemory = hScreen ? CreateCompatibleDC(hScreen) : nullptr;
    bool bRead = hMemory != nullptr;
    if (bRead)
        bRead = ReadDibRows(hMemory, iconInfo.hbmMask, nWidth, nMaskRows, maskRows) &&
                (!iconInfo.hbmColor || ReadDibRows(hMemory, iconInfo.hbmColor, nWidth, nHeight, colourRows));
    if (hMemory)
        DeleteDC(hMemory);
    if (hScreen)
        ReleaseDC(nullptr, hScreen);

    if (!bRead)
        hr = E_FAIL;
    else
    {
        const std::vector<uint32_t> pixels =
            ConvertCursorPixels(maskRows.data(), iconInfo.hbmColor ? colourRows.data() : nullptr, nWidth, nHeight);
        D3DLOCKED_RECT locked = {};
        hr = pSurface->LockRect(&locked, nullptr, 0);
        if (SUCCEEDED(hr))
        {
            for (UINT y = 0; y < nSurfaceHeight; ++y)
            {
                uint8_t* pRow = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
                memset(pRow, 0, nSurfaceWidth * sizeof(uint32_t));
                if (y < nHeight)
                    memcpy(pRow, pixels.data() + static_cast<size_t>(y) * nWidth, nWidth * sizeof(uint32_t));
            }
            pSurface->UnlockRect();
            hr = pDevice->SetCursorProperties(iconInfo.xHotspot, iconInfo.yHotspot, pSurface);
        }
    }
    pSurface->Release();
    deleteBitmaps();
    return hr;
}

void ShowDeviceCursor(IDirect3DDevice9* pDevice, HWND hWnd, bool bShowCursor, bool bWindowed)
{
    if (!pDevice || !bShowCursor || bWindowed)
        return;
    CreateCursorTexture(pDevice, reinterpret_cast<HICON>(GetClassLongPtrA(hWnd, GCLP_HCURSOR)));
    pDevice->ShowCursor(TRUE);
}
