#include "Engine/Utils/ResourceStorage.h"

#include <windows.h>

#include <cstring>
#include <utility>

#include "Engine/Utils/NamePattern.h"
#include "Engine/Utils/TextConversion.h"
#include "Utils/MemoryFile.h"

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
    ~CResourceFile() override
    {
        if (m_hResource)
            FreeResource(m_hResource);
    }

private:
    HGLOBAL m_hResource;
};

std::string ResourceName(LPCSTR pszName)
{
    if (IS_INTRESOURCE(pszName))
        return std::to_string(reinterpret_cast<ULONG_PTR>(pszName));
    return pszName;
}

// The RCDATA resource of that name found by walking the module's resource
// directory, the case of the name ignored. The system's lookup searches
// the names by halves, which misses where the linker sorted them another
// way (a "_" sorts between the two letter cases); null when absent.
const void* ScanRcdata(HMODULE hModule, const char* pszName, DWORD& nSize)
{
    const auto* pBase = reinterpret_cast<const uint8_t*>(hModule);
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    if (!pBase || pDos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    if (directory.VirtualAddress == 0)
        return nullptr;
    const uint8_t* pRoot = pBase + directory.VirtualAddress;
    const auto entries = [](const uint8_t* pDirectory)
    {
        const auto* pHeader = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(pDirectory);
        return std::make_pair(reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(pHeader + 1),
                              size_t(pHeader->NumberOfNamedEntries) + pHeader->NumberOfIdEntries);
    };
    const auto [pTypes, nTypes] = entries(pRoot);
    for (size_t i = 0; i < nTypes; ++i)
    {
        if (pTypes[i].NameIsString || pTypes[i].Id != reinterpret_cast<ULONG_PTR>(RT_RCDATA) ||
            !pTypes[i].DataIsDirectory)
            continue;
        const auto [pNames, nNames] = entries(pRoot + pTypes[i].OffsetToDirectory);
        for (size_t j = 0; j < nNames; ++j)
        {
            if (!pNames[j].NameIsString || !pNames[j].DataIsDirectory)
                continue;
            const auto* pString = reinterpret_cast<const IMAGE_RESOURCE_DIR_STRING_U*>(pRoot + pNames[j].NameOffset);
            if (pString->Length != std::strlen(pszName) ||
                CompareStringOrdinal(pString->NameString, pString->Length, ToWide(pszName, CP_ACP).c_str(),
                                     -1, TRUE) != CSTR_EQUAL)
                continue;
            const auto [pLanguages, nLanguages] = entries(pRoot + pNames[j].OffsetToDirectory);
            if (nLanguages == 0 || pLanguages[0].DataIsDirectory)
                return nullptr;
            const auto* pData =
                reinterpret_cast<const IMAGE_RESOURCE_DATA_ENTRY*>(pRoot + pLanguages[0].OffsetToData);
            nSize = pData->Size;
            return pBase + pData->OffsetToData;
        }
    }
    return nullptr;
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
    {
        DWORD nSize = 0;
        const void* pData = IS_INTRESOURCE(pszName) ? nullptr : ScanRcdata(hModule, pszName, nSize);
        return pData ? new CResourceFile(nullptr, pData, nSize) : nullptr;
    }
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
