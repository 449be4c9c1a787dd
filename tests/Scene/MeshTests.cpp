// Meshes built from pack messages on stand-ins for their owner and scene:
// formats, checks of the message, buffers and their reorder, culling,
// clones and copies. No device: the shared buffers make nothing on the
// device before their first use.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Scene/Geometry/VertexFormat.h"
#include "Support/LogCapture.h"

namespace
{
using namespace MeshTest;

using Triangle = std::array<std::array<float, 3>, 3>;

// The faces by their corner positions, each turned to start at its least
// corner so that the winding stays what it was.
std::multiset<Triangle> TrianglesByPosition(const std::vector<uint8_t>& vertices, uint32_t nStride,
                                            const uint16_t* pIndices, uint32_t nFaces)
{
    // A multiset keeps duplicates, so a face that was lost or doubled makes two surfaces differ
    // even when another face has the same corners.
    std::multiset<Triangle> out;
    for (uint32_t f = 0; f < nFaces; ++f)
    {
        Triangle t;
        // The position is the first 12 bytes of a vertex, whatever follows it in the format, so
        // only the stride is needed. The index is widened before the multiplication.
        for (int k = 0; k < 3; ++k)
            std::memcpy(t[k].data(), &vertices[size_t(pIndices[f * 3 + k]) * nStride], 12);
        // Turning (C, A, B) gives (A, B, C), while the flipped face (A, C, B) stays as it is, so a
        // change of winding counts as a different face.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        out.insert(t);
    }
    return out;
}

// What every built mesh holds: buffers the size of its copies and equal to
// them, every index inside the vertices.
void ExpectConsistent(const Mesh& mesh)
{
    // These two end the function at once because the lines below dereference both buffers. A fatal
    // failure leaves only this function, so a caller that must stop as well has to ask
    // HasFatalFailure.
    ASSERT_TRUE(mesh.GetVertexBuffer());
    ASSERT_TRUE(mesh.GetIndexBuffer());
    EXPECT_EQ(mesh.GetStride(), D3DXGetFVFVertexSize(mesh.GetFVF()));
    EXPECT_EQ(mesh.GetVertexData().size(), size_t(mesh.GetStride()) * mesh.GetVertexCount());
    EXPECT_EQ(mesh.GetVertexBuffer()->GetSize(), mesh.GetVertexData().size());
    EXPECT_EQ(std::memcmp(mesh.GetVertexBuffer()->GetData(), mesh.GetVertexData().data(), mesh.GetVertexData().size()),
              0);
    // Indices are 16 bits each, hence two bytes per entry.
    EXPECT_EQ(mesh.GetIndexBuffer()->GetSize(), mesh.GetIndexData().size() * 2);
    EXPECT_EQ(std::memcmp(mesh.GetIndexBuffer()->GetData(), mesh.GetIndexData().data(), mesh.GetIndexData().size() * 2),
              0);
    // The copy may be longer than what is drawn: ten entries make three faces, so the count is 9
    // while the data keeps 10.
    EXPECT_LE(mesh.GetIndexCount(), mesh.GetIndexData().size());
    // Entries past the last whole face are checked too, not just the ones that are drawn.
    for (uint16_t v : mesh.GetIndexData())
        ASSERT_LT(v, mesh.GetVertexCount());
}

// Lines of the mesh's own; the materials log theirs while no effect is
// found for them.
size_t MeshLines(const LogCapture& log)
{
    return log.Count("Object Door") + log.Count("FAILED to optimize");
}

// The optimize switch is static, so it outlives a mesh and a test. Setting it on both sides of
// each test keeps a row that turned it off from changing the tests that follow. The scene and
// owner are members because the meshes are handed bare pointers to them.
class MeshTest : public testing::Test
{
protected:
    void SetUp() override { Mesh::SetOptimizeMeshes(true); }
    void TearDown() override { Mesh::SetOptimizeMeshes(true); }

    FakeScene m_Scene;
    FakeOwner m_Owner;
};
} // namespace

TEST_F(MeshTest, ConstructionByFormatAndFrames)
{
    // The faces are shuffled so that a reorder has something to change; bReordered below is judged
    // by comparing with this index list.
    const IndexedMesh grid = Shuffled(Grid(8), 5);
    struct Row
    {
        const char* name;
        // From here to bSwitch are the inputs, from expectedFvf on the results. A null line means
        // that the mesh must log nothing of its own.
        ScenePack::Mesh message;
        bool bOptimize;
        bool bSwitch;
        DWORD expectedFvf;
        uint32_t nStride;
        bool bBlended;
        bool bReordered;
        DWORD nUsage;
        const char* line;
    };
    const int nVertices = int(grid.positions.size()), nIndices = int(grid.indices.size());
    // A reorder needs the constructor's flag and the static switch together, and a blended mesh is
    // left in its order even with both set. The blended row also changes format: 0x111C comes in,
    // and 0x112 with a stride of 32 remains once the blend data has been split off. Its vertex
    // buffer is dynamic from the start.
    const Row rows[] = {
        {"static", StaticMessage(grid), true, true, 0x112, 32, false, true, D3DUSAGE_WRITEONLY, nullptr},
        {"blended", Message(0x111C, nVertices, BlendedVertices(grid.positions), nIndices, IndexBytes(grid.indices)),
         true, true, 0x112, 32, true, false, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, nullptr},
        {"vertex colour",
         Message(0x42, nVertices, std::string(size_t(nVertices) * 16, '\0'), nIndices, IndexBytes(grid.indices)), true,
         true, 0x42, 16, false, true, D3DUSAGE_WRITEONLY, "Object Door[2] have vertex color.\n"},
        {"two frames", StaticMessage(grid), false, true, 0x112, 32, false, false, D3DUSAGE_WRITEONLY, nullptr},
        {"switch off", StaticMessage(grid), true, false, 0x112, 32, false, false, D3DUSAGE_WRITEONLY, nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Set before the mesh is built, since the row before may have left the other value.
        Mesh::SetOptimizeMeshes(row.bSwitch);
        // Opened ahead of the constructor, which is what writes the lines, and anew for each row
        // so that the counts start at zero.
        LogCapture log;
        // The mesh number 2 comes back twice: as two digits in the buffer name, Door_mesh02, and
        // as Door[2] in the log line.
        const Mesh mesh(row.message, &m_Scene, &m_Owner, 2, row.bOptimize);
        ExpectConsistent(mesh);
        EXPECT_EQ(mesh.GetFVF(), row.expectedFvf);
        EXPECT_EQ(mesh.GetStride(), row.nStride);
        EXPECT_EQ(mesh.GetVertexBufferUsage(), row.nUsage);
        EXPECT_EQ(mesh.GetIndexBuffer()->GetUsage(), DWORD(D3DUSAGE_WRITEONLY));
        EXPECT_EQ(mesh.GetIndexBuffer()->GetFormat(), D3DFMT_INDEX16);
        EXPECT_EQ(mesh.GetVertexBuffer()->GetName(), "Door_mesh02");
        EXPECT_EQ(MeshLines(log), row.line ? 1u : 0u) << log.Text();
        if (row.line)
        {
            EXPECT_TRUE(log.Contains(row.line)) << log.Text();
        }
        EXPECT_EQ(mesh.GetBlendData().size(), row.bBlended ? grid.positions.size() : 0u);
        EXPECT_EQ(mesh.GetIndexData() != grid.indices, row.bReordered);
        // The same surface whatever the order.
        const std::vector<uint8_t> source(row.message.vertices().begin(), row.message.vertices().end());
        // The blended message is left out because its vertices still carry blend bytes, so the
        // row's stride, which is that of the built mesh, would not step through them. In the
        // vertex colour row all positions are zero, so the comparison comes down to the number of
        // faces.
        if (!row.bBlended)
        {
            EXPECT_EQ(TrianglesByPosition(mesh.GetVertexData(), mesh.GetStride(), mesh.GetIndexData().data(),
                                          mesh.GetTriangleCount()),
                      TrianglesByPosition(source, row.nStride, grid.indices.data(), uint32_t(nIndices / 3)));
        }
    }
}

TEST_F(MeshTest, BlendSplitKeepsTheVertexAroundTheBlendBytes)
{
    // The grid is not shuffled and the reorder is asked for. As the vertices are compared byte for
    // byte in message order, the test also fails if a blended mesh gets reordered.
    const IndexedMesh grid = Grid(3);
    ScenePack::Mesh message = Message(0x111C, int(grid.positions.size()), BlendedVertices(grid.positions),
                                      int(grid.indices.size()), IndexBytes(grid.indices));
    ScenePack::Bone* pBone = message.add_bone();
    pBone->set_name("Hinge");
    // Chosen beyond one byte: the slot keeps the low eight bits, 300 - 256 = 44.
    pBone->set_index(300);
    const Mesh mesh(message, &m_Scene, &m_Owner, 0, true);
    const std::string expected = StaticVertices(grid.positions);
    // Fatal, because the comparison below reads as many bytes as the expected string holds.
    ASSERT_EQ(mesh.GetVertexData().size(), expected.size());
    EXPECT_EQ(std::memcmp(mesh.GetVertexData().data(), expected.data(), expected.size()), 0);
    // Blend records run parallel to the vertices, so record 4 belongs to vertex 4, and the weights
    // and bones are those BlendedVertices wrote for it.
    const Mesh::BlendRecord& record = mesh.GetBlendData()[4];
    EXPECT_EQ(record.weights[0], 0.5f);
    EXPECT_EQ(record.bones[0], 4);
    EXPECT_EQ(record.bones[3], 0xFF);
    ASSERT_EQ(mesh.GetBoneCount(), 1u);
    EXPECT_EQ(mesh.GetBoneName(0), "Hinge");
    EXPECT_EQ(mesh.GetBoneSlot(0), 300 % 256);
}

TEST_F(MeshTest, VertexCountLineAndIndexEntriesPastTheLastFace)
{
    // The limit itself passes silently and one vertex more brings the line. It is only a report:
    // the mesh of 65536 vertices is still built whole, as its highest index, 65535, fits in 16
    // bits.
    for (const int nVertices : {65535, 65536})
    {
        SCOPED_TRACE(nVertices);
        LogCapture log;
        // The reorder is on for these sizes too, and MeshLines would count a failure of it, so the
        // row of 65535 also shows that none was logged.
        const Mesh mesh(
            Message(D3DFVF_XYZ, nVertices, std::string(size_t(nVertices) * 12, '\0'), 3, IndexBytes({0, 1, 2})),
            &m_Scene, &m_Owner, 0, true);
        EXPECT_EQ(MeshLines(log), nVertices > 65535 ? 1u : 0u) << log.Text();
        EXPECT_EQ(log.Count("ERROR: Object Door contain more than 65535 vertices\n"), nVertices > 65535 ? 1u : 0u);
        EXPECT_EQ(mesh.GetVertexCount(), uint32_t(nVertices));
        ExpectConsistent(mesh);
    }

    const IndexedMesh grid = Grid(3);
    // Ten entries give 10 / 3 = 3 faces and 9 drawn indices. The tenth stays in the data and in
    // the buffer, so code that walks the index data must not take its size for the number drawn.
    std::vector<uint16_t> ten(grid.indices.begin(), grid.indices.begin() + 10);
    const Mesh mesh(Message(0x112, 9, StaticVertices(grid.positions), 10, IndexBytes(ten)), &m_Scene, &m_Owner, 0,
                    true);
    EXPECT_EQ(mesh.GetTriangleCount(), 3u);
    EXPECT_EQ(mesh.GetIndexCount(), 9u);
    EXPECT_EQ(mesh.GetIndexData().size(), 10u);
    ExpectConsistent(mesh);
}

TEST_F(MeshTest, RefusedFormatsAndCutMessages)
{
    const IndexedMesh grid = Grid(3);
    const std::string vertices = StaticVertices(grid.positions);
    const std::string indices = IndexBytes(grid.indices);
    const char* const kRefused = "Door[0]: vertex format";
    // The nine vertices and the indices are the same for each format, so the refusal comes from
    // the format alone. The list has transformed positions, blend layouts other than the accepted
    // one, and formats with no plain XYZ position.
    for (const DWORD fvf : {DWORD(D3DFVF_XYZRHW), DWORD(D3DFVF_XYZB1), DWORD(D3DFVF_XYZB2), DWORD(D3DFVF_XYZB3),
                            DWORD(D3DFVF_XYZB4), DWORD(D3DFVF_XYZB5), DWORD(D3DFVF_XYZ | D3DFVF_LASTBETA_UBYTE4),
                            DWORD(D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4), DWORD(0), DWORD(D3DFVF_XYZW)})
    {
        SCOPED_TRACE(fvf);
        LogCapture log;
        const Mesh mesh(Message(fvf, 9, vertices, int(grid.indices.size()), indices), &m_Scene, &m_Owner, 0, true);
        EXPECT_EQ(log.Count(kRefused), 1u) << log.Text();
        // Exactly one line in all: a refused message does not report a cut as well, though the
        // bytes may not fit the refused format's stride.
        EXPECT_EQ(MeshLines(log), 1u) << log.Text();
        EXPECT_EQ(mesh.GetVertexCount(), 0u);
        EXPECT_EQ(mesh.GetTriangleCount(), 0u);
        // A null vertex buffer is the sign of a refusal and has to be tested before the buffer is
        // used. The material is set even then.
        EXPECT_FALSE(mesh.GetVertexBuffer());
        EXPECT_NE(mesh.GetMaterial(), nullptr);
    }

    struct Cut
    {
        const char* name;
        // The two counts are what the message claims; the byte count and the index list are what
        // it really carries. The expected values are what is left after both have been reconciled.
        int nVertices;
        size_t nVertexBytes;
        int nIndices;
        std::vector<uint16_t> indices;
        uint32_t nExpectedVertices;
        uint32_t nExpectedFaces;
        size_t nExpectedEntries;
    };
    // Nine vertices of 32 bytes are 288 bytes; with 5 missing, 283 / 32 leaves 8 whole ones.
    // Negative counts become zero instead of wrapping to huge unsigned ones. With 9 vertices the
    // highest index is 8, so the face {3, 9, 5} goes as a whole and its neighbours stay: 2 faces,
    // 6 entries. Index 40 belongs to no face, yet it is dropped as well, leaving 3 entries.
    const Cut cuts[] = {
        {"more vertices than bytes", 12, vertices.size(), 6, {0, 1, 2, 3, 4, 5}, 9, 2, 6},
        {"half a vertex", 9, vertices.size() - 5, 6, {0, 1, 2, 3, 4, 5}, 8, 2, 6},
        {"more indices than bytes", 9, vertices.size(), 12, {0, 1, 2, 3, 4, 5}, 9, 2, 6},
        {"negative counts", -1, vertices.size(), -3, {0, 1, 2}, 0, 0, 0},
        {"a face past the end", 9, vertices.size(), 9, {0, 1, 2, 3, 9, 5, 6, 7, 8}, 9, 2, 6},
        {"an entry past the last face past the end", 9, vertices.size(), 4, {0, 1, 2, 40}, 9, 1, 3},
    };
    for (const Cut& cut : cuts)
    {
        SCOPED_TRACE(cut.name);
        LogCapture log;
        // Built without the reorder, so the entries that remain come from the cut alone.
        const Mesh mesh(
            Message(0x112, cut.nVertices, vertices.substr(0, cut.nVertexBytes), cut.nIndices, IndexBytes(cut.indices)),
            &m_Scene, &m_Owner, 0, false);
        EXPECT_EQ(log.Count("Door[0]: mesh data cut to what it holds"), 1u) << log.Text();
        EXPECT_EQ(MeshLines(log), 1u) << log.Text();
        EXPECT_EQ(mesh.GetVertexCount(), cut.nExpectedVertices);
        EXPECT_EQ(mesh.GetTriangleCount(), cut.nExpectedFaces);
        EXPECT_EQ(mesh.GetIndexData().size(), cut.nExpectedEntries);
        // Unlike a refused message, a cut one has buffers even when nothing is left, as in the row
        // of negative counts.
        ExpectConsistent(mesh);
    }
}

TEST_F(MeshTest, MaterialByName)
{
    // The scene keeps a bare pointer to this local, so it is declared ahead of the meshes that use
    // it and destroyed after them.
    Material stone;
    stone.SetMapEnabled(kMapLight, true);
    // Starting from set 1 makes a move to set 0 visible.
    stone.GetMap(kMapLight)->SetTexCoordIndex(1);
    m_Scene.m_Materials["Stone"] = &stone;
    const IndexedMesh grid = Grid(3);

    // Two sets: the light map keeps its own.
    const Mesh twoSets(Message(0x212, 9, std::string(9 * 40, '\0'), 0, ""), &m_Scene, &m_Owner, 0, true);
    EXPECT_EQ(twoSets.GetMaterial(), &stone);
    EXPECT_EQ(stone.GetMap(kMapLight)->GetTexCoordIndex(), 1u);
    // Building a mesh writes to the material it finds. With one texture set the light map is moved
    // to set 0, and this holds for each mesh that shares the material. The mesh with two sets
    // therefore has to be built and checked first.
    const Mesh oneSet(StaticMessage(grid, "Stone"), &m_Scene, &m_Owner, 0, true);
    EXPECT_EQ(stone.GetMap(kMapLight)->GetTexCoordIndex(), 0u);

    LogCapture log;
    const Mesh unknown(StaticMessage(grid, "Moss"), &m_Scene, &m_Owner, 0, true);
    EXPECT_EQ(MeshLines(log), 0u) << log.Text();
    // An unknown name still gives a material, which carries the name asked for. The check is fatal
    // because the next lines dereference the pointer.
    ASSERT_NE(unknown.GetMaterial(), nullptr);
    EXPECT_EQ(unknown.GetMaterial()->GetName(), "Moss");
    EXPECT_FALSE(unknown.IsTransparent());
    // Copies and clones draw with the one default material.
    const Mesh copy(unknown);
    RefPtr<Mesh> pClone(unknown.CloneMesh());
    // Pointers are compared, not names: a copy or clone that made a default material of its own
    // would fail here.
    EXPECT_EQ(copy.GetMaterial(), unknown.GetMaterial());
    EXPECT_EQ(pClone->GetMaterial(), unknown.GetMaterial());
}

TEST_F(MeshTest, CloneHasItsOwnVerticesAndSharesTheIndices)
{
    RefPtr<Mesh> pMesh(new Mesh(StaticMessage(Grid(4)), &m_Scene, &m_Owner, 1, true));
    RefPtr<Mesh> pClone(pMesh->CloneMesh());
    // The clone is a new object with a count of its own, held here by the one RefPtr.
    EXPECT_EQ(pClone->GetReferenceCount(), 1);
    EXPECT_EQ(pClone->GetVertexBuffer()->GetName(), "Door_mesh01_clone");
    EXPECT_NE(pClone->GetVertexBuffer(), pMesh->GetVertexBuffer());
    // The same buffer object, not an equal one, so a write to the clone's indices would show in
    // the original too. Just the vertices may be changed through a clone.
    EXPECT_EQ(pClone->GetIndexBuffer(), pMesh->GetIndexBuffer());
    ExpectConsistent(*pClone);

    // The snapshot is taken before the clone is overwritten. The original is then compared in both
    // places where it keeps vertices, its own copy and its buffer; bytes of 0x7F in either would
    // mean that storage is shared.
    const std::vector<uint8_t> before = pMesh->GetVertexData();
    std::memset(pClone->GetVertexBuffer()->Lock(true), 0x7F, pClone->GetVertexBuffer()->GetSize());
    EXPECT_EQ(pMesh->GetVertexData(), before);
    EXPECT_EQ(std::memcmp(pMesh->GetVertexBuffer()->GetData(), before.data(), before.size()), 0);

    // The count is the object's own: assignment keeps it.
    Mesh& clone = *pClone;
    clone = *pMesh;
    EXPECT_EQ(pClone->GetReferenceCount(), 1);
}

TEST_F(MeshTest, VertexBufferUsageMovesTheBuffer)
{
    Mesh mesh(StaticMessage(Grid(4)), &m_Scene, &m_Owner, 1, true);
    // Holding the old buffer keeps it alive through the change, so the new one cannot get the same
    // address and the comparison of pointers means something.
    const std::shared_ptr<CManagedVertexBuffer> pOld = mesh.GetVertexBuffer();
    // A new usage replaces the buffer object and carries over its name and contents. A pointer
    // fetched earlier still refers to the old buffer, so it has to be fetched again afterwards.
    mesh.SetVertexBufferUsage(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC);
    EXPECT_NE(mesh.GetVertexBuffer(), pOld);
    EXPECT_EQ(mesh.GetVertexBufferUsage(), DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
    EXPECT_EQ(mesh.GetVertexBuffer()->GetName(), "Door_mesh01");
    ExpectConsistent(mesh);
    // The clone takes the usage as it is now, not the one the mesh was built with.
    RefPtr<Mesh> pClone(mesh.CloneMesh());
    EXPECT_EQ(pClone->GetVertexBufferUsage(), DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC));
}

TEST(VertexFormat, Layouts)
{
    struct Row
    {
        DWORD fvf;
        VertexFormatLayout expected;
    };
    // Each expected row holds a flag and offset for the normal, the same for the diffuse colour,
    // then the number of texture sets and where they start. With diffuse and two sets the colour
    // is at 12 and takes 4 bytes, so the sets start at 16. Specular has no flag but still takes
    // its 4 bytes: it moves the sets from 12 to 16 in the last row.
    const Row rows[] = {
        {D3DFVF_XYZ, {0, 12, 0, 12, 0, 12}},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, {1, 12, 0, 24, 1, 24}},
        // Without texture sets the colour goes unseen.
        {D3DFVF_XYZ | D3DFVF_DIFFUSE, {0, 12, 0, 12, 0, 12}},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2, {0, 12, 1, 12, 2, 16}},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1, {1, 12, 1, 24, 1, 32}},
        {D3DFVF_XYZ | D3DFVF_SPECULAR | D3DFVF_TEX1, {0, 12, 0, 12, 1, 16}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.fvf);
        const VertexFormatLayout layout = DescribeVertexFormat(row.fvf);
        // All bytes of the struct are compared, so a field added to the layout is checked along
        // with the rest.
        EXPECT_EQ(std::memcmp(&layout, &row.expected, sizeof(layout)), 0);
    }
}

TEST_F(MeshTest, CopyVerticesIntoOtherFormats)
{
    const IndexedMesh grid = Grid(2);
    // Without the reorder, vertex i of the mesh is still position i of the grid, which the
    // comparisons below depend on.
    const Mesh mesh(StaticMessage(grid), &m_Scene, &m_Owner, 0, false);

    // Without normals: position and texture set only.
    std::vector<float> out(4 * 5, -1.0f);
    mesh.CopyVerticesTo(out.data(), unsigned(out.size() * 4), D3DFVF_XYZ | D3DFVF_TEX1);
    // The test vertices use x and y as texture coordinates, so both come back after the position.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<float>(out.begin() + i * 5, out.begin() + i * 5 + 5),
                  (std::vector<float>{grid.positions[i].x, grid.positions[i].y, 0, grid.positions[i].x,
                                      grid.positions[i].y}));

    // More sets than the mesh has: the second stays zero.
    std::vector<float> two(4 * 10, -1.0f);
    mesh.CopyVerticesTo(two.data(), unsigned(two.size() * 4), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
    EXPECT_EQ(std::vector<float>(two.begin() + 30, two.begin() + 40),
              (std::vector<float>{1, 1, 0, 0, 0, -1, 1, 1, 0, 0}));

    // A short destination takes whole vertices only and nothing past it.
    std::vector<uint8_t> shortBuffer(5 * 4 + 7 + 16, 0xAB);
    mesh.CopyVerticesTo(shortBuffer.data(), 27, D3DFVF_XYZ | D3DFVF_TEX1);
    EXPECT_EQ(std::memcmp(shortBuffer.data(), out.data(), 20), 0);
    EXPECT_EQ(std::vector<uint8_t>(shortBuffer.begin() + 20, shortBuffer.begin() + 27), std::vector<uint8_t>(7, 0));
    EXPECT_EQ(std::vector<uint8_t>(shortBuffer.begin() + 27, shortBuffer.end()), std::vector<uint8_t>(16, 0xAB));

    // Formats whose sets are smaller than two floats stay inside their bytes.
    std::vector<uint8_t> small(4 * 16 + 8, 0xCD);
    mesh.CopyVerticesTo(small.data(), 64, D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE1(0));
    EXPECT_EQ(std::vector<uint8_t>(small.begin() + 64, small.end()), std::vector<uint8_t>(8, 0xCD));

    std::vector<uint16_t> indices(8, 0xFFFF);
    // The size is in bytes: 8 bytes are four indices out of the grid's six, so the fifth entry
    // keeps its fill.
    mesh.CopyIndicesTo(indices.data(), 8);
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 4),
              std::vector<uint16_t>(grid.indices.begin(), grid.indices.begin() + 4));
    EXPECT_EQ(indices[4], 0xFFFF);
}

// Culling on the stand-in owner: a unit box from (0, 0, 0) to (1, 1, 1).
class MeshCullingTest : public MeshTest
{
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        // One triangle is enough, since culling looks at the bounds alone: its corners reach from
        // (0, 0, 0) to (1, 1, 1).
        IndexedMesh box = {{D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 1, 1), D3DXVECTOR3(1, 0, 0)}, {0, 1, 2}};
        m_pMesh = std::make_unique<Mesh>(StaticMessage(box), &m_Scene, &m_Owner, 0, false);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The state cache is shared by the whole process, and occlusion and the frustum cache read
        // its world transform, so each test starts from a known one.
        CDeviceStateCache::Instance().SetTransform(D3DTS_WORLD, &identity);
    }

    // Five planes that face away from everything: all inside, x ≤ limit
    // for the sixth.
    static std::array<D3DXPLANE, 6> Planes(float fLimitX)
    {
        std::array<D3DXPLANE, 6> planes;
        planes.fill(D3DXPLANE(0, 0, 0, 1));
        // The plane gives limit - x, positive in front. For a limit of 0.5 the corners at x = 0
        // get 0.5 and those at x = 1 get -0.5. The other planes give 1 at any point and decide
        // nothing.
        planes[1] = D3DXPLANE(-1, 0, 0, fLimitX);
        return planes;
    }

    // Declared in the derived class, so it is destroyed before the scene and owner it points to.
    std::unique_ptr<Mesh> m_pMesh;
};

TEST_F(MeshCullingTest, BoxAgainstPlanes)
{
    EXPECT_EQ(m_pMesh->GetCorners()[0], D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(m_pMesh->GetCorners()[1], D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(m_pMesh->GetCorners()[5], D3DXVECTOR3(1, 0, 0));
    struct Row
    {
        const char* name;
        float fLimitX;
        bool bVisible;
    };
    // The box is visible if some corner lies strictly in front. With a limit of 0 the best corners
    // have a distance of exactly 0, which does not count; 1e-6 is already enough.
    const Row rows[] = {
        {"straddling", 0.5f, true},      {"wholly inside", 2.0f, true},  {"one face on the plane", 0.0f, false},
        {"wholly behind", -0.5f, false}, {"just in front", 1e-6f, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_pMesh->IsInPlanes(Planes(row.fLimitX).data()), row.bVisible);
    }
    // Under the owner's world matrix.
    D3DXMatrixTranslation(&m_Owner.m_World, 3, 0, 0);
    // Moved by 3 the box spans x from 3 to 4: a limit of 2.5 leaves it behind the plane, 3.5 cuts
    // through it. The state cache still holds the identity, so this test goes by the owner's
    // matrix.
    EXPECT_FALSE(m_pMesh->IsInPlanes(Planes(2.5f).data()));
    EXPECT_TRUE(m_pMesh->IsInPlanes(Planes(3.5f).data()));

    D3DXMATRIX box;
    D3DXMatrixScaling(&box, 2, 3, 4);
    // The bounds are transformed by the matrix passed in and by nothing else: the owner still
    // stands at x = 3, which does not show.
    EXPECT_EQ(m_pMesh->GetBoundsMax(box), D3DXVECTOR3(2, 3, 4));
    const Mesh empty(Message(D3DFVF_XYZ, 0, "", 0, ""), &m_Scene, &m_Owner, 0, false);
    // With no vertices the minimum keeps its starting value, untouched by the scaling, so it must
    // not be used as a position.
    EXPECT_EQ(empty.GetBoundsMin(box), D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
}

TEST_F(MeshCullingTest, FrustumTestIsCachedOnPlanesAndWorld)
{
    Camera camera("Eye");
    ApplyCamera(camera, D3DXVECTOR3(0.5f, -10.0f, 0.5f), D3DXVECTOR3(0.5f, 0.5f, 0.5f));
    EXPECT_TRUE(m_pMesh->IsInFrustum(true));

    // Moving the owner alone changes no key: the last result stands.
    D3DXMatrixTranslation(&m_Owner.m_World, 0, 0, -100);
    // The cache compares the planes and the state cache's world transform, not the owner's matrix.
    // Whoever moves an owner has to set the world transform as well before the result can change.
    EXPECT_TRUE(m_pMesh->IsInFrustum(true));
    EXPECT_TRUE(m_pMesh->IsInFrustum(false));
    // A new world transform retests.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 0, 0, -100);
    CDeviceStateCache::Instance().SetTransform(D3DTS_WORLD, &world);
    // False asks for the last result even though the key is now out of date; only true tests
    // again.
    EXPECT_TRUE(m_pMesh->IsInFrustum(false));
    EXPECT_FALSE(m_pMesh->IsInFrustum(true));
    // So do new planes.
    D3DXMatrixIdentity(&m_Owner.m_World);
    // The new far distance takes effect on the planes with the Apply that follows.
    camera.SetFar(900.0f);
    camera.Apply(nullptr);
    // The state cache still has the box at z = -100, and yet it is visible: that transform is only
    // a key, while the box is placed by the owner's matrix.
    EXPECT_TRUE(m_pMesh->IsInFrustum(true));
}

TEST_F(MeshCullingTest, OcclusionByOneVolume)
{
    FakeOccluders occluders;
    const auto volume = [](float fLimitX)
    {
        OcclusionVolume v;
        // A distance of -1 at any point puts everything behind these planes, so plane 2 alone
        // decides.
        for (D3DXPLANE& plane : v.planes)
            plane = D3DXPLANE(0, 0, 0, -1);
        v.planes[2] = D3DXPLANE(1, 0, 0, -fLimitX); // behind: x ≤ limit
        return v;
    };
    // No occluder set and an empty set both mean not occluded.
    EXPECT_FALSE(m_pMesh->IsOccluded());
    m_pMesh->SetOccluderSet(&occluders);
    EXPECT_FALSE(m_pMesh->IsOccluded());

    struct Row
    {
        const char* name;
        std::vector<float> limits;
        bool bOccluded;
    };
    // Here a distance of 0 counts as behind, so a limit of 1 still hides the box, while 0.999
    // leaves the corners at x = 1 in front by 0.001. One volume has to hold all corners by itself:
    // in the last row 0.5 fails and 1.5 does it.
    const Row rows[] = {
        {"all corners behind", {2.0f}, true},
        {"a face exactly on the plane", {1.0f}, true},
        {"one corner strictly in front", {0.999f}, false},
        {"the second volume holds it", {0.5f, 1.5f}, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The mesh holds a pointer to the set, so it sees the new volumes without being given the
        // set again.
        occluders.m_Volumes.clear();
        for (float f : row.limits)
            occluders.m_Volumes.push_back(volume(f));
        EXPECT_EQ(m_pMesh->IsOccluded(), row.bOccluded);
    }
    // The state cache's world transform places the box.
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1, 0, 0);
    CDeviceStateCache::Instance().SetTransform(D3DTS_WORLD, &world);
    // The volumes of the last row are still in place. The box now spans x from 1 to 2, beyond both
    // limits, 0.5 and 1.5.
    EXPECT_FALSE(m_pMesh->IsOccluded());
    // Back at the origin the box would be hidden again, so the result below can only come from the
    // owner's switch.
    D3DXMatrixIdentity(&world);
    CDeviceStateCache::Instance().SetTransform(D3DTS_WORLD, &world);
    m_Owner.m_bOcclusionTest = false;
    EXPECT_FALSE(m_pMesh->IsOccluded());
}

TEST_F(MeshTest, MutatedMessagesBuildConsistentMeshesOrAreRefused)
{
    const DWORD formats[] = {0x112,
                             0x111C,
                             D3DFVF_XYZRHW,
                             D3DFVF_XYZB1,
                             D3DFVF_XYZB2,
                             D3DFVF_XYZB3,
                             D3DFVF_XYZB5,
                             0,
                             D3DFVF_XYZ | D3DFVF_SPECULAR | D3DFVF_TEX1,
                             D3DFVF_XYZ | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1),
                             0x152,
                             D3DFVF_XYZ | 0xF00};
    // The fixed seed repeats the same messages in the same build, so the message number printed on
    // failure leads back to its data.
    std::mt19937 random(23);
    Material stone;
    m_Scene.m_Materials["Stone"] = &stone;
    // One capture: copying the log for every message would cost more than
    // the meshes.
    const LogCapture log;
    size_t nRefused = 0;
    for (int i = 0; i < 10000; ++i)
    {
        // About one message in eight gets random bits on top of its listed format.
        const DWORD fvf = formats[random() % std::size(formats)] | (random() % 8 == 0 ? DWORD(random()) : 0);
        const uint32_t nStride = D3DXGetFVFVertexSize(fvf);
        // Up to 39 whole vertices and up to 6 spare bytes. The maximum with 1 keeps the length
        // varied for formats whose size is 0.
        std::string vertices(size_t(random() % 40) * std::max(nStride, 1u) + random() % 7, '\0');
        for (char& c : vertices)
            c = char(random());
        std::vector<uint16_t> indices(random() % 60);
        // Values up to 47 reach past the vertices in many messages, which brings in faces that
        // have to be dropped.
        for (uint16_t& v : indices)
            v = uint16_t(random() % 48);
        // The counts are drawn apart from the data and start at -5, so they may be negative, too
        // large or too small for what the message holds.
        ScenePack::Mesh message =
            Message(fvf, int(random() % 50) - 5, vertices, int(random() % 70) - 5, IndexBytes(indices));
        // The limit is drawn again on each pass and is at most 2, so a message gets two bones at
        // the most.
        for (unsigned b = 0; b < random() % 3; ++b)
        {
            ScenePack::Bone* pBone = message.add_bone();
            pBone->set_name("b");
            pBone->set_index(int32_t(random() % 1000));
        }
        const Mesh mesh(message, &m_Scene, &m_Owner, 0, random() % 2 == 0);
        if (mesh.GetVertexBuffer())
            ExpectConsistent(mesh);
        else
            ++nRefused;
        // A fatal failure in ExpectConsistent returns only from that function; without this line
        // the loop would run on through the remaining messages.
        ASSERT_FALSE(HasFatalFailure()) << "message " << i << " format 0x" << std::hex << fvf;
    }
    // Each refusal is one line, and only refusals build no buffers.
    EXPECT_GT(nRefused, 0u);
    EXPECT_EQ(log.Count("refused"), nRefused);
    // Together with the count of refusals this shows that the random messages reached both paths,
    // the refusal and the cut.
    EXPECT_GT(log.Count("cut to what it holds"), 0u);
}
