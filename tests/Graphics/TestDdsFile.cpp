/*
 * Builds small DDS files in memory, writing the header fields at fixed offsets and then the mip
 * levels from largest to smallest, and derives damaged variants from finished files.
 */
#include "TestDdsFile.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> Dds(const char* pszFourCc, uint32_t nWidth, uint32_t nHeight, uint32_t nMips, uint32_t nCaps2)
{
    std::vector<uint8_t> file(128, 0);
    const auto put = [&](size_t at, uint32_t v) { std::memcpy(file.data() + at, &v, 4); };
    std::memcpy(file.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);
    put(12, nHeight);
    put(16, nWidth);
    put(28, nMips);
    put(76, 32);
    const bool bCompressed = std::strncmp(pszFourCc, "DXT", 3) == 0;
    put(80, bCompressed ? 0x4 : 0x41);
    if (bCompressed)
        std::memcpy(file.data() + 84, pszFourCc, 4);
    else
    {
        put(88, 32);
        put(92, 0xFF0000), put(96, 0xFF00), put(100, 0xFF), put(104, 0xFF000000);
    }
    put(108, 0x1000 | (nMips > 1 ? 0x400008 : 0));
    put(112, nCaps2);
    const uint32_t nBlock = std::strcmp(pszFourCc, "DXT1") == 0 ? 8 : 16;
    for (uint32_t m = 0, w = nWidth, h = nHeight; m < nMips; ++m, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
    {
        // Sides are rounded up to whole 4x4 blocks: a 6x8 DXT1 level is 2 by 2 blocks of 8 bytes,
        // 32 in all.
        const size_t nBytes =
            bCompressed ? size_t(std::max(1u, (w + 3) / 4)) * std::max(1u, (h + 3) / 4) * nBlock : size_t(w) * h * 4;
        file.insert(file.end(), nBytes, uint8_t(m));
    }
    return file;
}

std::vector<uint8_t> WithValueAt(std::vector<uint8_t> file, size_t nAt, uint32_t nValue)
{
    // The offset is not checked: four bytes from nAt on must lie inside the file. The caller's
    // vector stays unchanged, as the parameter is a copy.
    std::memcpy(file.data() + nAt, &nValue, sizeof(nValue));
    return file;
}

std::vector<uint8_t> CutTo(std::vector<uint8_t> file, size_t nSize)
{
    file.resize(nSize);
    return file;
}
