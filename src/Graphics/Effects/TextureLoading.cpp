/*
 * Turns image files held in memory into managed Direct3D 9 textures and picks the pixel formats
 * they are created in. A load first rejects DDS files whose header does not match their size, then
 * may cut top mip levels from a copy of the file, and only then hands the bytes to D3DX, with one
 * retry at half size. Successful loads are added to the byte counts of the state cache and of the
 * resource manager. Apart from loading, the code rewrites alpha from colour in existing textures
 * and keeps a registry of environment cubes by name.
 */
#include "Graphics/Effects/TextureLoading.h"

#include <d3dx9.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Engine/Graphics/CheckResult.h"
#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Log.h"

namespace
{
// DDS header offsets (after the four-byte magic, the header is 124 bytes).
constexpr size_t kDdsHeaderBytes = 128;
// The offsets count from the start of the file, magic included, so they are added directly to the
// file pointer.
constexpr size_t kHeightAt = 12, kWidthAt = 16, kDepthAt = 24, kMipCountAt = 28, kPixelFlagsAt = 80, kFourCcAt = 84,
                 kBitCountAt = 88, kCaps2At = 112;
constexpr uint32_t kPixelFlagFourCc = 0x4;
constexpr uint32_t kCaps2CubeMap = 0x200, kCaps2FirstFace = 0x400, kCaps2LastFace = 0x8000, kCaps2Volume = 0x200000;
// Where MakeAlphaFromColour's messages say they come from.
constexpr const char* kSourceName = "src/Graphics/TexMap";

// The copy avoids an unaligned read through a cast pointer. DDS fields are little-endian, as is
// the platform, so no bytes are swapped.
uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void Write32(uint8_t* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// A channel is read as (pixel & mask) >> shift. A mask of 0 means that the format lacks that
// channel.
struct PixelFormatLayout
{
    D3DFORMAT format;
    uint32_t nBits;
    uint32_t alphaMask, alphaShift, redMask, redShift, greenMask, greenShift, blueMask, blueShift;
};

const PixelFormatLayout kLayouts[] = {
    {D3DFMT_A8R8G8B8, 32, 0xFF000000, 24, 0xFF0000, 16, 0xFF00, 8, 0xFF, 0},
    {D3DFMT_X8R8G8B8, 32, 0xFF000000, 24, 0xFF0000, 16, 0xFF00, 8, 0xFF, 0},
    {D3DFMT_R5G6B5, 16, 0, 0, 0xF800, 11, 0x7E0, 5, 0x1F, 0},
    {D3DFMT_X1R5G5B5, 16, 0, 0, 0x7C00, 10, 0x3E0, 5, 0x1F, 0},
    {D3DFMT_A4R4G4B4, 16, 0xF000, 12, 0xF00, 8, 0xF0, 4, 0xF, 0},
    {D3DFMT_A8, 8, 0xFF, 0, 0, 0, 0, 0, 0, 0},
    {D3DFMT_A8R3G3B2, 16, 0xFF00, 8, 0xE0, 5, 0x1C, 2, 0x3, 0},
};

const PixelFormatLayout* FindLayout(D3DFORMAT format)
{
    for (const PixelFormatLayout& layout : kLayouts)
        if (layout.format == format)
            return &layout;
    return nullptr;
}

// Grey is the plain average of the raw channel values, not scaled to a common width. In A8R8G8B8
// the pixel 0x00204060 gives (32 + 64 + 96) / 3 = 64, so the result is 0x40204060, or 0xFF204060
// with the threshold. A format without alpha bits gets its pixel back unchanged, since the final
// mask is 0.
uint32_t ApplyAlpha(uint32_t nPixel, const PixelFormatLayout& l, bool bThreshold)
{
    const uint32_t grey = (((nPixel & l.redMask) >> l.redShift) + ((nPixel & l.greenMask) >> l.greenShift) +
                           ((nPixel & l.blueMask) >> l.blueShift)) /
                          3;
    const uint32_t alpha = bThreshold ? (grey < 5 ? 0 : l.alphaMask >> l.alphaShift) : grey;
    return (nPixel & ~l.alphaMask) | ((alpha << l.alphaShift) & l.alphaMask);
}

// List order is preference order. If the display mode cannot be read, the zeroed format selects
// the second list. The refresh is limited to the first candidate on an R5G6B5 display, so one call
// fetches the adapter mode again at most once for it.
D3DFORMAT ChooseFrom(IDirect3DDevice9* pDevice, const std::vector<D3DFORMAT>& r5g6b5,
                     const std::vector<D3DFORMAT>& other, bool bRefreshFirstOn565)
{
    if (!pDevice)
        return D3DFMT_UNKNOWN;
    D3DDISPLAYMODE mode = {};
    pDevice->GetDisplayMode(0, &mode);
    const bool b565 = mode.Format == D3DFMT_R5G6B5;
    const std::vector<D3DFORMAT>& candidates = b565 ? r5g6b5 : other;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (IsTextureFormatUsable(pDevice, candidates[i], b565 && bRefreshFirstOn565 && i == 0))
            return candidates[i];
    return D3DFMT_UNKNOWN;
}

// The cache of IsTextureFormatUsable.
IDirect3D9* s_pCheckedDirect3D = nullptr; // compared only, never used
// The adapter mode that goes with the pointer above; the two are updated together.
D3DDISPLAYMODE s_CheckedMode = {};

// Without a device this fails like any Direct3D call, so callers have one error path. Managed
// textures keep a system memory copy and survive a device reset.
HRESULT CreateFromMemory(const uint8_t* pData, size_t nSize, UINT nWidth, UINT nHeight, UINT nMipLevels,
                         D3DFORMAT format, IDirect3DTexture9** ppTexture)
{
    IDirect3DDevice9* pDevice = CDeviceStateCache::Instance().GetDevice();
    if (!pDevice)
        return D3DERR_INVALIDCALL;
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pData, UINT(nSize), nWidth, nHeight, nMipLevels, 0, format,
                                               D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                               ppTexture);
}

// Wine's extension library loops for tens of seconds over a DDS header that
// claims billions of mip levels; no chain has more than its sides allow.
bool HasImpossibleMipCount(const uint8_t* pData)
{
    // Each halving of the longer side allows one more level: 256 × 64 halves eight times to reach
    // 1, so nine levels pass and ten do not. A count of 0 passes too.
    uint32_t nSide = std::max(Read32(pData + kHeightAt), Read32(pData + kWidthAt)), nMostLevels = 1;
    while (nSide > 1)
        nSide >>= 1, ++nMostLevels;
    return Read32(pData + kMipCountAt) > nMostLevels;
}

// Bytes of one pixel, or of one 4 × 4 block (bBlocks), of a DDS pixel
// format; 0 for a format the loader cannot size.
uint32_t DdsUnitBytes(const uint8_t* pData, bool& bBlocks)
{
    bBlocks = false;
    if (!(Read32(pData + kPixelFlagsAt) & kPixelFlagFourCc))
    {
        // Uncompressed formats are sized by bit count alone; a count outside this list gives 0,
        // which the caller reports as an unknown format.
        const uint32_t nBits = Read32(pData + kBitCountAt);
        return nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32 || nBits == 64 ? nBits / 8 : 0;
    }
    struct FourCcUnit
    {
        uint32_t nFourCc;
        bool bBlocks;
        uint32_t nBytes;
    };
    // The compressed codes, then the D3DFORMAT numbers a DDS file may carry.
    static const FourCcUnit kUnits[] = {
        {MAKEFOURCC('D', 'X', 'T', '1'), true, 8},   {MAKEFOURCC('D', 'X', 'T', '2'), true, 16},
        {MAKEFOURCC('D', 'X', 'T', '3'), true, 16},  {MAKEFOURCC('D', 'X', 'T', '4'), true, 16},
        {MAKEFOURCC('D', 'X', 'T', '5'), true, 16},  {MAKEFOURCC('U', 'Y', 'V', 'Y'), false, 2},
        {MAKEFOURCC('Y', 'U', 'Y', '2'), false, 2},  {MAKEFOURCC('R', 'G', 'B', 'G'), false, 2},
        {MAKEFOURCC('G', 'R', 'G', 'B'), false, 2},  {D3DFMT_A16B16G16R16, false, 8},
        {D3DFMT_Q16W16V16U16, false, 8},             {D3DFMT_R16F, false, 2},
        {D3DFMT_G16R16F, false, 4},                  {D3DFMT_A16B16G16R16F, false, 8},
        {D3DFMT_R32F, false, 4},                     {D3DFMT_G32R32F, false, 8},
        {D3DFMT_A32B32G32R32F, false, 16},           {D3DFMT_CxV8U8, false, 2},
    };
    const uint32_t nFourCc = Read32(pData + kFourCcAt);
    for (const FourCcUnit& unit : kUnits)
        if (unit.nFourCc == nFourCc)
        {
            bBlocks = unit.bBlocks;
            return unit.nBytes;
        }
    return 0;
}

// The bytes every face and level of the file's header takes; a double, as
// the sides of a crafted header overflow any integer product.
double DdsImageBytes(const uint8_t* pData, uint32_t nUnitBytes, bool bBlocks)
{
    const uint32_t nCaps2 = Read32(pData + kCaps2At);
    uint32_t nFaces = 1;
    if (nCaps2 & kCaps2CubeMap)
    {
        // Six flag bits, one for each face, run from 0x400 to 0x8000. A cube file that sets none
        // of them is counted with all six faces.
        nFaces = 0;
        for (uint32_t nBit = kCaps2FirstFace; nBit <= kCaps2LastFace; nBit <<= 1)
            nFaces += (nCaps2 & nBit) ? 1 : 0;
        nFaces = nFaces ? nFaces : 6;
    }
    const bool bVolume = (nCaps2 & kCaps2Volume) != 0;
    const uint32_t nMips = std::max(1u, Read32(pData + kMipCountAt));
    double fBytes = 0;
    double w = Read32(pData + kWidthAt), h = Read32(pData + kHeightAt);
    double d = bVolume ? std::max(1u, Read32(pData + kDepthAt)) : 1;
    for (uint32_t m = 0; m < nMips; ++m)
    {
        // Compressed levels take whole blocks, at least one each way. An 8 × 8 DXT1 image with
        // four levels needs 32 + 8 + 8 + 8 = 56 bytes. The loop stays short because the caller has
        // already refused mip counts beyond what the sides allow, which is 32 at most.
        const double fLevel = bBlocks ? std::max(1.0, std::ceil(w / 4)) * std::max(1.0, std::ceil(h / 4)) * nUnitBytes
                                      : w * h * nUnitBytes;
        fBytes += fLevel * d;
        w = std::max(1.0, std::floor(w / 2)), h = std::max(1.0, std::floor(h / 2)), d = std::max(1.0, std::floor(d / 2));
    }
    return fBytes * nFaces;
}

void CountLoaded(IDirect3DTexture9* pTexture)
{
    CDeviceStateCache::Instance().AddLoadedTextureBytes(GetTextureBytes(pTexture));
    CResourceManager::Instance().AddTexture(pTexture);
}

std::map<std::string, ComPtr<IDirect3DCubeTexture9>>& EnvironmentCubes()
{
    // Built on first use; the ComPtr values hold the references until the map is cleared.
    static std::map<std::string, ComPtr<IDirect3DCubeTexture9>> s_Cubes;
    return s_Cubes;
}
} // namespace

bool IsUnreadableDdsFile(const uint8_t* pData, size_t nSize, const std::string& name)
{
    // Files of other kinds are not judged here and go on to the loader.
    if (!pData || nSize < 4 || std::memcmp(pData, "DDS ", 4) != 0)
        return false;
    // Comes before the other checks, as they read header fields, and it keeps the later nSize -
    // kDdsHeaderBytes from wrapping around.
    if (nSize < kDdsHeaderBytes)
    {
        g_Log.Printf("Error loading texture %s: its DDS header is cut short (%u bytes)\n", name.c_str(),
                     unsigned(nSize));
        return true;
    }
    if (HasImpossibleMipCount(pData))
    {
        g_Log.Printf("Error loading texture %s: its DDS header claims %u mip levels\n", name.c_str(),
                     Read32(pData + kMipCountAt));
        return true;
    }
    bool bBlocks = false;
    const uint32_t nUnitBytes = DdsUnitBytes(pData, bBlocks);
    if (nUnitBytes == 0)
    {
        g_Log.Printf("Error loading texture %s: its DDS pixel format is none the loader knows\n", name.c_str());
        return true;
    }
    const double fNeeded = DdsImageBytes(pData, nUnitBytes, bBlocks);
    if (fNeeded > double(nSize - kDdsHeaderBytes))
    {
        g_Log.Printf("Error loading texture %s: its DDS header claims %.0f bytes of images, the file holds %u\n",
                     name.c_str(), fNeeded, unsigned(nSize - kDdsHeaderBytes));
        return true;
    }
    return false;
}

// Counts how often the ratio can be halved: 1024 to 256 gives 4 and so 2 levels, 1024 to 300 gives
// 3 and so 1. A wanted width above the authored one gives 0.
uint32_t GetMipLevelsToSkip(uint32_t nAuthoredWidth, uint32_t nWidth)
{
    if (nWidth == 0)
        return 0;
    uint32_t nRatio = nAuthoredWidth / nWidth, nLevels = 0;
    while (nRatio > 1)
        nRatio >>= 1, ++nLevels;
    return nLevels;
}

bool SkipDdsMipLevels(const uint8_t* pData, size_t nSize, uint32_t nLevels, std::vector<uint8_t>& reduced)
{
    if (!pData || nSize <= kDdsHeaderBytes || nLevels == 0 || std::memcmp(pData, "DDS ", 4) != 0 ||
        std::memcmp(pData + kFourCcAt, "DXT", 3) != 0)
        return false;
    if (Read32(pData + kCaps2At) & (kCaps2CubeMap | kCaps2Volume))
        return false;
    const bool bDxt1 = pData[kFourCcAt + 3] == '1';
    // A DXT1 block of 4 × 4 pixels takes 8 bytes, the other DXT kinds 16.
    const uint64_t nBlockBytes = bDxt1 ? 8 : 16;
    uint32_t nHeight = Read32(pData + kHeightAt), nWidth = Read32(pData + kWidthAt);
    uint32_t nMips = Read32(pData + kMipCountAt);
    if (nWidth == 0 || nHeight == 0 || nMips == 0 || nMips > 32)
        return false;

    // The whole chain as the header tells it must lie in the file.
    uint64_t nChain = 0;
    for (uint32_t w = nWidth, h = nHeight, m = 0; m < nMips; ++m, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
        nChain += uint64_t(std::max(1u, (w + 3) / 4)) * std::max(1u, (h + 3) / 4) * nBlockBytes;
    if (nChain > nSize - kDdsHeaderBytes)
        return false;

    uint64_t nSkipped = 0;
    // Stops early at the last level, which is kept whatever nLevels says. For a 256 × 256 DXT1
    // file with nine levels and nLevels 2, it skips 64 × 64 × 8 + 32 × 32 × 8 = 40,960 bytes and
    // leaves 64 × 64 with seven levels.
    for (uint32_t n = 0; n < nLevels && nMips > 1; ++n)
    {
        // A level of part blocks keeps its data: its size is not width × height / 2.
        if (nWidth < 4 || nHeight < 4 || nWidth % 4 || nHeight % 4)
            break;
        nSkipped += uint64_t(nWidth / 4) * (nHeight / 4) * nBlockBytes;
        nWidth = std::max(1u, nWidth / 2);
        nHeight = std::max(1u, nHeight / 2);
        --nMips;
    }
    // The subtraction cannot wrap, because the skipped levels are part of the chain already found
    // to fit in the file.
    if (nSkipped == 0 || nSize - nSkipped <= kDdsHeaderBytes)
        return false;
    reduced.assign(pData, pData + kDdsHeaderBytes);
    Write32(reduced.data() + kHeightAt, nHeight);
    Write32(reduced.data() + kWidthAt, nWidth);
    Write32(reduced.data() + kMipCountAt, nMips);
    // Everything after the dropped levels is copied, including bytes that follow the last level.
    reduced.insert(reduced.end(), pData + kDdsHeaderBytes + nSkipped, pData + nSize);
    return true;
}

bool IsTextureFormatUsable(IDirect3DDevice9* pDevice, D3DFORMAT format, bool bRefresh)
{
    ComPtr<IDirect3D9> pDirect3D;
    if (!pDevice || FAILED(pDevice->GetDirect3D(pDirect3D.GetAddressOf())))
        return false;
    // The mode is fetched only when needed, so a display mode change goes unnoticed until a caller
    // asks for a refresh or another Direct3D object appears.
    if (bRefresh || pDirect3D.Get() != s_pCheckedDirect3D)
    {
        s_pCheckedDirect3D = pDirect3D.Get();
        pDirect3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &s_CheckedMode);
    }
    return SUCCEEDED(pDirect3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, s_CheckedMode.Format, 0,
                                                  D3DRTYPE_TEXTURE, format));
}

D3DFORMAT ChooseAlphaFormat(IDirect3DDevice9* pDevice)
{
    // An R5G6B5 display tries the 16-bit formats first, other displays the 32-bit one.
    return ChooseFrom(pDevice, {D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2, D3DFMT_A8R8G8B8},
                      {D3DFMT_A8R8G8B8, D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4}, false);
}

D3DFORMAT ChooseDiffuseAlphaFormat(IDirect3DDevice9* pDevice)
{
    // The R5G6B5 list has no 32-bit fallback, so D3DFMT_UNKNOWN comes back there if neither 16-bit
    // format is taken.
    return ChooseFrom(pDevice, {D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2}, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A8R3G3B2},
                      false);
}

D3DFORMAT ChooseOpaqueFormat(IDirect3DDevice9* pDevice)
{
    return ChooseFrom(pDevice, {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R3G3B2},
                      {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R3G3B2}, true);
}

D3DFORMAT ChooseLightMapFormat(IDirect3DDevice9* pDevice)
{
    // Formats with alpha lead both lists; those without are a fallback.
    return ChooseFrom(pDevice, {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_R3G3B2},
                      {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8}, true);
}

IDirect3DTexture9* LoadTextureFromMemory(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info,
                                         UINT nMipLevels, D3DFORMAT format)
{
    // Checked before anything reads the file: the extension library trusts
    // the header's sizes and reads past the end of a file that lies.
    if (IsUnreadableDdsFile(pData, nSize, info.name))
        return nullptr;
    // Must outlive both load attempts, because pData may point into it from here on.
    std::vector<uint8_t> reduced;
    if (info.nMipLevelsToSkip > 0 && SkipDdsMipLevels(pData, nSize, info.nMipLevelsToSkip, reduced))
    {
        pData = reduced.data();
        nSize = reduced.size();
    }
    ComPtr<IDirect3DTexture9> pTexture;
    HRESULT hr = CreateFromMemory(pData, nSize, info.nWidth, info.nHeight, nMipLevels, format, pTexture.GetAddressOf());
    if (SUCCEEDED(hr))
    {
        CountLoaded(pTexture.Get());
        return pTexture.Detach();
    }
    g_Log.Printf("Error loading texture %s: %s\n", info.name.c_str(), DXGetErrorString(hr));
    // One side of 2,048 or more is enough for the retry, and both are halved: 4096 × 1024 is tried
    // again as 2048 × 512. Sides of 0, where the file decides, count as small, so such a load is
    // not retried.
    if (info.nWidth < 2048 && info.nHeight < 2048)
        return nullptr;
    hr = CreateFromMemory(pData, nSize, info.nWidth / 2, info.nHeight / 2, nMipLevels, format,
                          pTexture.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && pTexture)
    {
        CountLoaded(pTexture.Get());
        g_Log.Printf("Trying to load half sized texture: %s\n", "SUCCEEDED");
        // Detach passes the reference to the caller, who has to release it.
        return pTexture.Detach();
    }
    g_Log.Printf("Trying to load half sized texture: %s\n", "FAILED");
    g_Log.Printf("Error: %s\n", DXGetErrorString(hr));
    return nullptr;
}

void MakeAlphaFromColour(IDirect3DTexture9* pTexture, bool bThreshold)
{
    if (!pTexture)
        return;
    for (DWORD nLevel = 0; nLevel < pTexture->GetLevelCount(); ++nLevel)
    {
        D3DSURFACE_DESC desc;
        if (FAILED(pTexture->GetLevelDesc(nLevel, &desc)))
            continue;
        const PixelFormatLayout* pLayout = FindLayout(desc.Format);
        if (!pLayout)
        {
            // Levels of one texture share a format, so there is no point in trying the rest.
            LOG_ERROR_AT(kSourceName);
            return;
        }
        D3DLOCKED_RECT locked;
        if (!D3D_CHECK_AT(kSourceName, pTexture->LockRect(nLevel, &locked, nullptr, 0)))
            continue;
        auto* pRow = static_cast<uint8_t*>(locked.pBits);
        // Rows advance by the pitch, which may be larger than the width in bytes. The test on
        // nBits leaves 8-bit A8 levels as they are, since they hold no colour to take a grey from.
        for (UINT y = 0; y < desc.Height && pLayout->nBits > 8; ++y, pRow += locked.Pitch)
            for (UINT x = 0; x < desc.Width; ++x)
            {
                if (pLayout->nBits == 32)
                {
                    auto* p = reinterpret_cast<uint32_t*>(pRow) + x;
                    *p = ApplyAlpha(*p, *pLayout, bThreshold);
                }
                else
                {
                    auto* p = reinterpret_cast<uint16_t*>(pRow) + x;
                    *p = uint16_t(ApplyAlpha(*p, *pLayout, bThreshold));
                }
            }
        // Pairs with the successful lock above; a level that failed to lock has already been
        // skipped.
        pTexture->UnlockRect(nLevel);
    }
}

IDirect3DCubeTexture9* FindEnvironmentCube(const std::string& name)
{
    // Uses find and not the index operator, so asking for an unknown name adds no empty entry. The
    // caller gets no reference of its own, and the pointer holds only while the cube stays
    // registered.
    const auto& cubes = EnvironmentCubes();
    const auto it = cubes.find(name);
    return it == cubes.end() ? nullptr : it->second.Get();
}

void RegisterEnvironmentCube(const std::string& name, IDirect3DCubeTexture9* pCube)
{
    // Registering a name again replaces the earlier cube and drops the registry's reference to it.
    EnvironmentCubes()[name] = pCube;
}

void ClearEnvironmentCubes()
{
    EnvironmentCubes().clear();
}

CResourceManager& CResourceManager::Instance()
{
    static CResourceManager s_Manager;
    return s_Manager;
}

void CResourceManager::AddTexture(IDirect3DBaseTexture9* pTexture)
{
    if (!pTexture)
        return;
    const D3DRESOURCETYPE type = pTexture->GetType();
    // The leading :: is needed, because the member GetTextureBytes, which takes no arguments,
    // hides the free function inside this class.
    if (type == D3DRTYPE_TEXTURE)
        m_nTextureBytes += ::GetTextureBytes(static_cast<IDirect3DTexture9*>(pTexture));
    else if (type == D3DRTYPE_CUBETEXTURE)
        m_nTextureBytes += GetCubeTextureBytes(static_cast<IDirect3DCubeTexture9*>(pTexture));
    else
        g_Log.Printf("CResourceManager: unknown texture type: %u\n", unsigned(type));
}
