#pragma once
// A texture by its base name, whichever of the usual file types it was saved
// as.

#include <d3d9.h>

#include <string>

// The first of baseName + ".dds", ".tga" and ".png" that loads from the main
// storage; null when none does. The caller owns the reference.
IDirect3DTexture9* LoadTextureAnyExtension(const std::string& baseName);
