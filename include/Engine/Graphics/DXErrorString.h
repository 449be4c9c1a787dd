#pragma once
// The symbolic name of a result code ("D3DERR_DEVICELOST", "E_OUTOFMEMORY").

#include <windows.h>

// Never null; "Unknown" for a code outside the table.
const char* DXGetErrorString(HRESULT hr);
