#pragma once
// DDS files made in memory.

#include <cstddef>
#include <cstdint>
#include <vector>

// A DDS file: header, then the chain's levels (each byte its level number).
// "DXT1" to "DXT5" are compressed, any other code is 32-bit ARGB.
std::vector<uint8_t> Dds(const char* pszFourCc, uint32_t nWidth, uint32_t nHeight, uint32_t nMips, uint32_t nCaps2 = 0);

// The file with a 32-bit value written at the offset, or cut to the size.
std::vector<uint8_t> WithValueAt(std::vector<uint8_t> file, size_t nAt, uint32_t nValue);
std::vector<uint8_t> CutTo(std::vector<uint8_t> file, size_t nSize);
