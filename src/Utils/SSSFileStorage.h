#pragma once
// A pack file as a storage: a directory at the start of the file names the
// blocks that follow; each entry opens as a memory file holding its own copy.
//
// Layout, little-endian: u32 directory size (the bytes of the count and the
// entries), u16 entry count, then per entry u16 name length + name, u16 type
// length + type code, u32 block offset from the start of the file, u32 spare
// value; a block is u32 content size + the content.

#include <map>

#include "Engine/Utils/Storage.h"

namespace Storage
{
class CSSSFileStorage : public IStorage
{
public:
    CSSSFileStorage() = default;
    CSSSFileStorage(const CSSSFileStorage&) = delete;
    CSSSFileStorage& operator=(const CSSSFileStorage&) = delete;
    ~CSSSFileStorage() override;

    // Opens the pack through the storage (kept, not owned, to close it) and
    // reads its directory. False when the file does not open or the
    // directory does not fit the file (logged); the storage is then empty.
    bool Open(IStorage* pStorage, const char* pszFileName);

    // The name must be a directory key: the entry's name, plus "+object",
    // "+camera", "+light", "+material" or "+environment" for the type codes
    // "GO", "C", "L", "M", "Env". A new copy of the block, or null.
    IStorageFile* OpenFile(const char* pszName) override;
    void CloseFile(IStorageFile* pFile) override;
    // Matches the directory keys in ascending byte order; true when one did.
    bool Enumerate(const char* pszPattern, std::vector<std::string>* pNames) override;

private:
    struct TEntry
    {
        std::string name;
        std::string typeCode;
        uint32_t nOffset;
        uint32_t nSpare;
    };

    bool ReadDirectory(const char* pszFileName);
    void ClosePack();

    IStorageFile* m_pPackFile = nullptr;
    IStorage* m_pPackStorage = nullptr; // owns m_pPackFile
    std::map<std::string, TEntry> m_Directory;
};
} // namespace Storage
