// Tangent frames made on first need: the split and the rebuilt buffers,
// where the frames read their texture set and normal, the refusals, the
// fallback near the 16-bit limit and the "BoneInfo" stream. No device: the
// shared buffers make nothing on the device before their first use.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cstring>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Graphics/MaterialFixture.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Scene/MeshMender.h"
#include "Support/LogCapture.h"

namespace
{
using namespace MeshTest;

// The position must be the first element of the vertex. The bytes are copied out because the array
// is raw uint8_t data, and i is widened first so that the offset is computed in size_t.
D3DXVECTOR3 PositionOf(const uint8_t* pVertices, uint32_t nStride, uint32_t i)
{
    D3DXVECTOR3 p;
    std::memcpy(&p, pVertices + size_t(i) * nStride, 12);
    return p;
}

// Call it after EnsureTangents has succeeded: until then the mesh has no tangent buffer to read.
// The mesh keeps the buffer; the pointer is just a view into it, indexed by the rebuilt vertex
// numbers.
const TangentFrame* Frames(const Mesh& mesh)
{
    return static_cast<const TangentFrame*>(mesh.GetTangentBuffer()->GetData());
}

// The tolerance bounds the length of the difference vector, not each component by itself.
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float fTolerance = 1e-5f)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3Length(&d) <= fTolerance;
}

// XYZB4 | LASTBETA_UBYTE4 | NORMAL | TEX1 from textured vertices; vertex i
// names bones i, 1, 2 and none.
ScenePack::Mesh BlendedMessage(const std::vector<TexturedVertex>& vertices, const std::vector<uint16_t>& indices)
{
    std::string bytes;
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        const TexturedVertex& v = vertices[i];
        // Three different weights show a mix-up of slots, and as binary fractions they are exact
        // floats, so the tests can compare them with ==.
        const float weights[3] = {0.5f, 0.25f, 0.125f};
        const uint8_t bones[4] = {uint8_t(i), 1, 2, 0xFF};
        bytes.append(reinterpret_cast<const char*>(&v.position), 12);
        bytes.append(reinterpret_cast<const char*>(weights), 12);
        bytes.append(reinterpret_cast<const char*>(bones), 4);
        // Normal, s and t lie next to each other in TexturedVertex, so one copy of 12 + 8 bytes
        // takes all three. The vertex is then 12 + 12 + 4 + 20 = 48 bytes.
        bytes.append(reinterpret_cast<const char*>(&v.normal), 20);
    }
    ScenePack::Mesh message = Message(0x111C, int(vertices.size()), bytes, int(indices.size()), IndexBytes(indices));
    // Three bones make 0 to 2 the slots in range. The first slot of vertex i is i, so vertex 3 of
    // a quad names a bone that does not exist, which the "BoneInfo" checks rely on.
    for (const char* pszName : {"Root", "Arm", "Hand"})
    {
        ScenePack::Bone* pBone = message.add_bone();
        pBone->set_name(pszName);
        // The new bone is already counted here, so size - 1 is its own index: 0, 1, 2.
        pBone->set_index(message.bone_size() - 1);
    }
    return message;
}

using MeshTangentTest = StoneMeshTest;
} // namespace

// Each row takes copies of the mesh's data, makes the frames once and compares the result with the
// copies: counts first, then vertex bytes, the mapping, the drawn corners and the frames.
TEST_F(MeshTangentTest, SplitCountsAndTheRebuiltBuffers)
{
    struct Row
    {
        const char* name;
        std::vector<TexturedVertex> vertices;
        std::vector<uint16_t> indices;
        uint32_t nAdded;
    };
    // nAdded is the number of vertices whose faces disagree on the direction of s. The mirrored
    // quad shares corners 0 and 2 across its diagonal, so 4 becomes 6. The 9 x 9 grid has s = |x -
    // 4|, so the 9 vertices of column 4 are doubled and 81 becomes 90.
    const Row rows[] = {
        {"quad, shared texture coordinates", GridVertices(2, false), kQuadIndices, 0},
        {"quad mirrored at its diagonal", MirroredQuad(), kQuadIndices, 2},
        {"grid mirrored down its middle", GridVertices(9, true), GridIndices(9, 9), 9},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Mesh mesh(TexturedMessage(row.vertices, row.indices), &m_Scene, &m_Owner, 1, false);
        // These have to be copies: GetVertexData gives the rebuilt bytes after EnsureTangents, and
        // the old ones are needed for the comparison.
        const std::vector<uint8_t> oldVertices = mesh.GetVertexData();
        const std::vector<uint16_t> oldIndices = mesh.GetIndexData();
        const auto pOldVertexBuffer = mesh.GetVertexBuffer();
        const auto pOldIndexBuffer = mesh.GetIndexBuffer();
        const uint32_t nOld = mesh.GetVertexCount(), nStride = mesh.GetStride();

        ASSERT_TRUE(mesh.EnsureTangents());
        const uint32_t nNew = mesh.GetVertexCount();
        EXPECT_EQ(nNew, nOld + row.nAdded);
        EXPECT_EQ(mesh.GetIndexCount(), oldIndices.size());
        // The renumbering goes into the index buffer alone. The system indices stay usable because
        // the old vertices keep their numbers and copies are added after them.
        EXPECT_EQ(mesh.GetIndexData(), oldIndices) << "the system indices keep their entries";
        EXPECT_NE(mesh.GetVertexBuffer(), pOldVertexBuffer);
        EXPECT_NE(mesh.GetIndexBuffer(), pOldIndexBuffer);
        EXPECT_EQ(mesh.GetVertexBuffer()->GetName(), "Door_mesh01");
        EXPECT_EQ(mesh.GetIndexBuffer()->GetSize(), oldIndices.size() * 2);

        // The first vertices are the old ones in order, the copies repeat
        // their sources, and the buffer equals the system copy.
        const std::vector<uint8_t>& vertices = mesh.GetVertexData();
        ASSERT_EQ(vertices.size(), size_t(nNew) * nStride);
        EXPECT_EQ(std::memcmp(vertices.data(), oldVertices.data(), oldVertices.size()), 0);
        ASSERT_EQ(mesh.GetVertexBuffer()->GetSize(), vertices.size());
        EXPECT_EQ(std::memcmp(mesh.GetVertexBuffer()->GetData(), vertices.data(), vertices.size()), 0);
        // Entry i names the old vertex that new vertex i was made from: itself for i < nOld, and
        // the source of the copy beyond that.
        const std::vector<uint32_t>& mapping = mesh.GetVertexMapping();
        ASSERT_EQ(mapping.size(), nNew);
        for (uint32_t i = 0; i < nNew; ++i)
        {
            ASSERT_LT(mapping[i], nOld);
            if (i < nOld)
            {
                EXPECT_EQ(mapping[i], i);
            }
            // The whole stride is compared, so a copy also repeats the normal and texture
            // coordinates; what sets it apart is its frame in the tangent buffer.
            EXPECT_EQ(std::memcmp(&vertices[size_t(i) * nStride], &oldVertices[size_t(mapping[i]) * nStride], nStride),
                      0);
        }
        // Every drawn corner keeps its position.
        const uint16_t* pIndices = static_cast<const uint16_t*>(mesh.GetIndexBuffer()->GetData());
        // The old and new index at k may be different numbers, but each is looked up in its own
        // vertex array and both must reach the same point.
        for (size_t k = 0; k < oldIndices.size(); ++k)
        {
            // This has to stop the test, since the next check reads the vertex at that index.
            ASSERT_LT(pIndices[k], nNew);
            EXPECT_EQ(PositionOf(vertices.data(), nStride, pIndices[k]),
                      PositionOf(oldVertices.data(), nStride, oldIndices[k]));
        }

        ASSERT_TRUE(mesh.GetTangentBuffer());
        EXPECT_EQ(mesh.GetTangentBuffer()->GetFormat(), kTangentFrameFVF);
        EXPECT_EQ(mesh.GetTangentBuffer()->GetStride(), 32u);
        // One frame for each vertex, copies included: Direct3D 9 fetches all vertex streams with
        // the same index, so the two buffers must have equal counts.
        EXPECT_EQ(mesh.GetTangentBuffer()->GetSize(), 32u * nNew);
        for (uint32_t i = 0; i < nNew; ++i)
        {
            EXPECT_EQ(Frames(mesh)[i].tangentW, 1.0f);
            EXPECT_NEAR(D3DXVec3Length(&Frames(mesh)[i].tangent), 1.0f, 1e-5f);
            D3DXVECTOR3 normal;
            // In format 0x112 the normal follows the 12 bytes of position.
            std::memcpy(&normal, &vertices[size_t(i) * nStride + 12], 12);
            EXPECT_NEAR(D3DXVec3Dot(&Frames(mesh)[i].tangent, &normal), 0.0f, 1e-5f);
        }

        // Made once: a second call changes nothing.
        const auto pTangents = mesh.GetTangentBuffer();
        // Splitting the already split vertices again would show as a new tangent buffer or a
        // changed count.
        EXPECT_TRUE(mesh.EnsureTangents());
        EXPECT_EQ(mesh.GetTangentBuffer(), pTangents);
        EXPECT_EQ(mesh.GetVertexCount(), nNew);
    }
}

// Expected tangents come from the texture coordinates. In face (0, 1, 2) s rises from 0 to 1 as x
// does. In face (0, 2, 3) corner 3 at x = 0 has s = 2 and corner 2 at x = 1 has s = 1, both with t
// = 1, so s grows towards -x.
TEST_F(MeshTangentTest, MirroredQuadFramesFollowTheirFaces)
{
    Mesh mesh(TexturedMessage(MirroredQuad(), kQuadIndices), &m_Scene, &m_Owner, 0, false);
    ASSERT_TRUE(mesh.EnsureTangents());
    // The frames must be reached through the rebuilt indices: the system indices still give both
    // faces the same vertices for corners 0 and 2.
    const uint16_t* pIndices = static_cast<const uint16_t*>(mesh.GetIndexBuffer()->GetData());
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_TRUE(Near(Frames(mesh)[pIndices[k]].tangent, D3DXVECTOR3(1, 0, 0))) << k;
        EXPECT_TRUE(Near(Frames(mesh)[pIndices[3 + k]].tangent, D3DXVECTOR3(-1, 0, 0))) << k;
    }
}

TEST_F(MeshTangentTest, TheBumpMapsChannelChoosesTheTextureSet)
{
    // XYZ | NORMAL | DIFFUSE | SPECULAR | TEX2: the first set is flat, the
    // second mirrors the quad, so only frames from the second set split.
    constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2;
    std::string bytes;
    for (const TexturedVertex& v : MirroredQuad())
    {
        // The two colours move the texture sets from byte 24 to byte 32, so their offset has to be
        // worked out from the format.
        const uint32_t colours[2] = {0xFFFFFFFF, 0xFF000000};
        const float sets[4] = {0.0f, 0.0f, v.s, v.t};
        // 24 bytes are the position and the normal; s and t are left out here and go into the
        // second set below.
        bytes.append(reinterpret_cast<const char*>(&v), 24);
        bytes.append(reinterpret_cast<const char*>(colours), 8);
        bytes.append(reinterpret_cast<const char*>(sets), 16);
    }
    const ScenePack::Mesh message = Message(kFvf, 4, bytes, 6, IndexBytes(kQuadIndices));
    m_Material.SetMapEnabled(kMapBump, true);
    for (const uint16_t nChannel : {0, 1})
    {
        SCOPED_TRACE(nChannel);
        m_Material.GetMap(kMapBump)->SetTexCoordIndex(nChannel);
        // Frames are made once per mesh, so each channel needs a new mesh, built after the channel
        // is set.
        Mesh mesh(message, &m_Scene, &m_Owner, 0, false);
        ASSERT_EQ(mesh.GetStride(), 48u);
        ASSERT_TRUE(mesh.EnsureTangents());
        EXPECT_EQ(mesh.GetVertexCount(), nChannel ? 6u : 4u);
        if (nChannel)
        {
            // Vertex 1 belongs to face (0, 1, 2) alone, where s = x and t = y, so its tangent is
            // +x and its binormal +y.
            EXPECT_TRUE(Near(Frames(mesh)[1].tangent, D3DXVECTOR3(1, 0, 0)));
            EXPECT_TRUE(Near(Frames(mesh)[1].binormal, D3DXVECTOR3(0, 1, 0)));
        }
    }
}

TEST_F(MeshTangentTest, AZeroNormalEntersAsZPlus)
{
    // A quad in the plane z = x: its face tangent leans out of the xy
    // plane, so the normal the frame is made orthogonal to shows.
    std::vector<TexturedVertex> tilted = GridVertices(2, false);
    // With z = x the face tangent points along (1, 0, 1). Made orthogonal to +z it becomes (1, 0,
    // 0); with a zero normal left as it is, nothing would be taken away and the z part would
    // remain. A flat quad could not show the difference.
    for (TexturedVertex& v : tilted)
        v.position.z = v.position.x;
    std::vector<TexturedVertex> zero = tilted, up = tilted;
    for (TexturedVertex& v : zero)
        v.normal = D3DXVECTOR3(0, 0, 0);
    for (TexturedVertex& v : up)
        v.normal = D3DXVECTOR3(0, 0, 1);
    Mesh withZero(TexturedMessage(zero, kQuadIndices), &m_Scene, &m_Owner, 0, false);
    Mesh withUp(TexturedMessage(up, kQuadIndices), &m_Scene, &m_Owner, 0, false);
    ASSERT_TRUE(withZero.EnsureTangents());
    ASSERT_TRUE(withUp.EnsureTangents());
    ASSERT_EQ(withZero.GetVertexCount(), withUp.GetVertexCount());
    EXPECT_EQ(std::memcmp(Frames(withZero), Frames(withUp), 32 * withUp.GetVertexCount()), 0);
    // Equal bytes alone would also pass if both meshes were wrong in the same way, so one tangent
    // is checked against its known value.
    EXPECT_TRUE(Near(Frames(withZero)[0].tangent, D3DXVECTOR3(1, 0, 0)));
    // The vertices keep their own normal.
    D3DXVECTOR3 normal;
    std::memcpy(&normal, withZero.GetVertexData().data() + 12, 12);
    EXPECT_EQ(normal, D3DXVECTOR3(0, 0, 0));
}

TEST_F(MeshTangentTest, FormatsWithoutANormalOrTheSetMakeNoFrames)
{
    struct Row
    {
        const char* name;
        DWORD fvf;
        uint16_t nChannel;
        const char* line;
    };
    // Channels count from 0, so the last row's single set serves channel 0 and a request for
    // channel 1 finds nothing.
    const Row rows[] = {
        {"no normal", D3DFVF_XYZ | D3DFVF_TEX1, 0,
         "Object Door[0]: vertex format 0x102 has no normal; no tangent frames\n"},
        {"no texture set", D3DFVF_XYZ | D3DFVF_NORMAL, 0,
         "Object Door[0]: vertex format 0x12 has no texture set for the Bump map; no tangent frames\n"},
        {"one set, channel 1", D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 1,
         "Object Door[0]: vertex format 0x112 has no texture set for the Bump map; no tangent frames\n"},
    };
    m_Material.SetMapEnabled(kMapBump, true);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_Material.GetMap(kMapBump)->SetTexCoordIndex(row.nChannel);
        const uint32_t nStride = D3DXGetFVFVertexSize(row.fvf);
        // The vertex bytes have the right length for each format, so the format is what decides
        // the refusal and the contents do not matter.
        Mesh mesh(Message(row.fvf, 4, std::string(4 * nStride, '\0'), 6, IndexBytes(kQuadIndices)), &m_Scene, &m_Owner,
                  0, false);
        const auto pVertices = mesh.GetVertexBuffer();
        LogCapture log;
        // Both calls must fail but log one line between them: the refusal is remembered, not
        // reported again.
        EXPECT_FALSE(mesh.EnsureTangents());
        EXPECT_FALSE(mesh.EnsureTangents());
        EXPECT_EQ(log.Count(row.line), 1u) << log.Text();
        EXPECT_FALSE(mesh.GetTangentBuffer());
        EXPECT_EQ(mesh.GetVertexBuffer(), pVertices);
        EXPECT_EQ(mesh.GetVertexCount(), 4u);
    }

    // A refused format makes no buffers at all.
    Mesh refused(Message(D3DFVF_XYZRHW, 4, std::string(64, '\0'), 6, IndexBytes(kQuadIndices)), &m_Scene, &m_Owner, 0,
                 false);
    EXPECT_FALSE(refused.EnsureTangents());
}

TEST_F(MeshTangentTest, ASplitPastTheSixteenBitIndicesKeepsTheMesh)
{
    // 257 columns by 255 rows: 65,535 vertices; the mirror column would add
    // 255 more.
    const std::vector<TexturedVertex> vertices = GridVertices(257, true, 255);
    // The highest vertex number is 65,534, so the mesh itself still fits 16-bit indices. Only the
    // split would not: column 128 has 255 vertices, and 65,535 + 255 = 65,790 is past the 65,536
    // that such indices can address.
    const std::vector<uint16_t> indices = GridIndices(257, 255);
    Mesh mesh(TexturedMessage(vertices, indices), &m_Scene, &m_Owner, 0, false);
    ASSERT_EQ(mesh.GetVertexCount(), 65535u);
    const auto pVertexBuffer = mesh.GetVertexBuffer();
    const auto pIndexBuffer = mesh.GetIndexBuffer();
    const std::vector<uint8_t> oldVertices = mesh.GetVertexData();

    LogCapture log;
    // Unlike a format without a normal, this case succeeds: the mesh gets frames, just without the
    // split.
    ASSERT_TRUE(mesh.EnsureTangents());
    EXPECT_TRUE(mesh.EnsureTangents());
    EXPECT_EQ(log.Count("Object Door[0]: splitting for tangent frames would need 65790 vertices; the mesh keeps its "
                        "65535 vertices and their own frames\n"),
              1u)
        << log.Text();
    EXPECT_EQ(mesh.GetVertexBuffer(), pVertexBuffer);
    EXPECT_EQ(mesh.GetIndexBuffer(), pIndexBuffer);
    EXPECT_EQ(mesh.GetVertexData(), oldVertices);
    // An empty mapping means the vertices were not rebuilt. A mesh that is rebuilt without any
    // added vertex has a full identity mapping instead.
    EXPECT_TRUE(mesh.GetVertexMapping().empty());
    ASSERT_EQ(mesh.GetTangentBuffer()->GetSize(), 32u * 65535u);

    // Each vertex has the frame the generator made for that vertex.
    std::vector<TangentVertex> records(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        records[i].position = vertices[i].position;
        records[i].normal = vertices[i].normal;
        records[i].s = vertices[i].s;
        records[i].t = vertices[i].t;
    }
    // The generator is run directly with 32-bit indices, which have room for the vertices it adds
    // past the 16-bit range.
    std::vector<uint32_t> wide(indices.begin(), indices.end()), mapping;
    MeshMender().MendTangents(records, wide, mapping);
    // Confirms that the reference run did split past the limit. The added records follow the
    // original ones, so the first 65,535 can be compared by index.
    ASSERT_GT(records.size(), 65536u);
    const TangentFrame* pFrames = Frames(mesh);
    // Steps of 97 check 676 vertices. 97 and the row length 257 have no common factor, so the
    // samples pass through all columns, the mirror column 128 included.
    for (size_t i = 0; i < vertices.size(); i += 97)
    {
        EXPECT_EQ(pFrames[i].tangent, records[i].tangent) << i;
        EXPECT_EQ(pFrames[i].binormal, records[i].binormal) << i;
    }
}

TEST_F(MeshTangentTest, BlendDataAndBoneInfoFollowTheSplit)
{
    Mesh mesh(BlendedMessage(MirroredQuad(), kQuadIndices), &m_Scene, &m_Owner, 0, false);
    ASSERT_EQ(mesh.GetBoneCount(), 3u);
    EXPECT_FALSE(mesh.GetBoneBuffer()) << "made when skinning starts or the vertices split";
    ASSERT_TRUE(mesh.EnsureTangents());
    ASSERT_EQ(mesh.GetVertexCount(), 6u);
    EXPECT_EQ(mesh.GetVertexBufferUsage(), DWORD(D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY));
    EXPECT_FALSE(mesh.AreBonesResolved());

    const std::vector<uint32_t>& mapping = mesh.GetVertexMapping();
    ASSERT_EQ(mesh.GetBlendData().size(), 6u);
    // Each pack vertex carries its own number in the first slot, so this slot tells which vertex a
    // copy came from. The blend data keeps the raw value, 3 included; only the buffer below
    // replaces it.
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(mesh.GetBlendData()[i].bones[0], mapping[i]) << i;

    ASSERT_TRUE(mesh.GetBoneBuffer());
    const CManagedVertexBuffer& bones = *mesh.GetBoneBuffer();
    EXPECT_EQ(bones.GetName(), "BoneInfo");
    EXPECT_EQ(bones.GetFormat(), kBoneInfoFVF);
    EXPECT_EQ(bones.GetUsage(), 0u);
    // A record is 16 bytes: three float weights and four one-byte slots.
    ASSERT_EQ(bones.GetSize(), 16u * 6);
    const Mesh::BlendRecord* pRecords = static_cast<const Mesh::BlendRecord*>(bones.GetData());
    for (uint32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        // The rule goes by the source vertex, so the test uses mapping[i] and not i: a copy must
        // get the same record as its source.
        const Mesh::BlendRecord& record = pRecords[i];
        // Slot 3 of pack vertex 3 is past the three bones: slot 0, weight 0.
        EXPECT_EQ(record.bones[0], mapping[i] < 3 ? mapping[i] : 0u);
        EXPECT_EQ(record.weights[0], mapping[i] < 3 ? 0.5f : 0.0f);
        EXPECT_EQ(record.bones[1], 1u);
        EXPECT_EQ(record.weights[1], 0.25f);
        EXPECT_EQ(record.bones[2], 2u);
        EXPECT_EQ(record.weights[2], 0.125f);
        // 0xFF: none.
        EXPECT_EQ(record.bones[3], 0u);
    }
}

TEST_F(MeshTangentTest, BoneInfoSlotRules)
{
    // Without bones every slot is past the rows.
    ScenePack::Mesh message = BlendedMessage(GridVertices(2, false), kQuadIndices);
    // The vertices still hold weights and slots, but with no bones even slot 0 is out of range.
    // The buffer is made all the same, with zeros.
    message.clear_bone();
    Mesh mesh(message, &m_Scene, &m_Owner, 0, false);
    // Called directly, so the buffer is made here without a split.
    mesh.CreateBoneBuffer();
    ASSERT_TRUE(mesh.GetBoneBuffer());
    const Mesh::BlendRecord* pRecords = static_cast<const Mesh::BlendRecord*>(mesh.GetBoneBuffer()->GetData());
    for (uint32_t i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(pRecords[i].bones[k], 0u);
            if (k < 3)
            {
                EXPECT_EQ(pRecords[i].weights[k], 0.0f);
            }
        }

    // No blend data: no buffer.
    Mesh still(TexturedMessage(GridVertices(2, false), kQuadIndices), &m_Scene, &m_Owner, 0, false);
    still.CreateBoneBuffer();
    EXPECT_FALSE(still.GetBoneBuffer());
}

// Materials over the mesh test effects, on a recording device: one
// technique reads tangent frames, the other does not.
class MeshTangentMaterialTest : public MaterialFixture
{
protected:
    // "Stone" is the material name TexturedMessage uses by default, so meshes built from it find
    // m_Material in the scene. The map holds a plain pointer to the member.
    MeshTangentMaterialTest() : MaterialFixture("Effects/Mesh") { m_Scene.m_Materials["Stone"] = &m_Material; }

    Material m_Material;
    FakeScene m_Scene;
    FakeOwner m_Owner;
};

TEST_F(MeshTangentMaterialTest, PrepareTangentsOnlyForATechniqueThatAsks)
{
    m_Material.SetMapEnabled(kMapDiffuse, true);
    m_Material.SetMapEnabled(kMapBump, true);
    for (const bool bTangents : {false, true})
    {
        SCOPED_TRACE(bTangents);
        m_Material.SetEffectName(bTangents ? "Tangent.*" : "Flat.*");
        Mesh mesh(TexturedMessage(MirroredQuad(), kQuadIndices), &m_Scene, &m_Owner, 0, false);
        // Nothing has chosen a technique for the new effect name yet, so this call must also bring
        // the material up to date before it can tell whether frames are wanted; the next two
        // checks cover that.
        mesh.PrepareTangents();
        ASSERT_NE(m_Material.GetTechnique(), nullptr);
        EXPECT_FALSE(m_Material.IsDirty());
        EXPECT_EQ(m_Material.HasPassWithStateFlag(), bTangents);
        EXPECT_EQ(bool(mesh.GetTangentBuffer()), bTangents);
        // The mirrored quad would split if frames were made, so 4 vertices show that the flat
        // technique left the mesh alone.
        EXPECT_EQ(mesh.GetVertexCount(), bTangents ? 6u : 4u);
    }
}

TEST_F(MeshTangentTest, IndexEntriesPastTheDrawnFacesStayOutOfTheSplit)
{
    // Six drawn indices and three more entries that are never drawn.
    std::vector<uint16_t> entries = kQuadIndices;
    entries.insert(entries.end(), {3, 1, 0});
    // The message declares 6 indices but carries the bytes of 9. The declared number sets the
    // triangle count, 6 / 3 = 2, while all 9 entries are kept.
    Mesh mesh(Message(0x112, 4, TexturedVertices(MirroredQuad()), 6, IndexBytes(entries)), &m_Scene, &m_Owner, 0,
              false);
    ASSERT_EQ(mesh.GetTriangleCount(), 2u);
    ASSERT_EQ(mesh.GetIndexData().size(), 9u);
    ASSERT_TRUE(mesh.EnsureTangents());
    EXPECT_EQ(mesh.GetTriangleCount(), 2u);
    EXPECT_EQ(mesh.GetVertexCount(), 6u);
    ASSERT_EQ(mesh.GetIndexBuffer()->GetSize(), 18u);
    const uint16_t* pIndices = static_cast<const uint16_t*>(mesh.GetIndexBuffer()->GetData());
    // The extra entries are uploaded unchanged, and they still name the right vertices because the
    // first four keep their places.
    EXPECT_EQ(std::vector<uint16_t>(pIndices + 6, pIndices + 9), (std::vector<uint16_t>{3, 1, 0}));
}
