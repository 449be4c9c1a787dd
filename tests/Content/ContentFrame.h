#pragma once
// The scene application's own set-up steps over packs the tests load, and
// the loaded scenes drawn part by part (GeomObject::DrawPart), the sky first
// without depth, as the renderer's frame does: the picture the content
// tests look at.

#include <d3d9.h>

#include <memory>

#include "Engine/Scene/Scene.h"
#include "screensaver/GloomspireTestApp.h"

namespace ContentFrame
{
// The fog colour the frames are drawn with (the sky's horizon haze).
constexpr D3DCOLOR kFogColour = 0xFF1C2028;

// The scene application on the test's device, the loaded scene its main one.
std::unique_ptr<CGloomspireTestApp> MakeApp(IDirect3DDevice9* pDevice, HWND hWnd, std::unique_ptr<Scene> pMain);
// The set-up's steps that shape the picture, in its order, under the
// shipped tuning: the environment cube, the sky box, the multi-materials,
// the environment maps and the material groups' tuning.
void SetUpScene(CGloomspireTestApp& app);
// The sky scene (may be null) and then the main scene through the main
// scene's current camera, between BeginScene and EndScene.
void Draw(IDirect3DDevice9* pDevice, Scene& main, Scene* pSky);
} // namespace ContentFrame
