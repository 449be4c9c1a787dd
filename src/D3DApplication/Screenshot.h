#pragma once
// Pictures of what a device shows, saved as JPEG files.

#include <windows.h>

#include <d3d9.h>

#include <string>

enum class ScreenshotSource
{
    BackBuffer, // the frame drawn, the front buffer where it cannot be read
    FrontBuffer // the frame on the screen
};

// Saves the frame drawn and not yet presented: the back buffer of the
// adapter's swap chain with the multi-monitor flag, else of swap chain 0, to
// the path, or to the next free screenshot name of the prefix. Where the
// back buffer cannot be read, the front buffer (the frame presented before)
// at the adapter's display size: read through GDI for a windowed device,
// where some software renderers give Direct3D's own read black. Throws
// std::invalid_argument without a device and std::runtime_error when a step
// fails; returns 0.
int TakeScreenshot(UINT nAdapter, bool bMultiMonitor, IDirect3DDevice9* pDevice, const std::string& prefix,
                   const std::string& path = std::string(), ScreenshotSource source = ScreenshotSource::BackBuffer);

// The first "<prefix> Screenshot NN.jpg" (01 to 999) not yet in the user's
// pictures folder ("C:\" when it has none); the one with 999 when all are.
std::string MakeScreenshotPath(const std::string& prefix);
// The same in a folder given with its trailing "\".
std::string NextScreenshotPath(const std::string& folder, const std::string& prefix);
