/*
 * Smooths a height field and bakes its slopes into an image as light. The blur runs a sliding sum
 * along rows, then columns, three times over, reading with wrap-round so opposite tile edges still
 * match. The relief step takes slopes from neighbouring heights, compares their light with that on
 * level ground and can also darken pixels below the blurred height. Heights are looked up by the
 * image's pixel positions, so both need the same size.
 */
#include "Surface.h"

#include <algorithm>
#include <cmath>

namespace TexGen
{
namespace
{
Field BoxPass(const Field& source, int nRadius, bool bHorizontal)
{
    const int w = source.Width(), h = source.Height();
    Field result(w, h);
    const float fScale = 1.0f / (2 * nRadius + 1);
    for (int line = 0; line < (bHorizontal ? h : w); ++line)
    {
        const int n = bHorizontal ? w : h;
        auto at = [&](int i) { return bHorizontal ? source.Wrapped(i, line) : source.Wrapped(line, i); };
        float fSum = 0;
        for (int i = -nRadius; i <= nRadius; ++i)
            fSum += at(i);
        // The sum slides along the line instead of being added up afresh, so the cost doesn't grow
        // with the radius. With radius 1, pixel 0 uses -1..1; adding 2 and dropping -1 gives 0..2
        // for pixel 1.
        for (int i = 0; i < n; ++i)
        {
            (bHorizontal ? result.At(i, line) : result.At(line, i)) = fSum * fScale;
            fSum += at(i + nRadius + 1) - at(i - nRadius);
        }
    }
    return result;
}
} // namespace

Field Blur(const Field& field, int nRadius)
{
    if (nRadius <= 0)
        return field;
    Field result = field;
    for (int k = 0; k < 3; ++k)
        result = BoxPass(BoxPass(result, nRadius, true), nRadius, false);
    return result;
}

void BakeRelief(Image& image, const Field& height, float fRelief, float fStrength, float fCavityRadius, float fCavity)
{
    const int w = image.Width(), h = image.Height();
    // From the upper left and above; v runs down the tile.
    const float lx = -0.45f, ly = -0.55f, lz = 0.70f;
    const float fInvLength = 1 / std::sqrt(lx * lx + ly * ly + lz * lz);
    // The radius is cut to whole pixels but kept at 1 or more: 0.01 of 512 gives 5. Without a
    // cavity the field stays empty and is not read below.
    const Field blurred = fCavity > 0 ? Blur(height, std::max(1, static_cast<int>(fCavityRadius * w))) : Field();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float du = (height.Wrapped(x + 1, y) - height.Wrapped(x - 1, y)) * 0.5f * w * fRelief;
            const float dv = (height.Wrapped(x, y + 1) - height.Wrapped(x, y - 1)) * 0.5f * h * fRelief;
            const float fLength = std::sqrt(du * du + dv * dv + 1);
            const float fLit = (-du * lx - dv * ly + lz) * fInvLength / fLength;
            // 1 on a flat surface.
            float fFactor = 1 + fStrength * std::clamp(fLit / (lz * fInvLength) - 1, -1.0f, 1.0f);
            if (fCavity > 0)
                fFactor *= 1 - fCavity * Clamp01((blurred.At(x, y) - height.At(x, y)) * 4);
            image.At(x, y) = Shade(image.At(x, y), std::max(0.0f, fFactor));
        }
}
} // namespace TexGen
