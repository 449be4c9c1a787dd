#pragma once
// Finding a program's resources by name.

#include <windows.h>

namespace Storage
{
// The resource of that name and type, as FindResourceA finds it; where that
// misses a named one (the linker may sort the names otherwise than the
// system's search by halves expects: a "_" lies between the letter cases),
// the module's resource directory is walked, the case of names ignored.
HRSRC FindNamedResource(HMODULE hModule, const char* pszName, const char* pszType);
} // namespace Storage
