#pragma once
// The text-description bitmap font. Of it the programs use only the filled
// screen rectangle drawn behind panels of text.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

class Font
{
public:
    // Draws the rectangle from (left, top) to (right, bottom) in pixels at
    // once, blended by the colour's alpha, without depth test. A null device
    // means the state cache's; without either nothing is drawn. Every cached
    // state it sets is put back; the buffers, vertex format and textures it
    // binds on the device stay bound.
    static void DrawRect(IDirect3DDevice9* pDevice, int32_t left, int32_t top, int32_t right, int32_t bottom, float r,
                         float g, float b, float a);
};
