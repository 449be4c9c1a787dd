#pragma once
// Smooth 3D noise: Perlin's improved noise over a lattice of period 256.

// Roughly within [-1, 1]; 0 at every point with integer coordinates, and 0
// when a coordinate is NaN or infinite. Safe from any thread.
float EvaluateNoise(float x, float y, float z);
