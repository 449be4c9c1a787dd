// Wood and bark: grain running down the tile.
#include "Materials.h"
#include "Noise.h"
#include "Random.h"
#include "Surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace TexGen
{
namespace
{
// Floor rounds down, so negative input also lands in 0..1: -0.25 gives 0.75.
float Fraction(float x)
{
    return x - std::floor(x);
}

// Distance between two positions on a tile edge that wraps.
float WrapDelta(float a, float b)
{
    // The result has a sign and lies between -0.5 and 0.5, taking the shorter way round. From 0.05
    // to 0.95 it is -0.1, not 0.9.
    return Fraction(a - b + 0.5f) - 0.5f;
}

// Centre and radius in tile units.
struct TKnot
{
    float u = 0, v = 0, fRadius = 0;
};
} // namespace

// Draws the random layout first, then works out colour and height together for each pixel, and
// bakes the relief at the end from the finished heights.
Image MakeWood(int nSize)
{
    // The seed is fixed, so the tile comes out the same each time. An extra draw would change all
    // values drawn after it.
    Random rng(0x300d);
    constexpr int kPlanks = 4;
    constexpr float kGap = 0.004f;
    float joints[kPlanks], tones[kPlanks], shifts[kPlanks];
    for (int i = 0; i < kPlanks; ++i)
    {
        joints[i] = rng.Unit();
        tones[i] = rng.Range(0.82f, 1.12f);
        shifts[i] = rng.Unit();
    }
    std::vector<TKnot> knots;
    // The offset of 0.3 to 0.7 keeps a knot's centre away from the plank's edges: plank 2 with 0.5
    // gives u = 2.5 / 4 = 0.625.
    for (int i = 0; i < 3; ++i)
        knots.push_back(
            {(rng.Below(kPlanks) + rng.Range(0.3f, 0.7f)) / kPlanks, rng.Unit(), rng.Range(0.006f, 0.011f)});

    Image image(nSize, nSize);
    Field height(nSize, nSize);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float u = (x + 0.5f) / nSize, v = (y + 0.5f) / nSize;
            // The limit keeps the index inside the arrays should u round up to 1.
            const int nPlank = std::min(kPlanks - 1, static_cast<int>(u * kPlanks));
            const float fAcross = u * kPlanks - nPlank;                   // 0..1 across the plank
            const float fSide = std::min(fAcross, 1 - fAcross) / kPlanks; // tile units to its edge
            // Two boards meet end to end somewhere along each plank.
            const float fJoint = std::fabs(WrapDelta(v, joints[nPlank]));
            // Growth rings seen edge-on: stripes along the plank, bent by
            // slow noise and round the knots.
            float fWarp = 0.03f * TileFbm2(u, v, 6, 1, 3, 61) + 0.008f * TileFbm2(u, v, 24, 2, 2, 62);
            float fKnot = 0;
            for (const TKnot& k : knots)
            {
                // Shrinking the distance along v stretches the knot to 2.5 times its width along
                // the grain.
                const float du = WrapDelta(u, k.u), dv = WrapDelta(v, k.v) * 0.4f;
                const float d = std::sqrt(du * du + dv * dv) / k.fRadius;
                // The grain parts round the knot.
                fWarp += 1.2f * k.fRadius * std::exp(-d * d * 0.15f) * (du < 0 ? -1.0f : 1.0f);
                fKnot = std::max(fKnot, SmoothStep(1.0f, 0.6f, d) * (0.75f + 0.25f * std::sin(d * 12)));
            }
            // 90 rings to the tile make 22.5 across each of the four planks. The plank's own shift
            // keeps the pattern from running on into its neighbour.
            const float fRing = Fraction((fAcross / kPlanks + fWarp) * 90 + shifts[nPlank] * 7);
            // A dark band late in each ring: it builds up from 0.55 to 0.85 and drops off sharply
            // from 0.9 to 1.
            const float fLate = SmoothStep(0.55f, 0.85f, fRing) * SmoothStep(1.0f, 0.9f, fRing);
            const float fFibre = TileFbm2(u, v, 64, 4, 2, 63);

            TColour wood = Mix(Rgb(82, 64, 47), Rgb(50, 37, 27), 0.8f * fLate);
            wood = Shade(wood, tones[nPlank] * (1 + 0.08f * fFibre + 0.06f * TileFbm(u, v, 6, 3, 64)));
            // Weathered grey where the rain reaches.
            wood = Mix(wood, Rgb(78, 76, 70), 0.45f * SmoothStep(-0.2f, 0.5f, TileFbm2(u, v, 3, 1, 4, 65)));
            wood = Mix(wood, Rgb(30, 20, 14), 0.9f * fKnot);

            // 0 in the gaps between boards and 1 on the wood; the smaller of the two wins, so
            // either a side edge or a joint opens the gap.
            const float fOpen = std::min(SmoothStep(kGap * 0.5f, kGap, fSide), SmoothStep(0.0015f, 0.003f, fJoint));
            wood = Shade(wood, 0.75f + 0.25f * SmoothStep(0.0f, 0.02f, std::min(fSide, fJoint)));
            // A pair of nail heads at every joint.
            for (int n = 0; n < 2; ++n)
            {
                // fJoint carries no sign, so each head shows on both sides of the joint, 0.012
                // from it.
                const float du = (fAcross - (n ? 0.72f : 0.28f)) / kPlanks, dv = std::fabs(fJoint) - 0.012f;
                const float d = std::sqrt(du * du + dv * dv);
                wood = Mix(wood, Rgb(24, 22, 22), SmoothStep(0.0045f, 0.0035f, d));
            }
            image.At(x, y) = Mix(Rgb(12, 9, 7), wood, fOpen);
            // Multiplying by fOpen drops the gaps to height 0, which gives the board edges a slope
            // for the relief to shade.
            height.At(x, y) = fOpen * (0.6f - 0.25f * fLate + 0.05f * fFibre - 0.2f * fKnot);
        }
    BakeRelief(image, height, 0.008f, 0.35f);
    return image;
}

// The height field comes first, because the colours are chosen from it. The relief comes last,
// since filling the image would overwrite it.
Image MakeBark(int nSize)
{
    Image image(nSize, nSize);
    Field height(nSize, nSize);
    height.Fill(
        [](float u, float v)
        {
            // Ridges, plates and fine grain share this shifted u, so they bend together.
            const float wu = u + 0.02f * TileFbm(u, v, 4, 3, 71);
            // Long ridges split by furrows, broken across into plates.
            const float fRidge = 1 - std::fabs(TileFbm2(wu, v, 9, 1, 4, 72));
            const TCellular plates = TileCellular(wu, v + 0.03f * TileFbm(u, v, 8, 2, 73), 12, 3, 74);
            const float fCrack =
                SmoothStep(0.0f, 0.16f, plates.fSecond - plates.fNearest + 0.05f * TileFbm(u, v, 16, 2, 70));
            const float fFine = 1 - std::fabs(TileFbm2(wu, v, 28, 3, 3, 79));
            return std::pow(fRidge, 2.5f) * (0.6f + 0.4f * fCrack) * (0.75f + 0.25f * fFine) +
                   0.06f * TileFbm2(u, v, 24, 6, 3, 75);
        });
    image.Fill(
        [&](float u, float v)
        {
            // Cutting to whole numbers finds the pixel holding (u, v): 0.5 at size 512 is pixel
            // 256. Both must stay below 1 to remain inside the field.
            const int x = static_cast<int>(u * nSize), y = static_cast<int>(v * nSize);
            const float h = height.At(x, y);
            TColour bark = Mix(Rgb(20, 16, 13), Rgb(86, 78, 68), SmoothStep(0.05f, 0.75f, h));
            bark = Shade(bark, 1 + 0.1f * TileFbm(u, v, 32, 3, 76));
            // Lichen and moss on the ridges of one side.
            const float fLichen = SmoothStep(0.3f, 0.6f, TileFbm(u, v, 5, 4, 77)) * SmoothStep(0.3f, 0.6f, h);
            bark = Mix(bark, Rgb(92, 100, 82), 0.6f * fLichen);
            const float fMoss = SmoothStep(0.25f, 0.6f, TileFbm(u, v, 3, 4, 78));
            bark = Mix(bark, Rgb(38, 48, 26), 0.6f * fMoss * SmoothStep(0.1f, 0.4f, h));
            return bark;
        });
    // The cavity radius of 0.01 is 5 pixels at size 512, so the furrows darken beyond what their
    // slopes give.
    BakeRelief(image, height, 0.015f, 0.45f, 0.01f, 0.4f);
    return image;
}
} // namespace TexGen
