#pragma once
// The scene's one texture of its own: a lamp-lit leaded window seen from
// outside, warm and bright, as a DXT1 DDS with its mip chain.

#include <string>

namespace SceneGen
{
constexpr const char* kWindowTexture = "Windows_lit.dds";

// The file's bytes; the same every run.
std::string MakeLitWindowDds();
} // namespace SceneGen
