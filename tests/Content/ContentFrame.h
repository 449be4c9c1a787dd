#pragma once
// Draws loaded scenes part by part with their materials' passes, the sky
// first without depth, as the renderer's frame does: the picture the
// content tests look at.

#include <d3d9.h>

#include "Engine/Scene/Scene.h"

namespace ContentFrame
{
// The sky scene (may be null) and then the main scene through the main
// scene's current camera, between BeginScene and EndScene.
void Draw(IDirect3DDevice9* pDevice, Scene& main, Scene* pSky);
} // namespace ContentFrame
