// MinGW's dxerr9 table knows the DirectSound codes as well as the COM ones.

#include "Sound/SoundErrors.h"

#include <dxerr9.h>

#include <cstdio>
#include <cstring>

const char* SoundErrorName(HRESULT hr)
{
    const char* pszName = DXGetErrorString9A(hr);
    if (pszName && std::strcmp(pszName, "Unknown") != 0)
        return pszName;
    // One name per thread is enough for a log line.
    thread_local char szHex[16];
    std::snprintf(szHex, sizeof(szHex), "0x%08lX", static_cast<unsigned long>(hr));
    return szHex;
}
