#pragma once
// The program's own RCDATA resources as a storage. The resource compiler
// stores names in upper case and the lookup ignores case, so any spelling
// of a name opens it, also where the system's own search misses it.

#include "Engine/Utils/Storage.h"

namespace Storage
{
class CResourceStorage : public IStorage
{
public:
    CResourceStorage();

    // The RCDATA resource of that name, served in place; null when absent.
    IStorageFile* OpenFile(const char* pszName) override;
    void CloseFile(IStorageFile* pFile) override;
    // Matches the names of all resources of every type, as the system lists
    // them (names in upper case, numbers in decimal). True when one matched.
    bool Enumerate(const char* pszPattern, std::vector<std::string>* pNames) override;

private:
    void* m_hModule; // the program's own module (HMODULE)
    // Filled by the first Enumerate that finds any resource.
    std::vector<std::string> m_ResourceNames;
};
} // namespace Storage
