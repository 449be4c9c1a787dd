#pragma once
// The device's hardware cursor made from a Windows icon, for full screen.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <vector>

// Cursor pixels, top row first, from the icon's 32-bit bottom-up DIB rows:
// 0 where the mask pixel is set, else the colour with alpha 255. Without a
// colour image (a monochrome icon) the mask holds 2 × height rows, its lower
// half being the colour.
std::vector<uint32_t> ConvertCursorPixels(const uint32_t* pMaskRows, const uint32_t* pColourRows, UINT nWidth,
                                          UINT nHeight);

// Hands the icon to SetCursorProperties with its hot spot, on an image
// whose sides are the next powers of two (the icon at its top left, the
// rest transparent). E_FAIL when the icon's bitmaps cannot be read.
HRESULT CreateCursorTexture(IDirect3DDevice9* pDevice, HICON hIcon);

// In full screen with the cursor shown, the window's class cursor becomes
// the device's cursor and is shown; the conversion's result does not matter.
void ShowDeviceCursor(IDirect3DDevice9* pDevice, HWND hWnd, bool bShowCursor, bool bWindowed);
