/*
 * Shares one camera pointer between callers, null until set and never deleted here.
 */
#include "Scene/NoiseModifierCamera.h"

namespace
{
Camera* s_pNoiseModifierCamera = nullptr;
} // namespace

void SetNoiseModifierCamera(Camera* pCamera)
{
    s_pNoiseModifierCamera = pCamera;
}

Camera* GetNoiseModifierCamera()
{
    return s_pNoiseModifierCamera;
}
