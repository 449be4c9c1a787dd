#pragma once
// The scene's textures of its own, as DDS with their mip chains: a lamp-lit
// leaded window seen from outside, warm and bright (DXT1), and the soft
// round glow of a lantern, fading out in alpha (DXT5).

#include <string>

namespace SceneGen
{
constexpr const char* kWindowTexture = "Windows_lit.dds";
constexpr const char* kGlowTexture = "Lantern_glow.dds";

// The files' bytes; the same every run.
std::string MakeLitWindowDds();
std::string MakeGlowDds();
} // namespace SceneGen
