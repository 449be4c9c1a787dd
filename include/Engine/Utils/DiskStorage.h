#pragma once
// A folder on disk as a storage. Names are taken relative to the root and
// may hold sub-folders.

#include "Engine/Utils/Storage.h"

namespace Storage
{
class CDiskStorage : public IStorage
{
public:
    // Opens root + name for binary reading; null when that fails.
    IStorageFile* OpenFile(const char* pszName) override;
    void CloseFile(IStorageFile* pFile) override;
    // Matches the bare names of the root's entries, "." and ".." and
    // sub-folders included. True when the folder could be listed, whether or
    // not anything matched; a null vector only tests the folder.
    bool Enumerate(const char* pszPattern, std::vector<std::string>* pNames) override;
    // The file system's time for root + name; 0 when it cannot tell.
    int64_t GetModificationTime(const char* pszName) override;

    // Stores the root, adding a backslash when the path lacks one; an empty
    // path means the current folder. Files already open keep their streams.
    void SetRootPath(const std::string& path);
    const std::string& GetRootPath() const { return m_RootPath; }

private:
    std::string m_RootPath;
};
} // namespace Storage
