#pragma once
// Pixel copies between uncompressed texture formats through a float colour.
// Handled: A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4,
// X4R4G4B4, A8R3G3B2, V8U8 and L6V5U5.

#include <windows.h>

#include <d3d9.h>

// Whether ReadPixel and WritePixel know the format.
bool IsPixelFormatHandled(D3DFORMAT format);
// Decodes pixel x of a row into the colour; a channel the format lacks reads
// as 0. An unhandled format leaves the colour as it was.
void ReadPixel(const void* pRow, D3DFORMAT format, unsigned x, D3DCOLORVALUE& colour);
// Encodes red, green and blue into pixel x, each truncated and kept to its
// own bits; alpha and every other bit stay. Nothing for an unhandled format.
void WritePixel(void* pRow, D3DFORMAT format, unsigned x, const D3DCOLORVALUE& colour);

// Copies the colour of the overlapping rows and columns, keeping the
// destination's alpha. True only when both surfaces are the same size; false
// and logged when a surface cannot be locked or its format is not handled.
bool CopySurface(IDirect3DSurface9* pDest, IDirect3DSurface9* pSource);
// CopySurface on every level both have. False when the level counts differ or
// a level fails; a compressed source is refused before anything is locked.
bool CopyTexture(IDirect3DTexture9* pDest, IDirect3DTexture9* pSource);
