#pragma once
// The scene's material textures, each a square tile of nSize texels (a power
// of two) that repeats seamlessly, made from fixed seeds. Opaque ones have
// alpha 1; leaves and glass carry their cut-out and translucency in alpha.

#include "Image.h"

namespace TexGen
{
Image MakeStone(int nSize);  // weathered ashlar blocks of grey sandstone
Image MakeBrick(int nSize);  // old red-brown brick in running bond
Image MakeSlate(int nSize);  // roof slates in overlapping courses
Image MakeWood(int nSize);   // weathered vertical planks
Image MakeBark(int nSize);   // furrowed bark, grain upright
Image MakeLeaves(int nSize); // a cluster of leaves and twigs, cut out in alpha
Image MakeGrass(int nSize);  // rough turf seen from above
Image MakeIron(int nSize);   // black-painted wrought iron, rusting through
Image MakeGlass(int nSize);  // leaded diamond panes; alpha the glass's cover

Image MakeWaterDiffuse(int nSize);
// Tangent-space normals of tileable ripples (RGB = 0.5 + 0.5 * n, z up).
Image MakeWaterBump(int nSize);
// The height fog over the scene: RGB the fog's colour, A its height.
Image MakeFogMap(int nSize);
} // namespace TexGen
