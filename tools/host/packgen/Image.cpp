#include "Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <png.h>

#include "DxtEncoder.h"

namespace PackGen
{
namespace
{
// DDS header flags and the pixel formats written here.
constexpr uint32_t kDdsMagic = 0x20534444; // "DDS "
constexpr uint32_t kCaps = 0x1, kHeight = 0x2, kWidth = 0x4, kPitch = 0x8, kPixelFormat = 0x1000;
constexpr uint32_t kMipCount = 0x20000, kLinearSize = 0x80000;
constexpr uint32_t kAlphaPixels = 0x1, kFourCc = 0x4, kRgb = 0x40;
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipmap = 0x400000;

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 255));
}

uint32_t LevelBytes(uint32_t w, uint32_t h, DdsFormat format)
{
    if (format == DdsFormat::A8R8G8B8)
        return w * h * 4;
    const uint32_t nBlocks = std::max(1u, (w + 3) / 4) * std::max(1u, (h + 3) / 4);
    return nBlocks * (format == DdsFormat::Dxt1 ? 8 : 16);
}

void AppendLevel(std::string& out, const Image& image, DdsFormat format)
{
    if (format == DdsFormat::A8R8G8B8)
    {
        for (const uint32_t texel : image.texels)
            Put32(out, texel);
        return;
    }
    // Blocks past the edge repeat the last row and column.
    for (uint32_t by = 0; by < image.nHeight; by += 4)
        for (uint32_t bx = 0; bx < image.nWidth; bx += 4)
        {
            uint32_t block[16];
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                {
                    const uint32_t sx = std::min(bx + x, image.nWidth - 1);
                    const uint32_t sy = std::min(by + y, image.nHeight - 1);
                    block[4 * y + x] = image.texels[sy * image.nWidth + sx];
                }
            uint8_t bytes[16];
            if (format == DdsFormat::Dxt1)
                EncodeDxt1Block(block, bytes);
            else
                EncodeDxt5Block(block, bytes);
            out.append(reinterpret_cast<const char*>(bytes), format == DdsFormat::Dxt1 ? 8 : 16);
        }
}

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
    const auto ix = uint32_t(x), iy = uint32_t(y);
    const float fx = x - float(ix), fy = y - float(iy);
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

Image HalveImage(const Image& image)
{
    Image half;
    half.nWidth = std::max(1u, image.nWidth / 2);
    half.nHeight = std::max(1u, image.nHeight / 2);
    half.texels.resize(size_t(half.nWidth) * half.nHeight);
    for (uint32_t y = 0; y < half.nHeight; ++y)
        for (uint32_t x = 0; x < half.nWidth; ++x)
        {
            const uint32_t x0 = std::min(2 * x, image.nWidth - 1), x1 = std::min(2 * x + 1, image.nWidth - 1);
            const uint32_t y0 = std::min(2 * y, image.nHeight - 1), y1 = std::min(2 * y + 1, image.nHeight - 1);
            const uint32_t t[4] = {image.texels[y0 * image.nWidth + x0], image.texels[y0 * image.nWidth + x1],
                                   image.texels[y1 * image.nWidth + x0], image.texels[y1 * image.nWidth + x1]};
            uint32_t out = 0;
            for (int s = 0; s < 32; s += 8)
            {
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
    uint32_t nLevels = 1;
    if (bMips)
        for (uint32_t w = image.nWidth, h = image.nHeight; w > 1 || h > 1;
             w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            ++nLevels;
    const bool bCompressed = format != DdsFormat::A8R8G8B8;

    std::string out;
    Put32(out, kDdsMagic);
    Put32(out, 124);
    Put32(out,
          kCaps | kHeight | kWidth | kPixelFormat | (bMips ? kMipCount : 0) | (bCompressed ? kLinearSize : kPitch));
    Put32(out, image.nHeight);
    Put32(out, image.nWidth);
    Put32(out, bCompressed ? LevelBytes(image.nWidth, image.nHeight, format) : image.nWidth * 4);
    Put32(out, 0);                   // depth
    Put32(out, bMips ? nLevels : 0); // mip count
    for (int i = 0; i < 11; ++i)
        Put32(out, 0); // reserved
    Put32(out, 32);    // pixel format size
    if (bCompressed)
    {
        Put32(out, kFourCc);
        Put32(out, format == DdsFormat::Dxt1 ? 0x31545844 : 0x35545844); // "DXT1", "DXT5"
        for (int i = 0; i < 5; ++i)
            Put32(out, 0);
    }
    else
    {
        Put32(out, kRgb | kAlphaPixels);
        Put32(out, 0);
        Put32(out, 32);
        Put32(out, 0x00FF0000);
        Put32(out, 0x0000FF00);
        Put32(out, 0x000000FF);
        Put32(out, 0xFF000000);
    }
    Put32(out, kCapsTexture | (bMips ? kCapsComplex | kCapsMipmap : 0));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0); // caps 2-4, reserved

    Image level = image;
    for (uint32_t n = 0; n < nLevels; ++n)
    {
        AppendLevel(out, level, format);
        if (n + 1 < nLevels)
            level = HalveImage(level);
    }
    return out;
}

bool MakeProceduralImage(const std::string& pattern, uint32_t nWidth, uint32_t nHeight, uint32_t c0, uint32_t c1,
                         uint32_t nCell, uint32_t nSeed, Image& image, std::string& error)
{
    if (nWidth == 0 || nHeight == 0 || nWidth > 8192 || nHeight > 8192)
    {
        error = "image sides must be 1 to 8192";
        return false;
    }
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
    if (!png_image_finish_read(&png, nullptr, image.texels.data(), 0, nullptr))
    {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
} // namespace PackGen
