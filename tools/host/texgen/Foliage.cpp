// Leaves and grass: many small shapes splatted into the tile with wrap-round.
#include "Materials.h"
#include "Noise.h"
#include "Random.h"
#include "Surface.h"

#include <algorithm>
#include <cmath>

namespace TexGen
{
namespace
{
constexpr float kPi = 3.14159265f;

// Blends a stroke of varying width from (u0, v0) to (u1, v1) over the tile;
// colourAt(s) gives the colour at s in [0, 1] along it. Widths in tile units.
template <typename F>
void Stroke(Image& image, float u0, float v0, float u1, float v1, float fWidth0, float fWidth1, F colourAt)
{
    const int n = image.Width();
    const float du = u1 - u0, dv = v1 - v0;
    const float fLength2 = du * du + dv * dv;
    // Half the length reaches both ends from the midpoint. Half the wider width would cover the
    // stroke's body there; using the full width leaves room for the soft edge.
    const float fReach = 0.5f * std::sqrt(fLength2) + std::max(fWidth0, fWidth1);
    ForEachNear(n, image.Height(), 0.5f * (u0 + u1), 0.5f * (v0 + v1), fReach,
                [&](int x, int y, float px, float py)
                {
                    // (px, py) is from the midpoint; move it to the start.
                    px += 0.5f * du;
                    py += 0.5f * dv;
                    // Nearest point on the centre line. Clamping s gives the stroke round ends,
                    // and the two ends must differ, since their squared distance is the divisor.
                    const float s = std::clamp((px * du + py * dv) / fLength2, 0.0f, 1.0f);
                    const float ex = px - s * du, ey = py - s * dv;
                    const float fDistance = std::sqrt(ex * ex + ey * ey);
                    const float fHalf = 0.5f * (fWidth0 + (fWidth1 - fWidth0) * s);
                    // The distance inside the edge, in pixels, plus a half: a pixel centre right
                    // on the edge gets 0.5, and cover runs from 0 to 1 over one pixel. It scales
                    // by the width alone, so it expects a square image.
                    const float fCover = Clamp01((fHalf - fDistance) * n + 0.5f);
                    if (fCover <= 0)
                        return;
                    TColour& c = image.At(x, y);
                    // Taken before Mix, which blends alpha too. Over an alpha of 0.5, a cover of
                    // 0.5 would mix to 0.75; the larger of the two keeps it at 0.5, so overlapping
                    // soft edges don't build up past the cut-out's outline.
                    const float fAlpha = std::max(c.a, fCover);
                    c = Mix(c, colourAt(s), fCover);
                    c.a = fAlpha;
                });
}
} // namespace

Image MakeLeaves(int nSize)
{
    // One generator feeds twigs and leaves in turn, so an added or dropped draw changes the shapes
    // that follow it.
    Random rng(0x1eaf);
    // Transparent texels carry the leaves' mean colour, so filtering at the
    // cut-out's edge brings in no dark fringe.
    TColour background = Rgb(38, 52, 26);
    background.a = 0;
    Image image(nSize, nSize, background);

    // Twigs come first so that leaves cover them. Eight segments of 0.05 bend a little at each
    // joint, and a segment's end width equals the next one's start width: from fWidth down to
    // fWidth / 9. The points may leave the tile; the wrap-round brings them back in.
    for (int i = 0; i < 9; ++i)
    {
        float u = rng.Unit(), v = rng.Unit(), fAngle = rng.Range(0, 2 * kPi);
        const float fWidth = rng.Range(0.004f, 0.007f);
        for (int k = 0; k < 8; ++k)
        {
            const float fStep = 0.05f;
            const float u1 = u + fStep * std::cos(fAngle), v1 = v + fStep * std::sin(fAngle);
            const float w0 = fWidth * (1 - k / 9.0f), w1 = fWidth * (1 - (k + 1) / 9.0f);
            Stroke(image, u, v, u1, v1, w0, w1, [](float) { return Rgb(46, 35, 26); });
            u = u1;
            v = v1;
            fAngle += rng.Range(-0.35f, 0.35f);
        }
    }

    constexpr int kLeaves = 340;
    for (int i = 0; i < kLeaves; ++i)
    {
        const float cu = rng.Unit(), cv = rng.Unit();
        const float fAngle = rng.Range(0, 2 * kPi);
        const float fLength = rng.Range(0.06f, 0.1f);
        const float ax = std::cos(fAngle), ay = std::sin(fAngle);
        // A tenth of the leaves are yellowed, 8 in 100 dark, and the rest a random mix of two
        // greens. That last case takes one more draw than the others.
        const float fPick = rng.Unit();
        TColour base = fPick < 0.1f    ? Rgb(84, 80, 34)
                       : fPick < 0.18f ? Rgb(24, 36, 18)
                                       : Mix(Rgb(30, 52, 22), Rgb(60, 76, 30), rng.Unit());
        // Leaves drawn later lie on top, nearer the light.
        base = Shade(base, 0.6f + 0.45f * i / kLeaves + rng.Range(0.0f, 0.15f));
        // The stalk, then the blade from base to tip.
        Stroke(image, cu - 0.2f * fLength * ax, cv - 0.2f * fLength * ay, cu, cv, 0.003f, 0.002f,
               [&](float) { return Shade(Rgb(62, 64, 34), 0.8f); });
        ForEachNear(nSize, nSize, cu + 0.5f * fLength * ax, cv + 0.5f * fLength * ay, 0.55f * fLength,
                    [&](int x, int y, float px, float py)
                    {
                        px += 0.5f * fLength * ax;
                        py += 0.5f * fLength * ay;
                        // Position in leaf lengths: s runs along the axis from base to tip, t
                        // across it, signed by side.
                        const float s = (px * ax + py * ay) / fLength, t = (-px * ay + py * ax) / fLength;
                        // Past either end the sine below would turn negative, and a negative
                        // number to the power 0.85 is NaN.
                        if (s <= 0 || s >= 1)
                            return;
                        // Half-width of the blade, zero at base and tip. The last factor narrows
                        // the tip end; halfway along it is 0.23 * 0.85, about 0.2, so a leaf is
                        // some 0.4 of its length across.
                        const float fHalf = 0.23f * std::pow(std::sin(kPi * s), 0.85f) * (1 - 0.3f * s);
                        const float fInside = (fHalf - std::fabs(t)) * fLength;
                        const float fCover = Clamp01(fInside * nSize + 0.5f);
                        if (fCover <= 0)
                            return;
                        TColour leaf = Shade(base, t > 0 ? 1.1f : 0.92f);
                        // The midrib: falling edges make the step 1 up to 0.008 from the axis and
                        // 0 from 0.02 on.
                        leaf = Mix(leaf, Rgb(96, 104, 62), 0.45f * SmoothStep(0.02f, 0.008f, std::fabs(t)));
                        // Lines of constant s - 1.4|t| slant towards the tip on both sides of the
                        // midrib, giving the side veins their chevrons; nine crests fit along the
                        // axis.
                        const float fVein = std::fabs(std::sin((s - 1.4f * std::fabs(t)) * 9 * kPi));
                        leaf = Shade(leaf, 1 + 0.08f * SmoothStep(0.85f, 1.0f, fVein));
                        leaf = Shade(leaf, 0.8f + 0.2f * SmoothStep(0.0f, 0.05f, fInside / fLength));
                        TColour& c = image.At(x, y);
                        // The same alpha rule as in Stroke: the larger cover wins and Mix's
                        // blended alpha is discarded.
                        const float fAlpha = std::max(c.a, fCover);
                        c = Mix(c, leaf, fCover);
                        c.a = fAlpha;
                    });
    }
    return image;
}

Image MakeGrass(int nSize)
{
    Random rng(0x64a55);
    Image image(nSize, nSize);
    // Bare earth first; it stays visible wherever no blade falls.
    image.Fill([](float u, float v)
               { return Mix(Rgb(24, 20, 14), Rgb(42, 34, 23), 0.5f + 0.5f * TileFbm(u, v, 16, 4, 81)); });
    constexpr int kBlades = 14000;
    for (int i = 0; i < kBlades; ++i)
    {
        const float u = rng.Unit(), v = rng.Unit();
        const float fAngle = rng.Range(0, 2 * kPi);
        const float fLength = rng.Range(0.012f, 0.035f);
        const float fPick = rng.Unit();
        TColour base = fPick < 0.1f   ? Rgb(92, 80, 50)
                       : fPick < 0.3f ? Rgb(68, 78, 36)
                                      : Mix(Rgb(30, 50, 20), Rgb(52, 74, 28), rng.Unit());
        // Later blades overlie earlier ones and are lighter, from 0.55 up to nearly 1.05, so the
        // sward gains depth. The product is float before the division, so i / kBlades isn't cut to
        // zero.
        base = Shade(base, 0.55f + 0.5f * i / kBlades);
        Stroke(image, u, v, u + fLength * std::cos(fAngle), v + fLength * std::sin(fAngle), 0.0028f, 0.0007f,
               [&](float s) { return Shade(base, 0.7f + 0.4f * s); });
    }
    // Runs once the blades are down, so that the broad light and dry patches cross blades and
    // earth alike instead of changing from blade to blade.
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float u = (x + 0.5f) / nSize, v = (y + 0.5f) / nSize;
            TColour c = Shade(image.At(x, y), 0.8f + 0.35f * (0.5f + 0.5f * TileFbm(u, v, 3, 4, 82)));
            c = Mix(c, Rgb(84, 74, 46), 0.3f * SmoothStep(0.3f, 0.7f, TileFbm(u, v, 4, 4, 83)));
            // Set outright, since the mixes above blend alpha as well and rounding could leave it
            // just off 1.
            c.a = 1;
            image.At(x, y) = c;
        }
    return image;
}
} // namespace TexGen
