#pragma once
// A texture shown on screen where tuning variables say, for looking at
// render targets while the scene runs.

#include <windows.h>

#include <d3d9.h>

#include <string>

class TuningControl;

// Draws the texture, alpha-blended, over the rectangle of the variables
// prefix.X, .Y, .Width and .Height (pixels) with prefix.Alpha (0 to 255),
// while prefix.Enable is not 0. A prefix may end in "." or not. Missing
// variables are created: Enable as 0, the others as 200, 10, 300, 300, 255.
void DrawTunedTexture(TuningControl& tree, IDirect3DBaseTexture9* pTexture, const std::string& prefix);
