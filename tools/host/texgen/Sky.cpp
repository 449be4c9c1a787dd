#include "Sky.h"

#include "Noise.h"
#include "Random.h"

#include <cmath>
#include <thread>
#include <vector>

namespace TexGen
{
namespace
{
using TVector = std::array<float, 3>;

constexpr float kPi = 3.14159265f;
constexpr float kMoonRadius = 0.022f; // radians, larger than life so it reads on screen
constexpr int kStars = 5000;
constexpr int kBandStars = 3000;

float Dot(const TVector& a, const TVector& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TVector Normalise(const TVector& a)
{
    const float s = 1 / std::sqrt(Dot(a, a));
    return {a[0] * s, a[1] * s, a[2] * s};
}

TVector Cross(const TVector& a, const TVector& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

TColour Add(const TColour& a, const TColour& b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b, 1};
}

float AngleBetween(const TVector& a, const TVector& b)
{
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, Dot(a, b))));
}

// The Milky Way's band: the plane it lies in, by its normal.
const TVector& BandNormal()
{
    static const TVector n = Normalise({0.45f, -0.55f, 0.70f});
    return n;
}

float BandDensity(const TVector& d)
{
    const float x = Dot(d, BandNormal()) / 0.16f;
    return std::exp(-x * x);
}

struct TStar
{
    TVector d;
    TColour colour;
    float fSigma = 0; // texels
};

std::vector<TStar> MakeStars()
{
    Random rng(0x57a45);
    std::vector<TStar> stars;
    auto add = [&](const TVector& d, float fBright)
    {
        const float fWarm = rng.Unit();
        TColour c = Mix(Rgb(190, 210, 255), Rgb(255, 226, 190), fWarm * fWarm);
        c = Shade(c, fBright);
        stars.push_back({d, c, 0.45f + 0.45f * fBright});
    };
    auto randomDirection = [&]
    {
        const float z = rng.Range(-0.1f, 1.0f), fAngle = rng.Range(0, 2 * kPi);
        const float r = std::sqrt(1 - z * z);
        return TVector{r * std::cos(fAngle), r * std::sin(fAngle), z};
    };
    for (int i = 0; i < kStars; ++i)
    {
        const float b = rng.Unit();
        add(randomDirection(), 0.12f + 0.88f * std::pow(b, 7.0f));
    }
    for (int n = 0; n < kBandStars;)
    {
        const TVector d = randomDirection();
        if (rng.Unit() > BandDensity(d))
            continue;
        add(d, 0.06f + 0.18f * rng.Unit());
        ++n;
    }
    return stars;
}

// Sky light by direction: the gradient, the Milky Way's glow and the moon's
// halo; no stars, moon or clouds.
TColour Backdrop(const TVector& d)
{
    // Smooth through the horizon, where a kink would show as a line; the
    // haze glows in a band along it.
    const float fHaze = std::exp(-(d[2] / 0.12f) * (d[2] / 0.12f));
    TColour c = Add(Mix(Rgb(18, 21, 27), Rgb(3, 5, 13), SmoothStep(-0.1f, 0.8f, d[2])), Shade(Rgb(16, 18, 22), fHaze));
    const float fBand = BandDensity(d) * (0.55f + 0.45f * SpaceFbm(d[0] * 6, d[1] * 6, d[2] * 6, 4, 131)) *
                        SmoothStep(0.0f, 0.3f, d[2]);
    c = Add(c, Shade(Rgb(10, 11, 15), fBand));
    const float a = AngleBetween(d, MoonDirection());
    const float fHalo = 0.45f * std::exp(-a / 0.025f) + 0.1f * std::exp(-a / 0.14f) + 0.05f * std::exp(-a / 0.6f);
    return Add(c, Shade(Rgb(150, 160, 180), fHalo));
}

// Cloud cover by direction, 0 clear to 1 thick, on a layer above the scene
// seen in perspective.
float CloudCover(const TVector& d)
{
    if (d[2] <= 0)
        return 0;
    const float s = 2.4f / (d[2] + 0.15f);
    const float x = d[0] * s, y = d[1] * s;
    const float wx = x + 0.35f * SpaceFbm(x * 0.7f, y * 0.7f, 3.1f, 3, 141);
    const float wy = y + 0.35f * SpaceFbm(x * 0.7f, y * 0.7f, 8.3f, 3, 142);
    const float n = SpaceFbm(wx * 0.9f, wy * 0.9f, 0.5f, 6, 143);
    // Far clouds blur into the horizon's haze.
    const float fFar = SmoothStep(0.25f, 0.02f, d[2]);
    const float fCover = SmoothStep(-0.08f, 0.3f, n) * (1 - fFar) + 0.3f * fFar;
    return fCover * SmoothStep(0.0f, 0.04f, d[2]);
}

// Moonlit cloud: a little brighter than the sky behind it, silver at its
// thin edges near the moon.
TColour CloudColour(const TVector& d, const TColour& behind, float fCover)
{
    const float a = AngleBetween(d, MoonDirection());
    const float fThin = 1 - fCover;
    const float fMoonlight = (0.9f * std::exp(-a / 0.1f) + 0.3f * std::exp(-a / 0.45f)) * (0.35f + 0.65f * fThin);
    return Add(Add(Shade(behind, 0.9f), Shade(Rgb(12, 13, 17), 0.6f + 0.4f * fThin)),
               Shade(Rgb(120, 125, 136), fMoonlight));
}

// The moon's face at d, and how much of the texel it covers.
TColour MoonFace(const TVector& d, float fTexelAngle, float& fCover)
{
    const TVector& m = MoonDirection();
    fCover = 0;
    if (Dot(d, m) < std::cos(kMoonRadius * 2))
        return {};
    const TVector right = Normalise(Cross(m, {0, 0, 1}));
    const TVector up = Cross(right, m);
    const float p = Dot(d, right) / kMoonRadius, q = Dot(d, up) / kMoonRadius;
    const float r = std::sqrt(p * p + q * q);
    fCover = Clamp01((1 - r) * kMoonRadius / fTexelAngle + 0.5f);
    if (fCover <= 0)
        return {};
    // A waxing gibbous moon: lit from a little beyond its right.
    const float nz = std::sqrt(std::fmax(0.0f, 1 - r * r));
    const float lx = 0.72f, ly = 0.12f, lz = 0.68f;
    const float fLit = p * lx + q * ly + nz * lz;
    const float fMaria = SmoothStep(0.0f, 0.2f, SpaceFbm(p * 1.4f + 5, q * 1.4f + 5, 1.7f, 4, 151));
    const float fAlbedo = (1 - 0.3f * fMaria) * (1 + 0.08f * SpaceFbm(p * 6, q * 6, 4.2f, 2, 152));
    const float fLight = 0.03f + 0.97f * SmoothStep(-0.05f, 0.2f, fLit) * (0.75f + 0.25f * nz);
    return Shade(Rgb(240, 236, 222), fAlbedo * fLight);
}

void RenderFace(int nFace, int nSize, const std::vector<TStar>& stars, Image& face)
{
    const TVector axis = CubeToWorld(CubeDirection(nFace, 0.5f, 0.5f));
    // Stars are splatted, on every face whose plane they are near, so one on
    // an edge shows on both sides of it.
    Image starLight(nSize, nSize, TColour{0, 0, 0, 0});
    for (const TStar& star : stars)
    {
        if (Dot(star.d, axis) < 0.55f)
            continue;
        const TVector c = {star.d[0], star.d[2], star.d[1]}; // world to cube
        const auto uv = CubeFacePoint(nFace, c);
        const float cx = uv[0] * nSize - 0.5f, cy = uv[1] * nSize - 0.5f;
        const int nReach = static_cast<int>(std::ceil(star.fSigma * 3));
        for (int y = static_cast<int>(cy) - nReach; y <= static_cast<int>(cy) + nReach; ++y)
            for (int x = static_cast<int>(cx) - nReach; x <= static_cast<int>(cx) + nReach; ++x)
            {
                if (x < 0 || y < 0 || x >= nSize || y >= nSize)
                    continue;
                const float dx = x - cx, dy = y - cy;
                const float w = std::exp(-(dx * dx + dy * dy) / (2 * star.fSigma * star.fSigma));
                starLight.At(x, y) = starLight.At(x, y) + star.colour * w;
            }
    }
    const float fTexelAngle = 0.5f * kPi / nSize;
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const TVector d = Normalise(CubeToWorld(CubeDirection(nFace, (x + 0.5f) / nSize, (y + 0.5f) / nSize)));
            const TColour backdrop = Backdrop(d);
            TColour c = backdrop;
            // Stars fade into the haze low down and in the moon's glare.
            const float fSeen =
                SmoothStep(0.0f, 0.3f, d[2]) * (1 - 0.9f * std::exp(-AngleBetween(d, MoonDirection()) / 0.3f));
            c = Add(c, Shade(starLight.At(x, y), fSeen));
            float fMoon = 0;
            const TColour moon = MoonFace(d, fTexelAngle, fMoon);
            c = Mix(c, moon, fMoon);
            const float fCover = CloudCover(d);
            c = Mix(c, CloudColour(d, backdrop, fCover), fCover * 0.92f);
            // A level's worth of noise, so the dark gradients do not band.
            const float fDither =
                (HashUnit(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(nFace))) -
                 0.5f) /
                255;
            c = Add(c, TColour{fDither, fDither, fDither, 0});
            c.a = 1;
            face.At(x, y) = c;
        }
}
} // namespace

std::array<float, 3> MoonDirection()
{
    // North-east of the scene, a quarter of the way up the sky.
    static const TVector d = Normalise({0.38f, 0.84f, 0.42f});
    return d;
}

std::array<Image, kCubeFaces> MakeSkyFaces(int nSize)
{
    const std::vector<TStar> stars = MakeStars();
    std::array<Image, kCubeFaces> faces;
    std::vector<std::thread> workers;
    for (int f = 0; f < kCubeFaces; ++f)
    {
        faces[f] = Image(nSize, nSize);
        workers.emplace_back(RenderFace, f, nSize, std::cref(stars), std::ref(faces[f]));
    }
    for (std::thread& t : workers)
        t.join();
    return faces;
}

std::array<Image, kCubeFaces> ShrinkFaces(const std::array<Image, kCubeFaces>& faces, int nSize)
{
    std::array<Image, kCubeFaces> result;
    for (int f = 0; f < kCubeFaces; ++f)
    {
        std::vector<Image> chain = MipChain(faces[f], MipKind::Colour);
        for (Image& level : chain)
            if (level.Width() == nSize)
                result[f] = std::move(level);
    }
    return result;
}
} // namespace TexGen
