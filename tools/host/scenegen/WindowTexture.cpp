/*
 * Paints two small pictures from formulas of (u, v) and returns each as the bytes of a DDS file.
 * Each maker fills an Image texel by texel, then Encode builds the mip chain, quantises and
 * compresses each level and passes the set to EncodeDds. The makers share only Encode and take no
 * input, so any change to a picture is made in its lambda.
 */
#include "WindowTexture.h"

#include <cmath>

#include "DdsFile.h"
#include "Dxt.h"
#include "Image.h"

namespace SceneGen
{
namespace
{
constexpr int kWidth = 128, kHeight = 256;

// 1 on a line of the half width round the centre, fading to 0 a texel out.
float Line(float fDistance, float fHalfWidth, float fTexel)
{
    // With half width 0.035 and texel 0.03125, a distance of 0.05 gives 0.01625 / 0.03125 = 0.52.
    return TexGen::Clamp01((fHalfWidth + fTexel - std::fabs(fDistance)) / fTexel);
}
std::string Encode(const TexGen::Image& image, TexGen::DdsFormat format)
{
    TexGen::TDdsTexture dds;
    dds.nWidth = image.Width(), dds.nHeight = image.Height();
    dds.format = format;
    // EncodeDds reads the first face and its first level for the header, so both must exist.
    dds.Faces.emplace_back();
    const TexGen::Dxt::Format dxt =
        format == TexGen::DdsFormat::Dxt5 ? TexGen::Dxt::Format::Dxt5 : TexGen::Dxt::Format::Dxt1;
    for (const TexGen::Image& level : TexGen::MipChain(image, TexGen::MipKind::Colour))
        dds.Faces[0].push_back(TexGen::Dxt::Compress(TexGen::Quantise(level), dxt));
    const std::vector<uint8_t> bytes = TexGen::EncodeDds(dds);
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

std::string MakeLitWindowDds()
{
    using TexGen::TColour;
    TexGen::Image image(kWidth, kHeight);
    const float fTexel = 1.0f / kWidth;
    image.Fill(
        [&](float u, float v)
        {
            // Lamp light, brightest low in the middle of the room behind.
            const float du = u - 0.5f, dv = v - 0.65f;
            const float fGlow = 0.78f + 0.22f * std::exp(-(du * du * 6 + dv * dv * 3));
            TColour colour = TexGen::Shade({1.0f, 0.74f, 0.38f, 1}, fGlow);
            // Diamond leading: lines along both diagonals, four across.
            const float a = (u + v * 0.5f) * 4, b = (u - v * 0.5f) * 4;
            // a - round(a) is the signed distance to the nearest whole number, so the line repeats
            // at each one. The fade is four texels wide in a and b because they run four times as
            // fast as u.
            const float fLead = std::fmax(Line(a - std::round(a), 0.035f, fTexel * 4),
                                          Line(b - std::round(b), 0.035f, fTexel * 4));
            colour = TexGen::Mix(colour, {0.12f, 0.1f, 0.08f, 1}, 0.85f * fLead);
            // The frame and a cross of mullion and transom.
            const float fFrame = std::fmax(std::fmax(Line(u, 0.06f, fTexel), Line(u - 1, 0.06f, fTexel)),
                                           std::fmax(Line(v, 0.03f, fTexel), Line(v - 1, 0.03f, fTexel)));
            const float fCross = std::fmax(Line(u - 0.5f, 0.035f, fTexel), Line(v - 0.4f, 0.018f, fTexel));
            // Mixed in after the leading, so the bars cover the lead lines they cross.
            colour = TexGen::Mix(colour, {0.09f, 0.07f, 0.05f, 1}, std::fmax(fFrame, fCross));
            colour.a = 1;
            return colour;
        });
    return Encode(image, TexGen::DdsFormat::Dxt1);
}

std::string MakeGlowDds()
{
    TexGen::Image image(64, 64);
    image.Fill(
        [](float u, float v)
        {
            const float du = u - 0.5f, dv = v - 0.5f;
            // 0 at the centre, 1 at the middle of an edge, above 1 in the corners, where the clamp
            // below gives 0.
            const float r = std::sqrt(du * du + dv * dv) * 2;
            // Squared so that the glow runs out softly at the rim: r = 0.5 gives 0.25.
            const float fAlpha = TexGen::Clamp01(1 - r) * TexGen::Clamp01(1 - r);
            return TexGen::TColour{1.0f, 0.8f, 0.5f, fAlpha};
        });
    return Encode(image, TexGen::DdsFormat::Dxt5);
}
} // namespace SceneGen
