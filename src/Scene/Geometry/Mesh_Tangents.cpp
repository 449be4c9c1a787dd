/*
 * Makes a mesh's tangent frames on demand and rebuilds its buffers to match them. Records filled
 * from the vertex data go through MeshMender, which may split vertices and returns a mapping from
 * each resulting vertex to its source. The vertex, blend and index data are then rebuilt from that
 * result, so that entry i of the vertex, bone and tangent streams belongs to the same vertex. If
 * the split outgrows 16-bit indices, only the tangent buffer is made.
 */
#include <cfloat>
#include <cstring>

#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Utils/Log.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Scene/Geometry/VertexFormat.h"
#include "Scene/MeshMender.h"

namespace
{
// Vertices a 16-bit index can name.
constexpr size_t kMaxIndexedVertices = 65536;
} // namespace

// Output vertex i is a copy of source vertex mapping[i], so a mapping of {0, 1, 1} repeats vertex
// 1 at the end. Every entry must name a vertex inside data.
std::vector<uint8_t> ReorderVertices(const std::vector<uint8_t>& data, uint32_t nStride,
                                     const std::vector<uint32_t>& mapping)
{
    std::vector<uint8_t> out(size_t(nStride) * mapping.size());
    for (size_t i = 0; i < mapping.size(); ++i)
        std::memcpy(&out[i * nStride], &data[size_t(mapping[i]) * nStride], nStride);
    return out;
}

bool Mesh::EnsureTangents()
{
    if (!m_pTangentBuffer && !m_bTangentsTried)
    {
        // Set before the attempt, so a mesh that cannot have frames does not repeat the work and
        // its log line at each draw.
        m_bTangentsTried = true;
        GenerateTangents();
    }
    return m_pTangentBuffer != nullptr;
}

void Mesh::PrepareTangents()
{
    if (m_pTangentBuffer || !m_pMaterial)
        return;
    // The passes are asked about only after a dirty material is rebuilt, since the answer depends
    // on its current effect.
    if (m_pMaterial->IsDirty())
        m_pMaterial->RebuildEffect();
    if (m_pMaterial->HasPassWithStateFlag())
        EnsureTangents();
}

void Mesh::GenerateTangents()
{
    uint32_t nTexOffset = 0;
    if (!m_pVertexBuffer || !m_pIndexBuffer || !FindTangentTexCoords(nTexOffset))
        return;

    std::vector<TangentVertex> records(m_nVertexCount);
    FillTangentVertices(records, nTexOffset);
    // Only the drawn triangles take part; entries past them stay as they
    // are, naming vertices that keep their places.
    const std::vector<uint16_t>& indexData = *m_pIndexData;
    const size_t nDrawn = size_t(m_nTriangleCount) * 3;
    // Widened to 32 bits because the split may number vertices past 65535.
    std::vector<uint32_t> triangleIndices(indexData.begin(), indexData.begin() + nDrawn);
    std::vector<uint32_t> mapping;
    MeshMender().MendTangents(records, triangleIndices, mapping);
    // The undrawn tail goes back on, so the new index buffer keeps those entries too.
    triangleIndices.insert(triangleIndices.end(), indexData.begin() + nDrawn, indexData.end());

    // Exactly 65536 vertices still pass, as the highest index is then 65535.
    if (records.size() > kMaxIndexedVertices)
    {
        // The split cannot be drawn with 16-bit indices: the mesh stays as
        // it is, each vertex with the frame made for it.
        g_Log.Printf("Object %s[%u]: splitting for tangent frames would need %zu vertices; the mesh keeps its "
                     "%u vertices and their own frames\n",
                     OwnerName(), m_nMeshIndex, records.size(), m_nVertexCount);
        records.resize(m_nVertexCount);
        BuildTangentBuffer(records);
        return;
    }

    // This must come before m_pVertexData is replaced below: it reads the old vertices through the
    // mapping, which would otherwise be applied twice.
    RebuildVertexBuffer(records, mapping);
    RebuildIndexBuffer(triangleIndices);
    m_nVertexCount = uint32_t(records.size());
    // A new vector is made instead of changing the shared one, so any other holder of the old data
    // keeps it intact.
    m_pVertexData = std::make_shared<std::vector<uint8_t>>(::ReorderVertices(*m_pVertexData, m_nStride, mapping));
    m_VertexMapping = std::move(mapping);
    BuildTangentBuffer(records);
}

bool Mesh::FindTangentTexCoords(uint32_t& nOffset) const
{
    const Map* pBump = m_pMaterial ? m_pMaterial->GetMap(kMapBump) : nullptr;
    // Any index other than 0 selects the second texture set.
    const unsigned nSet = pBump && pBump->GetTexCoordIndex() != 0 ? 1 : 0;
    const VertexFormatLayout layout = DescribeVertexFormat(m_Fvf);
    // A set is two floats, 8 bytes: with texOffset 24, set 1 starts at 32 and needs a stride of at
    // least 40.
    nOffset = layout.texOffset + 8u * nSet;
    if (layout.hasNormal && nSet < layout.texCount && nOffset + 8 <= m_nStride)
        return true;
    g_Log.Printf("Object %s[%u]: vertex format 0x%lX has %s; no tangent frames\n", OwnerName(), m_nMeshIndex,
                 static_cast<unsigned long>(m_Fvf), layout.hasNormal ? "no texture set for the Bump map" : "no normal");
    return false;
}

void Mesh::FillTangentVertices(std::vector<TangentVertex>& records, uint32_t nTexOffset) const
{
    const std::vector<uint8_t>& vertices = *m_pVertexData;
    for (uint32_t i = 0; i < records.size(); ++i)
    {
        const uint8_t* pVertex = &vertices[size_t(RemapIndex(i, m_VertexMapping)) * m_nStride];
        TangentVertex& record = records[i];
        std::memcpy(&record.position, pVertex, 12);
        std::memcpy(&record.normal, pVertex + 12, 12);
        // A normal of almost no length gives no direction to build a frame on, so +Z stands in for
        // it.
        if (D3DXVec3LengthSq(&record.normal) <= FLT_EPSILON)
            record.normal = D3DXVECTOR3(0.0f, 0.0f, 1.0f);
        std::memcpy(&record.s, pVertex + nTexOffset, 4);
        std::memcpy(&record.t, pVertex + nTexOffset + 4, 4);
    }
}

void Mesh::RebuildVertexBuffer(const std::vector<TangentVertex>& records, const std::vector<uint32_t>& mapping)
{
    if (!m_BlendData.empty())
    {
        // The copy is needed because the loop overwrites m_BlendData while the mapping may still
        // point to earlier entries.
        const std::vector<BlendRecord> old = m_BlendData;
        m_BlendData.resize(mapping.size());
        for (size_t i = 0; i < mapping.size(); ++i)
            m_BlendData[i] = old[mapping[i]];
    }

    m_pVertexBuffer = CVertexBufferManager::Instance().CreateBuffer(UINT(m_nStride * records.size()), m_Fvf,
                                                                    VertexUsage() | D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT,
                                                                    false, BufferName("").c_str());
    uint8_t* pVertices = static_cast<uint8_t*>(m_pVertexBuffer->Lock(true));
    const std::vector<uint8_t>& vertices = *m_pVertexData;
    for (size_t i = 0; i < mapping.size(); ++i)
        std::memcpy(pVertices + i * m_nStride, &vertices[size_t(mapping[i]) * m_nStride], m_nStride);

    if (!m_BlendData.empty())
    {
        // The bone stream is read with the same vertex index, so it has to grow along with the
        // vertices.
        CreateBoneBuffer();
        m_bBonesResolved = false;
    }
}

void Mesh::RebuildIndexBuffer(const std::vector<uint32_t>& indices)
{
    m_pIndexBuffer = CIndexBufferManager::Instance().CreateBuffer(
        UINT(indices.size() * 2), D3DFMT_INDEX16, D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT, false, BufferName("").c_str());
    uint16_t* pIndices = static_cast<uint16_t*>(m_pIndexBuffer->Lock(true));
    // Every index fits: the caller has checked the vertex count.
    for (size_t i = 0; i < indices.size(); ++i)
        pIndices[i] = uint16_t(indices[i]);
}

void Mesh::BuildTangentBuffer(const std::vector<TangentVertex>& records)
{
    m_pTangentBuffer = CVertexBufferManager::Instance().CreateBuffer(
        UINT(sizeof(TangentFrame) * records.size()), kTangentFrameFVF, VertexUsage() | D3DUSAGE_WRITEONLY,
        D3DPOOL_DEFAULT, false, BufferName("").c_str());
    TangentFrame* pFrames = static_cast<TangentFrame*>(m_pTangentBuffer->Lock(true));
    // The tangent's fourth component is a constant 1, while the binormal's is taken from the
    // record.
    for (size_t i = 0; i < records.size(); ++i)
        pFrames[i] = TangentFrame{records[i].tangent, 1.0f, records[i].binormal, records[i].binormalW};
}

void Mesh::CreateBoneBuffer()
{
    if (m_BlendData.empty())
        return;
    m_pBoneBuffer = CVertexBufferManager::Instance().CreateBuffer(UINT(sizeof(BlendRecord) * m_BlendData.size()),
                                                                  kBoneInfoFVF, 0, D3DPOOL_DEFAULT, false, "BoneInfo");
    BlendRecord* pRecords = static_cast<BlendRecord*>(m_pBoneBuffer->Lock(true));
    const unsigned nBones = GetBoneCount();
    for (size_t i = 0; i < m_BlendData.size(); ++i)
    {
        // Works on a copy, so m_BlendData keeps the slots as they were given for a later rebuild.
        BlendRecord record = m_BlendData[i];
        // A slot past the bone rows would have the shader read beyond them.
        for (unsigned k = 0; k < 4; ++k)
            if (record.bones[k] == 0xFF || record.bones[k] >= nBones)
            {
                // With 20 bones, slot 25 becomes bone 0 and its weight 0, so it adds nothing. Only
                // the first three entries have a weight to clear here.
                record.bones[k] = 0;
                if (k < 3)
                    record.weights[k] = 0.0f;
            }
        pRecords[i] = record;
    }
}
