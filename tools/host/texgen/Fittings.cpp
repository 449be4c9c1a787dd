// Iron railings and leaded window glass.
#include "Materials.h"
#include "Noise.h"
#include "Random.h"
#include "Surface.h"

#include <algorithm>
#include <cmath>

namespace TexGen
{
Image MakeIron(int nSize)
{
    Image image(nSize, nSize);
    Field height(nSize, nSize);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float u = (x + 0.5f) / nSize, v = (y + 0.5f) / nSize;
            // Old black paint, hammered and uneven.
            const TCellular hammer = TileCellular(u, v, 14, 14, 91);
            TColour paint =
                Shade(Rgb(22, 22, 24), 1 + 0.12f * TileFbm(u, v, 8, 3, 92) + 0.1f * (hammer.fNearest - 0.5f));
            // Rust breaks through in patches and runs down below them.
            const float fRust = TileFbm(u, v, 4, 5, 93) + 0.3f * TileFbm(u, v, 32, 3, 94);
            const float fPatch =
                std::max(SmoothStep(0.18f, 0.3f, fRust), 0.5f * SmoothStep(0.45f, 0.7f, TileFbm(u, v, 24, 3, 90)));
            const float fRun = SmoothStep(0.1f, 0.45f, TileFbm2(u, v, 22, 2, 3, 95)) * SmoothStep(0.0f, 0.2f, fRust);
            const TColour rust = Shade(Mix(Rgb(56, 33, 22), Rgb(90, 50, 28), 0.5f + 0.5f * TileFbm(u, v, 48, 3, 96)),
                                       0.85f + 0.3f * (0.5f + 0.5f * TileFbm(u, v, 96, 2, 97)));
            TColour c = Mix(paint, Shade(rust, 0.8f), 0.35f * fRun);
            // The paint's broken edge stands proud of the rust.
            c = Mix(c, Rgb(40, 38, 38), 0.6f * SmoothStep(0.12f, 0.18f, fRust) * SmoothStep(0.26f, 0.18f, fRust));
            c = Mix(c, rust, fPatch);
            const TCellular pit = TileCellular(u, v, 60, 60, 98);
            if (HashUnit(pit.nCell) < 0.4f)
                c = Shade(c, 1 - 0.45f * fPatch * SmoothStep(0.3f, 0.12f, pit.fNearest));
            image.At(x, y) = c;
            height.At(x, y) = 0.5f + 0.2f * (1 - fPatch) + 0.05f * TileFbm(u, v, 48, 3, 99) - 0.1f * hammer.fNearest;
        }
    BakeRelief(image, height, 0.01f, 0.3f);
    return image;
}

Image MakeGlass(int nSize)
{
    // Three diamond panes across the tile between lead cames along both
    // diagonals.
    constexpr int kPanes = 3;
    constexpr float kLead = 0.018f;
    Image image(nSize, nSize);
    Field height(nSize, nSize);
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x)
        {
            const float u = (x + 0.5f) / nSize, v = (y + 0.5f) / nSize;
            const float a = (u + v) * kPanes, b = (u - v) * kPanes;
            const float fa = a - std::floor(a), fb = b - std::floor(b);
            // Distance to the nearest came, in tile units (diagonal lines).
            const float fDistance = std::min(std::min(fa, 1 - fa), std::min(fb, 1 - fb)) / (kPanes * 1.41421356f);
            const uint32_t nPane = Hash(static_cast<uint32_t>(static_cast<int>(std::floor(a)) & 0xffff),
                                        static_cast<uint32_t>(static_cast<int>(std::floor(b)) + kPanes * 4), 101);
            // Crown glass: each pane its own tint, wavy, with a sheen across it.
            TColour glass = Mix(Rgb(44, 56, 56), Rgb(36, 44, 50), HashUnit(nPane));
            glass = Shade(glass, 1 + 0.1f * TileFbm(u, v, 12, 4, 102));
            const float fSheen = SmoothStep(0.35f, 0.0f, std::fabs(fa - 0.3f - 0.3f * HashUnit(Hash(nPane))));
            glass = Mix(glass, Rgb(120, 130, 136), 0.18f * fSheen);
            // Grime gathers against the lead, thickest at each pane's foot.
            const float fGrime = SmoothStep(0.03f, kLead * 0.5f, fDistance) * (0.6f + 0.4f * (fb > 0.5f && fa > 0.5f));
            glass = Mix(glass, Rgb(40, 38, 32), 0.5f * fGrime);
            glass.a = 0.42f + 0.12f * TileFbm(u, v, 6, 3, 103) + 0.4f * fGrime;

            const float fLead = SmoothStep(kLead * 0.5f + 0.002f, kLead * 0.5f - 0.001f, fDistance);
            const float fRound = std::sqrt(Clamp01(1 - fDistance / (kLead * 0.5f)));
            TColour lead = Shade(Rgb(40, 40, 44), 0.9f + 0.15f * TileFbm(u, v, 40, 2, 104));
            lead.a = 1;
            image.At(x, y) = Mix(glass, lead, fLead);
            height.At(x, y) = fLead * fRound;
        }
    BakeRelief(image, height, 0.006f, 0.45f);
    return image;
}
} // namespace TexGen
