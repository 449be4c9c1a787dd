/*
 * Holds two pieces of shared drawing state, an optional eye position and a borrowed object name,
 * which the setters replace and the getters read back.
 */
#include "Engine/Graphics/Effects/MaterialScene.h"

namespace
{
bool s_bHasEye = false;
D3DXVECTOR3 s_Eye(0, 0, 0);
const std::string* s_pDrawnObjectName = nullptr; // the drawn object's
} // namespace

namespace MaterialScene
{
void SetEyePosition(const D3DXVECTOR3* pEye)
{
    s_bHasEye = pEye != nullptr;
    if (pEye)
        s_Eye = *pEye;
}

bool GetEyePosition(D3DXVECTOR3& eye)
{
    if (s_bHasEye)
        eye = s_Eye;
    return s_bHasEye;
}

void SetDrawnObjectName(const std::string* pName)
{
    // Only the pointer is kept, so the string must outlive its use here; null means no name.
    s_pDrawnObjectName = pName;
}

const std::string& GetDrawnObjectName()
{
    static const std::string s_None;
    return s_pDrawnObjectName ? *s_pDrawnObjectName : s_None;
}
} // namespace MaterialScene
