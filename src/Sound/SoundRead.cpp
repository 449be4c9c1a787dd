#include "Sound/SoundRead.h"

#include "Engine/Utils/ResourceStorage.h"

HRSRC FindSoundResource(WORD nResourceId, const char* pszName)
{
    if (nResourceId != 0)
        return FindResourceA(nullptr, MAKEINTRESOURCEA(nResourceId), RT_RCDATA);
    if (!pszName || !*pszName)
        return nullptr;
    return FindResourceA(nullptr, pszName, RT_RCDATA);
}

const void* FindNamedSoundData(const char* pszName, uint32_t& nSize)
{
    if (!pszName || !*pszName)
        return nullptr;
    Storage::CResourceStorage resources;
    Storage::IStorageFile* pFile = resources.OpenFile(pszName);
    if (!pFile)
        return nullptr;
    nSize = static_cast<uint32_t>(pFile->GetSize());
    const void* pData = pFile->GetData(pFile->GetSize());
    resources.CloseFile(pFile);
    return pData;
}
