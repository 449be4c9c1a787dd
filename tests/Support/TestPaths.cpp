/*
 * Builds test file paths from environment variables and wraps a few Win32 calls for folders, names
 * and sizes. Output, Data and Pack differ only in the variable they hand to FromEnvironment.
 * FreshFolder joins the two halves: it takes its path from Output and the names to delete from
 * FileNames.
 */
#include "Support/TestPaths.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace
{
std::string FromEnvironment(const char* pszVariable, const std::string& name)
{
    const char* pszRoot = std::getenv(pszVariable);
    // An unset and an empty variable both mean the current directory.
    const std::string root = pszRoot && *pszRoot ? pszRoot : ".";
    return root + "/" + name;
}
} // namespace

namespace TestPaths
{
std::string Output(const std::string& name)
{
    return FromEnvironment("ASHGROVE_TEST_OUTPUT", name);
}

std::string Data(const std::string& name)
{
    return FromEnvironment("ASHGROVE_TEST_DATA", name);
}

std::string Pack(const std::string& name)
{
    return FromEnvironment("ASHGROVE_TEST_PACKS", name);
}

std::string FreshFolder(const std::string& name)
{
    std::string folder = Output(name);
    std::replace(folder.begin(), folder.end(), '/', '\\');
    // An existing folder only makes this call fail, which is fine. The parent must already exist.
    CreateDirectoryA(folder.c_str(), nullptr);
    // The whole set of names is gathered before the first deletion.
    for (const std::string& file : FileNames(folder, "*"))
        DeleteFileA((folder + "\\" + file).c_str());
    return folder;
}

std::set<std::string> FileNames(const std::string& folder, const std::string& pattern)
{
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE hFind = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return names;
    do
        names.insert(found.cFileName);
    while (FindNextFileA(hFind, &found));
    FindClose(hFind);
    return names;
}

double FileMB(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0.0;
    // The high half is widened before the shift, so sizes from 4 GiB up stay right.
    return double((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow) / (1024.0 * 1024.0);
}
} // namespace TestPaths
