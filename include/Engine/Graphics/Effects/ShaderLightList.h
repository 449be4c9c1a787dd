#pragma once
// The lights of the light list that applied itself last, as the materials'
// light variables read them. The list lives in the scene above Graphics;
// the state cache holds it as its active light list.

#include <windows.h>

#include <d3dx9.h>

struct ShaderLight
{
    D3DXVECTOR4 Position;     // the light's world translation row, as stored
    const D3DLIGHT9* pRecord; // the list's
    float fRange;             // the culling range
    float fSmoothness;        // the shader attenuation smoothness
};

class IShaderLightList
{
public:
    // The enabled lights of the last Apply, in the order of their slots.
    virtual int GetShaderLightCount() const = 0;
    // Light nIndex, below the count.
    virtual ShaderLight GetShaderLight(int nIndex) const = 0;

protected:
    ~IShaderLightList() = default;
};
