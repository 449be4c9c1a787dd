#include "Support/TestPaths.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>

namespace
{
std::string FromEnvironment(const char* pszVariable, const std::string& name)
{
    const char* pszRoot = std::getenv(pszVariable);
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

std::string FreshFolder(const std::string& name)
{
    std::string folder = Output(name);
    std::replace(folder.begin(), folder.end(), '/', '\\');
    CreateDirectoryA(folder.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    const HANDLE hFind = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
            DeleteFileA((folder + "\\" + found.cFileName).c_str());
        while (FindNextFileA(hFind, &found));
        FindClose(hFind);
    }
    return folder;
}
} // namespace TestPaths
