#pragma once
// Mutations of a scene pack's bytes, by class: cuts, bit flips, ten-byte
// varints, lengths that lie, repeated sub-messages, and values that lie
// (counts, indices, formats, bones, keys, matrices, mesh frames) written
// through the messages.

#include <cstdint>
#include <string>

namespace PackFuzz
{
class CRandom
{
public:
    explicit CRandom(uint64_t nSeed) : m_nState(nSeed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next();
    // Uniform below the bound (which must be positive).
    uint32_t Below(uint32_t nBound) { return Next() % nBound; }

private:
    uint64_t m_nState;
};

enum class Mutation
{
    Truncate,
    FlipBits,
    LongVarint,
    LyingLength,
    RepeatField,
    LyingValues,
    Count
};

const char* MutationName(Mutation mutation);

// The pack's bytes after one mutation of the class.
std::string Mutate(const std::string& pack, Mutation mutation, CRandom& random);
} // namespace PackFuzz
