/*
 * Writes an image row by row through libpng, with success and failure meeting in one clean-up path
 * that frees libpng's structures and closes the file.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace TexGen
{
bool WritePng(const std::string& path, const Rgba8Image& image)
{
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
    {
        std::fprintf(stderr, "texgen: cannot write %s\n", path.c_str());
        return false;
    }
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    bool bOk = pPng && pInfo;
    // libpng reports an error by jumping back here with a non-zero value, which leads to the else
    // branch. The jump skips destructors, so create no C++ objects that need them inside this
    // block.
    if (bOk && setjmp(png_jmpbuf(pPng)) == 0)
    {
        png_init_io(pPng, pFile);
        png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(image.nWidth), static_cast<png_uint_32>(image.nHeight), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(pPng, pInfo);
        for (int y = 0; y < image.nHeight; ++y)
            png_write_row(pPng, image.Pixel(0, y));
        png_write_end(pPng, nullptr);
    }
    else
        bOk = false;
    png_destroy_write_struct(pPng ? &pPng : nullptr, pInfo ? &pInfo : nullptr);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(pFile) != 0)
        bOk = false;
    if (!bOk)
        std::fprintf(stderr, "texgen: failed writing %s\n", path.c_str());
    return bOk;
}
} // namespace TexGen
