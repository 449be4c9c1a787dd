/*
 * Finds a sound's RCDATA resource, by number when the id is non-zero and otherwise by its name.
 */
#include "Sound/SoundRead.h"

#include "Engine/Utils/NamedResource.h"

HRSRC FindSoundResource(WORD nResourceId, const char* pszName)
{
    if (nResourceId != 0)
        return FindResourceA(nullptr, MAKEINTRESOURCEA(nResourceId), RT_RCDATA);
    if (!pszName || !*pszName)
        return nullptr;
    return Storage::FindNamedResource(nullptr, pszName, RT_RCDATA);
}
