/*
 * Turns a packed mesh message into vertex and index lists in memory plus managed device buffers
 * filled from them. Init checks the format, cuts the lists to what the message holds, moves
 * skinning weights out of the vertices, builds and optionally reorders the buffers, and last picks
 * a material. Later code relies on the result: indices name existing vertices, and each vertex
 * starts with a 12-byte position. The lists and the buffers are separate copies, so code that
 * changes one does not change the other. Optimization, debug line length and draw statistics are
 * static settings shared by all meshes.
 */
#include "Engine/Scene/Geometry/Mesh.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstring>

#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "Scene/Geometry/D3DXStandIns.h"
#include "Scene/Geometry/VertexFormat.h"
#include "Scene/Scene.pb.h"

namespace
{
// Bytes of a blended vertex between its position and the rest: three
// weights and four bone slots.
constexpr unsigned kBlendBytes = sizeof(Mesh::BlendRecord);
constexpr unsigned kPositionBytes = 12;
// Going over this is only logged; loading continues, though a 16-bit index cannot name a vertex
// past 65535.
constexpr uint32_t kMaxIndexedVertices = 65535;

bool s_bOptimizeMeshes = true;
float s_fDebugLineLength = 0.01f;
uint32_t s_nTrianglesDrawn = 0;
uint32_t s_nDrawCalls = 0;
} // namespace

// Init has to run first, since the bounds are folded from the vertices it loads. Under the
// identity matrix they are in object space. With no vertices they stay inverted, the minimum at
// FLT_MAX and the maximum at -FLT_MAX.
Mesh::Mesh(const ScenePack::Mesh& message, IMeshScene* pScene, IMeshOwner* pOwner, unsigned nMeshIndex, bool bOptimize)
    : m_pVertexData(std::make_shared<std::vector<uint8_t>>()), m_pIndexData(std::make_shared<std::vector<uint16_t>>()),
      m_pOwner(pOwner), m_nMeshIndex(nMeshIndex), m_pScene(pScene)
{
    Init(message, bOptimize);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    m_BoundsMin = GetBoundsMin(identity);
    m_BoundsMax = GetBoundsMax(identity);
    const D3DXVECTOR3& lo = m_BoundsMin;
    const D3DXVECTOR3& hi = m_BoundsMax;
    // Kept so that culling transforms eight points instead of every vertex.
    m_Corners = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z},
                 {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}};
}

void Mesh::Init(const ScenePack::Mesh& message, bool bOptimize)
{
    m_Fvf = DWORD(message.vertexformat());
    if (m_Fvf & D3DFVF_DIFFUSE)
        g_Log.Printf("Object %s[%u] have vertex color.\n", OwnerName(), m_nMeshIndex);
    // Checked before the stride is used as a divisor. A refused format gets no vertices and no
    // buffers, but still goes on to receive a material.
    const bool bDrawable = AcceptFormat();
    m_nStride = D3DXGetFVFVertexSize(m_Fvf);
    if (message.numvertices() > int32_t(kMaxIndexedVertices))
        g_Log.Printf("ERROR: Object %s contain more than 65535 vertices\n", OwnerName());

    if (bDrawable)
    {
        // The message is checked here rather than trusted: counts beyond its
        // bytes and faces naming vertices past the end would reach the
        // device and every later user of the lists.
        const std::string& vertices = message.vertices();
        // Only whole vertices count: 100 bytes at a stride of 32 hold 3, and the last 4 bytes are
        // ignored.
        const uint32_t nHeldVertices = uint32_t(vertices.size() / m_nStride);
        // Clamped in 64 bits, so a negative count from the message becomes 0 instead of a huge
        // unsigned number.
        m_nVertexCount = uint32_t(std::clamp<int64_t>(message.numvertices(), 0, nHeldVertices));
        // Morphing compares its frames with this count, not with m_nVertexCount, which also covers
        // copies of vertices made later.
        m_nPackVertexCount = m_nVertexCount;
        m_pVertexData->assign(vertices.begin(), vertices.begin() + size_t(m_nVertexCount) * m_nStride);

        const std::string& indices = message.indices();
        const size_t nEntries = indices.size() / 2;
        m_pIndexData->resize(nEntries);
        if (nEntries)
            std::memcpy(m_pIndexData->data(), indices.data(), nEntries * 2);
        const uint32_t nIndices = uint32_t(std::clamp<int64_t>(message.numindices(), 0, int64_t(nEntries)));
        std::vector<uint16_t>& data = *m_pIndexData;
        // Faces are compacted in place; nKept never passes f * 3, so no face is overwritten before
        // it is read. If the second of three faces is bad, the third moves to entries 3 to 5 and
        // two triangles remain.
        size_t nKept = 0;
        uint32_t nDropped = 0;
        for (size_t f = 0; f < nIndices / 3; ++f)
        {
            const uint16_t* p = &data[f * 3];
            if (p[0] >= m_nVertexCount || p[1] >= m_nVertexCount || p[2] >= m_nVertexCount)
            {
                ++nDropped;
                continue;
            }
            std::copy(p, p + 3, &data[nKept]);
            nKept += 3;
        }
        m_nTriangleCount = uint32_t(nKept / 3);
        // Entries past the last face are kept but never drawn.
        for (size_t i = size_t(nIndices / 3) * 3; i < nEntries; ++i)
            if (data[i] < m_nVertexCount)
                data[nKept++] = data[i];
            else
                ++nDropped;
        // Each entry left, including those past the last face, now names an existing vertex.
        // ReorderVertices depends on it, as it looks up the whole list in a table of
        // m_nVertexCount entries.
        data.resize(nKept);

        if (int64_t(m_nVertexCount) != message.numvertices() || int64_t(nIndices) != message.numindices() || nDropped)
            g_Log.Printf("Object %s[%u]: mesh data cut to what it holds: %u of %d vertices, %u of %d indices, "
                         "%u index entries naming no vertex dropped\n",
                         OwnerName(), m_nMeshIndex, m_nVertexCount, message.numvertices(), nIndices,
                         message.numindices(), nDropped);

        // Must come before CreateBuffers, which takes the stripped stride and format, and picks
        // dynamic usage from m_BlendData.
        if (m_Fvf & D3DFVF_LASTBETA_UBYTE4)
            StripBlendWeights();
        // Skinned meshes keep their order: ReorderVertices does not move m_BlendData, so the
        // weights would end up on the wrong vertices.
        CreateBuffers(bOptimize && m_BlendData.empty() && s_bOptimizeMeshes);
    }

    TakeMaterial(message.materialname());
    // Bones matter only to a mesh whose weights were split off. The index is narrowed to a byte.
    if (!m_BlendData.empty())
        for (const ScenePack::Bone& bone : message.bone())
            m_BoneRefs.push_back({bone.name(), uint8_t(bone.index())});
}

bool Mesh::AcceptFormat()
{
    // The one blended layout the packs hold is four weights' worth of bytes
    // (three weights and the bone slots); any other would lose bytes the
    // vertex does not have.
    const DWORD position = m_Fvf & D3DFVF_POSITION_MASK;
    // D3DFVF_XYZB4 adds four floats' room after the position, and LASTBETA_UBYTE4 turns the last
    // into four byte indices. StripBlendWeights cuts out exactly that span.
    const bool bBlended = position == D3DFVF_XYZB4 && (m_Fvf & D3DFVF_LASTBETA_UBYTE4);
    const bool bPlain = position == D3DFVF_XYZ && !(m_Fvf & D3DFVF_LASTBETA_UBYTE4);
    // The count field is wider than Direct3D 9's limit of eight texture sets, hence the check
    // below.
    const DWORD nTexSets = (m_Fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if ((bBlended || bPlain) && nTexSets <= 8)
        return true;
    g_Log.Printf("Object %s[%u]: vertex format 0x%lX refused: only XYZ positions or XYZB4 with "
                 "LASTBETA_UBYTE4 are drawn\n",
                 OwnerName(), m_nMeshIndex, static_cast<unsigned long>(m_Fvf));
    return false;
}

// Splits each vertex in two: the blend bytes go to m_BlendData under the same vertex number, the
// rest closes up behind the position. With a normal and one texture set, 48 bytes become 32: 12 of
// position, 16 taken out, 20 moved forward.
void Mesh::StripBlendWeights()
{
    const uint32_t nOldStride = m_nStride;
    // The mask clears the XYZB4 position bits and the LASTBETA_UBYTE4 flag, which must go before
    // the plain XYZ type is set.
    m_Fvf = (m_Fvf & ~DWORD(0x100C)) | D3DFVF_XYZ;
    m_nStride = D3DXGetFVFVertexSize(m_Fvf);
    const std::vector<uint8_t>& old = *m_pVertexData;
    std::vector<uint8_t> stripped(size_t(m_nVertexCount) * m_nStride);
    m_BlendData.resize(m_nVertexCount);
    for (size_t i = 0; i < m_nVertexCount; ++i)
    {
        const uint8_t* pOld = &old[i * nOldStride];
        uint8_t* pNew = &stripped[i * m_nStride];
        std::memcpy(pNew, pOld, kPositionBytes);
        std::memcpy(&m_BlendData[i], pOld + kPositionBytes, kBlendBytes);
        std::memcpy(pNew + kPositionBytes, pOld + kPositionBytes + kBlendBytes,
                    nOldStride - kPositionBytes - kBlendBytes);
    }
    // The reference old may dangle from here on, because the vector it names is replaced.
    m_pVertexData = std::make_shared<std::vector<uint8_t>>(std::move(stripped));
}

// The order matters: faces are sorted once the index buffer is filled, and vertices last, because
// their new order follows the sorted faces and needs both buffers.
void Mesh::CreateBuffers(bool bOptimize)
{
    const std::vector<uint16_t>& indices = *m_pIndexData;
    m_pIndexBuffer = CIndexBufferManager::Instance().CreateBuffer(
        UINT(indices.size() * 2), D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, BufferName("").c_str());
    if (!indices.empty())
        std::memcpy(m_pIndexBuffer->Lock(true), indices.data(), indices.size() * 2);
    // When the faces could not be sorted, the vertex pass is skipped too.
    if (bOptimize)
        bOptimize = ReorderFaces();

    const std::vector<uint8_t>& vertices = *m_pVertexData;
    m_pVertexBuffer =
        CVertexBufferManager::Instance().CreateBuffer(UINT(vertices.size()), m_Fvf, VertexUsage() | D3DUSAGE_WRITEONLY,
                                                      D3DPOOL_DEFAULT, false, BufferName("").c_str());
    if (!vertices.empty())
        std::memcpy(m_pVertexBuffer->Lock(true), vertices.data(), vertices.size());
    if (bOptimize)
        ReorderVertices();
}

// Writes the faces to the locked buffer in their new order, then copies them back to the list. A
// remap starting 2, 0, 1 draws old face 2 first. On failure nothing has been written yet.
bool Mesh::ReorderFaces()
{
    std::vector<DWORD> faceRemap(m_nTriangleCount);
    const HRESULT hr =
        D3DXStandIns::OptimizeFaces(m_pIndexData->data(), m_nTriangleCount, m_nVertexCount, faceRemap.data());
    if (FAILED(hr))
    {
        g_Log.Printf("FAILED to optimize mesh (parent object %s) index buffer: %s\n", OwnerName(),
                     DXGetErrorString(hr));
        return false;
    }
    std::vector<uint16_t>& indices = *m_pIndexData;
    uint16_t* pBuffer = static_cast<uint16_t*>(m_pIndexBuffer->Lock(true));
    for (uint32_t f = 0; f < m_nTriangleCount; ++f)
        std::copy_n(&indices[size_t(faceRemap[f]) * 3], 3, pBuffer + size_t(f) * 3);
    // Copies the whole list, not just the faces: entries past the last face are still in the
    // buffer from CreateBuffers, provided the lock keeps its contents.
    std::copy_n(pBuffer, indices.size(), indices.data());
    return true;
}

// Here the remap gives the new place of each old vertex, the reverse of the face remap. If the
// first face is 5, 2, 7, those vertices move to 0, 1, 2 and the face becomes 0, 1, 2.
void Mesh::ReorderVertices()
{
    std::vector<DWORD> vertexRemap(m_nVertexCount);
    const HRESULT hr =
        D3DXStandIns::OptimizeVertices(m_pIndexData->data(), m_nTriangleCount, m_nVertexCount, vertexRemap.data());
    if (FAILED(hr))
    {
        g_Log.Printf("FAILED to optimize mesh (parent object %s) vertex buffer: %s\n", OwnerName(),
                     DXGetErrorString(hr));
        // Neither list has been touched, so indices and vertices still match.
        return;
    }
    std::vector<uint8_t>& vertices = *m_pVertexData;
    uint8_t* pVertices = static_cast<uint8_t*>(m_pVertexBuffer->Lock(true));
    for (uint32_t i = 0; i < m_nVertexCount; ++i)
        std::memcpy(pVertices + size_t(vertexRemap[i]) * m_nStride, &vertices[size_t(i) * m_nStride], m_nStride);
    std::copy_n(pVertices, vertices.size(), vertices.data());

    std::vector<uint16_t>& indices = *m_pIndexData;
    uint16_t* pIndices = static_cast<uint16_t*>(m_pIndexBuffer->Lock(true));
    // Runs over the entries past the last face as well, so they keep naming the same vertices.
    for (size_t i = 0; i < indices.size(); ++i)
        pIndices[i] = uint16_t(vertexRemap[indices[i]]);
    std::copy_n(pIndices, indices.size(), indices.data());
}

void Mesh::TakeMaterial(const std::string& name)
{
    Material* pMaterial = m_pScene ? m_pScene->FindMaterial(name) : nullptr;
    if (pMaterial)
    {
        // A one-set format has no second set for the light map to read.
        if (pMaterial->IsMapEnabled(kMapLight) && DescribeVertexFormat(m_Fvf).texCount == 1)
            pMaterial->GetMap(kMapLight)->SetTexCoordIndex(0);
    }
    else
    {
        // With no scene or an unknown name, the mesh holds a default material of its own under the
        // requested name, so m_pMaterial is set after loading.
        m_pDefaultMaterial = std::make_shared<Material>(Material(), name);
        pMaterial = m_pDefaultMaterial.get();
    }
    SetMaterial(pMaterial);
}

// Gives the copy its own vertex list and vertex buffer, so that animating one mesh leaves the
// other alone. The caller takes over the new object.
Mesh* Mesh::CloneMesh() const
{
    Mesh* pCopy = new Mesh(*this);
    pCopy->m_pVertexData = std::make_shared<std::vector<uint8_t>>(*m_pVertexData);
    if (m_pVertexBuffer)
    {
        const UINT nSize = m_nStride * m_nVertexCount;
        pCopy->m_pVertexBuffer = CVertexBufferManager::Instance().CreateBuffer(
            nSize, m_Fvf, VertexUsage() | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, BufferName("_clone").c_str());
        // Taken from the buffer, not the list: morphing writes only to the buffer, so the clone
        // starts in the current pose.
        std::memcpy(pCopy->m_pVertexBuffer->Lock(true), m_pVertexBuffer->GetData(),
                    std::min(nSize, m_pVertexBuffer->GetSize()));
    }
    return pCopy;
}

// Reads the loaded list, so a morphed pose is not included. A format of 0 or the mesh's own means
// a plain copy cut at nSize; any other is converted attribute by attribute.
void Mesh::CopyVerticesTo(void* pDst, unsigned nSize, DWORD fvf) const
{
    const std::vector<uint8_t>& vertices = *m_pVertexData;
    if (fvf == 0 || fvf == m_Fvf)
    {
        if (!vertices.empty())
            std::memcpy(pDst, vertices.data(), std::min<size_t>(nSize, vertices.size()));
        return;
    }
    // Attributes the mesh lacks stay zero: going from position and one texture set to a format
    // with a normal as well leaves the normal at 0, 0, 0.
    std::memset(pDst, 0, nSize);
    const unsigned nDstStride = D3DXGetFVFVertexSize(fvf);
    if (nDstStride == 0)
        return;
    const VertexFormatLayout dst = DescribeVertexFormat(fvf);
    const VertexFormatLayout src = DescribeVertexFormat(m_Fvf);
    // Both layouts take two floats per texture set; a format that declares
    // smaller sets must not be read or written past its stride.
    const auto copy = [&](uint8_t* pTo, const uint8_t* pFrom, unsigned nTo, unsigned nFrom, unsigned nBytes)
    {
        if (nTo + nBytes <= nDstStride && nFrom + nBytes <= m_nStride)
            std::memcpy(pTo + nTo, pFrom + nFrom, nBytes);
    };
    // Stops at the last whole vertex that fits the destination.
    const uint32_t nVertices = std::min<uint32_t>(m_nVertexCount, nSize / nDstStride);
    uint8_t* pTo = static_cast<uint8_t*>(pDst);
    for (uint32_t i = 0; i < nVertices; ++i, pTo += nDstStride)
    {
        const uint8_t* pFrom = &vertices[size_t(i) * m_nStride];
        copy(pTo, pFrom, 0, 0, kPositionBytes);
        if (dst.hasNormal && src.hasNormal)
            copy(pTo, pFrom, dst.normalOffset, src.normalOffset, 12);
        if (dst.hasDiffuse && src.hasDiffuse)
            copy(pTo, pFrom, dst.diffuseOffset, src.diffuseOffset, 4);
        for (unsigned k = 0; k < 3 && k < dst.texCount && k < src.texCount; ++k)
            copy(pTo, pFrom, dst.texOffset + 8 * k, src.texOffset + 8 * k, 8);
    }
}

void Mesh::CopyIndicesTo(void* pDst, unsigned nSize) const
{
    const std::vector<uint16_t>& indices = *m_pIndexData;
    if (!indices.empty())
        std::memcpy(pDst, indices.data(), std::min<size_t>(nSize, indices.size() * 2));
}

// The target's own description sets the size and format; a buffer made without an FVF reports 0
// and gets the raw bytes. If either device call fails, the buffer is silently left as it was.
void Mesh::FillVertexBuffer(IDirect3DVertexBuffer9* pBuffer) const
{
    D3DVERTEXBUFFER_DESC desc;
    void* pData = nullptr;
    if (FAILED(pBuffer->GetDesc(&desc)) || FAILED(pBuffer->Lock(0, 0, &pData, 0)))
        return;
    CopyVerticesTo(pData, desc.Size, desc.FVF);
    pBuffer->Unlock();
}

void Mesh::FillIndexBuffer(IDirect3DIndexBuffer9* pBuffer) const
{
    D3DINDEXBUFFER_DESC desc;
    void* pData = nullptr;
    if (FAILED(pBuffer->GetDesc(&desc)) || FAILED(pBuffer->Lock(0, 0, &pData, 0)))
        return;
    CopyIndicesTo(pData, desc.Size);
    pBuffer->Unlock();
}

// The lists in memory stay, so the copy methods still work, while morphing becomes a no-op and
// GetD3DVertexBuffer returns null.
void Mesh::ReleaseBuffers()
{
    m_pVertexBuffer.reset();
    m_pIndexBuffer.reset();
}

// Usage is fixed when a buffer is created, so a change means a new buffer with the old contents
// copied over.
void Mesh::SetVertexBufferUsage(DWORD nUsage)
{
    const auto recreate = [&](std::shared_ptr<CManagedVertexBuffer>& pBuffer)
    {
        if (!pBuffer || pBuffer->GetUsage() == nUsage)
            return;
        std::shared_ptr<CManagedVertexBuffer> pNew = CVertexBufferManager::Instance().CreateBuffer(
            pBuffer->GetSize(), pBuffer->GetFormat(), nUsage, pBuffer->GetPool(), pBuffer->IsSeparate(),
            BufferName("").c_str());
        std::memcpy(pNew->Lock(true), pBuffer->GetData(), pBuffer->GetSize());
        pBuffer = std::move(pNew);
    };
    recreate(m_pVertexBuffer);
    recreate(m_pTangentBuffer);
    // Recorded even when there was no buffer to recreate, so that a later clone takes the same
    // usage.
    m_bUsageOverridden = true;
    m_UsageOverride = nUsage;
}

DWORD Mesh::GetVertexBufferUsage() const
{
    return m_pVertexBuffer ? m_pVertexBuffer->GetUsage() : VertexUsage() | D3DUSAGE_WRITEONLY;
}

void Mesh::SetMaterial(Material* pMaterial)
{
    m_pMaterial = pMaterial;
    // The flag is read once here; a null material keeps the previous value.
    if (pMaterial)
        m_bTransparent = pMaterial->HasAlphaMap();
}

// Buffers already created keep the name built from the former owner and index.
void Mesh::AssignOwner(IMeshOwner* pOwner, unsigned nMeshIndex)
{
    m_pOwner = pOwner;
    m_nMeshIndex = nMeshIndex;
}

IDirect3DVertexBuffer9* Mesh::GetD3DVertexBuffer()
{
    if (!m_pVertexBuffer)
        return nullptr;
    m_pVertexBuffer->Update();
    return m_pVertexBuffer->GetBuffer();
}

bool Mesh::LessByVertexBuffer(Mesh& a, Mesh& b)
{
    // std::less orders unrelated pointers, which a bare < does not guarantee. Meshes sharing a
    // buffer compare as equal, and fetching the buffers also updates them.
    return std::less<IDirect3DVertexBuffer9*>()(a.GetD3DVertexBuffer(), b.GetD3DVertexBuffer());
}

DWORD Mesh::VertexUsage() const
{
    if (m_bUsageOverridden)
        return m_UsageOverride;
    // Skinning rewrites the vertices every frame.
    return m_BlendData.empty() ? 0 : D3DUSAGE_DYNAMIC;
}

// Mesh 3 of an owner called door gives door_mesh03, or door_mesh03_clone for a clone.
std::string Mesh::BufferName(const char* pszSuffix) const
{
    return OwnerName() + FormatString("_mesh%02u", m_nMeshIndex) + pszSuffix;
}

const char* Mesh::OwnerName() const
{
    return m_pOwner ? m_pOwner->GetName().c_str() : "";
}

void Mesh::SetOptimizeMeshes(bool bOptimize)
{
    // Read only while a mesh loads, so existing meshes keep their order.
    s_bOptimizeMeshes = bOptimize;
}
bool Mesh::GetOptimizeMeshes()
{
    return s_bOptimizeMeshes;
}
void Mesh::SetDebugLineLength(float fLength)
{
    s_fDebugLineLength = fLength;
}
float Mesh::GetDebugLineLength()
{
    return s_fDebugLineLength;
}
uint32_t Mesh::GetTrianglesDrawn()
{
    return s_nTrianglesDrawn;
}
void Mesh::AddTrianglesDrawn(uint32_t nTriangles)
{
    // Adds up over all meshes until ResetTrianglesDrawn; draw calls are counted and reset
    // separately.
    s_nTrianglesDrawn += nTriangles;
}
void Mesh::ResetTrianglesDrawn()
{
    s_nTrianglesDrawn = 0;
}
uint32_t Mesh::GetDrawCalls()
{
    return s_nDrawCalls;
}
void Mesh::AddDrawCall()
{
    ++s_nDrawCalls;
}
void Mesh::ResetDrawCalls()
{
    s_nDrawCalls = 0;
}
