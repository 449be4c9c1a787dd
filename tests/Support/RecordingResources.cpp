#include "Support/RecordingResources.h"

#include <algorithm>
#include <cstring>

namespace
{
bool IsBlockCompressed(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

UINT BitsPerPixel(D3DFORMAT format)
{
    switch (format)
    {
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_P8:
    case D3DFMT_A4L4:
    case D3DFMT_R3G3B2: return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
    case D3DFMT_A8P8:
    case D3DFMT_L16:
    case D3DFMT_V8U8:
    case D3DFMT_R16F:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1: return 16;
    case D3DFMT_R8G8B8: return 24;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
    case D3DFMT_Q16W16V16U16: return 64;
    case D3DFMT_A32B32G32R32F: return 128;
    default: return 32;
    }
}

UINT BlockBytes(D3DFORMAT format)
{
    return format == D3DFMT_DXT1 ? 8 : 16;
}

// Bytes per row (of 4 × 4 blocks for compressed formats) and row count.
struct Layout
{
    UINT nPitch;
    UINT nRows;
};

Layout LayoutOf(D3DFORMAT format, UINT nWidth, UINT nHeight)
{
    if (IsBlockCompressed(format))
        return {std::max(1u, (nWidth + 3) / 4) * BlockBytes(format), std::max(1u, (nHeight + 3) / 4)};
    return {nWidth * BitsPerPixel(format) / 8, nHeight};
}

// Where a rectangle's top-left corner lies in a level's memory.
size_t OffsetOf(D3DFORMAT format, const Layout& layout, LONG nLeft, LONG nTop)
{
    if (IsBlockCompressed(format))
        return static_cast<size_t>(nTop / 4) * layout.nPitch + static_cast<size_t>(nLeft / 4) * BlockBytes(format);
    return static_cast<size_t>(nTop) * layout.nPitch + static_cast<size_t>(nLeft) * BitsPerPixel(format) / 8;
}

HRESULT QueryContainer(IUnknown* pContainer, IDirect3DDevice9* pDevice, REFIID riid, void** ppContainer)
{
    if (!ppContainer)
        return D3DERR_INVALIDCALL;
    IUnknown* pOwner = pContainer ? pContainer : pDevice;
    return pOwner->QueryInterface(riid, ppContainer);
}
} // namespace

UINT FullMipChain(UINT nWidth, UINT nHeight, UINT nDepth)
{
    UINT nLevels = 1;
    for (UINT nSize = std::max({nWidth, nHeight, nDepth}); nSize > 1; nSize /= 2)
        ++nLevels;
    return nLevels;
}

D3DSURFACE_DESC MakeSurfaceDesc(UINT nWidth, UINT nHeight, D3DFORMAT format, DWORD nUsage, D3DPOOL pool,
                                D3DRESOURCETYPE type)
{
    D3DSURFACE_DESC desc = {};
    desc.Format = format;
    desc.Type = type;
    desc.Usage = nUsage;
    desc.Pool = pool;
    desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    desc.Width = nWidth;
    desc.Height = nHeight;
    return desc;
}

HRESULT PrivateDataStore::Set(REFGUID guid, const void* pData, DWORD nSize)
{
    if (!pData && nSize)
        return D3DERR_INVALIDCALL;
    Free(guid);
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    m_Entries.emplace_back(guid, std::vector<BYTE>(pBytes, pBytes + nSize));
    return D3D_OK;
}

HRESULT PrivateDataStore::Get(REFGUID guid, void* pData, DWORD* pSize) const
{
    for (const auto& entry : m_Entries)
    {
        if (entry.first != guid)
            continue;
        if (!pSize)
            return D3DERR_INVALIDCALL;
        const DWORD nSize = static_cast<DWORD>(entry.second.size());
        if (pData && *pSize < nSize)
        {
            *pSize = nSize;
            return D3DERR_MOREDATA;
        }
        if (pData)
            std::memcpy(pData, entry.second.data(), nSize);
        *pSize = nSize;
        return D3D_OK;
    }
    return D3DERR_NOTFOUND;
}

HRESULT PrivateDataStore::Free(REFGUID guid)
{
    const auto it =
        std::find_if(m_Entries.begin(), m_Entries.end(), [&guid](const auto& e) { return e.first == guid; });
    if (it == m_Entries.end())
        return D3DERR_NOTFOUND;
    m_Entries.erase(it);
    return D3D_OK;
}

RecordingSurface::RecordingSurface(RecordingDevice* pDevice, const D3DSURFACE_DESC& desc, IUnknown* pContainer)
    : TRecordingResource(pDevice, D3DRTYPE_SURFACE), m_Desc(desc), m_pContainer(pContainer)
{
    const Layout layout = LayoutOf(desc.Format, desc.Width, desc.Height);
    m_Bits.resize(static_cast<size_t>(layout.nPitch) * layout.nRows);
}

ULONG RecordingSurface::AddRef()
{
    return m_pContainer ? m_pContainer->AddRef() : TRecordingResource::AddRef();
}

ULONG RecordingSurface::Release()
{
    return m_pContainer ? m_pContainer->Release() : TRecordingResource::Release();
}

HRESULT RecordingSurface::GetContainer(REFIID riid, void** ppContainer)
{
    return QueryContainer(m_pContainer, m_pDevice, riid, ppContainer);
}

HRESULT RecordingSurface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_Desc;
    return D3D_OK;
}

HRESULT RecordingSurface::LockRect(D3DLOCKED_RECT* locked_rect, const RECT* rect, DWORD flags)
{
    HRESULT hr;
    if (Record("Surface::LockRect", {flags}, hr))
        return hr;
    return LockMemory(locked_rect, rect);
}

HRESULT RecordingSurface::UnlockRect()
{
    HRESULT hr;
    if (Record("Surface::UnlockRect", {}, hr))
        return hr;
    return UnlockMemory();
}

HRESULT RecordingSurface::GetDC(HDC* phdc)
{
    HRESULT hr;
    if (Record("Surface::GetDC", {}, hr))
        return hr;
    if (phdc)
        *phdc = nullptr;
    return D3DERR_INVALIDCALL;
}

HRESULT RecordingSurface::ReleaseDC(HDC hdc)
{
    HRESULT hr;
    if (Record("Surface::ReleaseDC", {reinterpret_cast<uintptr_t>(hdc)}, hr))
        return hr;
    return D3DERR_INVALIDCALL;
}

HRESULT RecordingSurface::LockMemory(D3DLOCKED_RECT* pLocked, const RECT* pRect)
{
    if (!pLocked || m_bLocked)
        return D3DERR_INVALIDCALL;
    if (pRect && (pRect->left < 0 || pRect->top < 0 || pRect->right > static_cast<LONG>(m_Desc.Width) ||
                  pRect->bottom > static_cast<LONG>(m_Desc.Height) || pRect->left >= pRect->right ||
                  pRect->top >= pRect->bottom))
        return D3DERR_INVALIDCALL;
    const Layout layout = LayoutOf(m_Desc.Format, m_Desc.Width, m_Desc.Height);
    pLocked->Pitch = static_cast<INT>(layout.nPitch);
    pLocked->pBits = m_Bits.data() + (pRect ? OffsetOf(m_Desc.Format, layout, pRect->left, pRect->top) : 0);
    m_bLocked = true;
    return D3D_OK;
}

HRESULT RecordingSurface::UnlockMemory()
{
    if (!m_bLocked)
        return D3DERR_INVALIDCALL;
    m_bLocked = false;
    return D3D_OK;
}

RecordingVolume::RecordingVolume(RecordingDevice* pDevice, const D3DVOLUME_DESC& desc, IUnknown* pContainer)
    : TRecordingObject(pDevice), m_Desc(desc), m_pContainer(pContainer)
{
    const Layout layout = LayoutOf(desc.Format, desc.Width, desc.Height);
    m_Bits.resize(static_cast<size_t>(layout.nPitch) * layout.nRows * desc.Depth);
}

ULONG RecordingVolume::AddRef()
{
    return m_pContainer ? m_pContainer->AddRef() : TRecordingObject::AddRef();
}

ULONG RecordingVolume::Release()
{
    return m_pContainer ? m_pContainer->Release() : TRecordingObject::Release();
}

HRESULT RecordingVolume::SetPrivateData(REFGUID guid, const void* data, DWORD data_size, DWORD)
{
    return m_PrivateData.Set(guid, data, data_size);
}

HRESULT RecordingVolume::GetPrivateData(REFGUID guid, void* pData, DWORD* pSizeOfData)
{
    return m_PrivateData.Get(guid, pData, pSizeOfData);
}

HRESULT RecordingVolume::FreePrivateData(REFGUID guid)
{
    return m_PrivateData.Free(guid);
}

HRESULT RecordingVolume::GetContainer(REFIID riid, void** ppContainer)
{
    return QueryContainer(m_pContainer, m_pDevice, riid, ppContainer);
}

HRESULT RecordingVolume::GetDesc(D3DVOLUME_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_Desc;
    return D3D_OK;
}

HRESULT RecordingVolume::LockBox(D3DLOCKED_BOX* locked_box, const D3DBOX* box, DWORD flags)
{
    HRESULT hr;
    if (Record("Volume::LockBox", {flags}, hr))
        return hr;
    return LockMemory(locked_box, box);
}

HRESULT RecordingVolume::UnlockBox()
{
    HRESULT hr;
    if (Record("Volume::UnlockBox", {}, hr))
        return hr;
    return UnlockMemory();
}

HRESULT RecordingVolume::LockMemory(D3DLOCKED_BOX* pLocked, const D3DBOX* pBox)
{
    if (!pLocked || m_bLocked)
        return D3DERR_INVALIDCALL;
    if (pBox && (pBox->Right > m_Desc.Width || pBox->Bottom > m_Desc.Height || pBox->Back > m_Desc.Depth ||
                 pBox->Left >= pBox->Right || pBox->Top >= pBox->Bottom || pBox->Front >= pBox->Back))
        return D3DERR_INVALIDCALL;
    const Layout layout = LayoutOf(m_Desc.Format, m_Desc.Width, m_Desc.Height);
    const size_t nSlice = static_cast<size_t>(layout.nPitch) * layout.nRows;
    pLocked->RowPitch = static_cast<INT>(layout.nPitch);
    pLocked->SlicePitch = static_cast<INT>(nSlice);
    pLocked->pBits =
        m_Bits.data() + (pBox ? pBox->Front * nSlice + OffsetOf(m_Desc.Format, layout, pBox->Left, pBox->Top) : 0);
    m_bLocked = true;
    return D3D_OK;
}

HRESULT RecordingVolume::UnlockMemory()
{
    if (!m_bLocked)
        return D3DERR_INVALIDCALL;
    m_bLocked = false;
    return D3D_OK;
}

RecordingTexture::RecordingTexture(RecordingDevice* pDevice, const D3DSURFACE_DESC& top, UINT nLevels)
    : TRecordingBaseTexture(pDevice, D3DRTYPE_TEXTURE, nLevels ? nLevels : FullMipChain(top.Width, top.Height))
{
    for (DWORD i = 0; i < m_nLevels; ++i)
    {
        D3DSURFACE_DESC desc = top;
        desc.Width = std::max(1u, top.Width >> i);
        desc.Height = std::max(1u, top.Height >> i);
        m_Levels.Add(new RecordingSurface(pDevice, desc, this));
    }
}

HRESULT RecordingTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    return m_Levels.GetDesc(Level, pDesc);
}

HRESULT RecordingTexture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    return m_Levels.Give(Level, this, ppSurfaceLevel);
}

HRESULT RecordingTexture::LockRect(UINT level, D3DLOCKED_RECT* locked_rect, const RECT* rect, DWORD flags)
{
    HRESULT hr;
    if (Record("Texture::LockRect", {level, flags}, hr))
        return hr;
    return m_Levels.Lock(level, locked_rect, rect);
}

HRESULT RecordingTexture::UnlockRect(UINT Level)
{
    HRESULT hr;
    if (Record("Texture::UnlockRect", {Level}, hr))
        return hr;
    return m_Levels.Unlock(Level);
}

HRESULT RecordingTexture::AddDirtyRect(const RECT* dirty_rect)
{
    HRESULT hr;
    if (Record("Texture::AddDirtyRect", {dirty_rect != nullptr}, hr))
        return hr;
    return D3D_OK;
}

RecordingCubeTexture::RecordingCubeTexture(RecordingDevice* pDevice, const D3DSURFACE_DESC& top, UINT nLevels)
    : TRecordingBaseTexture(pDevice, D3DRTYPE_CUBETEXTURE, nLevels ? nLevels : FullMipChain(top.Width, top.Height))
{
    for (int nFace = 0; nFace < 6; ++nFace)
        for (DWORD i = 0; i < m_nLevels; ++i)
        {
            D3DSURFACE_DESC desc = top;
            desc.Width = desc.Height = std::max(1u, top.Width >> i);
            m_Surfaces.Add(new RecordingSurface(pDevice, desc, this));
        }
}

size_t RecordingCubeTexture::IndexOf(D3DCUBEMAP_FACES face, UINT nLevel) const
{
    if (static_cast<unsigned>(face) >= 6 || nLevel >= m_nLevels)
        return SIZE_MAX;
    return static_cast<size_t>(face) * m_nLevels + nLevel;
}

HRESULT RecordingCubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    return m_Surfaces.GetDesc(IndexOf(D3DCUBEMAP_FACE_POSITIVE_X, Level), pDesc);
}

HRESULT RecordingCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level,
                                                IDirect3DSurface9** ppCubeMapSurface)
{
    return m_Surfaces.Give(IndexOf(FaceType, Level), this, ppCubeMapSurface);
}

HRESULT RecordingCubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked_rect, const RECT* rect,
                                       DWORD flags)
{
    HRESULT hr;
    if (Record("CubeTexture::LockRect", {static_cast<uint64_t>(face), level, flags}, hr))
        return hr;
    return m_Surfaces.Lock(IndexOf(face, level), locked_rect, rect);
}

HRESULT RecordingCubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level)
{
    HRESULT hr;
    if (Record("CubeTexture::UnlockRect", {static_cast<uint64_t>(FaceType), Level}, hr))
        return hr;
    return m_Surfaces.Unlock(IndexOf(FaceType, Level));
}

HRESULT RecordingCubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* dirty_rect)
{
    HRESULT hr;
    if (Record("CubeTexture::AddDirtyRect", {static_cast<uint64_t>(face), dirty_rect != nullptr}, hr))
        return hr;
    return D3D_OK;
}

RecordingVolumeTexture::RecordingVolumeTexture(RecordingDevice* pDevice, const D3DVOLUME_DESC& top, UINT nLevels)
    : TRecordingBaseTexture(pDevice, D3DRTYPE_VOLUMETEXTURE,
                            nLevels ? nLevels : FullMipChain(top.Width, top.Height, top.Depth))
{
    for (DWORD i = 0; i < m_nLevels; ++i)
    {
        D3DVOLUME_DESC desc = top;
        desc.Type = D3DRTYPE_VOLUME;
        desc.Width = std::max(1u, top.Width >> i);
        desc.Height = std::max(1u, top.Height >> i);
        desc.Depth = std::max(1u, top.Depth >> i);
        m_Levels.Add(new RecordingVolume(pDevice, desc, this));
    }
}

HRESULT RecordingVolumeTexture::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc)
{
    return m_Levels.GetDesc(Level, pDesc);
}

HRESULT RecordingVolumeTexture::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel)
{
    return m_Levels.Give(Level, this, ppVolumeLevel);
}

HRESULT RecordingVolumeTexture::LockBox(UINT level, D3DLOCKED_BOX* locked_box, const D3DBOX* box, DWORD flags)
{
    HRESULT hr;
    if (Record("VolumeTexture::LockBox", {level, flags}, hr))
        return hr;
    return m_Levels.Lock(level, locked_box, box);
}

HRESULT RecordingVolumeTexture::UnlockBox(UINT Level)
{
    HRESULT hr;
    if (Record("VolumeTexture::UnlockBox", {Level}, hr))
        return hr;
    return m_Levels.Unlock(Level);
}

HRESULT RecordingVolumeTexture::AddDirtyBox(const D3DBOX* dirty_box)
{
    HRESULT hr;
    if (Record("VolumeTexture::AddDirtyBox", {dirty_box != nullptr}, hr))
        return hr;
    return D3D_OK;
}

RecordingVertexDeclaration::RecordingVertexDeclaration(RecordingDevice* pDevice, const D3DVERTEXELEMENT9* pElements)
    : TRecordingObject(pDevice)
{
    for (;; ++pElements)
    {
        m_Elements.push_back(*pElements);
        if (pElements->Stream == 0xFF)
            break;
    }
}

HRESULT RecordingVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* pElements, UINT* pNumElements)
{
    if (!pNumElements)
        return D3DERR_INVALIDCALL;
    if (pElements)
        std::copy(m_Elements.begin(), m_Elements.end(), pElements);
    *pNumElements = static_cast<UINT>(m_Elements.size());
    return D3D_OK;
}

HRESULT RecordingStateBlock::Capture()
{
    HRESULT hr;
    if (Record("StateBlock::Capture", {}, hr))
        return hr;
    return D3D_OK;
}

HRESULT RecordingStateBlock::Apply()
{
    HRESULT hr;
    if (Record("StateBlock::Apply", {}, hr))
        return hr;
    return D3D_OK;
}

RecordingQuery::RecordingQuery(RecordingDevice* pDevice, D3DQUERYTYPE type) : TRecordingObject(pDevice), m_Type(type) {}

D3DQUERYTYPE RecordingQuery::GetType()
{
    return m_Type;
}

DWORD RecordingQuery::GetDataSize()
{
    switch (m_Type)
    {
    case D3DQUERYTYPE_EVENT:
    case D3DQUERYTYPE_TIMESTAMPDISJOINT: return sizeof(BOOL);
    case D3DQUERYTYPE_OCCLUSION: return sizeof(DWORD);
    case D3DQUERYTYPE_TIMESTAMP:
    case D3DQUERYTYPE_TIMESTAMPFREQ: return sizeof(UINT64);
    case D3DQUERYTYPE_VCACHE: return sizeof(D3DDEVINFO_VCACHE);
    default: return 0;
    }
}

HRESULT RecordingQuery::Issue(DWORD dwIssueFlags)
{
    HRESULT hr;
    if (Record("Query::Issue", {static_cast<uint64_t>(m_Type), dwIssueFlags}, hr))
        return hr;
    return D3D_OK;
}

HRESULT RecordingQuery::GetData(void* pData, DWORD dwSize, DWORD dwGetDataFlags)
{
    HRESULT hr;
    if (Record("Query::GetData", {static_cast<uint64_t>(m_Type), dwSize, dwGetDataFlags}, hr))
        return hr;
    if (!pData)
        return D3D_OK;
    if (dwSize < GetDataSize())
        return D3DERR_INVALIDCALL;
    std::memset(pData, 0, dwSize);
    if (m_Type == D3DQUERYTYPE_EVENT)
        *static_cast<BOOL*>(pData) = TRUE;
    return D3D_OK;
}

RecordingSwapChain::RecordingSwapChain(RecordingDevice* pDevice, const D3DPRESENT_PARAMETERS& parameters)
    : TRecordingObject(pDevice), m_Parameters(parameters)
{
    const D3DSURFACE_DESC desc =
        MakeSurfaceDesc(parameters.BackBufferWidth, parameters.BackBufferHeight, parameters.BackBufferFormat,
                        D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, D3DRTYPE_SURFACE);
    m_pBackBuffer.Attach(new RecordingSurface(pDevice, desc));
}

HRESULT RecordingSwapChain::Present(const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override,
                                    const RGNDATA* dirty_region, DWORD flags)
{
    HRESULT hr;
    if (Record("SwapChain::Present",
               {src_rect != nullptr, dst_rect != nullptr, reinterpret_cast<uintptr_t>(dst_window_override),
                dirty_region != nullptr, flags},
               hr))
        return hr;
    return D3D_OK;
}

HRESULT RecordingSwapChain::GetFrontBufferData(IDirect3DSurface9* pDestSurface)
{
    HRESULT hr;
    if (Record("SwapChain::GetFrontBufferData", {reinterpret_cast<uintptr_t>(pDestSurface)}, hr))
        return hr;
    return pDestSurface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT RecordingSwapChain::GetBackBuffer(UINT iBackBuffer, D3DBACKBUFFER_TYPE, IDirect3DSurface9** ppBackBuffer)
{
    if (!ppBackBuffer || iBackBuffer > 0)
        return D3DERR_INVALIDCALL;
    *ppBackBuffer = m_pBackBuffer.Get();
    m_pBackBuffer->AddRef();
    return D3D_OK;
}

HRESULT RecordingSwapChain::GetRasterStatus(D3DRASTER_STATUS* pRasterStatus)
{
    if (!pRasterStatus)
        return D3DERR_INVALIDCALL;
    *pRasterStatus = {};
    return D3D_OK;
}

HRESULT RecordingSwapChain::GetDisplayMode(D3DDISPLAYMODE* pMode)
{
    if (!pMode)
        return D3DERR_INVALIDCALL;
    pMode->Width = m_Parameters.BackBufferWidth;
    pMode->Height = m_Parameters.BackBufferHeight;
    pMode->RefreshRate = 60;
    pMode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT RecordingSwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* pPresentationParameters)
{
    if (!pPresentationParameters)
        return D3DERR_INVALIDCALL;
    *pPresentationParameters = m_Parameters;
    return D3D_OK;
}
