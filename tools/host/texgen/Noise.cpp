/*
 * Gives the 2D and 3D noise that textures are built from. The 2D functions scale u and v to
 * lattice cells and wrap the cell indices before hashing them, so opposite edges of the tile pick
 * the same random values and meet. The 3D ones hash plain indices and do not repeat. The fractal
 * sums add octaves of the basic noise and divide by their total weight. The gradient table is the
 * only shared state, and nothing writes to it once built.
 */
#include "Noise.h"

#include "Random.h"

#include <array>
#include <cmath>

namespace TexGen
{
namespace
{
constexpr int kGradients = 64;

struct TGradientTable
{
    std::array<float, kGradients> x;
    std::array<float, kGradients> y;
    TGradientTable()
    {
        for (int i = 0; i < kGradients; ++i)
        {
            // The half step keeps every gradient off the axes: the first is at about 2.8 degrees
            // and the rest follow 5.6 degrees apart.
            const double fAngle = 6.283185307179586 * (i + 0.5) / kGradients;
            x[i] = static_cast<float>(std::cos(fAngle));
            y[i] = static_cast<float>(std::sin(fAngle));
        }
    }
};

const TGradientTable& Gradients()
{
    // Built on the first call; the language makes other threads that arrive meanwhile wait until
    // it is complete.
    static const TGradientTable table;
    return table;
}

float Fade(float t)
{
    // First and second derivatives are zero at t = 0 and t = 1, so neighbouring cells join without
    // a visible crease.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

int Wrap(int i, int nPeriod)
{
    // The remainder takes the sign of i: with a period of 8, -1 gives -1, which becomes 7. nPeriod
    // must be positive.
    const int r = i % nPeriod;
    return r < 0 ? r + nPeriod : r;
}

// Gradient noise over a lattice that repeats every nPeriodX x nPeriodY cells.
float LatticeNoise(float x, float y, int nPeriodX, int nPeriodY, uint32_t nSeed)
{
    // Floor, not a plain cast, which would round -0.3 to cell 0; this gives cell -1 and an offset
    // of 0.7.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const float tx = x - fx, ty = y - fy;
    const TGradientTable& g = Gradients();
    auto corner = [&](int cx, int cy, float dx, float dy)
    {
        // Only the hash sees wrapped indices: with a period of 8, corner 8 takes corner 0's
        // gradient, while dx and dy stay measured from the real corner.
        const uint32_t h =
            Hash(static_cast<uint32_t>(Wrap(cx, nPeriodX)), static_cast<uint32_t>(Wrap(cy, nPeriodY)), nSeed) %
            kGradients;
        return g.x[h] * dx + g.y[h] * dy;
    };
    const float n00 = corner(ix, iy, tx, ty);
    const float n10 = corner(ix + 1, iy, tx - 1, ty);
    const float n01 = corner(ix, iy + 1, tx, ty - 1);
    const float n11 = corner(ix + 1, iy + 1, tx - 1, ty - 1);
    const float sx = Fade(tx), sy = Fade(ty);
    // Unit gradients give at most about 0.7; scale to about [-1, 1].
    return 1.41f * Lerp(Lerp(n00, n10, sx), Lerp(n01, n11, sx), sy);
}

float Gradient3(uint32_t h, float x, float y, float z)
{
    switch (h % 12)
    {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x + z;
    case 5: return -x + z;
    case 6: return x - z;
    case 7: return -x - z;
    case 8: return y + z;
    case 9: return -y + z;
    case 10: return y - z;
    default: return -y - z;
    }
}
} // namespace

float TileNoise(float u, float v, int nPeriod, uint32_t nSeed)
{
    return LatticeNoise(u * nPeriod, v * nPeriod, nPeriod, nPeriod, nSeed);
}

float TileFbm(float u, float v, int nPeriod, int nOctaves, uint32_t nSeed, float fGain)
{
    return TileFbm2(u, v, nPeriod, nPeriod, nOctaves, nSeed, fGain);
}

float TileFbm2(float u, float v, int nPeriodU, int nPeriodV, int nOctaves, uint32_t nSeed, float fGain)
{
    float fSum = 0, fWeight = 1, fTotal = 0;
    for (int i = 0; i < nOctaves; ++i)
    {
        // Doubling keeps a whole number of cells in the tile at each octave, such as 4, 8, 16, so
        // the sum still repeats.
        const int pu = nPeriodU << i, pv = nPeriodV << i;
        // Each octave has its own seed; with a shared one, corner (0, 0) would have the same
        // gradient in all of them.
        fSum += fWeight * LatticeNoise(u * pu, v * pv, pu, pv, nSeed + 7919U * i);
        fTotal += fWeight;
        fWeight *= fGain;
    }
    // Three octaves at gain 0.5 weigh 1.75 in total. nOctaves must be at least 1, or this is 0 /
    // 0.
    return fSum / fTotal;
}

float SpaceNoise(float x, float y, float z, uint32_t nSeed)
{
    const float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    // Through int first, as casting a negative float straight to unsigned is undefined. Cell -1
    // becomes 0xffffffff, and adding 1 wraps to cell 0, its true neighbour.
    const uint32_t ix = static_cast<uint32_t>(static_cast<int>(fx));
    const uint32_t iy = static_cast<uint32_t>(static_cast<int>(fy));
    const uint32_t iz = static_cast<uint32_t>(static_cast<int>(fz));
    const float tx = x - fx, ty = y - fy, tz = z - fz;
    auto corner = [&](uint32_t cx, uint32_t cy, uint32_t cz, float dx, float dy, float dz)
    { return Gradient3(Hash(ix + cx, Hash(iy + cy, iz + cz), nSeed), dx, dy, dz); };
    const float sx = Fade(tx), sy = Fade(ty), sz = Fade(tz);
    const float a = Lerp(corner(0, 0, 0, tx, ty, tz), corner(1, 0, 0, tx - 1, ty, tz), sx);
    const float b = Lerp(corner(0, 1, 0, tx, ty - 1, tz), corner(1, 1, 0, tx - 1, ty - 1, tz), sx);
    const float c = Lerp(corner(0, 0, 1, tx, ty, tz - 1), corner(1, 0, 1, tx - 1, ty, tz - 1), sx);
    const float d = Lerp(corner(0, 1, 1, tx, ty - 1, tz - 1), corner(1, 1, 1, tx - 1, ty - 1, tz - 1), sx);
    return Lerp(Lerp(a, b, sy), Lerp(c, d, sy), sz);
}

float SpaceFbm(float x, float y, float z, int nOctaves, uint32_t nSeed, float fGain)
{
    float fSum = 0, fWeight = 1, fTotal = 0, fScale = 1;
    for (int i = 0; i < nOctaves; ++i)
    {
        fSum += fWeight * SpaceNoise(x * fScale, y * fScale, z * fScale, nSeed + 7919U * i);
        fTotal += fWeight;
        fWeight *= fGain;
        fScale *= 2.03f; // not exactly 2, so octaves do not line up
    }
    return fSum / fTotal;
}

TCellular TileCellular(float u, float v, int nCellsU, int nCellsV, uint32_t nSeed, float fJitter)
{
    const float x = u * nCellsU, y = v * nCellsV;
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    TCellular result;
    result.fNearest = result.fSecond = 1e9f;
    // At jitter 0.9 points stay 0.05 cells inside their cell, so one beyond this 5 x 5 block is at
    // least 2.05 cells away. The own cell's point is within 1.35 and the closest side neighbour's
    // within 1.74, so both results are found.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const int cx = ix + dx, cy = iy + dy;
            const uint32_t h =
                Hash(static_cast<uint32_t>(Wrap(cx, nCellsU)), static_cast<uint32_t>(Wrap(cy, nCellsV)), nSeed);
            // Placed by the unwrapped cell, so distances stay right across the tile's edge.
            const float px = cx + 0.5f + fJitter * (HashUnit(h) - 0.5f);
            const float py = cy + 0.5f + fJitter * (HashUnit(Hash(h)) - 0.5f);
            const float du = px - x, dv = py - y;
            const float fDistance = std::sqrt(du * du + dv * dv);
            if (fDistance < result.fNearest)
            {
                // The old nearest must move down to second before it is overwritten.
                result.fSecond = result.fNearest;
                result.fNearest = fDistance;
                result.nCell = h;
                result.fDeltaU = du;
                result.fDeltaV = dv;
            }
            else if (fDistance < result.fSecond)
                result.fSecond = fDistance;
        }
    return result;
}
} // namespace TexGen
