// Textures read whole from the main storage.

#include "Engine/Graphics/DXUtil.h"

#include <algorithm>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/MetaStorage.h"
#include "Graphics/Effects/TextureLoading.h"

namespace
{
// Hands the whole file to create, which returns the texture or null.
template <class Create>
auto LoadFromStorage(const std::string& fileName, Create create) -> decltype(create(nullptr, 0u))
{
    // The file is open only while it is copied into memory. Its bytes live until create returns,
    // so create must not keep the pointer.
    Storage::CMainStorage& storage = GetMainStorage();
    Storage::IStorageFile* pFile = storage.OpenFile(fileName.c_str());
    if (!pFile)
        return nullptr;
    // A negative size counts as 0 and ends as an empty file, where the conversion to size_t would
    // ask for an enormous buffer.
    std::vector<uint8_t> data(static_cast<size_t>(std::max(pFile->GetSize(), 0)));
    const bool bRead = pFile->Read(data.data(), static_cast<int32_t>(data.size()));
    // Closed before the result of the read is looked at, so a failed read does not leave the file
    // open.
    storage.CloseFile(pFile);
    // The extension library loops for a minute over a DDS header that claims
    // billions of mip levels, and reads past the end of one that lies about
    // its sizes.
    if (!bRead || data.empty() || IsUnreadableDdsFile(data.data(), data.size(), fileName))
        return nullptr;
    return create(data.data(), static_cast<UINT>(data.size()));
}
} // namespace

namespace DXUtil
{
// Returns null for a missing, unreadable or refused file alike. The caller owns the texture that
// it gets and must release it.
IDirect3DTexture9* LoadTextureFromStorage(const std::string& fileName)
{
    return LoadFromStorage(fileName,
                           [](const void* pData, UINT nSize)
                           {
                               IDirect3DTexture9* pTexture = nullptr;
                               const HRESULT hr =
                                   CDeviceStateCache::Instance().CreateTextureFromFileInMemory(pData, nSize, &pTexture);
                               // This conditional also gives the lambda its return type, a texture
                               // pointer, which LoadFromStorage takes over as its own.
                               return SUCCEEDED(hr) ? pTexture : nullptr;
                           });
}

IDirect3DTexture9* LoadTextureFromStorageEx(const std::string& fileName, UINT nWidth, UINT nHeight, UINT nMipLevels,
                                            D3DFORMAT format, DWORD nUsage, D3DPOOL pool, DWORD nFilter,
                                            DWORD nMipFilter, D3DXIMAGE_INFO* pSourceInfo)
{
    // Capturing by reference is sound here because LoadFromStorage runs the lambda before it
    // returns, while the parameters still exist.
    return LoadFromStorage(fileName,
                           [&](const void* pData, UINT nSize)
                           {
                               IDirect3DTexture9* pTexture = nullptr;
                               // The order differs from this function's own parameters: usage
                               // comes before format here. The two filters have the same type, so
                               // swapping them would compile without complaint.
                               const HRESULT hr = CDeviceStateCache::Instance().CreateTextureFromFileInMemoryEx(
                                   pData, nSize, nWidth, nHeight, nMipLevels, nUsage, format, pool, nFilter, nMipFilter,
                                   pSourceInfo, &pTexture);
                               return SUCCEEDED(hr) ? pTexture : nullptr;
                           });
}

// Works like LoadTextureFromStorage but creates a cube texture.
IDirect3DCubeTexture9* LoadCubeTextureFromStorage(const std::string& fileName)
{
    return LoadFromStorage(fileName,
                           [](const void* pData, UINT nSize)
                           {
                               IDirect3DCubeTexture9* pTexture = nullptr;
                               const HRESULT hr = CDeviceStateCache::Instance().CreateCubeTextureFromFileInMemory(
                                   pData, nSize, &pTexture);
                               return SUCCEEDED(hr) ? pTexture : nullptr;
                           });
}

// Expects a name without its extension: "stone" tries "stone.dds", then "stone.tga", then
// "stone.png". The first that loads wins, not the first that exists, so a damaged .dds still falls
// back to the .tga. If none loads the result is null.
IDirect3DTexture9* LoadTextureAnyExtension(const std::string& baseName)
{
    for (const char* pszExtension : {".dds", ".tga", ".png"})
        if (IDirect3DTexture9* pTexture = LoadTextureFromStorage(baseName + pszExtension))
            return pTexture;
    return nullptr;
}
} // namespace DXUtil
