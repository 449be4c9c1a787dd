#include "Sound/SoundRead.h"

HRSRC FindSoundResource(WORD nResourceId, const char* pszName)
{
    if (nResourceId != 0)
        return FindResourceA(nullptr, MAKEINTRESOURCEA(nResourceId), RT_RCDATA);
    if (!pszName || !*pszName)
        return nullptr;
    return FindResourceA(nullptr, pszName, RT_RCDATA);
}
