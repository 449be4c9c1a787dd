#include "Engine/Utils/ResourceStorage.h"

#include <windows.h>

#include "Utils/MemoryFile.h"
#include "Engine/Utils/NamePattern.h"

namespace Storage
{
namespace
{
class CResourceFile : public CMemoryFile
{
public:
    CResourceFile(HGLOBAL hResource, const void* pData, DWORD nSize)
        : CMemoryFile(static_cast<const uint8_t*>(pData), nSize), m_hResource(hResource)
    {
    }
    CResourceFile(const CResourceFile&) = delete;
    CResourceFile& operator=(const CResourceFile&) = delete;
    ~CResourceFile() override { FreeResource(m_hResource); }

private:
    HGLOBAL m_hResource;
};

std::string ResourceName(LPCSTR pszName)
{
    if (IS_INTRESOURCE(pszName))
        return std::to_string(reinterpret_cast<ULONG_PTR>(pszName));
    return pszName;
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR pszName, LONG_PTR nParam)
{
    reinterpret_cast<std::vector<std::string>*>(nParam)->push_back(ResourceName(pszName));
    return TRUE;
}

BOOL CALLBACK CollectNamesOfType(HMODULE hModule, LPSTR pszType, LONG_PTR nParam)
{
    EnumResourceNamesA(hModule, pszType, &CollectName, nParam);
    return TRUE;
}
} // namespace

CResourceStorage::CResourceStorage() : m_hModule(GetModuleHandleA(nullptr)) {}

IStorageFile* CResourceStorage::OpenFile(const char* pszName)
{
    if (!pszName)
        return nullptr;
    const HMODULE hModule = static_cast<HMODULE>(m_hModule);
    const HRSRC hInfo = FindResourceA(hModule, pszName, RT_RCDATA);
    if (!hInfo)
        return nullptr;
    const HGLOBAL hResource = LoadResource(hModule, hInfo);
    const void* pData = hResource ? LockResource(hResource) : nullptr;
    if (!pData)
        return nullptr;
    return new CResourceFile(hResource, pData, SizeofResource(hModule, hInfo));
}

void CResourceStorage::CloseFile(IStorageFile* pFile)
{
    delete pFile;
}

bool CResourceStorage::Enumerate(const char* pszPattern, std::vector<std::string>* pNames)
{
    std::regex pattern;
    if (!CompileNamePattern(pszPattern, "CResourceStorage::Enumerate", pattern))
        return false;

    if (m_ResourceNames.empty())
        EnumResourceTypesA(static_cast<HMODULE>(m_hModule), &CollectNamesOfType,
                           reinterpret_cast<LONG_PTR>(&m_ResourceNames));

    return AppendMatches(
        pattern, m_ResourceNames, [](const std::string& name) -> const std::string& { return name; }, pNames);
}
} // namespace Storage
