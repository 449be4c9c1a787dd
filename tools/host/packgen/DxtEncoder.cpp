/*
 * Compresses sixteen texels into one block. The colour part fits a line through the block's
 * colours, rounds its ends to 565, rebuilds the palette a decoder derives from those rounded ends,
 * and gives each texel its nearest entry. The order of the two stored endpoints selects the
 * decoding mode, so it is settled before the palette is built. DXT5 puts an alpha block in front
 * of a four-colour block.
 */
#include "DxtEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PackGen
{
namespace
{
struct Rgb
{
    float r, g, b;
};

Rgb ToRgb(uint32_t texel)
{
    return {float((texel >> 16) & 255), float((texel >> 8) & 255), float(texel & 255)};
}

// Rounds to the nearest step: 128 in a five-bit channel gives int(15.56 + 0.5) = 16. The clamp
// matters because an endpoint on the fitted line can fall outside 0 to 255.
uint16_t To565(const Rgb& c)
{
    const auto q = [](float v, int nMax) { return std::clamp(int(v * nMax / 255.0f + 0.5f), 0, nMax); };
    return static_cast<uint16_t>((q(c.r, 31) << 11) | (q(c.g, 63) << 5) | q(c.b, 31));
}

Rgb From565(uint16_t c)
{
    // Repeating the top bits in the low ones reaches the full range: 31 becomes 248 | 7 = 255.
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {float((r << 3) | (r >> 2)), float((g << 2) | (g >> 4)), float((b << 3) | (b >> 2))};
}

float Distance(const Rgb& a, const Rgb& b)
{
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Endpoints at the extremes of the texels along their principal axis.
void FindEndpoints(const Rgb* pTexels, int nCount, Rgb& lo, Rgb& hi)
{
    // The mean divides by the count, so it must be positive; EncodeColourBlock checks that first.
    Rgb mean{0, 0, 0};
    for (int i = 0; i < nCount; ++i)
        mean = {mean.r + pTexels[i].r, mean.g + pTexels[i].g, mean.b + pTexels[i].b};
    mean = {mean.r / nCount, mean.g / nCount, mean.b / nCount};
    float c[6] = {};
    for (int i = 0; i < nCount; ++i)
    {
        const float r = pTexels[i].r - mean.r, g = pTexels[i].g - mean.g, b = pTexels[i].b - mean.b;
        c[0] += r * r, c[1] += r * g, c[2] += r * b, c[3] += g * g, c[4] += g * b, c[5] += b * b;
    }
    Rgb axis{1, 1, 1};
    // Power iteration: repeated multiplication by the covariance matrix turns the axis towards the
    // greatest spread, and dividing by the largest component keeps it in range. A block of one
    // colour leaves at once and ends with lo and hi at the mean.
    for (int n = 0; n < 4; ++n)
    {
        const Rgb next{c[0] * axis.r + c[1] * axis.g + c[2] * axis.b, c[1] * axis.r + c[3] * axis.g + c[4] * axis.b,
                       c[2] * axis.r + c[4] * axis.g + c[5] * axis.b};
        const float len = std::max({std::fabs(next.r), std::fabs(next.g), std::fabs(next.b)});
        if (len < 1e-6f)
            break;
        axis = {next.r / len, next.g / len, next.b / len};
    }
    float tMin = 1e30f, tMax = -1e30f;
    for (int i = 0; i < nCount; ++i)
    {
        const float t =
            (pTexels[i].r - mean.r) * axis.r + (pTexels[i].g - mean.g) * axis.g + (pTexels[i].b - mean.b) * axis.b;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    const float len2 = axis.r * axis.r + axis.g * axis.g + axis.b * axis.b;
    // The axis is not of unit length, so projections are divided by its squared length.
    const float k = len2 > 0 ? 1.0f / len2 : 0.0f;
    lo = {mean.r + axis.r * tMin * k, mean.g + axis.g * tMin * k, mean.b + axis.b * tMin * k};
    hi = {mean.r + axis.r * tMax * k, mean.g + axis.g * tMax * k, mean.b + axis.b * tMax * k};
}

// A colour block: two 565 endpoints and sixteen 2-bit indices.
void EncodeColourBlock(const uint32_t texels[16], bool bAllowTransparent, uint8_t out[8])
{
    Rgb all[16];
    Rgb opaque[16];
    int nOpaque = 0;
    bool bTransparent = false;
    for (int i = 0; i < 16; ++i)
    {
        all[i] = ToRgb(texels[i]);
        if (bAllowTransparent && (texels[i] >> 24) < 128)
            bTransparent = true;
        else
            opaque[nOpaque++] = all[i];
    }
    // With no opaque texel both endpoints stay 0, which satisfies c0 <= c1, and all indices become
    // 3.
    uint16_t c0 = 0, c1 = 0;
    if (nOpaque > 0)
    {
        Rgb lo, hi;
        FindEndpoints(opaque, nOpaque, lo, hi);
        c0 = To565(hi);
        c1 = To565(lo);
    }
    // Four colours need c0 > c1, three colours plus transparent c0 <= c1.
    if (bTransparent ? c0 > c1 : c0 < c1)
        std::swap(c0, c1);
    // Equal endpoints would select the three-colour mode. Lowering c1 keeps c0 exact; black turns
    // 0 and 0 into 1 and 0, where c1 is still exact.
    if (!bTransparent && c0 == c1)
    {
        if (c1 > 0)
            --c1;
        else
            ++c0;
    }
    const Rgb e0 = From565(c0), e1 = From565(c1);
    Rgb palette[4];
    palette[0] = e0;
    palette[1] = e1;
    if (!bTransparent)
    {
        palette[2] = {(2 * e0.r + e1.r) / 3, (2 * e0.g + e1.g) / 3, (2 * e0.b + e1.b) / 3};
        palette[3] = {(e0.r + 2 * e1.r) / 3, (e0.g + 2 * e1.g) / 3, (e0.b + 2 * e1.b) / 3};
    }
    else
    {
        palette[2] = {(e0.r + e1.r) / 2, (e0.g + e1.g) / 2, (e0.b + e1.b) / 2};
    }
    // Entry 3 is not filled in three-colour mode, so the search must stop before it.
    const int nChoices = bTransparent ? 3 : 4;
    uint32_t nIndices = 0;
    for (int i = 0; i < 16; ++i)
    {
        int nBest = 3;
        if (!bTransparent || (texels[i] >> 24) >= 128)
        {
            float best = 1e30f;
            for (int p = 0; p < nChoices; ++p)
            {
                const float d = Distance(all[i], palette[p]);
                if (d < best)
                    best = d, nBest = p;
            }
        }
        nIndices |= uint32_t(nBest) << (2 * i);
    }
    out[0] = uint8_t(c0), out[1] = uint8_t(c0 >> 8), out[2] = uint8_t(c1), out[3] = uint8_t(c1 >> 8);
    std::memcpy(out + 4, &nIndices, 4);
}

// Eight-alpha block: the extremes and six steps between them.
void EncodeAlphaBlock(const uint32_t texels[16], uint8_t out[8])
{
    int a0 = 0, a1 = 255;
    for (int i = 0; i < 16; ++i)
    {
        const int a = int(texels[i] >> 24);
        a0 = std::max(a0, a);
        a1 = std::min(a1, a);
    }
    // The eight-alpha mode needs a0 > a1. A flat block keeps one end exact: 200 gives 200 and 199,
    // 0 gives 1 and 0.
    if (a0 == a1)
    {
        if (a0 > 0)
            a1 = a0 - 1;
        else
            a0 = 1;
    }
    int palette[8] = {a0, a1};
    for (int k = 1; k < 7; ++k)
        palette[k + 1] = ((7 - k) * a0 + k * a1) / 7;
    uint64_t nBits = 0;
    for (int i = 0; i < 16; ++i)
    {
        const int a = int(texels[i] >> 24);
        int nBest = 0;
        for (int p = 1; p < 8; ++p)
            if (std::abs(palette[p] - a) < std::abs(palette[nBest] - a))
                nBest = p;
        nBits |= uint64_t(nBest) << (3 * i);
    }
    out[0] = uint8_t(a0);
    out[1] = uint8_t(a1);
    for (int b = 0; b < 6; ++b)
        out[2 + b] = uint8_t(nBits >> (8 * b));
}
} // namespace

void EncodeDxt1Block(const uint32_t texels[16], uint8_t out[8])
{
    EncodeColourBlock(texels, true, out);
}

void EncodeDxt5Block(const uint32_t texels[16], uint8_t out[16])
{
    EncodeAlphaBlock(texels, out);
    // Alpha has its own block here, so texels of low alpha also take part in the colour fit.
    EncodeColourBlock(texels, false, out + 8);
}
} // namespace PackGen
