#pragma once
// What a material takes from a scene pack's material: its colours, flags,
// metadata text and texture maps, in the pack's order. Fields the pack may
// leave out are optional.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Graphics/Effects/Map.h"

struct MaterialSource
{
    std::string name;
    D3DCOLORVALUE diffuse = {};
    D3DCOLORVALUE ambient = {};
    D3DCOLORVALUE specular = {};
    D3DCOLORVALUE emissive = {};
    float fPower = 0;
    std::optional<bool> twoSided;
    std::optional<int32_t> alphaRef;
    std::optional<std::string> metadata;
    std::vector<TextureMapSource> textureMaps;
};
