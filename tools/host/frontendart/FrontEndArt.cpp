// Paints the product's pictures: the preview that the display settings
// show (a JPEG of the preview area's size), the program's icon and, when
// asked, the renderer's loading-screen logo, all the manor at night over its
// pond; the logo fades into the loading screen's black at its edges.
//
//   frontendart OUT.jpg OUT.ico [LOGO.jpg]

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

// After the standard headers: it needs size_t and FILE declared.
#include <jpeglib.h>

namespace
{
constexpr int kPreviewWidth = 152;
constexpr int kPreviewHeight = 112;
constexpr int kJpegQuality = 92;
constexpr int kIconSizes[] = {32, 16};
constexpr int kLogoWidth = 480;
constexpr int kLogoHeight = 200;

struct TColour
{
    float r, g, b;
};

TColour Mix(const TColour& a, const TColour& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A repeatable hash of a lattice point into [0, 1).
float Hash(int x, int y)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777216.0f;
}

// Smooth value noise over a lattice of cell size 1.
float Noise(float x, float y)
{
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0;
    const float fy = y - y0;
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    const float top = Hash(x0, y0) + (Hash(x0 + 1, y0) - Hash(x0, y0)) * sx;
    const float bottom = Hash(x0, y0 + 1) + (Hash(x0 + 1, y0 + 1) - Hash(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

constexpr float kHorizon = 0.70f; // the shore line, as a share of the height

// The tree line's top above the shore at u (0..1 across), as a share of the
// height.
float TreeTop(float u)
{
    return kHorizon - 0.06f - 0.07f * Noise(u * 18.0f, 3.0f) - 0.03f * Noise(u * 61.0f, 7.0f);
}

enum class EPart
{
    Sky,
    Trees,
    Manor,
    Window,
};

// What lies at (u, v) above the shore: the manor (a hall with a steep roof
// and two towers), its lit windows, the forest, or the sky.
EPart Land(float u, float v)
{
    const float hallLeft = 0.40f, hallRight = 0.70f, hallTop = 0.47f;
    const float roofPeak = 0.36f;
    const bool inHall = u >= hallLeft && u <= hallRight && v >= hallTop;
    const float roofHalf = (hallRight - hallLeft) / 2 * (v - roofPeak) / (hallTop - roofPeak);
    const bool inRoof = v >= roofPeak && v < hallTop && std::fabs(u - (hallLeft + hallRight) / 2) <= roofHalf;
    bool inTower = false;
    for (const float centre : {0.37f, 0.73f})
    {
        const float half = 0.035f;
        const float top = 0.40f;
        const float spire = 0.26f;
        const bool inShaft = std::fabs(u - centre) <= half && v >= top;
        const bool inSpire = v >= spire && v < top && std::fabs(u - centre) <= half * (v - spire) / (top - spire);
        inTower = inTower || inShaft || inSpire;
    }
    if (inHall || inRoof || inTower)
    {
        // Two rows of windows in the hall, one in each tower, some dark.
        const int column = static_cast<int>(std::floor((u - hallLeft) / 0.05f));
        const float cellU = std::fmod((u - hallLeft) / 0.05f, 1.0f);
        const bool inRow = (v > 0.51f && v < 0.56f) || (v > 0.60f && v < 0.65f);
        if (inHall && inRow && cellU > 0.3f && cellU < 0.7f && Hash(column, v > 0.58f ? 1 : 0) > 0.3f)
            return EPart::Window;
        for (const float centre : {0.37f, 0.73f})
        {
            if (std::fabs(u - centre) < 0.010f && v > 0.45f && v < 0.50f)
                return EPart::Window;
        }
        return EPart::Manor;
    }
    return v >= TreeTop(u) ? EPart::Trees : EPart::Sky;
}

TColour SkyAt(float u, float v, float aspect)
{
    const TColour zenith = {0.02f, 0.03f, 0.09f};
    const TColour haze = {0.24f, 0.28f, 0.38f};
    TColour colour = Mix(zenith, haze, std::pow(v / kHorizon, 1.6f));
    // The moon with its halo, high on the left.
    const float du = (u - 0.20f) * aspect;
    const float dv = v - 0.17f;
    const float distance = std::sqrt(du * du + dv * dv);
    const TColour moon = {0.92f, 0.90f, 0.80f};
    if (distance < 0.065f)
        return Mix(moon, {0.75f, 0.74f, 0.68f}, Noise(u * 90, v * 90) * 0.5f);
    colour = Mix(colour, {0.45f, 0.48f, 0.55f}, 0.5f * std::exp(-(distance - 0.065f) * 14.0f));
    // A few stars away from the moon.
    const int sx = static_cast<int>(u * 150), sy = static_cast<int>(v * 110);
    if (distance > 0.2f && v < kHorizon - 0.25f && Hash(sx, sy + 99) > 0.985f)
        colour = Mix(colour, {0.85f, 0.85f, 0.95f}, 0.8f);
    return colour;
}

TColour PartColour(EPart part, float u, float v, float aspect)
{
    switch (part)
    {
    case EPart::Window: return {1.0f, 0.74f, 0.32f};
    case EPart::Manor: return Mix({0.05f, 0.05f, 0.07f}, {0.09f, 0.09f, 0.12f}, Noise(u * 40, v * 40));
    case EPart::Trees: return Mix({0.01f, 0.03f, 0.03f}, {0.04f, 0.07f, 0.06f}, Noise(u * 50, v * 50));
    case EPart::Sky: break;
    }
    return SkyAt(u, v, aspect);
}

// The scene at (u, v) in [0, 1]²: land and sky above the shore, their
// darker, rippled reflection below it, with fog along the water.
TColour SceneAt(float u, float v, float aspect)
{
    TColour colour;
    if (v < kHorizon)
    {
        colour = PartColour(Land(u, v), u, v, aspect);
    }
    else
    {
        const float depth = (v - kHorizon) / (1 - kHorizon);
        const float ripple = 0.012f * (Noise(u * 8, v * 90) - 0.5f);
        const float mirrored = std::clamp(2 * kHorizon - v, 0.0f, kHorizon - 0.001f);
        const TColour reflected = PartColour(Land(u + ripple, mirrored), u + ripple, mirrored, aspect);
        colour = Mix(Mix(reflected, {0.02f, 0.04f, 0.07f}, 0.45f + 0.35f * depth), {0.0f, 0.0f, 0.0f}, 0.2f);
    }
    const float fog = std::exp(-std::fabs(v - kHorizon) * 18.0f);
    return Mix(colour, {0.30f, 0.34f, 0.40f}, 0.55f * fog);
}

// The picture with s × s samples per pixel, top row first, RGB bytes.
std::vector<uint8_t> Paint(int width, int height, int samples)
{
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    const float aspect = static_cast<float>(width) / height;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            TColour sum = {0, 0, 0};
            for (int sy = 0; sy < samples; ++sy)
            {
                for (int sx = 0; sx < samples; ++sx)
                {
                    const TColour c =
                        SceneAt((x + (sx + 0.5f) / samples) / width, (y + (sy + 0.5f) / samples) / height, aspect);
                    sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
                }
            }
            const float n = static_cast<float>(samples * samples);
            uint8_t* pPixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            pPixel[0] = static_cast<uint8_t>(std::lround(std::clamp(sum.r / n, 0.0f, 1.0f) * 255));
            pPixel[1] = static_cast<uint8_t>(std::lround(std::clamp(sum.g / n, 0.0f, 1.0f) * 255));
            pPixel[2] = static_cast<uint8_t>(std::lround(std::clamp(sum.b / n, 0.0f, 1.0f) * 255));
        }
    }
    return rgb;
}

// The scene in an oval that fades to black.
std::vector<uint8_t> PaintLogo()
{
    std::vector<uint8_t> rgb = Paint(kLogoWidth, kLogoHeight, 3);
    for (int y = 0; y < kLogoHeight; ++y)
    {
        for (int x = 0; x < kLogoWidth; ++x)
        {
            const float dx = (x + 0.5f) / kLogoWidth * 2 - 1;
            const float dy = (y + 0.5f) / kLogoHeight * 2 - 1;
            const float edge = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) / 0.25f, 0.0f, 1.0f);
            uint8_t* pPixel = &rgb[(static_cast<size_t>(y) * kLogoWidth + x) * 3];
            for (int c = 0; c < 3; ++c)
                pPixel[c] = static_cast<uint8_t>(std::lround(pPixel[c] * edge * edge * (3 - 2 * edge)));
        }
    }
    return rgb;
}

bool WriteJpeg(const char* pszPath, const std::vector<uint8_t>& rgb, int width, int height)
{
    FILE* pFile = std::fopen(pszPath, "wb");
    if (!pFile)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, pFile);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW pRow = const_cast<uint8_t*>(&rgb[static_cast<size_t>(info.next_scanline) * width * 3]);
        jpeg_write_scanlines(&info, &pRow, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(pFile) == 0;
}

void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An icon file with one 32-bit image per size: a bottom-up BGRA bitmap of
// twice the height, then an all-clear AND mask.
bool WriteIcon(const char* pszPath)
{
    const int nImages = static_cast<int>(std::size(kIconSizes));
    std::vector<std::vector<uint8_t>> images;
    for (const int size : kIconSizes)
    {
        const std::vector<uint8_t> rgb = Paint(size, size, 4);
        std::vector<uint8_t> image;
        PutLE(image, 40, 4); // BITMAPINFOHEADER
        PutLE(image, size, 4);
        PutLE(image, size * 2, 4);
        PutLE(image, 1, 2);
        PutLE(image, 32, 2);
        for (int i = 0; i < 6; ++i)
            PutLE(image, 0, 4);
        for (int y = size - 1; y >= 0; --y)
        {
            for (int x = 0; x < size; ++x)
            {
                const uint8_t* pPixel = &rgb[(static_cast<size_t>(y) * size + x) * 3];
                image.insert(image.end(), {pPixel[2], pPixel[1], pPixel[0], 0xFF});
            }
        }
        const int maskStride = ((size + 31) / 32) * 4;
        image.insert(image.end(), static_cast<size_t>(maskStride) * size, 0);
        images.push_back(image);
    }

    std::vector<uint8_t> file;
    PutLE(file, 0, 2);
    PutLE(file, 1, 2); // icon
    PutLE(file, nImages, 2);
    uint32_t offset = 6 + 16 * nImages;
    for (int i = 0; i < nImages; ++i)
    {
        file.push_back(static_cast<uint8_t>(kIconSizes[i]));
        file.push_back(static_cast<uint8_t>(kIconSizes[i]));
        file.push_back(0); // no palette
        file.push_back(0);
        PutLE(file, 1, 2);
        PutLE(file, 32, 2);
        PutLE(file, static_cast<uint32_t>(images[i].size()), 4);
        PutLE(file, offset, 4);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());

    FILE* pFile = std::fopen(pszPath, "wb");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(file.data(), 1, file.size(), pFile) == file.size();
    return std::fclose(pFile) == 0 && bWritten;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
    {
        std::fprintf(stderr, "usage: frontendart OUT.jpg OUT.ico [LOGO.jpg]\n");
        return 2;
    }
    if (!WriteJpeg(argv[1], Paint(kPreviewWidth, kPreviewHeight, 4), kPreviewWidth, kPreviewHeight))
    {
        std::fprintf(stderr, "frontendart: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!WriteIcon(argv[2]))
    {
        std::fprintf(stderr, "frontendart: cannot write %s\n", argv[2]);
        return 1;
    }
    if (argc == 4 && !WriteJpeg(argv[3], PaintLogo(), kLogoWidth, kLogoHeight))
    {
        std::fprintf(stderr, "frontendart: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
