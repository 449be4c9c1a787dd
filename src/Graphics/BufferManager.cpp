/*
 * Packs index and vertex pieces into shared Direct3D 9 buffers. CreateBuffer makes a piece with
 * its own system-memory copy, and AttachToBufferInfo books it into a record of equal format, usage
 * and pool. Callers write through Lock; GetBuffer or GetOffset then has the owning record create
 * or grow its device buffer and copy pieces in. The manager owns the records, while records and
 * pieces refer to each other weakly, so a released piece is noticed only at a later refill.
 */
#include "Engine/Graphics/BufferManager.h"

#include <d3dx9.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Graphics/BufferUploadSpan.h"

namespace
{
// What differs between the two managers: the device call, the counter and
// the stride.
HRESULT CreateD3DBuffer(UINT nLength, DWORD nUsage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** ppBuffer)
{
    return CDeviceStateCache::Instance().CreateIndexBuffer(nLength, nUsage, format, pool, ppBuffer);
}

HRESULT CreateD3DBuffer(UINT nLength, DWORD nUsage, DWORD nFVF, D3DPOOL pool, IDirect3DVertexBuffer9** ppBuffer)
{
    return CDeviceStateCache::Instance().CreateVertexBuffer(nLength, nUsage, nFVF, pool, ppBuffer);
}

void GiveBackBytes(UINT nBytes, IDirect3DIndexBuffer9*)
{
    CDeviceStateCache::Instance().ReleaseIndexBufferBytes(nBytes);
}

void GiveBackBytes(UINT nBytes, IDirect3DVertexBuffer9*)
{
    CDeviceStateCache::Instance().ReleaseVertexBufferBytes(nBytes);
}

UINT StrideOf(D3DFORMAT format)
{
    return format == D3DFMT_INDEX16 ? 2 : 4;
}

UINT StrideOf(DWORD nFVF)
{
    return D3DXGetFVFVertexSize(nFVF);
}

const char* UpdateName(IDirect3DIndexBuffer9*)
{
    return "CBufferManager<struct IDirect3DIndexBuffer9 *,enum _D3DFORMAT,1000000,40000>::TBufferInfo::"
           "UpdateManagedBuffers";
}

const char* UpdateName(IDirect3DVertexBuffer9*)
{
    return "CBufferManager<struct IDirect3DVertexBuffer9 *,unsigned long,4294967295,5000>::TBufferInfo::"
           "UpdateManagedBuffers";
}
} // namespace

template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
void CBufferManager<Buffer, Format, MaxElements, GrowElements>::TBufferInfo::UpdateManagedBuffers()
{
    bool bCreated = false;
    if (m_nSize > m_nCapacity)
    {
        // Hands back the bytes requested at creation, before m_nCapacity is cleared. The old
        // contents need no saving, because each piece keeps its system copy and bCreated asks for
        // a full refill.
        if (m_nCapacity)
            GiveBackBytes(m_nCapacity, Buffer());
        m_pBuffer.Reset();
        m_nCapacity = 0;

        // With 16-bit indices the step is 2 * 40000 = 80000 bytes, so a size of 100000 gives
        // 160000. The result stays in 64 bits so that one above UINT_MAX becomes E_OUTOFMEMORY
        // instead of being cut by the cast.
        const uint64_t nCapacity = GrownBufferCapacity(m_nSize, m_nStride, GrowElements);
        const HRESULT hr = nCapacity > UINT_MAX ? E_OUTOFMEMORY
                                                : CreateD3DBuffer(static_cast<UINT>(nCapacity), m_Usage, m_Format,
                                                                  m_Pool, m_pBuffer.GetAddressOf());
        if (FAILED(hr) || !m_pBuffer)
        {
            g_Log.Printf("FAILED to create buffer: %s (%s)\n", UpdateName(Buffer()), DXGetErrorString(hr));
            m_pBuffer.Reset();
            // Pieces may still hold the address of the buffer just released. With their flags
            // cleared and the capacity at 0, their next Update tries the creation again.
            DetachMembers();
            return;
        }
        m_nCapacity = static_cast<UINT>(nCapacity);
        bCreated = true;
    }
    if (!m_pBuffer)
        return;

    // A new or dynamic buffer is refilled whole: no member needs a look.
    const bool bDynamic = (m_Usage & D3DUSAGE_DYNAMIC) != 0;
    // D3DLOCK_DISCARD gives up the old contents, so a partial copy into a dynamic buffer would
    // lose the pieces outside the span.
    const bool bWhole = bCreated || bDynamic;
    std::vector<BufferMemberState> states;
    if (!bWhole)
        for (const std::weak_ptr<ManagedBuffer>& pMember : m_Members)
        {
            const std::shared_ptr<ManagedBuffer> pLive = pMember.lock();
            states.push_back(pLive ? BufferMemberState{false, pLive->m_pBuffer != nullptr, pLive->m_bUploaded,
                                                       pLive->m_nSize}
                                   : BufferMemberState{true, false, false, 0});
        }
    const BufferUploadSpan span = ChooseUploadSpan(states, m_nSize, bWhole);
    if (!span.bUpload)
        return;
    using Iterator = typename std::list<std::weak_ptr<ManagedBuffer>>::iterator;
    const UINT nStart = span.nStart;
    const UINT nEnd = span.nEnd;
    const Iterator first = std::next(m_Members.begin(), static_cast<std::ptrdiff_t>(span.nFirst));
    // For a new or dynamic buffer states is empty and nLast is 0, so 0 < 0 fails and the walk runs
    // to the end of the list.
    const Iterator last = span.nLast < states.size()
                              ? std::next(m_Members.begin(), static_cast<std::ptrdiff_t>(span.nLast))
                              : m_Members.end();

    uint8_t* pLocked = nullptr;
    // The span is empty when its pieces have no bytes. Direct3D takes offset 0 with size 0 as the
    // entire buffer, so no lock is made; the size test before memcpy keeps the null pLocked
    // unused.
    if (nEnd > nStart)
    {
        void* pBits = nullptr;
        // Silent: nothing is marked uploaded, so the next use tries again.
        if (FAILED(m_pBuffer->Lock(nStart, nEnd - nStart, &pBits, bDynamic ? D3DLOCK_DISCARD : 0)))
            return;
        pLocked = static_cast<uint8_t*>(pBits);
    }

    bool bUnlinked = false;
    UINT nRunning = 0;
    for (Iterator it = first; it != m_Members.end();)
    {
        const std::shared_ptr<ManagedBuffer> pLive = it->lock();
        if (!pLive)
        {
            // nRunning stays put for a released piece, so those behind it close the gap: with
            // sizes 100, 50 and 30, losing the second moves the third from offset 150 to 100.
            it = m_Members.erase(it);
            bUnlinked = true;
            continue;
        }
        pLive->m_nOffset = nStart + nRunning;
        pLive->m_pBuffer = m_pBuffer.Get();
        if (pLive->m_nSize)
            std::memcpy(pLocked + nRunning, pLive->m_Data.get(), pLive->m_nSize);
        // This also marks pieces that did not ask for the refill. Data written later through an
        // old Lock pointer needs another Lock(true) to be sure of an upload.
        pLive->m_bUploaded = true;
        nRunning += pLive->m_nSize;
        if (it == last)
            break;
        ++it;
    }

    if (pLocked)
        m_pBuffer->Unlock();
    if (bUnlinked)
    {
        // Until this recount the totals still include released pieces, which can make the buffer
        // grow or keep new pieces from joining.
        m_nSize = 0;
        m_nElements = 0;
        for (const std::weak_ptr<ManagedBuffer>& pMember : m_Members)
            if (const std::shared_ptr<ManagedBuffer> pLive = pMember.lock())
            {
                m_nSize += pLive->m_nSize;
                m_nElements += pLive->m_nElements;
            }
    }
}

// Makes each live piece count as newly joined: it has no address, and its next Update goes back to
// the record. Offsets and system copies are left alone.
template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
void CBufferManager<Buffer, Format, MaxElements, GrowElements>::TBufferInfo::DetachMembers()
{
    for (const std::weak_ptr<ManagedBuffer>& pMember : m_Members)
        if (const std::shared_ptr<ManagedBuffer> pLive = pMember.lock())
        {
            pLive->m_pBuffer = nullptr;
            pLive->m_bUploaded = false;
        }
}

template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
CBufferManager<Buffer, Format, MaxElements, GrowElements>&
CBufferManager<Buffer, Format, MaxElements, GrowElements>::Instance()
{
    static CBufferManager manager;
    return manager;
}

template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
CBufferManager<Buffer, Format, MaxElements, GrowElements>::~CBufferManager()
{
    // Pieces that outlive the manager must not keep its buffers' addresses.
    for (const std::shared_ptr<TBufferInfo>& pInfo : m_Buffers)
        pInfo->DetachMembers();
}

// The record keeps only a weak reference, so the caller must hold the returned pointer for as long
// as the data is needed.
template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
std::shared_ptr<typename CBufferManager<Buffer, Format, MaxElements, GrowElements>::ManagedBuffer>
CBufferManager<Buffer, Format, MaxElements, GrowElements>::CreateBuffer(UINT nSize, Format format, DWORD nUsage,
                                                                        D3DPOOL pool, bool bSeparate,
                                                                        const char* pszName)
{
    // Sharing needs stream offsets.
    const D3DCAPS9* pCaps = CDeviceStateCache::Instance().GetDeviceCaps();
    // Without stream offsets each piece starts its own record and so sits at offset 0.
    const bool bOwnBuffer = bSeparate || !(pCaps->DevCaps2 & D3DDEVCAPS2_STREAMOFFSET);
    const std::shared_ptr<ManagedBuffer> pPiece =
        std::make_shared<ManagedBuffer>(nSize, format, nUsage, pool, bOwnBuffer, pszName);
    AttachToBufferInfo(pPiece);
    return pPiece;
}

template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
void CBufferManager<Buffer, Format, MaxElements, GrowElements>::AttachToBufferInfo(
    const std::shared_ptr<ManagedBuffer>& pPiece)
{
    // Takes the first record that fits. The sums use 64 bits because a wrapped 32-bit sum would
    // pass the limits. An index record with 990000 elements refuses a piece of 20000, as 1010000
    // exceeds 1000000.
    if (!pPiece->m_bSeparate)
        for (const std::shared_ptr<TBufferInfo>& pInfo : m_Buffers)
        {
            // A buffer started by a separate piece takes later pieces too.
            if (pInfo->m_Format != pPiece->m_Format || pInfo->m_Usage != pPiece->m_Usage ||
                pInfo->m_Pool != pPiece->m_Pool || uint64_t(pInfo->m_nElements) + pPiece->m_nElements > MaxElements ||
                uint64_t(pInfo->m_nSize) + pPiece->m_nSize > UINT_MAX)
                continue;
            pInfo->m_nSize += pPiece->m_nSize;
            pInfo->m_nElements += pPiece->m_nElements;
            // Joining at the end leaves the offsets of earlier pieces valid, which a partial
            // refill relies on.
            pInfo->m_Members.push_back(pPiece);
            pPiece->m_pOwner = pInfo;
            return;
        }

    // No limit is tested here: a single piece above MaxElements gets a record to itself.
    const std::shared_ptr<TBufferInfo> pInfo = std::make_shared<TBufferInfo>();
    pInfo->m_nSize = pPiece->m_nSize;
    pInfo->m_Usage = pPiece->m_Usage;
    pInfo->m_Pool = pPiece->m_Pool;
    pInfo->m_Format = pPiece->m_Format;
    pInfo->m_nStride = pPiece->m_nStride;
    pInfo->m_nElements = pPiece->m_nElements;
    pInfo->m_Members.push_back(pPiece);
    m_Buffers.push_back(pInfo);
    pPiece->m_pOwner = pInfo;
}

// Frees the device buffers but keeps records and system copies, so a later Update can rebuild
// them. Direct3D 9 wants D3DPOOL_DEFAULT buffers released before a device reset.
template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
void CBufferManager<Buffer, Format, MaxElements, GrowElements>::ReleaseDeviceResources()
{
    for (const std::shared_ptr<TBufferInfo>& pInfo : m_Buffers)
    {
        if (pInfo->m_nCapacity)
            GiveBackBytes(pInfo->m_nCapacity, Buffer());
        pInfo->m_nCapacity = 0;
        pInfo->m_pBuffer.Reset();
        pInfo->DetachMembers();
    }
}

template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
CManagedBuffer<Buffer, Format, MaxElements, GrowElements>::CManagedBuffer(UINT nSize, Format format, DWORD nUsage,
                                                                          D3DPOOL pool, bool bSeparate,
                                                                          const char* pszName)
    : m_Data(static_cast<uint8_t*>(_aligned_malloc(std::max(nSize, 1u), 16))), m_nSize(nSize), m_bSeparate(bSeparate),
      m_Format(format), m_Usage(nUsage), m_Pool(pool), m_nStride(StrideOf(format)), m_Name(pszName ? pszName : "")
{
    if (!m_Data)
    {
        g_Log.Printf("FAILED to allocate %u bytes for managed buffer '%s'\n", nSize, m_Name.c_str());
        // With a size of 0 a refill copies nothing from the null pointer, and Lock shows the
        // failure by returning null.
        m_nSize = 0;
    }
    else
        std::memset(m_Data.get(), 0, m_nSize);
    m_nElements = m_nStride ? m_nSize / m_nStride : 0;
}

// Returns the system copy, not device memory. bDiscard keeps the contents and only marks the piece
// for upload; a write after Lock(false) does not by itself cause a refill.
template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
void* CManagedBuffer<Buffer, Format, MaxElements, GrowElements>::Lock(bool bDiscard, DWORD)
{
    if (bDiscard)
        m_bUploaded = false;
    return m_Data.get();
}

template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
void CManagedBuffer<Buffer, Format, MaxElements, GrowElements>::Update()
{
    if (m_bUploaded)
        return;
    // Once the manager is destroyed there is no record to lock, and GetBuffer returns the null
    // left by DetachMembers.
    if (const std::shared_ptr<TBufferInfo> pOwner = m_pOwner.lock())
        pOwner->UpdateManagedBuffers();
}

template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
Buffer CManagedBuffer<Buffer, Format, MaxElements, GrowElements>::GetBuffer()
{
    Update();
    return m_pBuffer;
}

// In bytes from the start of the shared buffer. Ask again for each draw, since a refill started by
// another piece can move this one.
template <class Buffer, class Format, uint32_t MaxElements, uint32_t GrowElements>
UINT CManagedBuffer<Buffer, Format, MaxElements, GrowElements>::GetOffset()
{
    Update();
    return m_nOffset;
}

// The template bodies live in this file, so other files can link only to the combinations named
// here. The numbers are the element limit and the growth step. A new buffer type also needs its
// own overloads of the helpers at the top.
template class CBufferManager<IDirect3DIndexBuffer9*, D3DFORMAT, 1000000, 40000>;
template class CBufferManager<IDirect3DVertexBuffer9*, DWORD, 4294967295u, 5000>;
template class CManagedBuffer<IDirect3DIndexBuffer9*, D3DFORMAT, 1000000, 40000>;
template class CManagedBuffer<IDirect3DVertexBuffer9*, DWORD, 4294967295u, 5000>;
