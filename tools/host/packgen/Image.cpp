/*
 * Makes images from a named pattern or a PNG and turns them into DDS files. Both sources fill the
 * same packed texel array, so the later steps do not care where an image came from. WriteDds walks
 * down the mip chain by halving the previous level, encodes each level to bytes, and hands them
 * all to the texture generator's DDS writer, which builds the file.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <png.h>

#include "texgen/DdsFile.h"
#include "texgen/Dxt.h"

namespace PackGen
{
namespace
{
void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 255));
}

void AppendLevel(std::string& out, const Image& image, DdsFormat format)
{
    if (format == DdsFormat::A8R8G8B8)
    {
        for (const uint32_t texel : image.texels)
            Put32(out, texel);
        return;
    }
    // The texture generator's encoder, for one DXT encoder in the project.
    TexGen::Rgba8Image rgba;
    rgba.nWidth = static_cast<int>(image.nWidth);
    rgba.nHeight = static_cast<int>(image.nHeight);
    rgba.Bytes.reserve(image.texels.size() * 4);
    // The shifts pick red, green, blue, then alpha, the byte order of an RGBA image.
    for (const uint32_t texel : image.texels)
        for (const int nShift : {16, 8, 0, 24})
            rgba.Bytes.push_back(uint8_t(texel >> nShift));
    const std::vector<uint8_t> blocks =
        TexGen::Dxt::Compress(rgba, format == DdsFormat::Dxt1 ? TexGen::Dxt::Format::Dxt1 : TexGen::Dxt::Format::Dxt5);
    out.append(blocks.begin(), blocks.end());
}

// Blends all four bytes, alpha included. The half rounds to nearest: 0 and 255 at t = 0.5 give
// 128.
uint32_t Mix(uint32_t c0, uint32_t c1, float t)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
    {
        const float a = float((c0 >> s) & 255), b = float((c1 >> s) & 255);
        out |= uint32_t(std::clamp(a + (b - a) * t + 0.5f, 0.0f, 255.0f)) << s;
    }
    return out;
}

// A repeatable value from 0 to 1 for a lattice point. Unsigned overflow is part of the mixing, and
// 24 bits are kept because a float holds them exactly.
float Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float ValueNoise(float x, float y, uint32_t seed)
{
    // The cast cuts towards zero, which equals the floor only because the coordinates are never
    // negative here.
    const auto ix = uint32_t(x), iy = uint32_t(y);
    const float fx = x - float(ix), fy = y - float(iy);
    // Smoothed weights have zero slope at lattice points, so neighbouring cells join without a
    // crease: 0.25 becomes 0.0625 * 2.5 = 0.15625.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
    const float c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
} // namespace

bool ParseDdsFormat(const std::string& name, DdsFormat& format)
{
    if (name == "A8R8G8B8")
        format = DdsFormat::A8R8G8B8;
    else if (name == "DXT1")
        format = DdsFormat::Dxt1;
    else if (name == "DXT5")
        format = DdsFormat::Dxt5;
    else
        return false;
    return true;
}

// The image must have at least one texel, since the side minus one would wrap at zero.
Image HalveImage(const Image& image)
{
    Image half;
    half.nWidth = std::max(1u, image.nWidth / 2);
    half.nHeight = std::max(1u, image.nHeight / 2);
    half.texels.resize(size_t(half.nWidth) * half.nHeight);
    for (uint32_t y = 0; y < half.nHeight; ++y)
        for (uint32_t x = 0; x < half.nWidth; ++x)
        {
            // The clamps only act on a side of 1, where both samples read the same texel. An odd
            // side rounds down: of 5 columns, 0 to 3 make the 2 new ones and column 4 is not read.
            const uint32_t x0 = std::min(2 * x, image.nWidth - 1), x1 = std::min(2 * x + 1, image.nWidth - 1);
            const uint32_t y0 = std::min(2 * y, image.nHeight - 1), y1 = std::min(2 * y + 1, image.nHeight - 1);
            const uint32_t t[4] = {image.texels[y0 * image.nWidth + x0], image.texels[y0 * image.nWidth + x1],
                                   image.texels[y1 * image.nWidth + x0], image.texels[y1 * image.nWidth + x1]};
            uint32_t out = 0;
            for (int s = 0; s < 32; s += 8)
            {
                // Starting at 2 rounds the mean to nearest: 0, 0, 255, 255 give 512 / 4 = 128. The
                // largest result is 1022 / 4 = 255, so no byte spills into the next.
                uint32_t sum = 2;
                for (const uint32_t v : t)
                    sum += (v >> s) & 255;
                out |= (sum / 4) << s;
            }
            half.texels[y * half.nWidth + x] = out;
        }
    return half;
}

std::string WriteDds(const Image& image, DdsFormat format, bool bMips)
{
    TexGen::TDdsTexture dds;
    dds.nWidth = static_cast<int>(image.nWidth);
    dds.nHeight = static_cast<int>(image.nHeight);
    dds.format = format == DdsFormat::Dxt1   ? TexGen::DdsFormat::Dxt1
                 : format == DdsFormat::Dxt5 ? TexGen::DdsFormat::Dxt5
                                             : TexGen::DdsFormat::A8R8G8B8;
    dds.Faces.emplace_back();
    // Sides shrink separately and stop at 1: 8x2, 4x1, 2x1, 1x1. The loop encodes before it tests,
    // so one level is written even without mips.
    for (Image level = image;; level = HalveImage(level))
    {
        std::string bytes;
        AppendLevel(bytes, level, format);
        dds.Faces[0].emplace_back(bytes.begin(), bytes.end());
        if (!bMips || (level.nWidth == 1 && level.nHeight == 1))
            break;
    }
    const std::vector<uint8_t> file = TexGen::EncodeDds(dds);
    return std::string(file.begin(), file.end());
}

bool MakeProceduralImage(const std::string& pattern, uint32_t nWidth, uint32_t nHeight, uint32_t c0, uint32_t c1,
                         uint32_t nCell, uint32_t nSeed, Image& image, std::string& error)
{
    if (nWidth == 0 || nHeight == 0 || nWidth > 8192 || nHeight > 8192)
    {
        error = "image sides must be 1 to 8192";
        return false;
    }
    // Cells of 0 would divide by zero below.
    nCell = std::max(1u, nCell);
    image.nWidth = nWidth;
    image.nHeight = nHeight;
    image.texels.resize(size_t(nWidth) * nHeight);
    for (uint32_t y = 0; y < nHeight; ++y)
        for (uint32_t x = 0; x < nWidth; ++x)
        {
            uint32_t& texel = image.texels[y * nWidth + x];
            if (pattern == "solid")
                texel = c0;
            else if (pattern == "checker")
                texel = ((x / nCell + y / nCell) & 1) ? c1 : c0;
            else if (pattern == "gradient")
                texel = Mix(c0, c1, nWidth > 1 ? float(x) / float(nWidth - 1) : 0.0f);
            else if (pattern == "noise")
                texel = Mix(c0, c1, ValueNoise(float(x) / float(nCell), float(y) / float(nCell), nSeed));
            else if (pattern == "rings")
            {
                // Distance is measured from texel centres in units of the image's sides, so t is 0
                // at the centre and 1 at the middle of an edge; corners are cut to 1. The first
                // colour's own alpha is replaced, and the second colour is not used.
                const float dx = (float(x) + 0.5f) / float(nWidth) - 0.5f,
                            dy = (float(y) + 0.5f) / float(nHeight) - 0.5f;
                const float t = std::min(1.0f, 2.0f * std::sqrt(dx * dx + dy * dy));
                texel = (c0 & 0x00FFFFFF) | (uint32_t(255.0f * (1.0f - t) + 0.5f) << 24);
            }
            else
            {
                error = "unknown pattern \"" + pattern + "\"";
                return false;
            }
        }
    return true;
}

bool ReadPng(const std::string& path, Image& image, std::string& error)
{
    png_image png;
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
    {
        error = path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_BGRA; // bytes B, G, R, A: 0xAARRGGBB little-endian
    image.nWidth = png.width;
    image.nHeight = png.height;
    image.texels.assign(size_t(png.width) * png.height, 0);
    // A row stride of 0 means tightly packed rows, which matches the texel array. The output
    // format has to be chosen between the two read calls.
    if (!png_image_finish_read(&png, nullptr, image.texels.data(), 0, nullptr))
    {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
} // namespace PackGen
