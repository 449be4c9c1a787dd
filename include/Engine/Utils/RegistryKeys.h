#pragma once
// Where both programs keep their values, under HKEY_LOCAL_MACHINE in the
// native 64-bit view.

namespace RegistryKeys
{
// The settings tree, "PlayList" and the installer's "AppPath".
constexpr const char* kProduct = "Software\\Brindlecot\\Ashgrove Hall 3D Screensaver";
// Values shared by all of the maker's programs.
constexpr const char* kMaker = "Software\\Brindlecot";
} // namespace RegistryKeys
