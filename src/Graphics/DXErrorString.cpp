// MinGW ships only the DirectX 9 form of the error-name table, in its ANSI
// variant (dxerr9); it already knows the D3D, D3DX and common COM codes.

#include "Engine/Graphics/DXErrorString.h"

#include <dxerr9.h>

const char* DXGetErrorString(HRESULT hr)
{
    const char* pszName = DXGetErrorString9A(hr);
    return pszName ? pszName : "Unknown";
}
