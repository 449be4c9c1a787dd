#pragma once
// Hash-based random numbers with fixed seeds, so that every run and every
// machine makes the same textures. The standard library's distributions are
// left alone: their results may differ between library versions.

#include <cstdint>

namespace TexGen
{
// A well-mixed 32-bit hash of one to three integers.
inline uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

inline uint32_t Hash(uint32_t x, uint32_t y)
{
    return Hash(x ^ Hash(y + 0x9e3779b9U));
}

inline uint32_t Hash(uint32_t x, uint32_t y, uint32_t z)
{
    return Hash(x ^ Hash(y ^ Hash(z + 0x9e3779b9U)));
}

// A hash as a float in [0, 1).
inline float HashUnit(uint32_t h)
{
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

// A sequence of random numbers (SplitMix64).
class Random
{
public:
    explicit Random(uint64_t nSeed) : m_nState(nSeed) {}

    uint32_t Next()
    {
        uint64_t z = (m_nState += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    // In [0, 1).
    float Unit() { return HashUnit(Next()); }
    // In [fLow, fHigh).
    float Range(float fLow, float fHigh) { return fLow + (fHigh - fLow) * Unit(); }
    // In [0, nCount); nCount > 0.
    int Below(int nCount) { return static_cast<int>(Next() % static_cast<uint32_t>(nCount)); }

private:
    uint64_t m_nState;
};
} // namespace TexGen
