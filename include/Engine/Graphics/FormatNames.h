#pragma once
// The names of Direct3D formats, as the renderer's log lists them.

#include <d3d9.h>

// "D3DFMT_X8R8G8B8" and the like; "UNKNOWN FORMAT" for formats outside the
// table.
const char* GetFormatName(D3DFORMAT format);
