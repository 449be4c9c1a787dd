#pragma once
// The states of the screen-space draws side by side. Each draw sets only
// what it needs over whatever the scene left, so the tables differ exactly
// where the draws do.

#include "Engine/Graphics/DeviceStateCache.h"

namespace ScreenSpaceStates
{
using RenderStates = CDeviceStateCache::TRenderStateValue;
using StageStates = CDeviceStateCache::TTextureStageStateValue;

// Stage 0 passes the vertex colour and alpha (font rectangles, fade quad).
inline constexpr StageStates kDiffuseStage[] = {
    {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
    {D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
};

// Cached text: the glyphs' colour and alpha times the vertex colour,
// alpha-tested and blended, unlit.
inline constexpr StageStates kCachedTextStage[] = {
    {D3DTSS_COLORARG1, D3DTA_DIFFUSE}, {D3DTSS_COLORARG2, D3DTA_TEXTURE},
    {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
    {D3DTSS_TEXCOORDINDEX, 0},         {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
};
inline constexpr RenderStates kCachedText[] = {
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
};

// Font rectangles (with kDiffuseStage): blended over the scene, both faces,
// without depth.
inline constexpr RenderStates kFontRect[] = {
    {D3DRS_ALPHATESTENABLE, FALSE},      {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_CULLMODE, D3DCULL_NONE},      {D3DRS_ZENABLE, D3DZB_FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},         {D3DRS_FOGENABLE, FALSE},
    {D3DRS_COLORVERTEX, TRUE},
};

// DrawScreenRect: the texture's colour, its alpha times the texture factor;
// the blending and the factor come from the caller.
inline constexpr StageStates kScreenRectStage[] = {
    {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {D3DTSS_ALPHAARG2, D3DTA_TFACTOR}, {D3DTSS_ALPHAOP, D3DTOP_MODULATE},   {D3DTSS_TEXCOORDINDEX, 0},
};
inline constexpr RenderStates kScreenRect[] = {
    {D3DRS_ZWRITEENABLE, FALSE}, {D3DRS_ZENABLE, D3DZB_FALSE},   {D3DRS_DEPTHBIAS, 0},
    {D3DRS_FOGENABLE, FALSE},    {D3DRS_ALPHATESTENABLE, FALSE}, {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
};

// DrwaRect: the texture's colour and alpha blended at integer pixels; its
// states stay set after the draw.
inline constexpr StageStates kDrwaRectStage[] = {
    {D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},   {D3DTSS_TEXCOORDINDEX, 0},
};
inline constexpr RenderStates kDrwaRect[] = {
    {D3DRS_ALPHATESTENABLE, FALSE},      {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_CULLMODE, D3DCULL_NONE},      {D3DRS_ZENABLE, D3DZB_FALSE},
    {D3DRS_ZWRITEENABLE, FALSE},         {D3DRS_FOGENABLE, FALSE},
    {D3DRS_COLORVERTEX, FALSE},          {D3DRS_AMBIENT, 0xFFFFFFFF},
};

// The fade quad (with kDiffuseStage): blended, without depth test; depth
// writes and culling stay as the scene left them. Stages 1 and 2 lose their
// colour only.
inline constexpr RenderStates kFadeQuad[] = {
    {D3DRS_ALPHATESTENABLE, FALSE},      {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_ZENABLE, D3DZB_FALSE},        {D3DRS_FOGENABLE, FALSE},
    {D3DRS_COLORVERTEX, TRUE},
};
inline constexpr StageStates kColourOff[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE},
};

// The overlay's lines: the vertex colour, opaque, unlit; the last pixel of
// a line drawn.
inline constexpr StageStates kOverlayStage[] = {
    {D3DTSS_COLORARG1, D3DTA_DIFFUSE},
    {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
};
inline constexpr RenderStates kOverlay[] = {
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
};
} // namespace ScreenSpaceStates
