#pragma once
// The camera the noise modifiers fade their displacement by: the scene's
// current camera, set by the scene each frame. Not owned; a camera clears
// it when it goes.

class Camera;

void SetNoiseModifierCamera(Camera* pCamera);
Camera* GetNoiseModifierCamera();
