#pragma once
// Files for the Utils tests and whole storage files read back.

#include <windows.h>

#include <fstream>
#include <string>

#include "Engine/Utils/Storage.h"

namespace UtilsTestFiles
{
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rest of the file from its position.
inline std::string ReadAll(Storage::IStorageFile& file)
{
    std::string text(static_cast<size_t>(file.GetSize() - file.GetPosition()), '\0');
    file.Read(&text[0], static_cast<int32_t>(text.size()));
    return text;
}

// Opens, reads whole and closes through the same storage; "<none>" when the
// storage has no such file.
inline std::string Content(Storage::IStorage& storage, const char* pszName)
{
    Storage::IStorageFile* pFile = storage.OpenFile(pszName);
    if (!pFile)
        return "<none>";
    const std::string text = ReadAll(*pFile);
    storage.CloseFile(pFile);
    return text;
}

} // namespace UtilsTestFiles
