#pragma once
// Shared steps of the material generators: light baked from a height field
// (the materials have no normal maps, so a little relief is painted in),
// and splatting shapes into a tile with wrap-round.

#include "Image.h"

#include <cmath>

namespace TexGen
{
// Wrapped box blur, repeated three times (close to a Gaussian); nRadius in
// pixels.
Field Blur(const Field& field, int nRadius);

// Shades the colours as if lit from the upper left by the moon: a slope
// facing the light brightens, one facing away darkens, by at most fStrength.
// fRelief is the height of 1.0 in tile widths. Hollows below their blurred
// surroundings (fCavityRadius, tile widths) darken by fCavity.
void BakeRelief(Image& image, const Field& height, float fRelief, float fStrength, float fCavityRadius = 0,
                float fCavity = 0);

// Runs fn(x, y, dx, dy) for every pixel of the tile whose centre lies
// within the square of half side fRadius (tile units) round (u, v), with
// (dx, dy) from (u, v) to the pixel centre in tile units; wraps round.
template <typename F>
void ForEachNear(int nWidth, int nHeight, float u, float v, float fRadius, F fn)
{
    const int x0 = static_cast<int>(std::floor((u - fRadius) * nWidth));
    const int x1 = static_cast<int>(std::ceil((u + fRadius) * nWidth));
    const int y0 = static_cast<int>(std::floor((v - fRadius) * nHeight));
    const int y1 = static_cast<int>(std::ceil((v + fRadius) * nHeight));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const int wx = ((x % nWidth) + nWidth) % nWidth, wy = ((y % nHeight) + nHeight) % nHeight;
            fn(wx, wy, (x + 0.5f) / nWidth - u, (y + 0.5f) / nHeight - v);
        }
}
} // namespace TexGen
