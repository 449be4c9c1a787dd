#pragma once
// Gradient and cellular noise. The 2D functions take texture coordinates in
// [0, 1) and repeat with period 1, so that every texture made from them tiles.

#include <cstdint>

namespace TexGen
{
// Gradient noise with nPeriod lattice cells across the tile; about [-1, 1].
float TileNoise(float u, float v, int nPeriod, uint32_t nSeed);

// Fractal sum of TileNoise: octave i has nPeriod << i cells and weight
// fGain^i; normalised to about [-1, 1].
float TileFbm(float u, float v, int nPeriod, int nOctaves, uint32_t nSeed, float fGain = 0.5f);

// TileFbm with non-square cells: nPeriodU by nPeriodV at the first octave.
float TileFbm2(float u, float v, int nPeriodU, int nPeriodV, int nOctaves, uint32_t nSeed, float fGain = 0.5f);

// Gradient noise in space, not periodic; about [-1, 1].
float SpaceNoise(float x, float y, float z, uint32_t nSeed);
float SpaceFbm(float x, float y, float z, int nOctaves, uint32_t nSeed, float fGain = 0.5f);

// The nearest two feature points of a jittered grid of nCellsU x nCellsV
// cells over the tile, in tile units (distances measured with cells made
// square: u scaled by nCellsU, v by nCellsV).
struct TCellular
{
    float fNearest = 0; // distance to the nearest point, in cells
    float fSecond = 0;  // distance to the second nearest point, in cells
    uint32_t nCell = 0; // a hash naming the nearest point's cell
    float fDeltaU = 0;  // from the point to the nearest feature point, in cells
    float fDeltaV = 0;
};
TCellular TileCellular(float u, float v, int nCellsU, int nCellsV, uint32_t nSeed, float fJitter = 0.9f);
} // namespace TexGen
