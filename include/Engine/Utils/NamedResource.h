#pragma once
// Finding a program's resources by name, and reading their bytes.

#include <windows.h>

namespace Storage
{
// The resource of that name and type, as FindResourceA finds it; where that
// misses a named one (the linker may sort the names otherwise than the
// system's search by halves expects: a "_" lies between the letter cases),
// the module's resource directory is walked, the case of names ignored.
HRSRC FindNamedResource(HMODULE hModule, const char* pszName, const char* pszType);

// A resource's bytes, in place in the module and read-only, valid while the
// module stays loaded.
struct ResourceBytes
{
    const void* pData = nullptr; // null when the resource was not found, loaded or locked
    DWORD nSize = 0;             // the resource's size whenever it was found
    HGLOBAL hData = nullptr;     // for FreeResource, where a caller keeps the habit
};

// Loads and locks a resource already found.
ResourceBytes LoadFoundResource(HMODULE hModule, HRSRC hInfo);
// FindNamedResource, then LoadFoundResource; pszName may be MAKEINTRESOURCE.
ResourceBytes LoadNamedResource(HMODULE hModule, const char* pszName, const char* pszType);
} // namespace Storage
