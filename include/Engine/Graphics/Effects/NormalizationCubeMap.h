#pragma once
// The program's one normalization cube map: each texel holds, as a colour,
// the unit vector from the cube's centre towards it. Shared by every
// material's "NormalizationCubeMap".

#include <windows.h>

#include <d3d9.h>

constexpr UINT kNormalizationCubeEdge = 256;

// The cube, or null before its creation or after it failed.
IDirect3DCubeTexture9* GetNormalizationCubeMap();
// Creates and fills the cube on the state cache's device unless it exists;
// false when it cannot be made. A failure is logged once and the cube is
// never tried again.
bool CreateNormalizationCubeMap();
// Releases the cube and forgets a failure (before the device goes).
void ReleaseNormalizationCubeMap();
