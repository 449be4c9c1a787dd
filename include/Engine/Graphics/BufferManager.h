#pragma once
// Shared vertex and index buffers. Each piece of geometry keeps its data in a
// managed buffer in system memory; a manager packs pieces of equal format,
// usage and pool into one large Direct3D buffer, uploads what changed when a
// piece is next used, grows the buffer in large steps and refills it by
// itself after the device was lost. A piece is drawn from the shared buffer
// at its offset.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/DeviceObject.h"

template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
class CManagedBuffer;

// Buffer is the Direct3D buffer pointer type, Format the index format or the
// FVF. A shared buffer takes new pieces while it holds at most MaxElements
// elements, and grows in steps of GrowElements elements.
template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
class CBufferManager : public CDeviceObject
{
public:
    using ManagedBuffer = CManagedBuffer<Buffer, Format, MaxElements, GrowElements>;
    using D3DBuffer = std::remove_pointer_t<Buffer>;

    // One shared Direct3D buffer and the pieces in it, in the order of their
    // data.
    struct TBufferInfo
    {
        // Bytes of the members' data, including members gone since the last
        // refill.
        UINT m_nSize = 0;
        // Bytes of the Direct3D buffer; 0 while there is none.
        UINT m_nCapacity = 0;
        DWORD m_Usage = 0;
        D3DPOOL m_Pool = D3DPOOL_DEFAULT;
        Format m_Format = Format();
        ComPtr<D3DBuffer> m_pBuffer;
        UINT m_nStride = 0;
        UINT m_nElements = 0;
        std::list<std::weak_ptr<ManagedBuffer>> m_Members;

        // Creates or grows the Direct3D buffer and copies in the members whose
        // data changed: the whole buffer when it is new or dynamic, else the
        // span from the first to the last changed member. Logs a failed
        // creation; a failed lock is tried again at the next use.
        void UpdateManagedBuffers();
        // Every live member forgets the Direct3D buffer and needs an upload.
        void DetachMembers();
    };

    // The program's manager of this kind, made and registered on first use.
    static CBufferManager& Instance();

    // The program uses Instance(); a manager of its own serves tests.
    CBufferManager() = default;
    ~CBufferManager() override;

    // A new piece of nSize zeroed bytes. It gets a shared buffer of its own
    // when bSeparate is set or the device cannot offset streams; nothing is
    // created on the device before its first use.
    std::shared_ptr<ManagedBuffer> CreateBuffer(UINT nSize, Format format, DWORD nUsage, D3DPOOL pool, bool bSeparate,
                                                const char* pszName);
    // Joins the piece to the first shared buffer that fits it, or starts one.
    void AttachToBufferInfo(const std::shared_ptr<ManagedBuffer>& pPiece);

    // Releases every Direct3D buffer; sizes, members and their data stay, so
    // the next use of a piece creates and refills its buffer.
    void ReleaseDeviceResources() override;

    const std::vector<std::shared_ptr<TBufferInfo>>& GetBuffers() const { return m_Buffers; }

private:
    std::vector<std::shared_ptr<TBufferInfo>> m_Buffers;
};

// One piece of vertex or index data, held by its user's shared pointer.
template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
class CManagedBuffer
{
public:
    using Manager = CBufferManager<Buffer, Format, MaxElements, GrowElements>;
    using TBufferInfo = typename Manager::TBufferInfo;

    // Made by CBufferManager::CreateBuffer.
    CManagedBuffer(UINT nSize, Format format, DWORD nUsage, D3DPOOL pool, bool bSeparate, const char* pszName);
    CManagedBuffer(const CManagedBuffer&) = delete;
    CManagedBuffer& operator=(const CManagedBuffer&) = delete;

    // The system-memory data, 16-byte aligned, valid as long as the piece
    // lives; there is no unlock. With bDiscard the next use uploads it.
    void* Lock(bool bDiscard, DWORD nUnused = 0);
    // Uploads the data unless the Direct3D buffer already holds it.
    void Update();
    // After an update: the shared Direct3D buffer (null when it could not be
    // made) and the piece's byte offset in it.
    Buffer GetBuffer();
    UINT GetOffset();

    const void* GetData() const { return m_Data.get(); }
    UINT GetSize() const { return m_nSize; }
    UINT GetStride() const { return m_nStride; }
    UINT GetElementCount() const { return m_nElements; }
    bool IsUploaded() const { return m_bUploaded; }
    bool IsSeparate() const { return m_bSeparate; }
    Format GetFormat() const { return m_Format; }
    DWORD GetUsage() const { return m_Usage; }
    D3DPOOL GetPool() const { return m_Pool; }
    const std::string& GetName() const { return m_Name; }

private:
    friend Manager;
    friend TBufferInfo;

    struct TAlignedFree
    {
        void operator()(uint8_t* pData) const { _aligned_free(pData); }
    };

    std::unique_ptr<uint8_t, TAlignedFree> m_Data;
    UINT m_nSize = 0;
    std::weak_ptr<TBufferInfo> m_pOwner;
    Buffer m_pBuffer = nullptr; // owned by the shared buffer
    UINT m_nOffset = 0;
    bool m_bUploaded = false;
    bool m_bSeparate;
    Format m_Format;
    DWORD m_Usage;
    D3DPOOL m_Pool;
    UINT m_nStride = 0;
    UINT m_nElements = 0;
    std::string m_Name;
};

using CIndexBufferManager = CBufferManager<IDirect3DIndexBuffer9*, D3DFORMAT, 1000000, 40000>;
using CVertexBufferManager = CBufferManager<IDirect3DVertexBuffer9*, DWORD, 4294967295u, 5000>;
using CManagedIndexBuffer = CIndexBufferManager::ManagedBuffer;
using CManagedVertexBuffer = CVertexBufferManager::ManagedBuffer;

extern template class CBufferManager<IDirect3DIndexBuffer9*, D3DFORMAT, 1000000, 40000>;
extern template class CBufferManager<IDirect3DVertexBuffer9*, DWORD, 4294967295u, 5000>;
extern template class CManagedBuffer<IDirect3DIndexBuffer9*, D3DFORMAT, 1000000, 40000>;
extern template class CManagedBuffer<IDirect3DVertexBuffer9*, DWORD, 4294967295u, 5000>;
