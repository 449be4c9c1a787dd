#pragma once
// Pictures of what a device shows, saved as JPEG files.

#include <windows.h>

#include <d3d9.h>

#include <string>

// Saves the front buffer of the adapter (its swap chain with the
// multi-monitor flag, else swap chain 0) at the adapter's display size to
// the path, or to the next free screenshot name of the prefix. Throws
// std::invalid_argument without a device and std::runtime_error when a step
// fails; returns 0.
int TakeScreenshot(UINT nAdapter, bool bMultiMonitor, IDirect3DDevice9* pDevice, const std::string& prefix,
                   const std::string& path = std::string());

// The first "<prefix> Screenshot NN.jpg" (01 to 999) not yet in the user's
// pictures folder ("C:\" when it has none); the one with 999 when all are.
std::string MakeScreenshotPath(const std::string& prefix);
// The same in a folder given with its trailing "\".
std::string NextScreenshotPath(const std::string& folder, const std::string& prefix);
