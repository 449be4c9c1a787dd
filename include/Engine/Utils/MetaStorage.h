#pragma once
// A storage that searches an ordered list of other storages, and the main
// storage: the one per program through which all content is read.

#include <map>

#include "Engine/Utils/ResourceStorage.h"
#include "Engine/Utils/Storage.h"

namespace Storage
{
class CMetaStorage : public IStorage
{
public:
    CMetaStorage() = default;
    CMetaStorage(const CMetaStorage&) = delete;
    CMetaStorage& operator=(const CMetaStorage&) = delete;

    // The first member's file, in list order; null when none has the name.
    IStorageFile* OpenFile(const char* pszName) override;
    // Closes through the member that opened the file; a file this storage
    // did not return is left alone.
    void CloseFile(IStorageFile* pFile) override;
    // Asks every member in list order into the same vector (duplicates kept);
    // true when any member answered true.
    bool Enumerate(const char* pszPattern, std::vector<std::string>* pNames) override;
    // The first non-zero answer of the members in list order.
    int64_t GetModificationTime(const char* pszName) override;

    // Mounts a storage, not owned: the caller keeps it alive while mounted.
    // At the front it is searched first, else last. Nothing checks for a
    // storage mounted twice.
    void AddStorage(IStorage* pStorage, bool bAtFront);
    // Closes the files the storage opened through this one and unmounts its
    // first occurrence.
    void RemoveStorage(IStorage* pStorage);

private:
    std::vector<IStorage*> m_Storages;
    std::map<IStorageFile*, IStorage*> m_OpenFiles;
};

// Searches the program's resources until other storages are mounted. Files
// still open at destruction are not closed: their storages may be gone.
class CMainStorage : public CMetaStorage
{
public:
    CMainStorage();

private:
    CResourceStorage m_ResourceStorage;
};
} // namespace Storage

// The program's main storage, created on the first call (on the main thread)
// and destroyed at exit.
Storage::CMainStorage& GetMainStorage();
