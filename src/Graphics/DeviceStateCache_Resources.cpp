// The counted creation calls of the device state cache and the byte sizes
// they count.

#include "Engine/Graphics/DeviceStateCache.h"

namespace
{
// Counted bytes of one level or surface, in unsigned 32-bit arithmetic.
unsigned GetLevelBytes(D3DFORMAT format, UINT nWidth, UINT nHeight)
{
    switch (format)
    {
    // DXT1 stores each block of 4 by 4 pixels in 8 bytes. A 256 by 256 level has 65536 / 16 = 4096
    // blocks, which gives 32768 bytes.
    case D3DFMT_DXT1: return (nWidth * nHeight / 16) * 8;
    // These formats take 16 bytes per block of 4 by 4 pixels, which comes to one byte per pixel:
    // 256 by 256 counts 65536 bytes.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5: return nWidth * nHeight;
    // A format that GetFormatBytesPerPixel does not list has a size of 0, so its levels add
    // nothing to the memory counters.
    default: return nWidth * nHeight * GetFormatBytesPerPixel(format);
    }
}

// The sum over all levels of a texture or of one cube face.
template <class Texture>
unsigned GetLevelSum(Texture* pTexture)
{
    unsigned nBytes = 0;
    // The count is asked of the finished texture, so a chain that the runtime generated is
    // measured at its real length.
    const DWORD nLevels = pTexture->GetLevelCount();
    for (DWORD i = 0; i < nLevels; ++i)
    {
        D3DSURFACE_DESC desc;
        // A level whose description cannot be read is left out of the sum and the loop goes on.
        // Three A8R8G8B8 levels of 4x4, 2x2 and 1x1 add up to 64 + 16 + 4 = 84 bytes.
        if (SUCCEEDED(pTexture->GetLevelDesc(i, &desc)))
            nBytes += GetLevelBytes(desc.Format, desc.Width, desc.Height);
    }
    return nBytes;
}
} // namespace

// Gives 0 for any format not listed. The DXT formats are among these, but GetLevelBytes handles
// them before it asks here, because their size per pixel is not a plain product of whole pixels.
unsigned GetFormatBytesPerPixel(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_G16R16F: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_R16F: return 2;
    default: return 0;
    }
}

// A null texture counts as 0 bytes, so the creation calls can pass on whatever pointer they
// received.
unsigned GetTextureBytes(IDirect3DTexture9* pTexture)
{
    return pTexture ? GetLevelSum(pTexture) : 0;
}

// The level sum describes one face, and the six faces of a cube texture share the same sizes and
// format, hence the factor. A single-level cube with an edge of 64 in A8R8G8B8 counts 6 * 16384 =
// 98304 bytes.
unsigned GetCubeTextureBytes(IDirect3DCubeTexture9* pTexture)
{
    return pTexture ? 6 * GetLevelSum(pTexture) : 0;
}

// Measures a single surface from its format, width and height alone, so a multisample type does
// not change the result. A null surface or a failed description gives 0.
unsigned GetSurfaceBytes(IDirect3DSurface9* pSurface)
{
    D3DSURFACE_DESC desc;
    if (!pSurface || FAILED(pSurface->GetDesc(&desc)))
        return 0;
    return GetLevelBytes(desc.Format, desc.Width, desc.Height);
}

// Creates the buffer on the device and counts the requested length, not what the driver really
// sets aside. Whoever frees the buffer has to hand the same length to ReleaseVertexBufferBytes to
// keep the counter level.
HRESULT CDeviceStateCache::CreateVertexBuffer(UINT nLength, DWORD nUsage, DWORD nFVF, D3DPOOL pool,
                                              IDirect3DVertexBuffer9** ppBuffer)
{
    // Without a device the call ends here: the output pointer is not written and no counter moves.
    // The other creation calls follow the same rule.
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = m_pDevice->CreateVertexBuffer(nLength, nUsage, nFVF, pool, ppBuffer, nullptr);
    // The output pointer is read only after success, since a failed call need not have written it.
    if (SUCCEEDED(hr) && *ppBuffer)
        AddVertexBufferBytes(nLength);
    return hr;
}

// Works like CreateVertexBuffer but feeds the index buffer counter, which ReleaseIndexBufferBytes
// brings down again. The length is in bytes, so the index format plays no part in the count.
HRESULT CDeviceStateCache::CreateIndexBuffer(UINT nLength, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DIndexBuffer9** ppBuffer)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = m_pDevice->CreateIndexBuffer(nLength, nUsage, format, pool, ppBuffer, nullptr);
    if (SUCCEEDED(hr) && *ppBuffer)
        AddIndexBufferBytes(nLength);
    return hr;
}

// Creates an empty texture and counts it by walking its levels afterwards. The arguments would not
// be enough: a level count of 0 asks Direct3D for the full chain, whose length is then known from
// the texture itself.
HRESULT CDeviceStateCache::CreateTexture(UINT nWidth, UINT nHeight, UINT nLevels, DWORD nUsage, D3DFORMAT format,
                                         D3DPOOL pool, IDirect3DTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = m_pDevice->CreateTexture(nWidth, nHeight, nLevels, nUsage, format, pool, ppTexture, nullptr);
    if (SUCCEEDED(hr))
        AddCreatedTextureBytes(GetTextureBytes(*ppTexture));
    return hr;
}

// The cube counterpart of CreateTexture. It adds to the same counter, with all six faces included.
HRESULT CDeviceStateCache::CreateCubeTexture(UINT nEdge, UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DCubeTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = m_pDevice->CreateCubeTexture(nEdge, nLevels, nUsage, format, pool, ppTexture, nullptr);
    if (SUCCEEDED(hr))
        AddCreatedTextureBytes(GetCubeTextureBytes(*ppTexture));
    return hr;
}

// Depth surfaces have no counter of their own and are added to the created textures. A 1024 by 768
// surface in D24S8 adds 1024 * 768 * 4 = 3145728 bytes.
HRESULT CDeviceStateCache::CreateDepthStencilSurface(UINT nWidth, UINT nHeight, D3DFORMAT format,
                                                     D3DMULTISAMPLE_TYPE multiSample, DWORD nQuality, BOOL bDiscard,
                                                     IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = m_pDevice->CreateDepthStencilSurface(nWidth, nHeight, format, multiSample, nQuality, bDiscard,
                                                            ppSurface, pSharedHandle);
    if (SUCCEEDED(hr))
        AddCreatedTextureBytes(GetSurfaceBytes(*ppSurface));
    return hr;
}

// D3DX may adjust the requested size, level count or format to what the device supports, so the
// bytes are taken from the texture that came back and not from the arguments.
HRESULT CDeviceStateCache::CreateTextureD3DX(UINT nWidth, UINT nHeight, UINT nLevels, DWORD nUsage, D3DFORMAT format,
                                             D3DPOOL pool, IDirect3DTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = D3DXCreateTexture(m_pDevice, nWidth, nHeight, nLevels, nUsage, format, pool, ppTexture);
    if (SUCCEEDED(hr))
        AddCreatedTextureBytes(GetTextureBytes(*ppTexture));
    return hr;
}

// Callers choose only edge and format. The rest is fixed to one level, no usage flags and the
// managed pool, whose resources survive a device reset without being released first.
HRESULT CDeviceStateCache::CreateCubeTextureD3DX(UINT nEdge, D3DFORMAT format, IDirect3DCubeTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = D3DXCreateCubeTexture(m_pDevice, nEdge, 1, 0, format, D3DPOOL_MANAGED, ppTexture);
    if (SUCCEEDED(hr))
        AddCreatedTextureBytes(GetCubeTextureBytes(*ppTexture));
    return hr;
}

// Decodes an image held in memory and adds it to the loaded counter, which is kept apart from the
// textures created empty. Colour key and palette are not offered to the caller.
HRESULT CDeviceStateCache::CreateTextureFromFileInMemoryEx(LPCVOID pData, UINT nSize, UINT nWidth, UINT nHeight,
                                                           UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
                                                           DWORD nFilter, DWORD nMipFilter, D3DXIMAGE_INFO* pInfo,
                                                           IDirect3DTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    // The 0 after the filters is the colour key and switches keying off; the null pointer after
    // the image info means no palette is returned.
    const HRESULT hr =
        D3DXCreateTextureFromFileInMemoryEx(m_pDevice, pData, nSize, nWidth, nHeight, nLevels, nUsage, format, pool,
                                            nFilter, nMipFilter, 0, pInfo, nullptr, ppTexture);
    if (SUCCEEDED(hr))
        AddLoadedTextureBytes(GetTextureBytes(*ppTexture));
    return hr;
}

// D3DX takes size, levels and format from the image here, so the finished texture is the one place
// to read the byte count from.
HRESULT CDeviceStateCache::CreateTextureFromFileInMemory(LPCVOID pData, UINT nSize, IDirect3DTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = D3DXCreateTextureFromFileInMemory(m_pDevice, pData, nSize, ppTexture);
    if (SUCCEEDED(hr))
        AddLoadedTextureBytes(GetTextureBytes(*ppTexture));
    return hr;
}

HRESULT CDeviceStateCache::CreateTextureFromFile(const char* pszFile, IDirect3DTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = D3DXCreateTextureFromFileA(m_pDevice, pszFile, ppTexture);
    if (SUCCEEDED(hr))
        AddLoadedTextureBytes(GetTextureBytes(*ppTexture));
    return hr;
}

// Unlike the in-memory version, this one passes the caller's colour key and palette through to
// D3DX.
HRESULT CDeviceStateCache::CreateTextureFromFileEx(const char* pszFile, UINT nWidth, UINT nHeight, UINT nLevels,
                                                   DWORD nUsage, D3DFORMAT format, D3DPOOL pool, DWORD nFilter,
                                                   DWORD nMipFilter, D3DCOLOR colourKey, D3DXIMAGE_INFO* pInfo,
                                                   PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = D3DXCreateTextureFromFileExA(m_pDevice, pszFile, nWidth, nHeight, nLevels, nUsage, format, pool,
                                                    nFilter, nMipFilter, colourKey, pInfo, pPalette, ppTexture);
    if (SUCCEEDED(hr))
        AddLoadedTextureBytes(GetTextureBytes(*ppTexture));
    return hr;
}

// Loads from a resource of the given module and counts the result like a texture loaded from a
// file.
HRESULT CDeviceStateCache::CreateTextureFromResource(HMODULE hModule, const char* pszResource,
                                                     IDirect3DTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = D3DXCreateTextureFromResourceA(m_pDevice, hModule, pszResource, ppTexture);
    if (SUCCEEDED(hr))
        AddLoadedTextureBytes(GetTextureBytes(*ppTexture));
    return hr;
}

HRESULT CDeviceStateCache::CreateTextureFromResourceEx(HMODULE hModule, const char* pszResource, UINT nWidth,
                                                       UINT nHeight, UINT nLevels, DWORD nUsage, D3DFORMAT format,
                                                       D3DPOOL pool, DWORD nFilter, DWORD nMipFilter,
                                                       D3DCOLOR colourKey, D3DXIMAGE_INFO* pInfo,
                                                       PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr =
        D3DXCreateTextureFromResourceExA(m_pDevice, hModule, pszResource, nWidth, nHeight, nLevels, nUsage, format,
                                         pool, nFilter, nMipFilter, colourKey, pInfo, pPalette, ppTexture);
    if (SUCCEEDED(hr))
        AddLoadedTextureBytes(GetTextureBytes(*ppTexture));
    return hr;
}

// Adds to the loaded counter with the cube size function, so that all six faces are counted and
// not just one.
HRESULT CDeviceStateCache::CreateCubeTextureFromFileInMemory(LPCVOID pData, UINT nSize,
                                                             IDirect3DCubeTexture9** ppTexture)
{
    if (!m_pDevice)
        return D3DERR_INVALIDCALL;
    const HRESULT hr = D3DXCreateCubeTextureFromFileInMemory(m_pDevice, pData, nSize, ppTexture);
    if (SUCCEEDED(hr))
        AddLoadedTextureBytes(GetCubeTextureBytes(*ppTexture));
    return hr;
}

void CDeviceStateCache::AddVertexBufferBytes(UINT nBytes)
{
    AddBytes(m_nVertexBufferMemory, nBytes);
}

void CDeviceStateCache::AddIndexBufferBytes(UINT nBytes)
{
    AddBytes(m_nIndexBufferMemory, nBytes);
}

void CDeviceStateCache::AddCreatedTextureBytes(UINT nBytes)
{
    AddBytes(m_nCreatedTextureMemory, nBytes);
}

void CDeviceStateCache::AddLoadedTextureBytes(UINT nBytes)
{
    AddBytes(m_nLoadedTextureMemory, nBytes);
}

// Takes back what AddVertexBufferBytes counted. The negation is unsigned: 0u - 256 is 4294967040,
// and adding that to a counter of 1000 wraps round to 744.
void CDeviceStateCache::ReleaseVertexBufferBytes(UINT nBytes)
{
    AddBytes(m_nVertexBufferMemory, 0u - nBytes);
}

void CDeviceStateCache::ReleaseIndexBufferBytes(UINT nBytes)
{
    AddBytes(m_nIndexBufferMemory, 0u - nBytes);
}

// Moves one category counter and the overall total by the same amount. Changing a counter without
// going through here would break the match between the total and the sum of its categories.
void CDeviceStateCache::AddBytes(int32_t& nCounter, UINT nBytes)
{
    // Wrapping 32-bit arithmetic, so a release is an addition of -n.
    nCounter = static_cast<int32_t>(static_cast<uint32_t>(nCounter) + nBytes);
    // The sum is formed unsigned because signed overflow is undefined in C++, while unsigned
    // arithmetic wraps.
    m_nTotalMemory = static_cast<int32_t>(static_cast<uint32_t>(m_nTotalMemory) + nBytes);
}
