// Stone, brick and slate: units laid in courses.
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
// One horizontal course of units across the tile.
struct TCourse
{
    // Tops and heights are in tile units, and the courses must be stored from the top down,
    // because Locate walks them in that order.
    float fTop = 0;
    float fHeight = 0;
    float fOffset = 0;         // where the first joint sits, tile units
    // Must ascend within [0, 1), since Locate searches them by bisection.
    std::vector<float> Starts; // each unit's start after the offset, first 0
};

// Where a point lies in the courses.
struct TUnit
{
    int nCourse = 0;
    // The same for all points of a unit, so hashing it gives the unit one tint, tone or hang
    // throughout.
    uint32_t nId = 0;            // names the unit
    float fLeft = 0, fRight = 0; // distances to its joints, tile units
    float fUp = 0, fDown = 0;
    float fLocalV = 0; // 0 at the course's top, 1 at its bottom
};

float Fraction(float x)
{
    return x - std::floor(x);
}

// Unit widths scattered about fWidth, adding up to the tile's width.
std::vector<float> Lay(Random& rng, float fWidth, float fSpread)
{
    // Adds widths until the row is within half a unit of the tile's width, then divides by the
    // total so that it fits exactly. With fWidth 0.3, widths of 0.3, 0.25 and 0.35 stop at 0.9 and
    // start at 0, 0.33 and 0.61. fSpread must stay below 1 to keep the widths positive.
    std::vector<float> widths;
    float fTotal = 0;
    while (fTotal < 1 - fWidth * 0.5f)
    {
        widths.push_back(fWidth * rng.Range(1 - fSpread, 1 + fSpread));
        fTotal += widths.back();
    }
    std::vector<float> starts;
    float fAt = 0;
    for (float w : widths)
    {
        starts.push_back(fAt / fTotal);
        fAt += w;
    }
    return starts;
}

TUnit Locate(const std::vector<TCourse>& courses, float u, float v, uint32_t nSeed)
{
    // Callers pass points shifted by noise or by a whole course, which may lie outside the tile;
    // wrapping here keeps the pattern seamless.
    v = Fraction(v);
    size_t k = 0;
    // Finds the last course starting at or above v. The final course takes whatever remains, so
    // rounding in the summed heights leaves no gap at the tile's foot.
    while (k + 1 < courses.size() && v >= courses[k + 1].fTop)
        ++k;
    const TCourse& c = courses[k];
    const float uu = Fraction(u - c.fOffset);
    // upper_bound finds the first start beyond uu, so the unit is the one before it. The first
    // start being 0 keeps the index from dropping below 0. With starts 0, 0.33 and 0.61, uu = 0.4
    // gives unit 1, 0.07 from its left joint and 0.21 from its right.
    size_t i = std::upper_bound(c.Starts.begin(), c.Starts.end(), uu) - c.Starts.begin() - 1;
    const float fStart = c.Starts[i];
    const float fEnd = i + 1 < c.Starts.size() ? c.Starts[i + 1] : 1.0f;
    TUnit unit;
    unit.nCourse = static_cast<int>(k);
    unit.nId = Hash(static_cast<uint32_t>(k), static_cast<uint32_t>(i), nSeed);
    unit.fLeft = uu - fStart;
    unit.fRight = fEnd - uu;
    unit.fUp = v - c.fTop;
    unit.fDown = c.fTop + c.fHeight - v;
    unit.fLocalV = unit.fUp / c.fHeight;
    return unit;
}

// The nearest of the four joints. As the distances are all in tile units, a mortar threshold gives
// bed and upright joints the same width.
float EdgeDistance(const TUnit& unit)
{
    return std::min(std::min(unit.fLeft, unit.fRight), std::min(unit.fUp, unit.fDown));
}

// Equal courses of nUnits units each, every other course shifted half a unit.
std::vector<TCourse> RunningBond(int nCourses, int nUnits, Random& rng)
{
    std::vector<TCourse> courses(nCourses);
    for (int k = 0; k < nCourses; ++k)
    {
        courses[k].fTop = static_cast<float>(k) / nCourses;
        courses[k].fHeight = 1.0f / nCourses;
        // With five units the shift is 0.1 of the tile, plus a little jitter. An even number of
        // courses lets the alternation carry on across the tile's top and bottom edges.
        courses[k].fOffset = (k % 2) * 0.5f / nUnits + rng.Range(-0.01f, 0.01f);
        // The first start stays at exactly 0, which Locate depends on. The others move by at most
        // a twentieth of a unit, too little to change their order.
        for (int i = 0; i < nUnits; ++i)
            courses[k].Starts.push_back((i + (i ? rng.Range(-0.05f, 0.05f) : 0)) / nUnits);
    }
    return courses;
}

// Courses of random heights (summing to the tile) of units of random lengths.
std::vector<TCourse> Coursed(int nCourses, float fLength, float fSpread, Random& rng)
{
    // Draws relative heights first, then divides by their sum, so that the courses fill the tile
    // whatever was drawn. A height of 1.25 in a total of 5 takes a quarter of it.
    std::vector<float> heights;
    float fTotal = 0;
    for (int k = 0; k < nCourses; ++k)
    {
        heights.push_back(rng.Range(0.75f, 1.25f));
        fTotal += heights.back();
    }
    std::vector<TCourse> courses(nCourses);
    float fTop = 0;
    for (int k = 0; k < nCourses; ++k)
    {
        courses[k].fTop = fTop;
        courses[k].fHeight = heights[k] / fTotal;
        courses[k].fOffset = rng.Unit();
        courses[k].Starts = Lay(rng, fLength, fSpread);
        fTop += courses[k].fHeight;
    }
    return courses;
}
} // namespace

Image MakeStone(int nSize)
{
    Random rng(0x5704e);
    const std::vector<TCourse> courses = Coursed(5, 0.3f, 0.45f, rng);
    constexpr float kMortar = 0.0045f;
    Image image(nSize, nSize);
    Field height(nSize, nSize);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            // The noise is sampled at the unshifted point, and just the lookup of the unit uses
            // the shifted one.
            const float u = (x + 0.5f) / nSize, v = (y + 0.5f) / nSize;
            // Hand-cut joints are never quite straight.
            const float wu = u + 0.005f * TileFbm(u, v, 8, 3, 11);
            const float wv = v + 0.005f * TileFbm(u, v, 8, 3, 12);
            const TUnit unit = Locate(courses, wu, wv, 13);
            // Added to the distance from the joint, so a positive value pushes the stone out into
            // the mortar and a negative one bites into it.
            const float fChip = 0.011f * TileFbm(u, v, 32, 3, 14);
            const float fEdge = EdgeDistance(unit) + fChip;
            // Mortar up to 0.0045 from the joint line, full stone from 0.0075. The distance counts
            // from the middle of the joint, so the mortar between two stones is about 0.009 wide.
            const float fStone = SmoothStep(kMortar, kMortar + 0.003f, fEdge);
            // Starts at the same edge but rises over 0.035, which rounds the stone's rim instead
            // of leaving it a flat slab.
            const float fBulge = SmoothStep(kMortar, kMortar + 0.035f, fEdge);
            const float fRough = TileFbm(u, v, 12, 5, 15);
            // The stone's face starts at 0.5 and its middle at 0.9, against about 0.15 for mortar,
            // so the joints lie recessed.
            height.At(x, y) = fStone * (0.5f + 0.4f * fBulge + 0.2f * fRough) +
                              (1 - fStone) * (0.15f + 0.05f * TileFbm(u, v, 64, 2, 16));

            // Tone comes from a second hash of the id, so that it doesn't follow the tint: stones
            // of one hue still differ in brightness.
            const float fTint = HashUnit(unit.nId), fTone = 0.72f + 0.4f * HashUnit(Hash(unit.nId));
            const TColour buff = Rgb(112, 102, 86), grey = Rgb(92, 90, 85), cold = Rgb(76, 80, 82);
            // A quarter of the stones are buff; the rest run from grey at a tint of 0.25 to cold
            // at 1, with 0.625 halfway.
            TColour stone = Shade(fTint < 0.25f ? buff : Mix(grey, cold, (fTint - 0.25f) / 0.75f), fTone);
            stone = Shade(stone, 1 + 0.13f * TileFbm(u, v, 16, 5, 17) + 0.06f * TileFbm(u, v, 128, 2, 18));
            // Rain has run down the face.
            const float fRain =
                SmoothStep(0.0f, 0.5f, TileFbm2(u, v, 28, 1, 3, 19)) * SmoothStep(-0.1f, 0.4f, TileFbm(u, v, 3, 3, 24));
            stone = Shade(stone, 1 - 0.3f * fRain);
            // Damp collects low on a stone: moss begins where the noise passes 0.3 at the course's
            // top but 0.05 at its foot.
            const float fMoss = SmoothStep(0.2f, 0.55f, TileFbm(u, v, 5, 5, 20) + 0.25f * unit.fLocalV - 0.1f);
            const TColour moss = Mix(Rgb(46, 55, 30), Rgb(76, 82, 52), 0.5f + 0.5f * TileFbm(u, v, 48, 2, 21));
            stone = Mix(stone, moss, 0.8f * fMoss);
            const TCellular lichen = TileCellular(u, v, 40, 40, 22);
            const float fSpot = 0.12f + 0.25f * HashUnit(Hash(lichen.nCell));
            // A cell bears lichen more readily in moss: a chance of 0.05 on bare stone, rising to
            // 0.2 where moss is full. Its radius uses a further hash, so it doesn't depend on this
            // test.
            if (HashUnit(lichen.nCell) < 0.15f * fMoss + 0.05f)
                stone = Mix(stone, Rgb(118, 122, 100), 0.5f * SmoothStep(fSpot, fSpot * 0.5f, lichen.fNearest));
            const TColour mortar = Shade(Rgb(64, 61, 54), 1 + 0.18f * TileFbm(u, v, 40, 3, 23));
            image.At(x, y) = Mix(mortar, stone, fStone);
        }
    BakeRelief(image, height, 0.02f, 0.4f, 0.01f, 0.35f);
    return image;
}

Image MakeBrick(int nSize)
{
    Random rng(0xb41c);
    // Sixteen courses of five, so a brick takes 0.2 by 0.0625 of the tile, joints included.
    const std::vector<TCourse> courses = RunningBond(16, 5, rng);
    constexpr float kMortar = 0.0055f;
    Image image(nSize, nSize);
    Field height(nSize, nSize);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float u = (x + 0.5f) / nSize, v = (y + 0.5f) / nSize;
            const TUnit unit =
                Locate(courses, u + 0.0015f * TileFbm(u, v, 16, 2, 31), v + 0.0015f * TileFbm(u, v, 16, 2, 32), 33);
            // Unlike the stone's chips, this noise is cut off at 0, so it can wear a brick's edge
            // back but not push it into the mortar.
            const float fEdge = EdgeDistance(unit) + 0.006f * std::min(0.0f, TileFbm(u, v, 40, 3, 34));
            const float fBrick = SmoothStep(kMortar, kMortar + 0.0025f, fEdge);
            const float fRough = TileFbm(u, v, 32, 4, 35);
            // Brick stands at about 0.7 to 0.8 and mortar at 0.25, so the joints are raked back.
            height.At(x, y) = fBrick * (0.7f + 0.1f * SmoothStep(kMortar, kMortar + 0.01f, fEdge) + 0.06f * fRough) +
                              (1 - fBrick) * (0.25f + 0.04f * TileFbm(u, v, 96, 2, 36));

            // Shares of the four colours: 15, 15, 10 and 60 in 100.
            const float fPick = HashUnit(unit.nId);
            const TColour base = fPick < 0.15f  ? Rgb(62, 38, 32)
                                 : fPick < 0.3f ? Rgb(112, 62, 42)
                                 : fPick < 0.4f ? Rgb(80, 50, 48)
                                                : Rgb(94, 50, 38);
            TColour brick = Shade(base, 0.82f + 0.3f * HashUnit(Hash(unit.nId)));
            brick = Shade(brick, 1 + 0.09f * fRough + 0.05f * TileFbm(u, v, 128, 2, 37));
            // Fired darker at the edges; pitted.
            brick = Shade(brick, 0.86f + 0.14f * SmoothStep(0.0f, 0.02f, fEdge));
            const TCellular pit = TileCellular(u, v, 90, 90, 38);
            if (HashUnit(pit.nCell) < 0.12f)
                brick = Shade(brick, 1 - 0.3f * SmoothStep(0.22f, 0.08f, pit.fNearest));
            const TColour mortar = Shade(Rgb(88, 84, 76), 1 + 0.15f * TileFbm(u, v, 48, 3, 39));
            TColour c = Mix(mortar, brick, fBrick);
            // Soot and damp over the whole wall, and lime bleeding out of the joints.
            c = Shade(c, 0.92f + 0.16f * TileFbm(u, v, 3, 4, 40));
            // Applied after brick and mortar are mixed, so that a streak runs on across the
            // joints. The second factor confines the streaks to broad patches.
            c = Shade(c, 1 - 0.25f * SmoothStep(0.05f, 0.5f, TileFbm2(u, v, 24, 1, 3, 41)) *
                                 SmoothStep(-0.1f, 0.4f, TileFbm(u, v, 3, 3, 43)));
            // Strongest at the joint and gone 0.03 into the brick.
            c = Mix(c, Rgb(120, 116, 106),
                    0.25f * SmoothStep(0.3f, 0.6f, TileFbm(u, v, 6, 4, 42)) * SmoothStep(0.03f, 0.0f, fEdge));
            image.At(x, y) = c;
        }
    BakeRelief(image, height, 0.015f, 0.4f, 0.006f, 0.3f);
    return image;
}

Image MakeSlate(int nSize)
{
    Random rng(0x51a7e);
    constexpr int kCourses = 8;
    std::vector<TCourse> courses(kCourses);
    // Courses must be equally high here: the pixel loop reaches the neighbouring course by moving
    // exactly 1 / kCourses up or down. Random heights, as Coursed makes, would break that step.
    for (int k = 0; k < kCourses; ++k)
    {
        courses[k].fTop = static_cast<float>(k) / kCourses;
        courses[k].fHeight = 1.0f / kCourses;
        courses[k].fOffset = rng.Unit();
        courses[k].Starts = Lay(rng, 0.085f, 0.3f);
    }
    constexpr float kGap = 0.0022f;
    Image image(nSize, nSize);
    Field height(nSize, nSize);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float u = (x + 0.5f) / nSize, v = (y + 0.5f) / nSize;
            TUnit unit = Locate(courses, u, v, 51);
            // A slate's lower edge is worn and its corners are clipped; below
            // it lies the top of the course underneath, in its shadow.
            const float fCorner = std::max(0.0f, 0.012f - std::min(unit.fLeft, unit.fRight)) * 0.9f;
            // How far this slate hangs past its course, up to 0.006. The overlap test further down
            // repeats this expression for the slate above, so the two must change together.
            const float fHang = 0.006f * HashUnit(Hash(unit.nId, 5));
            // Above 0 the point is on the slate, below 0 past its worn edge. In mid-slate with no
            // noise, a hang of 0.003 puts the edge where fDown is 0.001: 0.001 + 0.003 - 0.004 =
            // 0.
            const float fEdge = unit.fDown + fHang - 0.004f * (1 + TileFbm(u, v, 64, 2, 52)) - fCorner;
            float fShadow = 1, fDepth = 0;
            if (fEdge < 0)
            {
                // Replacing the whole unit makes colour, joints and id below come from the course
                // underneath; fDepth then sinks it.
                unit = Locate(courses, u, v + 1.0f / kCourses, 51);
                fShadow = 0.3f;
                fDepth = -0.25f;
            }
            else if (unit.fUp < 0.006f)
            {
                // The course above hangs over this one's top.
                const TUnit above = Locate(courses, u, v - 1.0f / kCourses, 51);
                // The upper slate's own hang decides whether it still covers this point. If so,
                // its colours carry on over the course line; if not, the point lies in its shadow.
                if (unit.fUp < 0.006f * HashUnit(Hash(above.nId, 5)))
                {
                    unit = above;
                    fShadow = 0.8f;
                }
                else
                    fShadow = 0.3f;
            }
            else
                fShadow = 0.3f + 0.7f * SmoothStep(0.0f, 0.03f, unit.fUp);
            // Tested after the unit may have been replaced, so the gap is that of the slate which
            // shows. It darkens whatever shadow is already there and deepens the relief.
            const bool bGap = std::min(unit.fLeft, unit.fRight) < kGap;
            if (bGap)
            {
                fShadow *= 0.25f;
                fDepth -= 0.3f;
            }
            // Height grows towards a slate's foot, so each course tilts out over the next like a
            // step.
            height.At(x, y) = 0.3f + 0.5f * unit.fLocalV + fDepth + 0.05f * TileFbm2(u, v, 4, 32, 3, 53);

            const float fPick = HashUnit(unit.nId);
            // Of 100 slates about 12 are purplish, 10 greenish and the rest blue-grey.
            const TColour base = fPick < 0.12f ? Rgb(62, 54, 62) : fPick < 0.22f ? Rgb(56, 62, 59) : Rgb(52, 56, 63);
            TColour slate = Shade(base, 0.8f + 0.38f * HashUnit(Hash(unit.nId)));
            slate = Shade(slate, 1 + 0.06f * TileFbm2(u, v, 4, 48, 3, 54) + 0.05f * TileFbm(u, v, 24, 3, 55));
            slate = Mix(slate, Rgb(84, 86, 90), 0.3f * SmoothStep(0.25f, 0.6f, TileFbm(u, v, 4, 4, 56)));
            const TCellular lichen = TileCellular(u, v, 36, 36, 57);
            const float fSpot = 0.1f + 0.25f * HashUnit(Hash(lichen.nCell));
            // About one cell in 25 holds a spot; the radius, from 0.1 to 0.35, comes from a
            // separate hash.
            if (HashUnit(lichen.nCell) < 0.04f)
                slate = Mix(slate, Rgb(112, 102, 62), 0.6f * SmoothStep(fSpot, fSpot * 0.4f, lichen.fNearest));
            // Moss keeps to the damp shade under the edges.
            const float fMoss = (1 - fShadow) * SmoothStep(0.1f, 0.5f, TileFbm(u, v, 8, 4, 58));
            // The weight is 1 - fShadow, so a fully lit face gets no moss, while a shadow of 0.3
            // allows 0.7 of it.
            slate = Mix(slate, Rgb(40, 50, 30), 0.7f * fMoss);
            // Shadow comes last so that it darkens moss and lichen along with the slate.
            image.At(x, y) = Shade(slate, fShadow);
        }
    BakeRelief(image, height, 0.01f, 0.3f);
    return image;
}
} // namespace TexGen
