/*
 * Compresses RGBA images into 4 x 4 texel blocks and unpacks them again. Compress cuts the image
 * into blocks and writes for each an alpha block (DXT5 only) and then a colour block; Decompress
 * walks the same order backwards into texels. Colours are found by an exact table search for solid
 * blocks, and otherwise by a line through the colours that is then refined. Encoders and decoders
 * share Palette and AlphaPalette, so the error minimised is the error of the decoded result. The
 * order of a block's two endpoints is itself data, as it selects the block's mode.
 */
#include "Dxt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace TexGen::Dxt
{
namespace
{
constexpr int kTexels = 16;

struct TVector
{
    // Colour channels on the 0 to 255 scale; fitted values may lie outside it until Quantise565
    // clamps them. The zero defaults let a fresh vector serve as a sum.
    float r = 0, g = 0, b = 0;
};

TVector operator+(const TVector& x, const TVector& y)
{
    return {x.r + y.r, x.g + y.g, x.b + y.b};
}
TVector operator-(const TVector& x, const TVector& y)
{
    return {x.r - y.r, x.g - y.g, x.b - y.b};
}
TVector operator*(const TVector& x, float s)
{
    return {x.r * s, x.g * s, x.b * s};
}
float Dot(const TVector& x, const TVector& y)
{
    return x.r * y.r + x.g * y.g + x.b * y.b;
}

int Expand5(int v)
{
    // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 | 7 =
    // 255, 16 becomes 128 | 4 = 132.
    return (v << 3) | (v >> 2);
}
int Expand6(int v)
{
    return (v << 2) | (v >> 4);
}

uint16_t Pack565(int r5, int g6, int b5)
{
    // Each part must already fit its bits; a larger one would spill into its neighbour.
    return static_cast<uint16_t>((r5 << 11) | (g6 << 5) | b5);
}

uint16_t Quantise565(const TVector& c)
{
    // Rounds to the nearest code, 100 in five bits being 12.16 and so 12. The clamp matters
    // because a least squares fit can overshoot the range.
    auto q = [](float v, int nMax) { return std::clamp(static_cast<int>(std::lround(v * nMax / 255.0f)), 0, nMax); };
    return Pack565(q(c.r, 31), q(c.g, 63), q(c.b, 31));
}

// The four colours of a four-colour block (or three and black when the
// first endpoint is not above the second and bThreeColour is allowed).
std::array<std::array<int, 3>, 4> Palette(uint16_t c0, uint16_t c1, bool bAllowThreeColour)
{
    std::array<std::array<int, 3>, 4> p{};
    p[0] = {Expand5(c0 >> 11), Expand6((c0 >> 5) & 63), Expand5(c0 & 31)};
    p[1] = {Expand5(c1 >> 11), Expand6((c1 >> 5) & 63), Expand5(c1 & 31)};
    for (int k = 0; k < 3; ++k)
    {
        // The same comparison as in DecodeColourBlock's alpha, which makes entry 3 transparent in
        // this mode; keep the two in step.
        if (bAllowThreeColour && c0 <= c1)
        {
            p[2][k] = (p[0][k] + p[1][k]) / 2;
            p[3][k] = 0;
        }
        else
        {
            p[2][k] = (2 * p[0][k] + p[1][k]) / 3;
            p[3][k] = (p[0][k] + 2 * p[1][k]) / 3;
        }
    }
    return p;
}

// Picks each texel's nearest palette entry; returns the squared error.
int ChooseIndices(const uint8_t* pRgba, uint16_t c0, uint16_t c1, uint8_t* pIndices)
{
    // Four-colour mode is assumed whatever the order of c0 and c1, because WriteColourBlock puts
    // them in order afterwards without changing the colours.
    const auto p = Palette(c0, c1, false);
    int nTotal = 0;
    for (int i = 0; i < kTexels; ++i)
    {
        const uint8_t* t = pRgba + 4 * i;
        int nBest = 0, nBestError = 1 << 30;
        for (int k = 0; k < 4; ++k)
        {
            const int dr = t[0] - p[k][0], dg = t[1] - p[k][1], db = t[2] - p[k][2];
            const int nError = dr * dr + dg * dg + db * db;
            // Strictly less, so a tie keeps the lower index.
            if (nError < nBestError)
            {
                nBestError = nError;
                nBest = k;
            }
        }
        pIndices[i] = static_cast<uint8_t>(nBest);
        nTotal += nBestError;
    }
    return nTotal;
}

// For one channel value, the two endpoint codes whose two-thirds point is
// nearest to it (a code paired with itself first, so representable values
// stay exact and plain).
struct TSingleMatch
{
    // Indexed by the 8-bit channel value; first carries two thirds of the weight, second one
    // third.
    std::array<uint8_t, 256> first{}, second{};
};

// Tries every pair of codes for every value, about a million trials for six bits, so the caller
// keeps the tables.
TSingleMatch MakeSingleMatch(int nBits)
{
    TSingleMatch table;
    const int nMax = (1 << nBits) - 1;
    for (int v = 0; v < 256; ++v)
    {
        int nBestError = 1 << 30;
        for (int a = 0; a <= nMax; ++a)
            for (int b = 0; b <= nMax; ++b)
            {
                const int ea = nBits == 5 ? Expand5(a) : Expand6(a);
                const int eb = nBits == 5 ? Expand5(b) : Expand6(b);
                const int nValue = a == b ? ea : (2 * ea + eb) / 3;
                // Doubling the error leaves the last bit as a tie-break for equal codes, which
                // never beats a closer value. In five bits v = 5 gets codes 0 and 2: (2 * 0 + 16)
                // / 3 = 5, an error of 1 from the tie-break alone.
                const int nError = std::abs(nValue - v) * 2 + (a == b ? 0 : 1);
                if (nError < nBestError)
                {
                    nBestError = nError;
                    table.first[v] = static_cast<uint8_t>(a);
                    table.second[v] = static_cast<uint8_t>(b);
                }
            }
    }
    return table;
}

// Takes endpoints in any order, with indices chosen for four-colour mode, and writes the 8 bytes
// of the block.
void WriteColourBlock(uint16_t c0, uint16_t c1, const uint8_t* pIndices, uint8_t* pOut)
{
    // Four-colour mode needs c0 > c1; swapping the endpoints swaps 0 with 1
    // and 2 with 3.
    uint8_t indices[kTexels];
    std::memcpy(indices, pIndices, kTexels);
    if (c0 < c1)
    {
        std::swap(c0, c1);
        for (uint8_t& i : indices)
            i ^= 1;
    }
    else if (c0 == c1)
        std::fill(std::begin(indices), std::end(indices), 0);
    // Two bits per texel, the first texel in the lowest bits.
    uint32_t nBits = 0;
    for (int i = 0; i < kTexels; ++i)
        nBits |= static_cast<uint32_t>(indices[i]) << (2 * i);
    pOut[0] = static_cast<uint8_t>(c0);
    pOut[1] = static_cast<uint8_t>(c0 >> 8);
    pOut[2] = static_cast<uint8_t>(c1);
    pOut[3] = static_cast<uint8_t>(c1 >> 8);
    for (int k = 0; k < 4; ++k)
        pOut[4 + k] = static_cast<uint8_t>(nBits >> (8 * k));
}

// The endpoints that best fit the texels for fixed indices (least squares).
bool FitEndpoints(const uint8_t* pRgba, const uint8_t* pIndices, TVector& e0, TVector& e1)
{
    // The share of e0 in each palette entry, in index order; e1 has the rest. It must match the
    // four-colour branch of Palette.
    static constexpr float kWeight[4] = {1.0f, 0.0f, 2.0f / 3.0f, 1.0f / 3.0f};
    // Sums of the normal equations: aa * e0 + ab * e1 = ax and ab * e0 + bb * e1 = bx, solved
    // below by Cramer's rule.
    float aa = 0, ab = 0, bb = 0;
    TVector ax, bx;
    for (int i = 0; i < kTexels; ++i)
    {
        const float w = kWeight[pIndices[i]];
        const TVector x{static_cast<float>(pRgba[4 * i]), static_cast<float>(pRgba[4 * i + 1]),
                        static_cast<float>(pRgba[4 * i + 2])};
        aa += w * w;
        ab += w * (1 - w);
        bb += (1 - w) * (1 - w);
        ax = ax + x * w;
        bx = bx + x * (1 - w);
    }
    // Zero when all texels share one index: one point on the line cannot fix two endpoints. e0 and
    // e1 are then left as they were.
    const float fDet = aa * bb - ab * ab;
    if (std::fabs(fDet) < 1e-6f)
        return false;
    e0 = (ax * bb - bx * ab) * (1 / fDet);
    e1 = (bx * aa - ax * ab) * (1 / fDet);
    return true;
}
} // namespace

void EncodeColourBlock(const uint8_t* pRgba, uint8_t* pOut)
{
    // Only the three colour bytes are compared; texels differing in alpha alone still count as
    // solid.
    bool bSolid = true;
    for (int i = 1; i < kTexels && bSolid; ++i)
        bSolid = std::memcmp(pRgba, pRgba + 4 * i, 3) == 0;
    uint8_t indices[kTexels] = {};
    if (bSolid)
    {
        // Built once, at the first solid block, and kept for all later ones.
        static const TSingleMatch match5 = MakeSingleMatch(5), match6 = MakeSingleMatch(6);
        const uint16_t c0 = Pack565(match5.first[pRgba[0]], match6.first[pRgba[1]], match5.first[pRgba[2]]);
        const uint16_t c1 = Pack565(match5.second[pRgba[0]], match6.second[pRgba[1]], match5.second[pRgba[2]]);
        // Index 2 is the two-thirds point the tables were searched for. A channel whose two codes
        // are equal still comes out exact there, as (2e + e) / 3 = e.
        std::fill(std::begin(indices), std::end(indices), c0 == c1 ? 0 : 2);
        WriteColourBlock(c0, c1, indices, pOut);
        return;
    }

    // The principal axis of the texels' colours, by power iteration.
    TVector mean;
    for (int i = 0; i < kTexels; ++i)
        mean = mean + TVector{static_cast<float>(pRgba[4 * i]), static_cast<float>(pRgba[4 * i + 1]),
                              static_cast<float>(pRgba[4 * i + 2])};
    mean = mean * (1.0f / kTexels);
    // The upper triangle of the symmetric matrix: rr, rg, rb, gg, gb, bb. It is not divided by the
    // texel count, since only its direction is used.
    float cov[6] = {};
    for (int i = 0; i < kTexels; ++i)
    {
        const TVector d = TVector{static_cast<float>(pRgba[4 * i]), static_cast<float>(pRgba[4 * i + 1]),
                                  static_cast<float>(pRgba[4 * i + 2])} -
                          mean;
        cov[0] += d.r * d.r;
        cov[1] += d.r * d.g;
        cov[2] += d.r * d.b;
        cov[3] += d.g * d.g;
        cov[4] += d.g * d.b;
        cov[5] += d.b * d.b;
    }
    // Start from the covariance's column of largest variance: a fixed start
    // can be orthogonal to the answer (red against blue).
    TVector axis = cov[0] >= cov[3] && cov[0] >= cov[5] ? TVector{cov[0], cov[1], cov[2]}
                   : cov[3] >= cov[5]                   ? TVector{cov[1], cov[3], cov[4]}
                                                        : TVector{cov[2], cov[4], cov[5]};
    // Each multiplication turns the axis further towards the direction of greatest spread.
    // Normalising keeps the numbers from growing and makes t below a true distance along the axis.
    for (int k = 0; k < 8; ++k)
    {
        const TVector next{cov[0] * axis.r + cov[1] * axis.g + cov[2] * axis.b,
                           cov[1] * axis.r + cov[3] * axis.g + cov[4] * axis.b,
                           cov[2] * axis.r + cov[4] * axis.g + cov[5] * axis.b};
        const float fLength = std::sqrt(Dot(next, next));
        if (fLength < 1e-6f)
            break;
        axis = next * (1 / fLength);
    }
    float fLow = 1e9f, fHigh = -1e9f;
    for (int i = 0; i < kTexels; ++i)
    {
        const TVector x{static_cast<float>(pRgba[4 * i]), static_cast<float>(pRgba[4 * i + 1]),
                        static_cast<float>(pRgba[4 * i + 2])};
        // Position of the texel's colour along the axis, measured from the mean.
        const float t = Dot(x - mean, axis);
        fLow = std::min(fLow, t);
        fHigh = std::max(fHigh, t);
    }
    // Endpoints a little inside the extremes fit the interpolated colours
    // better.
    const float fInset = (fHigh - fLow) / 16;
    TVector e0 = mean + axis * (fHigh - fInset), e1 = mean + axis * (fLow + fInset);

    uint16_t c0 = Quantise565(e0), c1 = Quantise565(e1);
    int nError = ChooseIndices(pRgba, c0, c1, indices);
    // Alternates between fitting endpoints to the indices and choosing indices for the endpoints,
    // at most twice. A round is kept only if it lowers the error, so the result is never worse
    // than the first guess.
    for (int k = 0; k < 2 && nError > 0; ++k)
    {
        if (!FitEndpoints(pRgba, indices, e0, e1))
            break;
        const uint16_t n0 = Quantise565(e0), n1 = Quantise565(e1);
        uint8_t next[kTexels];
        const int nNext = ChooseIndices(pRgba, n0, n1, next);
        if (nNext >= nError)
            break;
        // Endpoints and indices change together; the next fit and the written block both rely on
        // their matching.
        c0 = n0;
        c1 = n1;
        nError = nNext;
        std::memcpy(indices, next, kTexels);
    }
    WriteColourBlock(c0, c1, indices, pOut);
}

namespace
{
std::array<int, 8> AlphaPalette(int a0, int a1)
{
    // The order of the endpoints picks the mode. Above: 210 and 70 give 190, 170, 150, 130, 110,
    // 90 between them. Not above: 100 and 200 give 120, 140, 160, 180, then fixed 0 and 255.
    std::array<int, 8> p{a0, a1};
    if (a0 > a1)
        for (int k = 2; k < 8; ++k)
            p[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    else
    {
        for (int k = 2; k < 6; ++k)
            p[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
        p[6] = 0;
        p[7] = 255;
    }
    return p;
}

int ChooseAlphaIndices(const uint8_t* pRgba, int a0, int a1, uint8_t* pIndices)
{
    const auto p = AlphaPalette(a0, a1);
    int nTotal = 0;
    for (int i = 0; i < kTexels; ++i)
    {
        int nBest = 0, nBestError = 1 << 30;
        for (int k = 0; k < 8; ++k)
        {
            const int d = pRgba[4 * i + 3] - p[k];
            if (d * d < nBestError)
            {
                nBestError = d * d;
                nBest = k;
            }
        }
        pIndices[i] = static_cast<uint8_t>(nBest);
        nTotal += nBestError;
    }
    return nTotal;
}
} // namespace

// Reads only the fourth byte of each texel and writes 8 bytes: two endpoints and 48 bits of
// indices.
void EncodeAlphaBlock(const uint8_t* pRgba, uint8_t* pOut)
{
    int nLow = 255, nHigh = 0, nInnerLow = 255, nInnerHigh = 0;
    for (int i = 0; i < kTexels; ++i)
    {
        const int a = pRgba[4 * i + 3];
        nLow = std::min(nLow, a);
        nHigh = std::max(nHigh, a);
        if (a != 0 && a != 255)
        {
            nInnerLow = std::min(nInnerLow, a);
            nInnerHigh = std::max(nInnerHigh, a);
        }
    }
    // Eight levels between the extremes, or six between the inner values
    // with 0 and 255 exact: whichever fits better.
    uint8_t indices[kTexels], other[kTexels];
    int a0 = nHigh, a1 = nLow;
    // Equal extremes cannot select the eight-level mode, so a uniform block skips it and leaves
    // indices unfilled. The huge error then makes the six-level try below win, which fills them.
    int nError = a0 > a1 ? ChooseAlphaIndices(pRgba, a0, a1, indices) : 1 << 30;
    // No values strictly between 0 and 255: both endpoints become 255 if all texels are 255,
    // otherwise 0. Being equal they select the six-level mode, whose fixed entries make a mix of 0
    // and 255 exact.
    if (nInnerLow > nInnerHigh)
        nInnerLow = nInnerHigh = nLow == 255 ? 255 : 0;
    const int nSixError = ChooseAlphaIndices(pRgba, nInnerLow, nInnerHigh, other);
    if (nSixError <= nError)
    {
        a0 = nInnerLow;
        a1 = nInnerHigh;
        std::memcpy(indices, other, kTexels);
    }
    // Sixteen indices of three bits need 48 bits, more than a 32-bit word holds.
    uint64_t nBits = 0;
    for (int i = 0; i < kTexels; ++i)
        nBits |= static_cast<uint64_t>(indices[i]) << (3 * i);
    // Stored in just this order: a0 above a1 means eight levels to the decoder, anything else six.
    pOut[0] = static_cast<uint8_t>(a0);
    pOut[1] = static_cast<uint8_t>(a1);
    for (int k = 0; k < 6; ++k)
        pOut[2 + k] = static_cast<uint8_t>(nBits >> (8 * k));
}

// bDxt1 is false for the colour half of a DXT5 block, which is read in four-colour mode whatever
// the endpoint order.
void DecodeColourBlock(const uint8_t* pBlock, bool bDxt1, uint8_t* pRgba)
{
    const uint16_t c0 = static_cast<uint16_t>(pBlock[0] | (pBlock[1] << 8));
    const uint16_t c1 = static_cast<uint16_t>(pBlock[2] | (pBlock[3] << 8));
    const auto p = Palette(c0, c1, bDxt1);
    // The last byte is widened first, since shifting it by 24 as a signed int could reach the sign
    // bit.
    const uint32_t nBits = pBlock[4] | (pBlock[5] << 8) | (pBlock[6] << 16) | (static_cast<uint32_t>(pBlock[7]) << 24);
    for (int i = 0; i < kTexels; ++i)
    {
        const int k = (nBits >> (2 * i)) & 3;
        for (int c = 0; c < 3; ++c)
            pRgba[4 * i + c] = static_cast<uint8_t>(p[k][c]);
        // For DXT5 the alpha bytes are left alone, as DecodeAlphaBlock has already set them.
        if (bDxt1)
            pRgba[4 * i + 3] = (c0 <= c1 && k == 3) ? 0 : 255;
    }
}

// Touches only the alpha bytes, so it can share one texel buffer with DecodeColourBlock.
void DecodeAlphaBlock(const uint8_t* pBlock, uint8_t* pRgba)
{
    const auto p = AlphaPalette(pBlock[0], pBlock[1]);
    uint64_t nBits = 0;
    for (int k = 0; k < 6; ++k)
        nBits |= static_cast<uint64_t>(pBlock[2 + k]) << (8 * k);
    for (int i = 0; i < kTexels; ++i)
        pRgba[4 * i + 3] = static_cast<uint8_t>(p[(nBits >> (3 * i)) & 7]);
}

std::vector<uint8_t> Compress(const Rgba8Image& image, Format format)
{
    // Rounded up, so a partial block counts as a whole one: 5 texels need 2 blocks, and a 1 x 1
    // mip level still needs 1.
    const int nBlocksX = (image.nWidth + 3) / 4, nBlocksY = (image.nHeight + 3) / 4;
    std::vector<uint8_t> out(static_cast<size_t>(nBlocksX) * nBlocksY * BlockBytes(format));
    uint8_t* pOut = out.data();
    uint8_t block[4 * kTexels];
    for (int by = 0; by < nBlocksY; ++by)
        for (int bx = 0; bx < nBlocksX; ++bx)
        {
            for (int i = 0; i < kTexels; ++i)
            {
                // Past the edge the last column or row is repeated, which brings no foreign
                // colours into the fit: at width 5 the second block reads x = 4 four times.
                const int x = std::min(bx * 4 + i % 4, image.nWidth - 1);
                const int y = std::min(by * 4 + i / 4, image.nHeight - 1);
                std::memcpy(block + 4 * i, image.Pixel(x, y), 4);
            }
            // Alpha goes first within a DXT5 block. The steps of pOut, 8 or 16 bytes in all, must
            // add up to BlockBytes for the format.
            if (format == Format::Dxt5)
            {
                EncodeAlphaBlock(block, pOut);
                pOut += 8;
            }
            EncodeColourBlock(block, pOut);
            pOut += 8;
        }
    return out;
}

// pData must hold every block of the rounded-up size, in the row order Compress writes; no length
// is passed in.
Rgba8Image Decompress(const uint8_t* pData, int nWidth, int nHeight, Format format)
{
    Rgba8Image image;
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.Bytes.assign(static_cast<size_t>(nWidth) * nHeight * 4, 255);
    const int nBlocksX = (nWidth + 3) / 4, nBlocksY = (nHeight + 3) / 4;
    uint8_t block[4 * kTexels];
    for (int by = 0; by < nBlocksY; ++by)
        for (int bx = 0; bx < nBlocksX; ++bx)
        {
            std::fill(std::begin(block), std::end(block), 255);
            if (format == Format::Dxt5)
            {
                DecodeAlphaBlock(pData, block);
                DecodeColourBlock(pData + 8, false, block);
            }
            else
                DecodeColourBlock(pData, true, block);
            pData += BlockBytes(format);
            for (int i = 0; i < kTexels; ++i)
            {
                const int x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Drops the padding texels of blocks that reach over the right or bottom edge.
                if (x < nWidth && y < nHeight)
                    std::memcpy(&image.Bytes[(static_cast<size_t>(y) * nWidth + x) * 4], block + 4 * i, 4);
            }
        }
    return image;
}
} // namespace TexGen::Dxt
