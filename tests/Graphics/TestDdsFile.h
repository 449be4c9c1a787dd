#pragma once
// DDS files made in memory.

#include <cstdint>
#include <vector>

// A DDS file: header, then the chain's levels (each byte its level number).
// "DXT1" to "DXT5" are compressed, any other code is 32-bit ARGB.
std::vector<uint8_t> Dds(const char* pszFourCc, uint32_t nWidth, uint32_t nHeight, uint32_t nMips, uint32_t nCaps2 = 0);
