/*
 * Makes several storages look like one. They are asked in the order of m_Storages, and the first
 * that can open a file supplies it; m_OpenFiles remembers which one, so that CloseFile can hand
 * the file back to it. The storages are not deleted here and must stay alive until they are
 * removed.
 */
#include "Engine/Utils/MetaStorage.h"

#include <algorithm>

#include "Engine/Utils/NamePattern.h"

namespace Storage
{
IStorageFile* CMetaStorage::OpenFile(const char* pszName)
{
    for (IStorage* pStorage : m_Storages)
    {
        if (IStorageFile* pFile = pStorage->OpenFile(pszName))
        {
            m_OpenFiles[pFile] = pStorage;
            return pFile;
        }
    }
    return nullptr;
}

void CMetaStorage::CloseFile(IStorageFile* pFile)
{
    const auto found = m_OpenFiles.find(pFile);
    // Null, a file already closed or one opened elsewhere is ignored.
    if (found == m_OpenFiles.end())
        return;
    found->second->CloseFile(pFile);
    m_OpenFiles.erase(found);
}

bool CMetaStorage::Enumerate(const char* pszPattern, std::vector<std::string>* pNames)
{
    // Checked here so that a bad pattern is logged once, not by every member.
    std::regex pattern;
    if (!CompileNamePattern(pszPattern, "CMetaStorage::Enumerate", pattern))
        return false;

    bool bFound = false;
    // The |= asks all storages even after a success, so their names add up in one list.
    for (IStorage* pStorage : m_Storages)
        bFound |= pStorage->Enumerate(pszPattern, pNames);
    return bFound;
}

int64_t CMetaStorage::GetModificationTime(const char* pszName)
{
    for (IStorage* pStorage : m_Storages)
    {
        if (const int64_t nTime = pStorage->GetModificationTime(pszName))
            return nTime;
    }
    return 0;
}

void CMetaStorage::AddStorage(IStorage* pStorage, bool bAtFront)
{
    // A storage put at the front hides files of the same name in the others.
    m_Storages.insert(bAtFront ? m_Storages.begin() : m_Storages.end(), pStorage);
}

void CMetaStorage::RemoveStorage(IStorage* pStorage)
{
    for (auto file = m_OpenFiles.begin(); file != m_OpenFiles.end();)
    {
        if (file->second == pStorage)
        {
            // Open files are closed while their storage is still there; pointers that callers hold
            // to them are invalid afterwards.
            pStorage->CloseFile(file->first);
            file = m_OpenFiles.erase(file);
        }
        else
            ++file;
    }
    const auto found = std::find(m_Storages.begin(), m_Storages.end(), pStorage);
    if (found != m_Storages.end())
        m_Storages.erase(found);
}

CMainStorage::CMainStorage()
{
    AddStorage(&m_ResourceStorage, false);
}
} // namespace Storage

Storage::CMainStorage& GetMainStorage()
{
    static Storage::CMainStorage s_MainStorage;
    return s_MainStorage;
}
