#pragma once
// Pretransformed vertices of screen text and plain screen rectangles, in
// pixels; z is always 0 and rhw 1.

#include <windows.h>

#include <d3d9.h>

struct FontVertex
{
    static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};

struct RectVertex
{
    static constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

    float x, y, z, rhw;
    D3DCOLOR colour;
};

static_assert(sizeof(FontVertex) == 28, "FontVertex layout");
static_assert(sizeof(RectVertex) == 20, "RectVertex layout");
