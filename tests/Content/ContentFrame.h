#pragma once
// Draws loaded scenes part by part (GeomObject::DrawPart), the sky first
// without depth, as the renderer's frame does: the picture the content
// tests look at.

#include <d3d9.h>

#include "Engine/Scene/Scene.h"

class TuningControl;

namespace ContentFrame
{
// The fog colour the frames are drawn with (the sky's horizon haze).
constexpr D3DCOLOR kFogColour = 0xFF1C2028;

// What the scene set-up does to the sky: no depth written, no fog, the
// "Skybox" effect, the faces clamped, tuned from "Materials.Skybox.".
void PrepareSky(Scene& sky, TuningControl& tuning);
// What it does to the materials with a Diffuse2 map: the multi-material
// effect its rules choose, the colour ramp from the multi-material tuning
// ("MultiMaterials.<material>.ColorRamp.Min/Max", made as 0 and 1 when
// missing).
void PrepareMultiMaterials(Scene& scene, TuningControl& colourRamps);
// And to the materials with an EnvironmentAlpha map and no Environment map:
// the environment cube becomes theirs.
void PrepareEnvironmentMaterials(Scene& scene, IDirect3DCubeTexture9* pCube);
// And to every material whose name has a space: its group is the word before
// it, its technique's tuned variables come from "Materials.<group>.".
void ApplyMaterialTuning(Scene& scene, TuningControl& tuning);
// The sky scene (may be null) and then the main scene through the main
// scene's current camera, between BeginScene and EndScene.
void Draw(IDirect3DDevice9* pDevice, Scene& main, Scene* pSky);
} // namespace ContentFrame
