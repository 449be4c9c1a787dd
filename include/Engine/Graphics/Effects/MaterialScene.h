#pragma once
// What materials read of the scene drawn with them. The scene lives above
// the materials, so it publishes these as it applies its camera and draws
// its objects; until it does, materials see no camera and no object.

#include <windows.h>

#include <d3dx9.h>

#include <string>

namespace MaterialScene
{
// The applied camera's world position, copied; null: no camera.
void SetEyePosition(const D3DXVECTOR3* pEye);
// False without an applied camera.
bool GetEyePosition(D3DXVECTOR3& eye);
// The name of the geometry object being drawn, kept by pointer: the object
// clears it before its name goes. Null: none.
void SetDrawnObjectName(const std::string* pName);
// Empty when no object is being drawn.
const std::string& GetDrawnObjectName();
} // namespace MaterialScene
