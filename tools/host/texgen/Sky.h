#pragma once
// The night sky round the scene: a deep blue gradient to a hazy horizon,
// stars and a faint Milky Way, a gibbous moon with its halo, and ragged
// clouds lit silver near it. A continuous function of direction, so faces
// meet without a seam when sampled with CLAMP.

#include "CubeFaces.h"
#include "Image.h"

#include <array>

namespace TexGen
{
// The six faces of nSize x nSize in cube order, opaque.
std::array<Image, kCubeFaces> MakeSkyFaces(int nSize);

// Each face shrunk to nSize (a power of two dividing the faces' size), for
// the environment cube.
std::array<Image, kCubeFaces> ShrinkFaces(const std::array<Image, kCubeFaces>& faces, int nSize);

// The moon's direction in the world (z up), unit length: where the scene's
// light comes from.
std::array<float, 3> MoonDirection();
} // namespace TexGen
