// The texture loaders of the map classes: the format each role asks for by
// the file's extension, and the environment map's cube.

#include "Engine/Graphics/Effects/Map.h"

#include <algorithm>
#include <cctype>

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Graphics/TextureUtils.h"
#include "Engine/Utils/Log.h"
#include "Graphics/Effects/TextureLoading.h"

namespace
{
// These counts are shared by all maps of a kind and read at load time, so a change leaves textures
// that are already loaded as they are.
UINT s_nDiffuseMipLevels = 1;
UINT s_nDiffuseAlphaMipLevels = 1;
UINT s_nAlphaMipLevels = 1;
UINT s_nLightMipLevels = 1;

// From the last "." on, as written; "" without one.
std::string Extension(const std::string& name)
{
    // The whole name is searched, folders included: "dir.v2/stone" gives ".v2/stone".
    const size_t nDot = name.rfind('.');
    return nDot == std::string::npos ? std::string() : name.substr(nDot);
}

bool EndsInDdsAnyCase(const std::string& name)
{
    // Without this check, size() - 4 would wrap around for short names and substr would throw.
    if (name.size() < 4)
        return false;
    std::string end = name.substr(name.size() - 4);
    // The parameter is unsigned because std::tolower is undefined for negative char values.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return end == ".dds";
}

bool HasOwnAlpha(const std::string& extension)
{
    // Case counts here: ".TGA" is not taken as having its own alpha.
    return extension == ".png" || extension == ".tga" || extension == ".dds";
}

IDirect3DDevice9* Device()
{
    return CDeviceStateCache::Instance().GetDevice();
}

void CountLoadedBytes(UINT nBytes)
{
    CDeviceStateCache::Instance().AddLoadedTextureBytes(nBytes);
}

constexpr const char* kSourceName = "src/Graphics/TexMap";

// The alpha roles: a file without alpha of its own (".png", ".tga", ".dds"
// as written) gets its alpha from its colour.
IDirect3DTexture9* LoadWithAlpha(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info, UINT nMipLevels,
                                 D3DFORMAT (*choose)(IDirect3DDevice9*), bool bThreshold)
{
    // DDS files are loaded with D3DFMT_UNKNOWN rather than a chosen format; choose is called only
    // for the other files.
    const D3DFORMAT format = EndsInDdsAnyCase(info.name) ? D3DFMT_UNKNOWN : choose(Device());
    IDirect3DTexture9* pTexture = LoadTextureFromMemory(pData, nSize, info, nMipLevels, format);
    if (pTexture && !HasOwnAlpha(Extension(info.name)))
        MakeAlphaFromColour(pTexture, bThreshold);
    return pTexture;
}
} // namespace

void DiffuseMap::SetMipLevels(UINT nLevels)
{
    s_nDiffuseMipLevels = nLevels;
}

IDirect3DTexture9* DiffuseMap::LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info)
{
    const std::string extension = Extension(info.name);
    // The extension is compared as written: "wall.png" gets an alpha format, while "wall.jpg" and
    // "wall.PNG" get an opaque one.
    const D3DFORMAT format = extension == ".dds"                          ? D3DFMT_UNKNOWN
                             : extension == ".png" || extension == ".tga" ? ChooseAlphaFormat(Device())
                                                                          : ChooseOpaqueFormat(Device());
    return LoadTextureFromMemory(pData, nSize, info, s_nDiffuseMipLevels, format);
}

void DiffuseAlphaMap::SetMipLevels(UINT nLevels)
{
    s_nDiffuseAlphaMipLevels = nLevels;
}

IDirect3DTexture9* DiffuseAlphaMap::LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info)
{
    // Bit 0 of the address-mode word becomes the threshold switch for alpha made from colour. Load
    // must therefore store the word before it reaches this loader, as it does.
    return LoadWithAlpha(pData, nSize, info, s_nDiffuseAlphaMipLevels, &ChooseDiffuseAlphaFormat,
                         (GetAddressModeWord() & 1) != 0);
}

void DiffuseAlphaMap::LoadCombined(const TextureMapSource& source, const TextureImageBytes& images,
                                   CTextureCache& cache, const DiffuseMap* pColourSource)
{
    if (!pColourSource)
        return Load(source, images, cache, "");
    // The colour map's name serves as prefix, so each pairing has its own cache entry: "wall.tga"
    // with "mask.tga" is kept as "wall.tgamask.tga", and the same mask joined with another colour
    // map does not collide with it.
    Load(source, images, cache, pColourSource->GetName());
    // A texture from the cache was already joined when it was first loaded, so joining is left
    // out. Differing counts leave no clear pairing of frames.
    if (!WasLoadedHere() || GetTextureCount() != pColourSource->GetTextureCount() || GetTextureCount() == 0)
        return;
    for (int i = 0; i < GetTextureCount(); ++i)
    {
        auto* pOwn = static_cast<IDirect3DTexture9*>(GetTextures()[i]);
        auto* pColour = static_cast<IDirect3DTexture9*>(pColourSource->GetTextures()[i]);
        // GetType belongs to the interface that all textures share, so it can be asked before it
        // is known that both are plain 2D textures.
        if (pOwn->GetType() != D3DRTYPE_TEXTURE || pColour->GetType() != D3DRTYPE_TEXTURE)
            continue;
        // On failure the pair stays unjoined and the loop goes on; the lines below only work out
        // the reason for the log.
        if (CopyTexture(pOwn, pColour))
            continue;
        std::string line = "Can't combine two textures: '" + GetName() + "' and '" + pColourSource->GetName() + "'. ";
        if (pOwn->GetLevelCount() != pColour->GetLevelCount())
            line += "There are have different mipmap levels: " + std::to_string(pOwn->GetLevelCount()) + " and " +
                    std::to_string(pColour->GetLevelCount()) + ". ";
        D3DSURFACE_DESC own = {}, colour = {};
        pOwn->GetLevelDesc(0, &own);
        pColour->GetLevelDesc(0, &colour);
        if (own.Width != colour.Width || own.Height != colour.Height)
            line += "There are have different sizes: (" + std::to_string(own.Width) + ", " +
                    std::to_string(own.Height) + ") and (" + std::to_string(colour.Width) + ", " +
                    std::to_string(colour.Height) + ").";
        g_Log.Printf("%s\n", line.c_str());
    }
}

void AlphaMap::SetMipLevels(UINT nLevels)
{
    s_nAlphaMipLevels = nLevels;
}

IDirect3DTexture9* AlphaMap::LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info)
{
    // Unlike the DiffuseAlpha role, alpha made from colour is never thresholded here.
    return LoadWithAlpha(pData, nSize, info, s_nAlphaMipLevels, &ChooseAlphaFormat, false);
}

void LightMap::SetMipLevels(UINT nLevels)
{
    s_nLightMipLevels = nLevels;
}

IDirect3DTexture9* LightMap::LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info)
{
    // DDS files are again exempt from the chosen format, but only with a lower-case extension.
    const D3DFORMAT format = Extension(info.name) == ".dds" ? D3DFMT_UNKNOWN : ChooseLightMapFormat(Device());
    return LoadTextureFromMemory(pData, nSize, info, s_nLightMipLevels, format);
}

IDirect3DTexture9* EnvironmentMap::LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info)
{
    IDirect3DDevice9* pDevice = Device();
    // Cubes are kept in m_pCube and not returned. Null therefore does not mean failure here: Load
    // adds no frame, and GetTexture hands out the cube instead.
    if (!pDevice || IsUnreadableDdsFile(pData, nSize, info.name))
        return nullptr;
    std::string extension = Extension(info.name);
    // A name without a dot stands for its own extension, so a plain "dds" counts as DDS. Letter
    // case does not matter in this loader.
    extension = extension.empty() ? info.name : extension.substr(1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (extension == "DDS")
    {
        ComPtr<IDirect3DCubeTexture9> pCube;
        const HRESULT hr = D3DXCreateCubeTextureFromFileInMemory(pDevice, pData, UINT(nSize), pCube.GetAddressOf());
        if (FAILED(hr))
        {
            g_Log.Printf("Error creating EnvironmentMap %s: %s\n", info.name.c_str(), DXGetErrorString(hr));
            return nullptr;
        }
        m_pCube = pCube;
        CountLoadedBytes(GetCubeTextureBytes(pCube.Get()));
        CResourceManager::Instance().AddTexture(pCube.Get());
        // GetName is the prefixed first texture name, the same key that Load passes to
        // TakeRegisteredCube right after the first image.
        RegisterEnvironmentCube(GetName(), pCube.Get());
        return nullptr;
    }
    // Once the cube is finished, or could not be created, the remaining images of the list are
    // ignored.
    if (m_bCubeComplete)
        return nullptr;

    // More than six images means the first is a flat picture and the faces follow it. With exactly
    // six, the first serves both as flat picture and as face 0.
    const bool bLeadingImage = info.nTextureCount > 6;
    const D3DFORMAT format = ChooseOpaqueFormat(pDevice);
    ComPtr<IDirect3DTexture9> pTexture;
    if (info.nTextureIndex == 0)
    {
        const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
            pDevice, pData, UINT(nSize), info.nWidth, info.nHeight, 1, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
            D3DX_DEFAULT, 0, nullptr, nullptr, pTexture.GetAddressOf());
        if (!D3D_CHECK_AT(kSourceName, hr))
            g_Log.Printf("Error creating EnvironmentMap %s: %s\n", info.name.c_str(), DXGetErrorString(hr));
        else
            CountLoadedBytes(GetTextureBytes(pTexture.Get()));
        // The leading image belongs to no face, so the cube is not started yet.
        if (bLeadingImage)
            return pTexture.Detach();
    }
    if (!m_pCube)
    {
        // The first face to arrive creates the cube, with that image's width as the edge length
        // and a single mip level; later faces are loaded into the same cube.
        if (!CheckResultText(
                D3DXCreateCubeTexture(pDevice, info.nWidth, 1, 0, format, D3DPOOL_MANAGED, m_pCube.GetAddressOf()),
                "Warning: Can't create cube environment map!\n"))
        {
            // Keeps the remaining faces from trying to create the cube again.
            m_bCubeComplete = true;
            return nullptr;
        }
        CDeviceStateCache::Instance().AddCreatedTextureBytes(GetCubeTextureBytes(m_pCube.Get()));
        CResourceManager::Instance().AddTexture(m_pCube.Get());
    }
    // With seven images, index 3 is face 2; with six, index 3 is face 3.
    const int nFace = int(info.nTextureIndex) - (bLeadingImage ? 1 : 0);
    if (nFace >= 0 && nFace < 6)
    {
        ComPtr<IDirect3DSurface9> pFace;
        if (SUCCEEDED(m_pCube->GetCubeMapSurface(D3DCUBEMAP_FACES(nFace), 0, pFace.GetAddressOf())))
        {
            const HRESULT hr = D3DXLoadSurfaceFromFileInMemory(pFace.Get(), nullptr, nullptr, pData, UINT(nSize),
                                                               nullptr, D3DX_DEFAULT, 0, nullptr);
            if (!D3D_CHECK_AT(kSourceName, hr))
                g_Log.Printf("Error: %s\n", DXGetErrorString(hr));
        }
        // Load goes through the images in ascending order, so face 5 comes last. Registering the
        // cube lets other maps of the same name take it over; a list with fewer faces never gets
        // here.
        if (nFace == 5)
        {
            m_bCubeComplete = true;
            RegisterEnvironmentCube(GetName(), m_pCube.Get());
        }
    }
    // Detach hands the reference to the caller, and Load attaches it without adding another.
    return info.nTextureIndex == 0 ? pTexture.Detach() : nullptr;
}
