#pragma once
// Loading the textures of texture maps: DDS mip skipping, the format
// choosers, loads from memory with a half-size retry, alpha made from
// colour, the environment cube registry and the count of texture bytes.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

struct TextureLoadInfo
{
    uint32_t nWidth = 0;  // 0: the file decides
    uint32_t nHeight = 0; // 0: the file decides
    std::string name;     // the plain file name
    uint32_t nTextureCount = 1;
    uint32_t nTextureIndex = 0;
    uint32_t nMipLevelsToSkip = 0; // top levels of a DXT DDS file to drop
};

// Top levels to drop when a texture authored at that width is loaded at the
// other: ⌊log2(authored ÷ wanted)⌋ by integer division, 0 when either is 0.
uint32_t GetMipLevelsToSkip(uint32_t nAuthoredWidth, uint32_t nWidth);

// A smaller copy of a DXT-compressed DDS file without its top levels. False,
// leaving the copy alone, when nothing is dropped: not a DXT DDS file, a cube
// or volume file, a header whose sizes or mip count do not fit the file, a
// level whose sides are not whole blocks, or a rest of 128 bytes or less.
bool SkipDdsMipLevels(const uint8_t* pData, size_t nSize, uint32_t nLevels, std::vector<uint8_t>& reduced);

// The first candidate format the device takes as a texture, by its display
// mode (R5G6B5 or any other); D3DFMT_UNKNOWN (the file decides) when none.
D3DFORMAT ChooseAlphaFormat(IDirect3DDevice9* pDevice);
D3DFORMAT ChooseDiffuseAlphaFormat(IDirect3DDevice9* pDevice);
D3DFORMAT ChooseOpaqueFormat(IDirect3DDevice9* pDevice);
D3DFORMAT ChooseLightMapFormat(IDirect3DDevice9* pDevice);
// Whether the default adapter takes the format as a texture in its display
// mode (kept from the first call, or fetched again with refresh or when the
// device belongs to another Direct3D object).
bool IsTextureFormatUsable(IDirect3DDevice9* pDevice, D3DFORMAT format, bool bRefresh);

// Whether the bytes are a DDS file the extension library must not see
// (logged): a header cut short, more mip levels than its sides allow (it
// would loop over them for a minute), a pixel format it cannot be sized by,
// or faces, levels and slices that need more bytes than the file holds (it
// would read past the end).
bool IsUnreadableDdsFile(const uint8_t* pData, size_t nSize, const std::string& name);

// A managed texture from a whole image file on the state cache's device,
// counted as loaded. A failure is logged; a request of 2,048 or more a side
// is tried once more at half size. Null on failure.
IDirect3DTexture9* LoadTextureFromMemory(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info,
                                         UINT nMipLevels, D3DFORMAT format);

// Every level's alpha becomes its grey level (with threshold: 0 below grey 5,
// else full). Levels of formats without a layout are logged and left alone.
void MakeAlphaFromColour(IDirect3DTexture9* pTexture, bool bThreshold);

// Environment cubes by map name; the registry holds a reference on each.
IDirect3DCubeTexture9* FindEnvironmentCube(const std::string& name);
void RegisterEnvironmentCube(const std::string& name, IDirect3DCubeTexture9* pCube);
// Releases every registered cube (before the device goes).
void ClearEnvironmentCubes();

// The bytes of every texture the loaders have created.
class CResourceManager
{
public:
    static CResourceManager& Instance();
    // 2D and cube textures; any other type is logged and not counted.
    void AddTexture(IDirect3DBaseTexture9* pTexture);
    uint32_t GetTextureBytes() const { return m_nTextureBytes; }

private:
    CResourceManager() = default;
    uint32_t m_nTextureBytes = 0;
};
