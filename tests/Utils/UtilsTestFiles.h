#pragma once
// Scratch folders and files for the Utils tests, reading whole storage
// files, and the log written since a point.

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/Storage.h"
#include "Support/TestPaths.h"

namespace UtilsTestFiles
{
// A fresh, empty folder in the output folder; the path ends in a backslash.
inline std::string MakeFolder(const std::string& name)
{
    std::string path = TestPaths::Output(name);
    std::replace(path.begin(), path.end(), '/', '\\');
    CreateDirectoryA(path.c_str(), nullptr);
    path += '\\';
    WIN32_FIND_DATAA found;
    const HANDLE hFind = FindFirstFileA((path + "*").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
            DeleteFileA((path + found.cFileName).c_str());
        while (FindNextFileA(hFind, &found));
        FindClose(hFind);
    }
    return path;
}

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

// What the main log received after construction.
class CLogWatch
{
public:
    CLogWatch() : m_nStart(g_Log.GetText().size()) {}
    std::string NewText() const { return g_Log.GetText().substr(m_nStart); }
    bool Saw(const std::string& text) const { return NewText().find(text) != std::string::npos; }

private:
    size_t m_nStart;
};
} // namespace UtilsTestFiles
