#pragma once
// The symbolic name of a DirectSound or COM result ("DSERR_BUFFERLOST").

#include <windows.h>

// Never null: the table's name, or the code in hex for an unknown one.
const char* SoundErrorName(HRESULT hr);
