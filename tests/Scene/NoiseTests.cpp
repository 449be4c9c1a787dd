/*
 * Calls EvaluateNoise with chosen and random coordinates and checks the properties its callers can
 * build on. The noise is zero at whole coordinates, repeats every 256 units on each axis and has
 * no jumps at cell borders. Huge input still lands on a lattice point, and NaN or infinity on one
 * axis gives zero. The random cases use fixed seeds.
 */
#include "Scene/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
TEST(Noise, KnownValues)
{
    struct Row
    {
        float x, y, z;
        float value;
    };
    // The period ties rows together: 255.5 and -0.5 are the same point, 256 apart. 8388607.5 is
    // the largest float with a half in it; its cell, 8388607, is 255 modulo 256. The negative one
    // rounds down to -8388608, which is cell 0.
    const Row rows[] = {
        {0.5f, 0.5f, 0.5f, -0.25f},
        {-0.5f, -0.5f, -0.5f, -0.875f},
        {0.5f, 1.5f, 2.5f, -0.25f},
        {1.5f, 0.5f, 0.5f, 0.0f},
        {3, 4, 5, 0.0f},
        {255.5f, 0.5f, 0.5f, -0.25f},
        {-0.5f, 0.5f, 0.5f, -0.25f},
        {8388607.5f, 0.5f, 0.5f, -0.25f},
        {-8388607.5f, 0.5f, 0.5f, -0.25f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y << ", " << row.z);
        EXPECT_FLOAT_EQ(EvaluateNoise(row.x, row.y, row.z), row.value);
    }
}

TEST(Noise, RepeatsEvery256OnEachAxis)
{
    // Coordinates in steps of 1/1024 shift by 256 without rounding.
    std::mt19937 rng(7);
    // Even after a shift the values stay below 2^24 steps of 1/1024, so the sums are exact and the
    // results can be compared for equality.
    std::uniform_int_distribution<int> step(-300 * 1024, 300 * 1024);
    for (int i = 0; i < 2000; ++i)
    {
        const float x = float(step(rng)) / 1024, y = float(step(rng)) / 1024, z = float(step(rng)) / 1024;
        const float value = EvaluateNoise(x, y, z);
        ASSERT_EQ(EvaluateNoise(x + 256, y, z), value);
        ASSERT_EQ(EvaluateNoise(x, y - 256, z), value);
        ASSERT_EQ(EvaluateNoise(x, y, z + 512), value);
        ASSERT_LE(fabsf(value), 1.1f);
    }
}

TEST(Noise, ZeroOnTheLattice)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coordinate(-100000, 100000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(EvaluateNoise(float(coordinate(rng)), float(coordinate(rng)), float(coordinate(rng))), 0.0f);
}

TEST(Noise, ContinuousAcrossCellBorders)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    std::uniform_int_distribution<int> cell(-20, 20);
    for (int i = 0; i < 1000; ++i)
    {
        // A whole x is a border between cells, and the two samples lie 0.001 to either side of it.
        const float x = float(cell(rng)), y = fraction(rng) + float(cell(rng)), z = fraction(rng);
        ASSERT_NEAR(EvaluateNoise(x - 1e-3f, y, z), EvaluateNoise(x + 1e-3f, y, z), 0.02f);
        ASSERT_NEAR(EvaluateNoise(y, x - 1e-3f, z), EvaluateNoise(y, x + 1e-3f, z), 0.02f);
    }
}

TEST(Noise, HugeAndNonFiniteInput)
{
    // Floats from 2^31 on are multiples of 256: the lattice point of cell 0.
    const float rows[] = {1e30f, -1e30f, 2147483648.0f, -2147483904.0f, 3.4e38f};
    for (const float big : rows)
    {
        SCOPED_TRACE(big);
        EXPECT_EQ(EvaluateNoise(big, 0.25f, 0.75f), EvaluateNoise(0.0f, 0.25f, 0.75f));
        EXPECT_EQ(EvaluateNoise(0.25f, 0.75f, big), EvaluateNoise(0.25f, 0.75f, 0.0f));
    }
    for (const float bad : {NAN, INFINITY, -INFINITY})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(EvaluateNoise(bad, 0.5f, 0.5f), 0.0f);
        EXPECT_EQ(EvaluateNoise(0.5f, bad, 0.5f), 0.0f);
        EXPECT_EQ(EvaluateNoise(0.5f, 0.5f, bad), 0.0f);
    }
}
} // namespace
