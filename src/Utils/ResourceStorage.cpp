/*
 * Presents the resources of the running program as a storage whose files are memory blocks.
 * Opening a name finds the resource, loads and locks it, and wraps the bytes in a file object that
 * holds the handle until it is closed. The search asks the system first and then walks the image's
 * resource directory itself. Listing names collects them once into a member and matches later
 * patterns against that list.
 */
#include "Engine/Utils/ResourceStorage.h"

#include <windows.h>

#include <utility>

#include "Engine/Utils/NamePattern.h"
#include "Engine/Utils/NamedResource.h"
#include "Engine/Utils/TextConversion.h"
#include "Utils/MemoryFile.h"

namespace Storage
{
namespace
{
// Ties the resource handle to the life of the file object. Copying is disabled because two objects
// would release the same handle.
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
    // A resource with a numeric id carries the number in the pointer itself, which must not be
    // read as text. Id 101 becomes "101".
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
    // The same list is passed on for each type, so a name used under two types appears twice.
    // Returning TRUE even when this inner call fails lets the remaining types be visited.
    EnumResourceNamesA(hModule, pszType, &CollectName, nParam);
    return TRUE;
}
} // namespace

HRSRC FindNamedResource(HMODULE hModule, const char* pszName, const char* pszType)
{
    // The system search uses upper-case names, so a name stored with lower-case letters can be
    // missed. The walk below covers that case.
    if (const HRSRC hInfo = FindResourceA(hModule, pszName, pszType))
        return hInfo;
    // The walk compares types by number and names by text, so it needs a textual name and a
    // numeric type.
    if (!pszName || IS_INTRESOURCE(pszName) || !IS_INTRESOURCE(pszType))
        return nullptr;

    // The directory walked by hand, names compared without case.
    const auto* pBase = reinterpret_cast<const uint8_t*>(hModule ? hModule : GetModuleHandleA(nullptr));
    // A module handle is the address where the image is mapped, so the headers can be read
    // straight from it.
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    if (pDos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE];
    // A zero address means that the image has no resources.
    if (directory.VirtualAddress == 0)
        return nullptr;
    const uint8_t* pRoot = pBase + directory.VirtualAddress;
    // A directory table is a header followed directly by its entries, those with names before
    // those with ids, so both counts are added. Offsets in the tables count from the resource root
    // and not from the image base.
    const auto entries = [pRoot](DWORD nOffset)
    {
        const auto* pHeader = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY*>(pRoot + nOffset);
        return std::make_pair(reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(pHeader + 1),
                              size_t(pHeader->NumberOfNamedEntries) + pHeader->NumberOfIdEntries);
    };
    const std::wstring wanted = ToWide(pszName, CP_ACP);
    // The tree has three levels: type, name and language. The table at offset 0 lists the types.
    const auto [pTypes, nTypes] = entries(0);
    for (size_t i = 0; i < nTypes; ++i)
    {
        if (pTypes[i].NameIsString || pTypes[i].Id != reinterpret_cast<ULONG_PTR>(pszType) ||
            !pTypes[i].DataIsDirectory)
            continue;
        const auto [pNames, nNames] = entries(pTypes[i].OffsetToDirectory);
        for (size_t j = 0; j < nNames; ++j)
        {
            if (!pNames[j].NameIsString || !pNames[j].DataIsDirectory)
                continue;
            // The stored name has a length and no terminating zero, so the length must go into the
            // comparison.
            const auto* pString = reinterpret_cast<const IMAGE_RESOURCE_DIR_STRING_U*>(pRoot + pNames[j].NameOffset);
            if (CompareStringOrdinal(pString->NameString, pString->Length, wanted.c_str(), int(wanted.size()), TRUE) !=
                CSTR_EQUAL)
                continue;
            // The first language listed is taken, without regard to the user's language.
            const auto [pLanguages, nLanguages] = entries(pNames[j].OffsetToDirectory);
            if (nLanguages == 0 || pLanguages[0].DataIsDirectory)
                return nullptr;
            // What the system's own search returns: the data entry.
            return reinterpret_cast<HRSRC>(const_cast<uint8_t*>(pRoot + pLanguages[0].OffsetToData));
        }
    }
    return nullptr;
}

ResourceBytes LoadFoundResource(HMODULE hModule, HRSRC hInfo)
{
    ResourceBytes bytes;
    if (!hInfo)
        return bytes;
    bytes.nSize = SizeofResource(hModule, hInfo);
    bytes.hData = LoadResource(hModule, hInfo);
    // Callers recognise failure by a null pData, which also covers a handle that did not load.
    bytes.pData = bytes.hData ? LockResource(bytes.hData) : nullptr;
    return bytes;
}

ResourceBytes LoadNamedResource(HMODULE hModule, const char* pszName, const char* pszType)
{
    return LoadFoundResource(hModule, FindNamedResource(hModule, pszName, pszType));
}

CResourceStorage::CResourceStorage() : m_hModule(GetModuleHandleA(nullptr)) {}

IStorageFile* CResourceStorage::OpenFile(const char* pszName)
{
    if (!pszName)
        return nullptr;
    // Opening looks among RT_RCDATA resources only, although listing collects names of every type.
    const ResourceBytes bytes = LoadNamedResource(static_cast<HMODULE>(m_hModule), pszName, RT_RCDATA);
    if (!bytes.pData)
        return nullptr;
    // The caller holds the new object until it passes it to CloseFile, which deletes it and so
    // releases the handle.
    return new CResourceFile(bytes.hData, bytes.pData, bytes.nSize);
}

void CResourceStorage::CloseFile(IStorageFile* pFile)
{
    delete pFile;
}

bool CResourceStorage::Enumerate(const char* pszPattern, std::vector<std::string>* pNames)
{
    std::regex pattern;
    // Compiling comes first, so a bad pattern returns before the resources are enumerated.
    if (!CompileNamePattern(pszPattern, "CResourceStorage::Enumerate", pattern))
        return false;

    // The list is filled on first use and then kept. As long as it is empty, each call enumerates
    // again.
    if (m_ResourceNames.empty())
        EnumResourceTypesA(static_cast<HMODULE>(m_hModule), &CollectNamesOfType,
                           reinterpret_cast<LONG_PTR>(&m_ResourceNames));

    return AppendMatches(
        pattern, m_ResourceNames, [](const std::string& name) -> const std::string& { return name; }, pNames);
}
} // namespace Storage
