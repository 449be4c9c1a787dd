/*
 * Draws into an off-screen bitmap and hands the pixels back as a plain image that tests can
 * compare or save. DrawImage does the common work: it sets up the bitmap, lets the caller's
 * function draw with the memory and screen contexts, and copies the result out. CaptureWindow uses
 * it to copy from the screen, so a window has to be visible and uncovered to be pictured.
 * SaveBitmap turns an image into a file in the test output folder.
 */
#pragma once
// Pictures of what the screen shows, for the front end's window tests, and
// BMP files of them for the reviewer.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FrontEndProcess.h"
#include "Support/TestPaths.h"

// 32-bit pixels, top row first, as 0x00RRGGBB.
struct TImage
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint32_t> pixels;

    // The shift is 0 for blue, 8 for green and 16 for red; x and y are not checked.
    int Channel(int x, int y, int nShift) const { return (pixels[y * nWidth + x] >> nShift) & 0xFF; }
};

// Draws into a 32-bit top-down DIB of the size and reads it back.
template <typename Draw>
TImage DrawImage(int nWidth, int nHeight, Draw draw)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = nWidth;
    // A negative height puts the top row first in memory, as TImage expects.
    info.bmiHeader.biHeight = -nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    const HDC hScreen = GetDC(nullptr);
    const HDC hDC = CreateCompatibleDC(hScreen);
    const HBITMAP hBitmap = CreateDIBSection(hScreen, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    const HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    draw(hDC, hScreen);
    // GDI may still hold back drawing calls; they must be finished before the bits are read
    // directly.
    GdiFlush();
    TImage image;
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    const auto* pPixels = static_cast<const uint32_t*>(pBits);
    // Copied now, because the bits go away with the bitmap.
    image.pixels.assign(pPixels, pPixels + nWidth * nHeight);
    // The top byte carries no colour and may hold anything, so it is cleared to make whole pixels
    // comparable.
    for (uint32_t& pixel : image.pixels)
        pixel &= 0xFFFFFF;
    // A bitmap must be out of its context before it can be deleted.
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hDC);
    ReleaseDC(nullptr, hScreen);
    return image;
}

// The window's rectangle, frame included, as the screen shows it.
inline TImage CaptureWindow(HWND hWnd)
{
    RECT area;
    GetWindowRect(hWnd, &area);
    const int nWidth = area.right - area.left;
    const int nHeight = area.bottom - area.top;
    return DrawImage(nWidth, nHeight,
                     [&](HDC hDC, HDC hScreen)
                     { BitBlt(hDC, 0, 0, nWidth, nHeight, hScreen, area.left, area.top, SRCCOPY); });
}

// A 24-bit BMP for the reviewer.
inline void SaveBitmap(const TImage& image, const std::string& name)
{
    const std::string path = FrontEndProcess::WindowsPath(TestPaths::Output(name));
    FILE* pFile = std::fopen(path.c_str(), "wb");
    // A picture that cannot be written does not fail the test.
    if (!pFile)
        return;
    // BMP rows are padded to a multiple of four bytes: 3 pixels are 9 bytes and take 12.
    const int nStride = (image.nWidth * 3 + 3) & ~3;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + nStride * image.nHeight;
    info.biSize = sizeof(info);
    info.biWidth = image.nWidth;
    info.biHeight = image.nHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::fwrite(&file, sizeof(file), 1, pFile);
    std::fwrite(&info, sizeof(info), 1, pFile);
    std::vector<uint8_t> row(nStride, 0);
    // With a positive height the file holds the bottom row first.
    for (int y = image.nHeight - 1; y >= 0; --y)
    {
        for (int x = 0; x < image.nWidth; ++x)
        {
            const uint32_t pixel = image.pixels[y * image.nWidth + x];
            row[x * 3] = pixel & 0xFF;
            row[x * 3 + 1] = (pixel >> 8) & 0xFF;
            row[x * 3 + 2] = (pixel >> 16) & 0xFF;
        }
        std::fwrite(row.data(), 1, row.size(), pFile);
    }
    std::fclose(pFile);
}
