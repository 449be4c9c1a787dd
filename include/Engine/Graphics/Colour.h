#pragma once
// Colours given as four floats become 32-bit ARGB vertex colours.

#include <cstdint>

// Each component: 255 from 1 up, 0 from 0 down, else c × 255 + 0.5 truncated.
inline uint8_t PackColourComponent(float c)
{
    if (c >= 1.0f)
        return 255;
    if (!(c > 0.0f)) // also NaN
        return 0;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

inline uint32_t PackColour(float r, float g, float b, float a)
{
    return uint32_t(PackColourComponent(a)) << 24 | uint32_t(PackColourComponent(r)) << 16 |
           uint32_t(PackColourComponent(g)) << 8 | PackColourComponent(b);
}
