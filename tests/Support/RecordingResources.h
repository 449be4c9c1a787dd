/*
 * Stands in for Direct3D 9 objects in tests, built in template layers: reference counting and
 * QueryInterface at the bottom, then private data and priority, then mip state, with the concrete
 * types on top. A recorded call goes to the device through Record first; the HRESULT methods
 * defined here return at once with the device's result when Record answers true, before they
 * change state or give out memory. Textures keep their surfaces or volumes in a TLevelList and
 * lock them through LockMemory, so the level adds no second entry for a container's lock.
 */
#pragma once
// The objects a RecordingDevice creates. Resources keep system memory
// behind every Lock; their changing calls are recorded on the device.
// Surfaces of a texture and volumes of a volume texture share the
// container's reference count, as Direct3D's do.

#include "Support/RecordingDevice.h"

#include <vector>

// Base of every object here. Interface is the only base class, so the object and its COM interface
// share one address; a second base placed in front of it would break the pointer QueryInterface
// gives out.
template <class Interface>
class TRecordingObject : public Interface
{
public:
    explicit TRecordingObject(RecordingDevice* pDevice) : m_pDevice(pDevice) {}
    virtual ~TRecordingObject() = default;
    TRecordingObject(const TRecordingObject&) = delete;
    TRecordingObject& operator=(const TRecordingObject&) = delete;

    // Asks the virtual IsA, so a derived class adds an interface by extending IsA and leaves this
    // method alone. On an unknown id the caller's pointer is set to null, as COM requires.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppObject) override
    {
        if (!ppObject)
            return E_POINTER;
        if (!IsA(riid))
        {
            *ppObject = nullptr;
            return E_NOINTERFACE;
        }
        *ppObject = this;
        // Called through the vtable: a surface or volume that overrides AddRef counts the
        // reference where its own Release will drop it.
        this->AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_nRefs; }
    STDMETHOD_(ULONG, Release)() override
    {
        // Keeps the new count in a local, since m_nRefs is gone once the object has deleted
        // itself.
        const ULONG nRefs = --m_nRefs;
        if (nRefs == 0)
            delete this;
        return nRefs;
    }
    STDMETHOD(GetDevice)(IDirect3DDevice9** ppDevice) override
    {
        if (!ppDevice)
            return D3DERR_INVALIDCALL;
        // The caller gets a reference of its own and must release it; m_pDevice itself is a plain
        // pointer that holds none.
        m_pDevice->AddRef();
        *ppDevice = m_pDevice;
        return D3D_OK;
    }

protected:
    // Knows IUnknown and the exact interface. Overrides add their intermediate interface and then
    // call the base version, so the chain for a texture runs from IDirect3DBaseTexture9 through
    // IDirect3DResource9 down to here.
    virtual bool IsA(REFIID riid) const { return riid == __uuidof(IUnknown) || riid == __uuidof(Interface); }
    // True means the device has settled the call: the caller returns hr and does nothing more.
    // Methods that return no HRESULT ignore both the answer and hr.
    bool Record(const char* pszMethod, std::initializer_list<uint64_t> args, HRESULT& hr)
    {
        return m_pDevice->RecordCall(pszMethod, args, hr);
    }

    RecordingDevice* m_pDevice; // outlives the objects it made

private:
    // Starts at 1 for the creator, who therefore takes the new object over without another AddRef.
    ULONG m_nRefs = 1;
};

// SetPrivateData and its partners.
class PrivateDataStore
{
public:
    HRESULT Set(REFGUID guid, const void* pData, DWORD nSize);
    HRESULT Get(REFGUID guid, void* pData, DWORD* pSize) const;
    HRESULT Free(REFGUID guid);

private:
    // Each entry holds its own bytes beside the GUID that names them.
    std::vector<std::pair<GUID, std::vector<BYTE>>> m_Entries;
};

// Adds what IDirect3DResource9 has beyond IUnknown and GetDevice: private data, priority and the
// type, which is fixed at construction.
template <class Interface>
class TRecordingResource : public TRecordingObject<Interface>
{
public:
    TRecordingResource(RecordingDevice* pDevice, D3DRESOURCETYPE type)
        : TRecordingObject<Interface>(pDevice), m_Type(type)
    {
    }

    STDMETHOD(SetPrivateData)(REFGUID guid, const void* data, DWORD data_size, DWORD) override
    {
        return m_PrivateData.Set(guid, data, data_size);
    }
    STDMETHOD(GetPrivateData)(REFGUID guid, void* pData, DWORD* pSizeOfData) override
    {
        return m_PrivateData.Get(guid, pData, pSizeOfData);
    }
    STDMETHOD(FreePrivateData)(REFGUID guid) override { return m_PrivateData.Free(guid); }
    // Returns the priority that was in force before the call, as Direct3D does, so the old value
    // is read before it is overwritten.
    STDMETHOD_(DWORD, SetPriority)(DWORD nPriority) override
    {
        HRESULT hr;
        this->Record("Resource::SetPriority", {nPriority}, hr);
        const DWORD nOld = m_nPriority;
        m_nPriority = nPriority;
        return nOld;
    }
    STDMETHOD_(DWORD, GetPriority)() override { return m_nPriority; }
    STDMETHOD_(void, PreLoad)() override
    {
        HRESULT hr;
        this->Record("Resource::PreLoad", {}, hr);
    }
    STDMETHOD_(D3DRESOURCETYPE, GetType)() override { return m_Type; }

protected:
    bool IsA(REFIID riid) const override
    {
        return riid == __uuidof(IDirect3DResource9) || TRecordingObject<Interface>::IsA(riid);
    }

private:
    D3DRESOURCETYPE m_Type;
    DWORD m_nPriority = 0;
    PrivateDataStore m_PrivateData;
};

template <class Interface>
class TRecordingBaseTexture : public TRecordingResource<Interface>
{
public:
    TRecordingBaseTexture(RecordingDevice* pDevice, D3DRESOURCETYPE type, DWORD nLevels)
        : TRecordingResource<Interface>(pDevice, type), m_nLevels(nLevels)
    {
    }

    // Records the level as asked for but keeps it within the chain. With 4 levels, SetLOD(9) is
    // recorded as 9 and stored as 3, and the next GetLOD returns 3. The return value is the
    // previous level.
    STDMETHOD_(DWORD, SetLOD)(DWORD nLOD) override
    {
        HRESULT hr;
        this->Record("Texture::SetLOD", {nLOD}, hr);
        const DWORD nOld = m_nLOD;
        // Relies on m_nLevels being at least 1; with 0 the subtraction would wrap round to a huge
        // level.
        m_nLOD = nLOD < m_nLevels ? nLOD : m_nLevels - 1;
        return nOld;
    }
    STDMETHOD_(DWORD, GetLOD)() override { return m_nLOD; }
    STDMETHOD_(DWORD, GetLevelCount)() override { return m_nLevels; }
    STDMETHOD(SetAutoGenFilterType)(D3DTEXTUREFILTERTYPE filter) override
    {
        HRESULT hr;
        // The cast is needed because a braced list allows no narrowing, and an enum may have a
        // signed underlying type. When the device settles the call, the old filter stays.
        if (this->Record("Texture::SetAutoGenFilterType", {static_cast<uint64_t>(filter)}, hr))
            return hr;
        m_AutoGenFilter = filter;
        return D3D_OK;
    }
    STDMETHOD_(D3DTEXTUREFILTERTYPE, GetAutoGenFilterType)() override { return m_AutoGenFilter; }
    STDMETHOD_(void, GenerateMipSubLevels)() override
    {
        HRESULT hr;
        this->Record("Texture::GenerateMipSubLevels", {}, hr);
    }

protected:
    bool IsA(REFIID riid) const override
    {
        return riid == __uuidof(IDirect3DBaseTexture9) || TRecordingResource<Interface>::IsA(riid);
    }

    DWORD m_nLevels;

private:
    DWORD m_nLOD = 0;
    D3DTEXTUREFILTERTYPE m_AutoGenFilter = D3DTEXF_LINEAR;
};

// Used as a level of a texture and also as a surface of its own. The container pointer tells the
// two apart: when it is null there is no other count to share.
class RecordingSurface : public TRecordingResource<IDirect3DSurface9>
{
public:
    // A surface of a container shares the container's reference count.
    RecordingSurface(RecordingDevice* pDevice, const D3DSURFACE_DESC& desc, IUnknown* pContainer = nullptr);

    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetContainer)(REFIID riid, void** ppContainer) override;
    STDMETHOD(GetDesc)(D3DSURFACE_DESC* pDesc) override;
    STDMETHOD(LockRect)(D3DLOCKED_RECT* locked_rect, const RECT* rect, DWORD flags) override;
    STDMETHOD(UnlockRect)() override;
    STDMETHOD(GetDC)(HDC* phdc) override;
    STDMETHOD(ReleaseDC)(HDC hdc) override;

    // Lock and unlock without recording, for the container's own calls.
    HRESULT LockMemory(D3DLOCKED_RECT* pLocked, const RECT* pRect);
    // Partner of LockMemory; a container's unlock ends here through TLevelList::Unlock and leaves
    // no entry for the surface.
    HRESULT UnlockMemory();

private:
    D3DSURFACE_DESC m_Desc;
    // A plain pointer without a reference: a counted one would form a cycle, and the container
    // would never reach zero.
    IUnknown* m_pContainer; // owns this surface
    std::vector<BYTE> m_Bits;
    bool m_bLocked = false;
};

// IDirect3DVolume9 does not derive from IDirect3DResource9, so this class builds on
// TRecordingObject directly and carries its own PrivateDataStore. Unlike a surface it has no
// default for the container.
class RecordingVolume : public TRecordingObject<IDirect3DVolume9>
{
public:
    RecordingVolume(RecordingDevice* pDevice, const D3DVOLUME_DESC& desc, IUnknown* pContainer);

    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(SetPrivateData)(REFGUID guid, const void* data, DWORD data_size, DWORD flags) override;
    STDMETHOD(GetPrivateData)(REFGUID guid, void* pData, DWORD* pSizeOfData) override;
    STDMETHOD(FreePrivateData)(REFGUID guid) override;
    STDMETHOD(GetContainer)(REFIID riid, void** ppContainer) override;
    STDMETHOD(GetDesc)(D3DVOLUME_DESC* pDesc) override;
    STDMETHOD(LockBox)(D3DLOCKED_BOX* locked_box, const D3DBOX* box, DWORD flags) override;
    STDMETHOD(UnlockBox)() override;

    HRESULT LockMemory(D3DLOCKED_BOX* pLocked, const D3DBOX* pBox);
    HRESULT UnlockMemory();

private:
    D3DVOLUME_DESC m_Desc;
    IUnknown* m_pContainer; // owns this volume
    std::vector<BYTE> m_Bits;
    bool m_bLocked = false;
    PrivateDataStore m_PrivateData;
};

// The surfaces or volumes a texture owns, by index; an index past the end
// is an invalid call.
template <class Level>
class TLevelList
{
public:
    TLevelList() = default;
    // Deletes the levels directly instead of releasing them, because their reference count is the
    // container's, and that container is already being destroyed. No caller can still hold a
    // counted level then, since such a reference would have kept the container alive.
    ~TLevelList()
    {
        for (Level* pLevel : m_Levels)
            delete pLevel;
    }
    // A copy would hold the same raw pointers and delete every level a second time.
    TLevelList(const TLevelList&) = delete;
    TLevelList& operator=(const TLevelList&) = delete;

    // Takes ownership of the level. The order of the calls sets the index, so a container must add
    // its levels in the order it later looks them up.
    void Add(Level* pLevel) { m_Levels.push_back(pLevel); }
    // Null for an index past the end; the other methods turn that into D3DERR_INVALIDCALL, so
    // containers need no range check of their own.
    Level* At(size_t nIndex) const { return nIndex < m_Levels.size() ? m_Levels[nIndex] : nullptr; }

    template <class Desc>
    HRESULT GetDesc(size_t nIndex, Desc* pDesc) const
    {
        Level* pLevel = At(nIndex);
        return pLevel ? pLevel->GetDesc(pDesc) : D3DERR_INVALIDCALL;
    }
    // The reference given out is the container's.
    template <class Interface>
    HRESULT Give(size_t nIndex, IUnknown* pContainer, Interface** ppLevel) const
    {
        // Both checks come before the output is written and the reference taken, so a failed call
        // leaves the caller's pointer and the count as they were.
        Level* pLevel = At(nIndex);
        if (!ppLevel || !pLevel)
            return D3DERR_INVALIDCALL;
        *ppLevel = pLevel;
        // Matches the Release that the caller will later make on the level, which counts on the
        // container.
        pContainer->AddRef();
        return D3D_OK;
    }
    // One template for both kinds of level: Locked and Area are D3DLOCKED_RECT and RECT for
    // surfaces, D3DLOCKED_BOX and D3DBOX for volumes.
    template <class Locked, class Area>
    HRESULT Lock(size_t nIndex, Locked* pLocked, const Area* pArea) const
    {
        Level* pLevel = At(nIndex);
        return pLevel ? pLevel->LockMemory(pLocked, pArea) : D3DERR_INVALIDCALL;
    }
    HRESULT Unlock(size_t nIndex) const
    {
        Level* pLevel = At(nIndex);
        return pLevel ? pLevel->UnlockMemory() : D3DERR_INVALIDCALL;
    }

private:
    std::vector<Level*> m_Levels;
};

// Vertex and index buffers.
template <class Interface, class Desc>
class TRecordingBuffer : public TRecordingResource<Interface>
{
public:
    // The two names are what Lock and Unlock record, so vertex and index buffers can be told apart
    // in the recording. Only the pointers are kept, so the strings must outlive the buffer;
    // literals do.
    TRecordingBuffer(RecordingDevice* pDevice, const Desc& desc, const char* pszLock, const char* pszUnlock)
        : TRecordingResource<Interface>(pDevice, desc.Type), m_Desc(desc), m_Bytes(desc.Size), m_pszLock(pszLock),
          m_pszUnlock(pszUnlock)
    {
    }

    STDMETHOD(Lock)(UINT nOffset, UINT nSize, void** ppData, DWORD nFlags) override
    {
        HRESULT hr;
        // Recorded before the arguments are checked, so a call with a bad range shows up in the
        // recording too.
        if (this->Record(m_pszLock, {nOffset, nSize, nFlags}, hr))
            return hr;
        // Compares with the room left after the offset, because nOffset + nSize could wrap round.
        // In a buffer of 100 bytes, offset 40 with size 60 passes and size 61 fails. The offset
        // test must come first, or the subtraction itself could wrap. Size 0 passes and yields the
        // pointer at the offset.
        if (!ppData || nOffset > m_Desc.Size || nSize > m_Desc.Size - nOffset)
            return D3DERR_INVALIDCALL;
        *ppData = m_Bytes.data() + nOffset;
        return D3D_OK;
    }
    STDMETHOD(Unlock)() override
    {
        HRESULT hr;
        if (this->Record(m_pszUnlock, {}, hr))
            return hr;
        return D3D_OK;
    }
    STDMETHOD(GetDesc)(Desc* pDesc) override
    {
        if (!pDesc)
            return D3DERR_INVALIDCALL;
        *pDesc = m_Desc;
        return D3D_OK;
    }

private:
    Desc m_Desc;
    // Zeroed at construction and not resized afterwards, so a pointer from Lock stays valid for
    // the buffer's life and the contents carry over from one lock to the next.
    std::vector<BYTE> m_Bytes;
    const char* m_pszLock;
    const char* m_pszUnlock;
};

using RecordingVertexBuffer = TRecordingBuffer<IDirect3DVertexBuffer9, D3DVERTEXBUFFER_DESC>;
using RecordingIndexBuffer = TRecordingBuffer<IDirect3DIndexBuffer9, D3DINDEXBUFFER_DESC>;

class RecordingTexture : public TRecordingBaseTexture<IDirect3DTexture9>
{
public:
    // Levels 0 makes the full chain.
    RecordingTexture(RecordingDevice* pDevice, const D3DSURFACE_DESC& top, UINT nLevels);

    STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) override;
    STDMETHOD(GetSurfaceLevel)(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;
    STDMETHOD(LockRect)(UINT level, D3DLOCKED_RECT* locked_rect, const RECT* rect, DWORD flags) override;
    STDMETHOD(UnlockRect)(UINT Level) override;
    STDMETHOD(AddDirtyRect)(const RECT* dirty_rect) override;

private:
    // Index equals mip level, with the top level at 0.
    TLevelList<RecordingSurface> m_Levels;
};

class RecordingCubeTexture : public TRecordingBaseTexture<IDirect3DCubeTexture9>
{
public:
    RecordingCubeTexture(RecordingDevice* pDevice, const D3DSURFACE_DESC& top, UINT nLevels);

    STDMETHOD(GetLevelDesc)(UINT Level, D3DSURFACE_DESC* pDesc) override;
    STDMETHOD(GetCubeMapSurface)(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface) override;
    STDMETHOD(LockRect)
    (D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked_rect, const RECT* rect, DWORD flags) override;
    STDMETHOD(UnlockRect)(D3DCUBEMAP_FACES FaceType, UINT Level) override;
    STDMETHOD(AddDirtyRect)(D3DCUBEMAP_FACES face, const RECT* dirty_rect) override;

private:
    // Face-major: all levels of +X, then of -X, ...; past the end when out of
    // range.
    size_t IndexOf(D3DCUBEMAP_FACES face, UINT nLevel) const;

    // Six faces in one flat list. With 3 levels, level 1 of -X is at 1 * 3 + 1 = 4. Level 3 of +X
    // would by the same sum land on level 0 of -X, which is why IndexOf has to send a bad level
    // past the end instead.
    TLevelList<RecordingSurface> m_Surfaces;
};

class RecordingVolumeTexture : public TRecordingBaseTexture<IDirect3DVolumeTexture9>
{
public:
    RecordingVolumeTexture(RecordingDevice* pDevice, const D3DVOLUME_DESC& top, UINT nLevels);

    STDMETHOD(GetLevelDesc)(UINT Level, D3DVOLUME_DESC* pDesc) override;
    STDMETHOD(GetVolumeLevel)(UINT Level, IDirect3DVolume9** ppVolumeLevel) override;
    STDMETHOD(LockBox)(UINT level, D3DLOCKED_BOX* locked_box, const D3DBOX* box, DWORD flags) override;
    STDMETHOD(UnlockBox)(UINT Level) override;
    STDMETHOD(AddDirtyBox)(const D3DBOX* dirty_box) override;

private:
    TLevelList<RecordingVolume> m_Levels;
};

class RecordingVertexDeclaration : public TRecordingObject<IDirect3DVertexDeclaration9>
{
public:
    // No count is passed, so the array must finish with the D3DDECL_END element.
    RecordingVertexDeclaration(RecordingDevice* pDevice, const D3DVERTEXELEMENT9* pElements);

    STDMETHOD(GetDeclaration)(D3DVERTEXELEMENT9* pElements, UINT* pNumElements) override;

private:
    std::vector<D3DVERTEXELEMENT9> m_Elements; // with the end marker
};

template <class Interface>
class TRecordingShader : public TRecordingObject<Interface>
{
public:
    TRecordingShader(RecordingDevice* pDevice, std::vector<DWORD> code)
        : TRecordingObject<Interface>(pDevice), m_Code(std::move(code))
    {
    }

    // Follows the two-step pattern of Direct3D: a call with null pData only reports the size, a
    // second one copies the code. Sizes are in bytes, so 10 tokens need 40. A smaller buffer is
    // refused with the size left unchanged; on success it is set to the bytes needed.
    STDMETHOD(GetFunction)(void* pData, UINT* pSizeOfData) override
    {
        if (!pSizeOfData)
            return D3DERR_INVALIDCALL;
        const UINT nBytes = static_cast<UINT>(m_Code.size() * sizeof(DWORD));
        if (pData)
        {
            if (*pSizeOfData < nBytes)
                return D3DERR_INVALIDCALL;
            std::copy(m_Code.begin(), m_Code.end(), static_cast<DWORD*>(pData));
        }
        *pSizeOfData = nBytes;
        return D3D_OK;
    }

private:
    std::vector<DWORD> m_Code;
};

using RecordingVertexShader = TRecordingShader<IDirect3DVertexShader9>;
using RecordingPixelShader = TRecordingShader<IDirect3DPixelShader9>;

// Captures and applies nothing; its calls are recorded.
class RecordingStateBlock : public TRecordingObject<IDirect3DStateBlock9>
{
public:
    using TRecordingObject::TRecordingObject;

    STDMETHOD(Capture)() override;
    STDMETHOD(Apply)() override;
};

// Answers at once: events have passed, nothing was occluded, timers read 0.
class RecordingQuery : public TRecordingObject<IDirect3DQuery9>
{
public:
    // The type is fixed here for the life of the query.
    RecordingQuery(RecordingDevice* pDevice, D3DQUERYTYPE type);

    STDMETHOD_(D3DQUERYTYPE, GetType)() override;
    STDMETHOD_(DWORD, GetDataSize)() override;
    STDMETHOD(Issue)(DWORD dwIssueFlags) override;
    STDMETHOD(GetData)(void* pData, DWORD dwSize, DWORD dwGetDataFlags) override;

private:
    D3DQUERYTYPE m_Type;
};

// The device's implicit swap chain or an additional one.
class RecordingSwapChain : public TRecordingObject<IDirect3DSwapChain9>
{
public:
    RecordingSwapChain(RecordingDevice* pDevice, const D3DPRESENT_PARAMETERS& parameters);

    STDMETHOD(Present)
    (const RECT* src_rect, const RECT* dst_rect, HWND dst_window_override, const RGNDATA* dirty_region,
     DWORD flags) override;
    STDMETHOD(GetFrontBufferData)(IDirect3DSurface9* pDestSurface) override;
    STDMETHOD(GetBackBuffer)(UINT iBackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface9** ppBackBuffer) override;
    STDMETHOD(GetRasterStatus)(D3DRASTER_STATUS* pRasterStatus) override;
    STDMETHOD(GetDisplayMode)(D3DDISPLAYMODE* pMode) override;
    STDMETHOD(GetPresentParameters)(D3DPRESENT_PARAMETERS* pPresentationParameters) override;

private:
    D3DPRESENT_PARAMETERS m_Parameters;
    // A single surface, whatever BackBufferCount the parameters carry; the swap chain holds its
    // own reference to it.
    ComPtr<IDirect3DSurface9> m_pBackBuffer;
};

// Turns a pointer into the uint64_t that Record's argument list takes. Going through uintptr_t
// keeps a 32-bit address free of sign extension.
inline uint64_t Ptr(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}

// Gives out a bound object with a reference of the caller's own.
template <class Interface>
HRESULT GiveBound(const ComPtr<Interface>& pBound, Interface** ppOut)
{
    // Only a null output pointer is an error. When nothing is bound the call succeeds and gives
    // out null, so callers must test the pointer as well as the result.
    if (!ppOut)
        return D3DERR_INVALIDCALL;
    *ppOut = pBound.Get();
    if (*ppOut)
        (*ppOut)->AddRef();
    return D3D_OK;
}

// Levels of a full mip chain down to 1 × 1 (× 1).
UINT FullMipChain(UINT nWidth, UINT nHeight, UINT nDepth = 1);
// A surface description with the given fields and no multisampling.
D3DSURFACE_DESC MakeSurfaceDesc(UINT nWidth, UINT nHeight, D3DFORMAT format, DWORD nUsage, D3DPOOL pool,
                                D3DRESOURCETYPE type);
