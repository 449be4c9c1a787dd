#include "Scene/Noise.h"

#include <cmath>

namespace
{
// The reference permutation of the improved noise.
constexpr int kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Doubled so that every hash (at most 255 + 255 + 1) is read without wrapping.
struct DoubledPermutation
{
    int p[512];
};

constexpr DoubledPermutation MakeDoubledPermutation()
{
    DoubledPermutation table{};
    for (int i = 0; i < 256; ++i)
        table.p[i] = table.p[i + 256] = kPermutation[i];
    return table;
}

constexpr DoubledPermutation kTable = MakeDoubledPermutation();

struct LatticeCoordinate
{
    int index;      // floor modulo 256
    float fraction; // coordinate minus its floor
};

// Floor without a library call. From 2^31 on, a float is a whole multiple of
// 256, so it lies on a lattice point of cell 0, as 0 does.
inline LatticeCoordinate Split(float c)
{
    if (!(fabsf(c) < 2147483648.0f))
        c = 0.0f;
    const int truncated = int(c);
    const bool below = float(truncated) > c;
    const int floor = truncated - int(below);
    return LatticeCoordinate{floor & 255, c - float(floor)};
}

inline float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

inline float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// The gradient of hash h: the first term is x below 8, else y; the second
// is y below 4, x at 12 and 14, else z; bits 0 and 1 negate them. As a
// table of coefficients the choice costs no branch.
struct Gradient
{
    float x, y, z;
};

constexpr Gradient MakeGradient(int h)
{
    float g[3] = {0.0f, 0.0f, 0.0f};
    const int first = h < 8 ? 0 : 1;
    const int second = h < 4 ? 1 : (h == 12 || h == 14 ? 0 : 2);
    g[first] = (h & 1) ? -1.0f : 1.0f;
    g[second] = (h & 2) ? -1.0f : 1.0f;
    return Gradient{g[0], g[1], g[2]};
}

struct GradientTable
{
    Gradient g[16];
};

constexpr GradientTable MakeGradientTable()
{
    GradientTable table{};
    for (int h = 0; h < 16; ++h)
        table.g[h] = MakeGradient(h);
    return table;
}

constexpr GradientTable kGradients = MakeGradientTable();

inline float Grad(int hash, float x, float y, float z)
{
    const Gradient& g = kGradients.g[hash & 15];
    return g.x * x + g.y * y + g.z * z;
}
} // namespace

float EvaluateNoise(float x, float y, float z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return 0.0f;

    const LatticeCoordinate cx = Split(x);
    const LatticeCoordinate cy = Split(y);
    const LatticeCoordinate cz = Split(z);
    x = cx.fraction;
    y = cy.fraction;
    z = cz.fraction;
    const float u = Fade(x);
    const float v = Fade(y);
    const float w = Fade(z);

    const int* p = kTable.p;
    const int a = p[cx.index] + cy.index;
    const int aa = p[a] + cz.index;
    const int ab = p[a + 1] + cz.index;
    const int b = p[cx.index + 1] + cy.index;
    const int ba = p[b] + cz.index;
    const int bb = p[b + 1] + cz.index;

    return Lerp(w,
                Lerp(v, Lerp(u, Grad(p[aa], x, y, z), Grad(p[ba], x - 1, y, z)),
                     Lerp(u, Grad(p[ab], x, y - 1, z), Grad(p[bb], x - 1, y - 1, z))),
                Lerp(v, Lerp(u, Grad(p[aa + 1], x, y, z - 1), Grad(p[ba + 1], x - 1, y, z - 1)),
                     Lerp(u, Grad(p[ab + 1], x, y - 1, z - 1), Grad(p[bb + 1], x - 1, y - 1, z - 1))));
}
