#pragma once
// A windowed HAL Direct3D 9 device on the test display, with pixel read-back.
// Software vertex processing and no pure device, so every Get* answers.

#include <windows.h>

#include <d3d9.h>

#include "Engine/Utils/ComPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class TestDevice
{
public:
    TestDevice(UINT nWidth = 256, UINT nHeight = 256);
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    // Null when no device could be made; Error() then says why.
    IDirect3DDevice9* Device() const { return m_pDevice.Get(); }
    IDirect3D9* Direct3D() const { return m_pD3D.Get(); }
    HWND Window() const { return m_hWnd; }
    const std::string& Error() const { return m_Error; }
    UINT Width() const { return m_nWidth; }
    UINT Height() const { return m_nHeight; }

    // The back buffer as X8R8G8B8 rows, top row first; empty on failure.
    std::vector<uint32_t> ReadPixels() const;
    // The colour at one pixel of a ReadPixels result.
    uint32_t PixelAt(const std::vector<uint32_t>& pixels, UINT x, UINT y) const;
    // Saves the back buffer; the format follows the extension (png, bmp, jpg).
    bool SaveBackBuffer(const std::string& path) const;

private:
    UINT m_nWidth;
    UINT m_nHeight;
    HWND m_hWnd = nullptr;
    ComPtr<IDirect3D9> m_pD3D;
    ComPtr<IDirect3DDevice9> m_pDevice;
    std::string m_Error;
};

// The device's back buffer (of that size) as X8R8G8B8 rows, top row first;
// empty on failure.
std::vector<uint32_t> ReadBackBufferPixels(IDirect3DDevice9* pDevice, UINT nWidth, UINT nHeight);
// Level 0 of a 32-bit render-target texture, the same way.
std::vector<uint32_t> ReadTexturePixels(IDirect3DDevice9* pDevice, IDirect3DTexture9* pTexture);

// A windowed X8R8G8B8 swap chain with a D24X8 depth buffer, presented at
// once: the test device's own parameters.
D3DPRESENT_PARAMETERS WindowedParameters(UINT nWidth, UINT nHeight, HWND hWnd = nullptr, bool bDepthBuffer = true);

// A picture file as X8R8G8B8 rows, top row first; empty when it cannot be
// read.
struct TestPicture
{
    UINT nWidth = 0;
    UINT nHeight = 0;
    std::vector<uint32_t> Pixels;

    uint32_t At(UINT x, UINT y) const { return Pixels[static_cast<size_t>(y) * nWidth + x]; }
};
TestPicture LoadPictureFile(IDirect3DDevice9* pDevice, const std::string& path);
// Saves X8R8G8B8 rows, top row first, as a PNG file; false on failure.
bool SavePictureFile(IDirect3DDevice9* pDevice, const std::vector<uint32_t>& pixels, UINT nWidth,
                     const std::string& path);

// Whether two X8R8G8B8 colours differ by at most the tolerance per channel.
bool ColoursNear(uint32_t a, uint32_t b, int nTolerance = 8);
// How many pixels of a drawn picture are further from the reference than
// the tolerance (ColoursNear); a pixel one side lacks counts as apart.
size_t CountPixelsApart(const std::vector<uint32_t>& pixels, const TestPicture& reference, int nTolerance);
