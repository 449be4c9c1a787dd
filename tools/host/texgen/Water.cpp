// The lake: its colour, its ripples and the fog lying over the scene.
#include "Materials.h"
#include "Noise.h"
#include "Random.h"

#include <cmath>
#include <vector>

namespace TexGen
{
namespace
{
constexpr float kPi = 3.14159265f;

// A wave with a whole number of crests across the tile, so the sum tiles.
struct TWave
{
    int nU = 0, nV = 0;
    float fAmplitude = 0, fPhase = 0;
};

std::vector<TWave> Waves()
{
    Random rng(0x3a7e4);
    std::vector<TWave> waves;
    // Mostly along the breeze, the shorter ones spread wider and weaker.
    for (int i = 0; i < 28; ++i)
    {
        const float fK = rng.Range(3.0f, 22.0f);
        const float fAngle = 0.6f + rng.Range(-1.0f, 1.0f) * (0.3f + fK / 30.0f);
        TWave w;
        w.nU = static_cast<int>(std::lround(fK * std::cos(fAngle)));
        w.nV = static_cast<int>(std::lround(fK * std::sin(fAngle)));
        if (w.nU == 0 && w.nV == 0)
            continue;
        w.fAmplitude = 1.0f / std::pow(std::sqrt(static_cast<float>(w.nU * w.nU + w.nV * w.nV)), 1.6f);
        w.fPhase = rng.Range(0, 2 * kPi);
        waves.push_back(w);
    }
    return waves;
}
} // namespace

Image MakeWaterDiffuse(int nSize)
{
    Image image(nSize, nSize);
    image.Fill(
        [](float u, float v)
        {
            TColour c = Mix(Rgb(8, 15, 18), Rgb(16, 26, 30), 0.5f + 0.5f * TileFbm(u, v, 3, 5, 111));
            // Wind lanes: faint brighter streaks along the breeze.
            const float fLane = 1 - std::fabs(TileFbm2(u + 0.4f * v, v, 2, 10, 3, 112));
            c = Mix(c, Rgb(26, 38, 42), 0.35f * SmoothStep(0.75f, 0.98f, fLane));
            return c;
        });
    return image;
}

Image MakeWaterBump(int nSize)
{
    const std::vector<TWave> waves = Waves();
    Image image(nSize, nSize);
    image.Fill(
        [&](float u, float v)
        {
            // Slopes of the wave sum (per tile width), plus small ripples.
            float du = 0, dv = 0;
            for (const TWave& w : waves)
            {
                const float c = std::cos(2 * kPi * (w.nU * u + w.nV * v) + w.fPhase) * 2 * kPi * w.fAmplitude;
                du += c * w.nU;
                dv += c * w.nV;
            }
            const float e = 0.5f / nSize;
            du += 0.5f * (TileFbm(u + e, v, 16, 3, 113) - TileFbm(u - e, v, 16, 3, 113)) / (2 * e) / 16;
            dv += 0.5f * (TileFbm(u, v + e, 16, 3, 113) - TileFbm(u, v - e, 16, 3, 113)) / (2 * e) / 16;
            constexpr float kSteepness = 0.045f;
            const float nx = -du * kSteepness, ny = -dv * kSteepness;
            const float fLength = std::sqrt(nx * nx + ny * ny + 1);
            return TColour{0.5f + 0.5f * nx / fLength, 0.5f + 0.5f * ny / fLength, 0.5f + 0.5f / fLength, 1};
        });
    return image;
}

Image MakeFogMap(int nSize)
{
    Image image(nSize, nSize);
    image.Fill(
        [](float u, float v)
        {
            // Cool grey-blue mist, thicker and higher in broad hollows.
            const float fBank = 0.5f + 0.5f * TileFbm(u, v, 3, 4, 121);
            TColour c = Mix(Rgb(34, 40, 50), Rgb(52, 58, 66), fBank);
            c = Shade(c, 1 + 0.08f * TileFbm(u, v, 8, 3, 122));
            c.a = 0.3f + 0.55f * SmoothStep(0.15f, 0.85f, fBank);
            return c;
        });
    return image;
}
} // namespace TexGen
