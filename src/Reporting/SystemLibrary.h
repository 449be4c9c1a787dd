#pragma once
// System libraries the reports load only when they first send, from the
// system folder together with their own dependencies: imported at start
// they would take a DLL planted beside the program (WinINet takes
// MPR.DLL).

#include <windows.h>

#include "Engine/Utils/OSUtils.h"

// Loaded once and kept for the process; null when it cannot be loaded so.
inline HMODULE LoadSystemLibrary(const char* pszName)
{
    return LoadLibraryExA(pszName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
