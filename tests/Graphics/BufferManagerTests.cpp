// Shared vertex and index buffers, call by call on the recording device, and
// drawn on the real one.

#include <gmock/gmock.h>

#include <d3dx9.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/BufferManager.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Support/LogCapture.h"
#include "Graphics/BufferUploadSpan.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

using testing::ElementsAre;

namespace
{
constexpr DWORD kStatic = D3DUSAGE_WRITEONLY;
constexpr DWORD kDynamic = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
// Position, rhw, colour and one texture coordinate pair: 28 bytes.
constexpr DWORD kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

using IndexPiece = std::shared_ptr<CManagedIndexBuffer>;
using VertexPiece = std::shared_ptr<CManagedVertexBuffer>;

class BufferManagerTest : public testing::Test
{
protected:
    void SetUp() override { CDeviceStateCache::Instance().SetDevice(&m_Device); }
    void TearDown() override
    {
        // The test's pieces are already gone here, but the managers may still hold Direct3D
        // buffers. These go while the cache has its device.
        m_Indices.ReleaseDeviceResources();
        m_Vertices.ReleaseDeviceResources();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    IndexPiece Indices(UINT nBytes, bool bSeparate = false, DWORD nUsage = kStatic)
    {
        return m_Indices.CreateBuffer(nBytes, D3DFMT_INDEX16, nUsage, D3DPOOL_DEFAULT, bSeparate, "Test");
    }

    // Fills the piece's data with one byte value and marks it changed.
    template <class Piece>
    static void Fill(const Piece& pPiece, uint8_t nValue)
    {
        // The bytes go into the piece's own memory; the Direct3D buffer gets them at the next
        // Update or GetBuffer.
        std::memset(pPiece->Lock(true), nValue, pPiece->GetSize());
    }

    // The bytes of a Direct3D buffer, read without recording.
    template <class Buffer>
    std::vector<uint8_t> Contents(Buffer* pBuffer, UINT nOffset, UINT nSize)
    {
        // Off for the read and on again below, so the lock made here stays out of the call lists
        // the tests compare. If the lock fails the result is empty, which does not match the
        // expected bytes.
        m_Device.SetRecording(false);
        void* pBits = nullptr;
        std::vector<uint8_t> bytes;
        if (SUCCEEDED(pBuffer->Lock(nOffset, nSize, &pBits, 0)))
        {
            bytes.assign(static_cast<uint8_t*>(pBits), static_cast<uint8_t*>(pBits) + nSize);
            pBuffer->Unlock();
        }
        m_Device.SetRecording(true);
        return bytes;
    }

    // The length argument of each creation call of the method.
    std::vector<uint64_t> CreatedLengths(const char* pszMethod) const
    {
        std::vector<uint64_t> lengths;
        for (const RecordedCall& call : m_Device.Calls())
            if (std::strcmp(call.pszMethod, pszMethod) == 0)
                lengths.push_back(call.args.at(0));
        return lengths;
    }

    static std::vector<uint8_t> Bytes(UINT nSize, uint8_t nValue) { return std::vector<uint8_t>(nSize, nValue); }

    // Declared first, so the managers release their buffers before it goes.
    RecordingDevice m_Device;
    CIndexBufferManager m_Indices;
    CVertexBufferManager m_Vertices;
};
} // namespace

TEST_F(BufferManagerTest, WithoutStreamOffsetsEveryPieceIsSeparate)
{
    // Cleared before the first piece is made. Without this cap a vertex stream must start at byte
    // 0, so a piece in the middle of a buffer could not be bound; index pieces follow the same
    // rule here.
    m_Device.Caps().DevCaps2 &= ~D3DDEVCAPS2_STREAMOFFSET;
    const IndexPiece a = Indices(100);
    const IndexPiece b = Indices(100);
    const VertexPiece v = m_Vertices.CreateBuffer(280, kFVF, kStatic, D3DPOOL_DEFAULT, false, "Test");
    EXPECT_TRUE(a->IsSeparate() && b->IsSeparate() && v->IsSeparate());
    EXPECT_EQ(m_Indices.GetBuffers().size(), 2u);
    EXPECT_EQ(m_Device.CountOf("CreateIndexBuffer"), 0u) << "nothing is created before the first use";
}

TEST_F(BufferManagerTest, JoiningFollowsFormatUsagePoolAndTheIndexLimit)
{
    // 600,000 indices each. Either fits alone, but together they would pass 1,000,000 indices, so
    // the second opens a new buffer.
    const IndexPiece big1 = Indices(600000 * 2);
    const IndexPiece big2 = Indices(600000 * 2);
    EXPECT_EQ(m_Indices.GetBuffers().size(), 2u) << "1,200,000 indices pass the limit";

    CIndexBufferManager other;
    const IndexPiece fit1 = other.CreateBuffer(400000 * 2, D3DFMT_INDEX16, kStatic, D3DPOOL_DEFAULT, false, "Test");
    const IndexPiece fit2 = other.CreateBuffer(400000 * 2, D3DFMT_INDEX16, kStatic, D3DPOOL_DEFAULT, false, "Test");
    ASSERT_EQ(other.GetBuffers().size(), 1u);
    EXPECT_EQ(other.GetBuffers()[0]->m_nElements, 800000u);
    EXPECT_EQ(fit2->GetElementCount(), 400000u);

    // Any other format, usage or pool starts a buffer of its own.
    const IndexPiece wide = other.CreateBuffer(400, D3DFMT_INDEX32, kStatic, D3DPOOL_DEFAULT, false, "Test");
    const IndexPiece dynamic = other.CreateBuffer(400, D3DFMT_INDEX16, kDynamic, D3DPOOL_DEFAULT, false, "Test");
    const IndexPiece managed = other.CreateBuffer(400, D3DFMT_INDEX16, kStatic, D3DPOOL_MANAGED, false, "Test");
    EXPECT_EQ(other.GetBuffers().size(), 4u);
    EXPECT_EQ(wide->GetStride(), 4u);

    // Vertex pieces have no element limit.
    const VertexPiece v1 = m_Vertices.CreateBuffer(1200000 * 28, kFVF, kStatic, D3DPOOL_DEFAULT, false, "Test");
    const VertexPiece v2 = m_Vertices.CreateBuffer(1200000 * 28, kFVF, kStatic, D3DPOOL_DEFAULT, false, "Test");
    EXPECT_EQ(m_Vertices.GetBuffers().size(), 1u);
    EXPECT_EQ(v1->GetStride(), 28u);
}

TEST_F(BufferManagerTest, SharedPieceJoinsBehindASeparateOne)
{
    // A separate piece opens a buffer for itself at offset 0, but does not close it to others: the
    // shared piece that follows joins it and starts at byte 100. The second separate piece opens
    // another buffer in spite of the room left.
    const IndexPiece separate = Indices(100, true);
    const IndexPiece shared = Indices(60);
    const IndexPiece secondSeparate = Indices(40, true);
    EXPECT_EQ(m_Indices.GetBuffers().size(), 2u);
    EXPECT_EQ(separate->GetOffset(), 0u);
    EXPECT_EQ(shared->GetOffset(), 100u);
    EXPECT_EQ(shared->GetBuffer(), separate->GetBuffer());
    EXPECT_EQ(secondSeparate->GetOffset(), 0u);
    EXPECT_NE(secondSeparate->GetBuffer(), separate->GetBuffer());
}

TEST_F(BufferManagerTest, CapacityGrowsByWholeStepsAboveTheSize)
{
    struct Row
    {
        const char* name;
        bool bVertex;
        UINT nBytes;
        UINT nCapacity;
    };
    // A step is 40,000 indices or 5,000 vertices times the stride, and the capacity is the first
    // multiple above the size: 100,000 / 80,000 gives 1 whole step, plus 1 makes 160,000 bytes.
    // For 28-byte vertices the step is 140,000, so 140,000 bytes need two steps.
    const Row rows[] = {
        {"100,000 bytes of 16-bit indices", false, 100000, 160000},
        {"exactly one step still gets a second", false, 80000, 160000},
        {"a few 32-bit indices", false, 400, 160000},
        {"140,000 bytes of 28-byte vertices", true, 140000, 280000},
        {"one vertex", true, 28, 140000},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        // The cache is a singleton whose counters outlive one row, so the checks compare
        // differences and not totals.
        const int32_t nTotalBefore = cache.GetTotalMemory();
        m_Device.ClearCalls();
        if (row.bVertex)
        {
            CVertexBufferManager manager;
            const VertexPiece piece = manager.CreateBuffer(row.nBytes, kFVF, kStatic, D3DPOOL_DEFAULT, false, "Test");
            ASSERT_NE(piece->GetBuffer(), nullptr);
            EXPECT_THAT(CreatedLengths("CreateVertexBuffer"), ElementsAre(row.nCapacity));
            EXPECT_EQ(manager.GetBuffers()[0]->m_nCapacity, row.nCapacity);
            EXPECT_EQ(cache.GetTotalMemory() - nTotalBefore, static_cast<int32_t>(row.nCapacity));
            manager.ReleaseDeviceResources();
        }
        else
        {
            CIndexBufferManager manager;
            // A size of 400 occurs in the 32-bit row alone, so it can choose the format. The step
            // there is 40,000 * 4 = 160,000 bytes.
            const D3DFORMAT format = row.nBytes == 400 ? D3DFMT_INDEX32 : D3DFMT_INDEX16;
            const IndexPiece piece = manager.CreateBuffer(row.nBytes, format, kStatic, D3DPOOL_DEFAULT, false, "Test");
            ASSERT_NE(piece->GetBuffer(), nullptr);
            EXPECT_THAT(CreatedLengths("CreateIndexBuffer"), ElementsAre(row.nCapacity));
            EXPECT_EQ(cache.GetTotalMemory() - nTotalBefore, static_cast<int32_t>(row.nCapacity));
            manager.ReleaseDeviceResources();
        }
        EXPECT_EQ(cache.GetTotalMemory(), nTotalBefore) << "release gives the bytes back";
    }
}

TEST_F(BufferManagerTest, StaticBufferLocksOnlyTheChangedSpan)
{
    const IndexPiece a = Indices(100);
    const IndexPiece b = Indices(60);
    const IndexPiece c = Indices(40);
    Fill(a, 0xAA);
    Fill(b, 0xBB);
    Fill(c, 0xCC);
    // The first use creates the buffer and copies the three waiting pieces under one lock: 100 +
    // 60 + 40 = 200 bytes.
    IDirect3DIndexBuffer9* pBuffer = a->GetBuffer();
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_THAT(m_Device.CallTexts("IndexBuffer::Lock"), ElementsAre("IndexBuffer::Lock(0, 200, 0)"));
    EXPECT_TRUE(b->IsUploaded() && c->IsUploaded()) << "one upload serves every member";

    m_Device.ClearCalls();
    Fill(b, 0xB2);
    EXPECT_EQ(b->GetBuffer(), pBuffer);
    // The full call list shows that nothing is created again and that the lock covers just B's 60
    // bytes at offset 100, with no flag set.
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("IndexBuffer::Lock(100, 60, 0)", "IndexBuffer::Unlock()"));
    EXPECT_EQ(c->GetOffset(), 160u);
    EXPECT_EQ(Contents(pBuffer, 0, 200),
              []
              {
                  std::vector<uint8_t> expected(100, 0xAA);
                  expected.insert(expected.end(), 60, 0xB2);
                  expected.insert(expected.end(), 40, 0xCC);
                  return expected;
              }());

    // A and C changed: the span runs from A to C, B included.
    m_Device.ClearCalls();
    Fill(a, 0xA2);
    Fill(c, 0xC2);
    a->Update();
    EXPECT_THAT(m_Device.CallTexts("IndexBuffer::Lock"), ElementsAre("IndexBuffer::Lock(0, 200, 0)"));
    EXPECT_TRUE(c->IsUploaded());

    // An uploaded piece asks for nothing.
    m_Device.ClearCalls();
    b->GetBuffer();
    EXPECT_TRUE(m_Device.Calls().empty());
}

TEST_F(BufferManagerTest, NewMemberIsAppendedWithoutRefillingTheOthers)
{
    const IndexPiece a = Indices(100);
    Fill(a, 0xAA);
    IDirect3DIndexBuffer9* pBuffer = a->GetBuffer();
    m_Device.ClearCalls();

    // Added after the upload of A. The 160 bytes fit the 80,000 made for the first piece, so the
    // buffer stays and the new piece is written behind A's bytes.
    const IndexPiece b = Indices(60);
    Fill(b, 0xBB);
    EXPECT_EQ(b->GetOffset(), 100u);
    EXPECT_EQ(b->GetBuffer(), pBuffer) << "still within the capacity";
    EXPECT_EQ(m_Device.CountOf("CreateIndexBuffer"), 0u);
    EXPECT_THAT(m_Device.CallTexts("IndexBuffer::Lock"), ElementsAre("IndexBuffer::Lock(100, 60, 0)"));
}

TEST_F(BufferManagerTest, GoneMembersAreUnlinkedAtTheNextRefill)
{
    struct Row
    {
        const char* name;
        int nDestroyed;
        int nChanged;
    };
    // Offsets start as 0, 100 and 160. With A gone, B moves to 0 and C to 60; with B gone, A stays
    // and C moves from 160 to 100.
    const Row rows[] = {{"destroy A, change B", 0, 1}, {"destroy B, change C", 1, 2}};
    const UINT sizes[] = {100, 60, 40};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CIndexBufferManager manager;
        std::vector<IndexPiece> pieces;
        for (int i = 0; i < 3; ++i)
        {
            pieces.push_back(manager.CreateBuffer(sizes[i], D3DFMT_INDEX16, kStatic, D3DPOOL_DEFAULT, false, "T"));
            Fill(pieces[i], static_cast<uint8_t>(0x10 * (i + 1)));
        }
        IDirect3DIndexBuffer9* pBuffer = pieces[0]->GetBuffer();
        const CIndexBufferManager::TBufferInfo& info = *manager.GetBuffers()[0];

        // Drops the last owner: the manager does not keep a piece alive. The piece's bytes remain
        // a gap in the layout until the next refill closes it.
        pieces[row.nDestroyed].reset();
        EXPECT_EQ(info.m_nSize, 200u) << "a gone member stays counted until the refill";
        m_Device.ClearCalls();
        Fill(pieces[row.nChanged], 0xEE);
        pieces[row.nChanged]->Update();

        // The lock still spans the old 200 bytes, though 100 or 140 remain once the gap is closed.
        // The sizes are brought up to date in the same refill.
        EXPECT_THAT(m_Device.CallTexts("IndexBuffer::Lock"), ElementsAre("IndexBuffer::Lock(0, 200, 0)"));
        EXPECT_EQ(info.m_Members.size(), 2u);
        EXPECT_EQ(info.m_nSize, 200u - sizes[row.nDestroyed]);
        EXPECT_EQ(info.m_nElements, (200u - sizes[row.nDestroyed]) / 2);
        UINT nOffset = 0;
        for (int i = 0; i < 3; ++i)
        {
            if (i == row.nDestroyed)
                continue;
            EXPECT_EQ(pieces[i]->GetOffset(), nOffset) << "piece " << i;
            const uint8_t nValue = i == row.nChanged ? 0xEE : static_cast<uint8_t>(0x10 * (i + 1));
            // A piece that was moved but not changed must be copied too, since its old bytes lie
            // at another offset.
            EXPECT_EQ(Contents(pBuffer, nOffset, sizes[i]), Bytes(sizes[i], nValue)) << "piece " << i;
            nOffset += sizes[i];
        }
        manager.ReleaseDeviceResources();
    }
}

TEST_F(BufferManagerTest, DynamicBufferIsRefilledWholeWithDiscard)
{
    const VertexPiece a = m_Vertices.CreateBuffer(56, kFVF, kDynamic, D3DPOOL_DEFAULT, false, "Test");
    const VertexPiece b = m_Vertices.CreateBuffer(84, kFVF, kDynamic, D3DPOOL_DEFAULT, false, "Test");
    Fill(a, 1);
    Fill(b, 2);
    b->Update();
    m_Device.ClearCalls();

    Fill(b, 3);
    EXPECT_EQ(b->GetOffset(), 56u);
    // 8192 is D3DLOCK_DISCARD, which gives up the buffer's old contents. So A's 56 bytes have to
    // be written again although just B changed, and the lock covers 56 + 84 = 140.
    EXPECT_THAT(m_Device.CallTexts(), ElementsAre("VertexBuffer::Lock(0, 140, 8192)", "VertexBuffer::Unlock()"));
}

TEST_F(BufferManagerTest, ReleaseGivesBackTheBytesAndTheNextUseRecreates)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const int32_t nIndexBytes = cache.GetIndexBufferMemory();
    const IndexPiece a = Indices(100);
    const IndexPiece b = Indices(60);
    Fill(a, 0xAA);
    Fill(b, 0xBB);
    a->Update();
    // One step: 40,000 indices of 2 bytes. The counter follows the capacity created, not the 160
    // bytes used.
    EXPECT_EQ(cache.GetIndexBufferMemory() - nIndexBytes, 80000);

    cache.ReleaseDeviceObjects();
    EXPECT_EQ(cache.GetIndexBufferMemory(), nIndexBytes);
    EXPECT_FALSE(a->IsUploaded() || b->IsUploaded());
    EXPECT_EQ(m_Indices.GetBuffers()[0]->m_pBuffer, nullptr);
    EXPECT_EQ(m_Indices.GetBuffers()[0]->m_nSize, 160u) << "sizes and members stay";

    m_Device.ClearCalls();
    // Asking for B alone recreates the buffer and fills both pieces. The test does not fill them
    // again, so the bytes come from the copies the pieces keep in their own memory.
    IDirect3DIndexBuffer9* pBuffer = b->GetBuffer();
    ASSERT_NE(pBuffer, nullptr);
    EXPECT_THAT(CreatedLengths("CreateIndexBuffer"), ElementsAre(80000u));
    EXPECT_THAT(m_Device.CallTexts("IndexBuffer::Lock"), ElementsAre("IndexBuffer::Lock(0, 160, 0)"));
    EXPECT_EQ(Contents(pBuffer, 100, 60), Bytes(60, 0xBB));
    EXPECT_TRUE(a->IsUploaded());
    EXPECT_EQ(cache.GetIndexBufferMemory() - nIndexBytes, 80000);
}

TEST_F(BufferManagerTest, FailedCreationIsLoggedAndTriedAgain)
{
    const IndexPiece a = Indices(100);
    const VertexPiece v = m_Vertices.CreateBuffer(56, kFVF, kStatic, D3DPOOL_DEFAULT, false, "Test");
    m_Device.SetResult("CreateIndexBuffer", D3DERR_OUTOFVIDEOMEMORY);
    m_Device.SetResult("CreateVertexBuffer", E_OUTOFMEMORY);
    {
        const LogCapture log;
        EXPECT_EQ(a->GetBuffer(), nullptr);
        EXPECT_EQ(v->GetBuffer(), nullptr);
        // The message spells out the manager's type. Its two numbers are the element limit and the
        // growth step: 1,000,000 and 40,000 for indices; for vertices 4,294,967,295, the largest
        // 32-bit value, which amounts to no limit, and 5,000.
        EXPECT_THAT(log.Text(),
                    testing::HasSubstr(
                        " - FAILED to create buffer: CBufferManager<struct IDirect3DIndexBuffer9 *,enum _D3DFORMAT,"
                        "1000000,40000>::TBufferInfo::UpdateManagedBuffers (D3DERR_OUTOFVIDEOMEMORY)\n"));
        EXPECT_THAT(log.Text(),
                    testing::HasSubstr(" - FAILED to create buffer: CBufferManager<struct IDirect3DVertexBuffer9 *,"
                                       "unsigned long,4294967295,5000>::TBufferInfo::UpdateManagedBuffers "
                                       "(E_OUTOFMEMORY)\n"));
    }
    EXPECT_FALSE(a->IsUploaded());
    EXPECT_EQ(m_Indices.GetBuffers()[0]->m_nCapacity, 0u);
    {
        // A fresh capture, so the text must come from this second attempt: the failure is logged
        // again and not silenced.
        const LogCapture log;
        EXPECT_EQ(a->GetBuffer(), nullptr);
        EXPECT_THAT(log.Text(), testing::HasSubstr("FAILED to create buffer"));
    }

    m_Device.ClearResults();
    EXPECT_NE(a->GetBuffer(), nullptr);
    EXPECT_TRUE(a->IsUploaded());
}

TEST_F(BufferManagerTest, FailedLockCopiesNothingAndIsTriedAgain)
{
    const IndexPiece a = Indices(100);
    const IndexPiece b = Indices(60);
    Fill(a, 0xAA);
    Fill(b, 0xBB);
    // Creates the buffer and uploads both pieces first, so that the failure below hits a refill
    // and not the creation.
    a->Update();
    Fill(b, 0xB2);
    m_Device.SetResult("IndexBuffer::Lock", D3DERR_INVALIDCALL);
    {
        const LogCapture log;
        b->Update();
        // Unlike a failed creation, a failed lock writes nothing to the log.
        EXPECT_EQ(log.Text(), "");
    }
    // B must stay marked as waiting, or its old bytes would remain on the device until the next
    // change. A was not part of the span and keeps its state.
    EXPECT_FALSE(b->IsUploaded());
    EXPECT_TRUE(a->IsUploaded());

    m_Device.ClearResults();
    IDirect3DIndexBuffer9* pBuffer = b->GetBuffer();
    EXPECT_TRUE(b->IsUploaded());
    EXPECT_EQ(Contents(pBuffer, 100, 60), Bytes(60, 0xB2));
}

TEST_F(BufferManagerTest, DataIsAlignedZeroedAndKept)
{
    // One byte is less than an index and gives 0 elements, as the count rounds down; 6 bytes give
    // 3.
    for (UINT nSize : {1u, 6u, 100u, 4096u})
    {
        const IndexPiece piece = Indices(nSize);
        const uint8_t* pData = static_cast<const uint8_t*>(piece->Lock(true));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pData) % 16, 0u);
        EXPECT_EQ(std::vector<uint8_t>(pData, pData + nSize), Bytes(nSize, 0));
        EXPECT_EQ(piece->Lock(false), pData);
        EXPECT_EQ(piece->GetElementCount(), nSize / 2);
    }
    // An FVF without a size: no elements, and the buffer still grows.
    const VertexPiece raw = m_Vertices.CreateBuffer(64, 0, kStatic, D3DPOOL_DEFAULT, false, "Raw");
    EXPECT_EQ(raw->GetElementCount(), 0u);
    EXPECT_NE(raw->GetBuffer(), nullptr);
}

namespace
{
// The member order has to match kColourFVF, as Direct3D reads the bytes by it: 16 bytes of
// position and rhw, then 4 of colour, 20 in all.
struct ColourVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};
constexpr DWORD kColourFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
} // namespace

TEST(BufferManagerDrawing, TwoSharedPiecesDrawFromOneBuffer)
{
    TestDevice device(64, 64);
    IDirect3DDevice9* pDevice = device.Device();
    ASSERT_NE(pDevice, nullptr) << device.Error();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.SetDevice(pDevice);
    {
        // The managers live in this inner block so that they are gone before the cache loses its
        // device and the device itself is destroyed.
        CVertexBufferManager vertices;
        CIndexBufferManager indices;
        // Left half red, right half green; each quad a piece of its own.
        const D3DCOLOR colours[] = {0xFFFF0000, 0xFF00FF00};
        std::shared_ptr<CManagedVertexBuffer> quads[2];
        std::shared_ptr<CManagedIndexBuffer> lists[2];
        for (int i = 0; i < 2; ++i)
        {
            quads[i] =
                vertices.CreateBuffer(4 * sizeof(ColourVertex), kColourFVF, kStatic, D3DPOOL_DEFAULT, false, "Quad");
            const float x0 = i * 32.0f, x1 = x0 + 32.0f;
            // XYZRHW positions are already in screen pixels. The corners run top left, top right,
            // bottom left, bottom right.
            const ColourVertex corners[] = {{x0, 0, 0, 1, colours[i]},
                                            {x1, 0, 0, 1, colours[i]},
                                            {x0, 64, 0, 1, colours[i]},
                                            {x1, 64, 0, 1, colours[i]}};
            std::memcpy(quads[i]->Lock(true), corners, sizeof(corners));
            lists[i] =
                indices.CreateBuffer(6 * sizeof(uint16_t), D3DFMT_INDEX16, kStatic, D3DPOOL_DEFAULT, false, "Quad");
            // Two triangles that share the edge between corners 1 and 2. Both quads count their
            // corners from 0, because the stream offset moves the start to the quad's own
            // vertices.
            const uint16_t order[] = {0, 1, 2, 1, 3, 2};
            std::memcpy(lists[i]->Lock(true), order, sizeof(order));
        }

        ASSERT_TRUE(SUCCEEDED(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0)));
        ASSERT_TRUE(SUCCEEDED(pDevice->BeginScene()));
        cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        cache.SetRenderState(D3DRS_LIGHTING, FALSE);
        cache.SetRenderState(D3DRS_ZENABLE, FALSE);
        pDevice->SetFVF(kColourFVF);
        for (int i = 0; i < 2; ++i)
        {
            pDevice->SetStreamSource(0, quads[i]->GetBuffer(), quads[i]->GetOffset(), quads[i]->GetStride());
            pDevice->SetIndices(lists[i]->GetBuffer());
            // The vertex offset goes to SetStreamSource in bytes, but the start index is counted
            // in indices: for the second list 12 / 2 = 6.
            EXPECT_TRUE(SUCCEEDED(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4,
                                                                lists[i]->GetOffset() / lists[i]->GetStride(), 2)));
        }
        pDevice->EndScene();
        // The device holds a reference to a bound buffer; unbinding lets the release below free
        // it.
        pDevice->SetStreamSource(0, nullptr, 0, 0);
        pDevice->SetIndices(nullptr);

        EXPECT_EQ(quads[0]->GetBuffer(), quads[1]->GetBuffer());
        EXPECT_EQ(lists[1]->GetOffset(), 12u);
        const std::vector<uint32_t> pixels = device.ReadPixels();
        ASSERT_FALSE(pixels.empty());
        // (10, 30) lies in the left half and (50, 30) in the right one. Had the second quad been
        // drawn from the first one's offset, the right point would have stayed black.
        EXPECT_TRUE(ColoursNear(device.PixelAt(pixels, 10, 30), 0xFF0000))
            << std::hex << device.PixelAt(pixels, 10, 30);
        EXPECT_TRUE(ColoursNear(device.PixelAt(pixels, 50, 30), 0x00FF00))
            << std::hex << device.PixelAt(pixels, 50, 30);
        cache.ReleaseDeviceObjects();
    }
    cache.SetDevice(nullptr);
}

TEST(BufferUploadSpan, GrownCapacityIsAWholeStepAboveTheSize)
{
    // A size on a step's boundary gets another step, so 79,999 bytes give 80,000 and 80,000 give
    // 160,000. A stride of 0 counts as 1: 10 bytes with a growth of 5,000 give 5,000.
    const struct
    {
        uint64_t nSize;
        UINT nStride;
        uint32_t nGrow;
        uint64_t nCapacity;
    } rows[] = {
        {0, 2, 40000, 80000}, {79999, 2, 40000, 80000}, {80000, 2, 40000, 160000}, {10, 0, 5000, 5000},
        {5000, 0, 5000, 10000}, {1, 32, 5000, 160000},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.nSize);
        EXPECT_EQ(GrownBufferCapacity(row.nSize, row.nStride, row.nGrow), row.nCapacity);
    }
}

TEST(BufferUploadSpan, FromTheFirstChangeToTheLastOrToTheEnd)
{
    // kChanged differs from kCurrent in the third flag alone, kJoined in the second as well. kGone
    // sets the first flag and has no bytes.
    constexpr BufferMemberState kCurrent{false, true, true, 10};
    constexpr BufferMemberState kChanged{false, true, false, 10};
    constexpr BufferMemberState kJoined{false, false, false, 10};
    constexpr BufferMemberState kGone{true, false, false, 0};
    // nStart and nEnd are bytes, nFirst and nLast member indices. One changed member in the middle
    // gives bytes 10 to 20 and members 1 to 1, so nLast names the last changed member itself.
    // Where the span runs to the end of the buffer, nLast is the member count and nEnd the total
    // of 40.
    const struct
    {
        const char* pszName;
        std::vector<BufferMemberState> members;
        bool bWhole;
        BufferUploadSpan span;
    } rows[] = {
        {"new or dynamic: everything", {kCurrent, kCurrent}, true, {true, 0, 40, 0, 2}},
        {"all current: nothing", {kCurrent, kCurrent, kCurrent}, false, {false, 0, 0, 0, 3}},
        {"one changed", {kCurrent, kChanged, kCurrent}, false, {true, 10, 20, 1, 1}},
        {"first to last changed", {kChanged, kCurrent, kChanged, kCurrent}, false, {true, 0, 30, 0, 2}},
        {"joined: to the end", {kCurrent, kChanged, kJoined, kCurrent}, false, {true, 10, 40, 1, 4}},
        {"a gone member moves the rest: everything", {kCurrent, kGone, kChanged}, false, {true, 0, 40, 0, 3}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // 40 is passed as the buffer's total size. It can exceed the sum of the members, as in the
        // row with the gone member, whose 10 + 0 + 10 bytes still give an end of 40.
        const BufferUploadSpan span = ChooseUploadSpan(row.members, 40, row.bWhole);
        EXPECT_EQ(span.bUpload, row.span.bUpload);
        // Without an upload there is no span to copy, so the remaining fields are not compared.
        if (!span.bUpload)
            continue;
        EXPECT_EQ(span.nStart, row.span.nStart);
        EXPECT_EQ(span.nEnd, row.span.nEnd);
        EXPECT_EQ(span.nFirst, row.span.nFirst);
        EXPECT_EQ(span.nLast, row.span.nLast);
    }
}
