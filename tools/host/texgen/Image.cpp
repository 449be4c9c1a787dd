/*
 * Turns a finished float picture into its chain of smaller levels and into 8-bit pixels. MipChain
 * copies the top picture and keeps halving the last level until both sides are 1, averaging
 * colours in linear light and normals as vectors. For cut-outs it measures the top's coverage
 * once, then rescales the alpha of every smaller level to match before the next is made from it.
 * Quantise works on a single level and clamps, so values outside 0 to 1 are allowed until then.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>

namespace TexGen
{
namespace
{
constexpr float kAlphaReference = 0.5f;

// A plain 2.2 power curve. The clamp matters: a negative base with a fractional exponent gives
// NaN.
float ToLinear(float c)
{
    return std::pow(Clamp01(c), 2.2f);
}

float FromLinear(float c)
{
    return std::pow(Clamp01(c), 1.0f / 2.2f);
}

float Coverage(const Image& image, float fScale)
{
    size_t nPassing = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (image.At(x, y).a * fScale >= kAlphaReference)
                ++nPassing;
    return static_cast<float>(nPassing) / (static_cast<float>(image.Width()) * image.Height());
}

// Scales alpha so that the level lets through the given share of texels.
void KeepCoverage(Image& level, float fTarget)
{
    // Coverage can't fall as the scale grows, so bisection works. Twenty halvings of 0 to 4 pin
    // the scale to about 0.000004. Texels at 0.3 need 0.5 / 0.3, about 1.67; a target of 0 drives
    // the scale, and so the alpha, almost to 0.
    float fLow = 0, fHigh = 4;
    for (int i = 0; i < 20; ++i)
    {
        const float fMid = 0.5f * (fLow + fHigh);
        if (Coverage(level, fMid) < fTarget)
            fLow = fMid;
        else
            fHigh = fMid;
    }
    const float fScale = 0.5f * (fLow + fHigh);
    for (int y = 0; y < level.Height(); ++y)
        for (int x = 0; x < level.Width(); ++x)
            level.At(x, y).a = Clamp01(level.At(x, y).a * fScale);
}

Image Halve(const Image& source, MipKind kind)
{
    const int nWidth = std::max(1, source.Width() / 2), nHeight = std::max(1, source.Height() / 2);
    // Source texels per result texel: usually 2, but 1 along a side already down to 1, so 8 x 1
    // becomes 4 x 1. A side of 3 goes to 1 in a single step of 3.
    const int sx = source.Width() / nWidth, sy = source.Height() / nHeight;
    Image result(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
        {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < sy; ++j)
                for (int i = 0; i < sx; ++i)
                {
                    const TColour& c = source.At(x * sx + i, y * sy + j);
                    if (kind == MipKind::Normal)
                    {
                        r += c.r * 2 - 1;
                        g += c.g * 2 - 1;
                        b += c.b * 2 - 1;
                    }
                    else
                    {
                        r += ToLinear(c.r);
                        g += ToLinear(c.g);
                        b += ToLinear(c.b);
                    }
                    a += c.a;
                }
            const float fCount = static_cast<float>(sx * sy);
            TColour& out = result.At(x, y);
            out.a = a / fCount;
            if (kind == MipKind::Normal)
            {
                const float fLength = std::sqrt(r * r + g * g + b * b);
                // Opposed normals can cancel to zero length; the result is then mid-grey instead
                // of a division by zero.
                const float s = fLength > 0 ? 1 / fLength : 0;
                out.r = 0.5f + 0.5f * r * s;
                out.g = 0.5f + 0.5f * g * s;
                out.b = 0.5f + 0.5f * b * s;
            }
            else
            {
                out.r = FromLinear(r / fCount);
                out.g = FromLinear(g / fCount);
                out.b = FromLinear(b / fCount);
            }
        }
    return result;
}
} // namespace

float Clamp01(float x)
{
    return x < 0 ? 0 : (x > 1 ? 1 : x);
}

float SmoothStep(float fEdge0, float fEdge1, float x)
{
    // The edges may be given in falling order, which reverses the ramp: from 0.3 to 0.12, x = 0.21
    // gives 0.5. They must differ.
    const float t = Clamp01((x - fEdge0) / (fEdge1 - fEdge0));
    return t * t * (3 - 2 * t);
}

Rgba8Image Quantise(const Image& image)
{
    Rgba8Image result;
    result.nWidth = image.Width();
    result.nHeight = image.Height();
    result.Bytes.resize(static_cast<size_t>(image.Width()) * image.Height() * 4);
    // Rounds to nearest, so 0.5, the zero of a normal's component, becomes 128.
    auto byte = [](float c) { return static_cast<uint8_t>(std::lround(Clamp01(c) * 255.0f)); };
    size_t i = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
        {
            const TColour& c = image.At(x, y);
            result.Bytes[i++] = byte(c.r);
            result.Bytes[i++] = byte(c.g);
            result.Bytes[i++] = byte(c.b);
            result.Bytes[i++] = byte(c.a);
        }
    return result;
}

std::vector<Image> MipChain(const Image& top, MipKind kind)
{
    std::vector<Image> chain{top};
    const float fCoverage = kind == MipKind::CutOut ? Coverage(top, 1) : 0;
    while (chain.back().Width() > 1 || chain.back().Height() > 1)
    {
        chain.push_back(Halve(chain.back(), kind));
        if (kind == MipKind::CutOut)
            KeepCoverage(chain.back(), fCoverage);
    }
    return chain;
}
} // namespace TexGen
