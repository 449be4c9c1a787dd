#pragma once
// Pictures in memory: float RGBA while a texture is made, 8-bit RGBA once
// it is done, and the mip chains between the two.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TexGen
{
struct TColour
{
    float r = 0, g = 0, b = 0, a = 1;
};

inline TColour operator+(const TColour& x, const TColour& y)
{
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
inline TColour operator*(const TColour& x, float s)
{
    return {x.r * s, x.g * s, x.b * s, x.a * s};
}
// Mixes the colours (alpha included); t = 0 gives x.
inline TColour Mix(const TColour& x, const TColour& y, float t)
{
    return x * (1 - t) + y * t;
}
// Scales the colour, keeping alpha.
inline TColour Shade(const TColour& x, float s)
{
    return {x.r * s, x.g * s, x.b * s, x.a};
}
// An opaque colour from 0-255 components.
inline TColour Rgb(int r, int g, int b)
{
    return {r / 255.0f, g / 255.0f, b / 255.0f, 1};
}

float Clamp01(float x);
float SmoothStep(float fEdge0, float fEdge1, float x);

// A picture of one value per pixel, rows top first; indices outside it wrap
// round, as on a tiled surface.
template <typename T>
class Grid
{
public:
    Grid() = default;
    Grid(int nWidth, int nHeight, const T& fill = {})
        : m_nWidth(nWidth), m_nHeight(nHeight), m_Values(static_cast<size_t>(nWidth) * nHeight, fill)
    {
    }

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    T& At(int x, int y) { return m_Values[static_cast<size_t>(y) * m_nWidth + x]; }
    const T& At(int x, int y) const { return m_Values[static_cast<size_t>(y) * m_nWidth + x]; }
    const T& Wrapped(int x, int y) const { return At(Wrap(x, m_nWidth), Wrap(y, m_nHeight)); }

    // Calls fn(u, v) for every pixel centre (u, v in [0, 1), v downwards)
    // and stores its value.
    template <typename F>
    void Fill(F fn)
    {
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x)
                At(x, y) = fn((x + 0.5f) / m_nWidth, (y + 0.5f) / m_nHeight);
    }

private:
    static int Wrap(int i, int n)
    {
        const int r = i % n;
        return r < 0 ? r + n : r;
    }

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<T> m_Values;
};

using Image = Grid<TColour>;
using Field = Grid<float>; // heights, masks

// 8-bit RGBA, rows top first: the pixels a texture file holds.
struct Rgba8Image
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> Bytes; // R, G, B, A per pixel

    const uint8_t* Pixel(int x, int y) const { return &Bytes[(static_cast<size_t>(y) * nWidth + x) * 4]; }
};

Rgba8Image Quantise(const Image& image);

// How the smaller levels of a mip chain are made.
enum class MipKind
{
    Colour, // averaged in linear light, alpha plainly averaged
    CutOut, // as Colour, with alpha rescaled so that as many texels pass the
            // alpha test at 0.5 as at the top level
    Normal, // tangent-space normals in RGB, averaged and renormalised
};

// The picture and all its halvings down to 1 x 1.
std::vector<Image> MipChain(const Image& top, MipKind kind);
} // namespace TexGen
