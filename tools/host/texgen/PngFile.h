#pragma once
// 8-bit RGBA PNG files (libpng), with no time stamp, so that the same
// pixels always give the same bytes.

#include "Image.h"

#include <string>

namespace TexGen
{
// False, with a message on stderr, when the file cannot be written.
bool WritePng(const std::string& path, const Rgba8Image& image);
} // namespace TexGen
