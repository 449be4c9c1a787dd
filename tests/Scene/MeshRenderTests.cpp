// A mesh drawing its material's passes on the recording device: the pass
// brackets, the streams, the start index in a shared buffer, the cull
// override, the counters and the render dump; and, without a device, the
// triangle sort, the bone rows and the debug drawings.

#include <gtest/gtest.h>

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/DeviceStateDump.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Object.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Graphics/SimpleMesh.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

namespace
{
using namespace MeshTest;

// Its value is 57, the first argument in the expected SetRenderState texts. The passes of
// MeshThreePass write 1, 2 and 3 to it, so the trace shows which pass a draw belongs to.
constexpr D3DRENDERSTATETYPE kStencilRef = D3DRS_STENCILREF;

// Runs meshes against a recording device installed in the singleton state cache. A test builds its
// meshes as locals, so they are gone before TearDown releases the buffers and detaches the device.
// Expected calls are compared as text, which makes the order of the calls part of what is tested.
class MeshRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from a shut-down effect manager, the same state TearDown leaves behind, whatever
        // ran before this test.
        EffectManager::Shutdown();
        m_Effects.SetRootPath(TestPaths::Data("Scene/Effects"));
        // The main storage gets the address of a member here, so TearDown has to take it out again
        // before the fixture dies.
        GetMainStorage().AddStorage(&m_Effects, true);
        CDeviceStateCache::Instance().SetDevice(&m_Device);
        // The counters are static and run on from mesh to mesh. The tests compare absolute totals,
        // so they have to begin at zero.
        Mesh::ResetDrawCalls();
        Mesh::ResetTrianglesDrawn();
    }
    // The shared buffers let go of the recording device's buffers before it
    // goes.
    void TearDown() override
    {
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        // The cache is a singleton and outlives m_Device, so it must not keep the pointer.
        CDeviceStateCache::Instance().SetDevice(nullptr);
        EffectManager::Shutdown();
        GetMainStorage().RemoveStorage(&m_Effects);
    }

    // A material of the fixture effects with a diffuse map, as the scene's
    // "Stone".
    Material& UseMaterial(const std::string& pattern)
    {
        // This deletes the material of an earlier call: a reference returned before is dead, and a
        // mesh drawing with the old material must not render again. Line up a new mesh after each
        // call.
        m_pMaterial = std::make_unique<Material>();
        // The enabled maps take part in resolving the ".*" of the pattern: with the diffuse map,
        // "MeshThreePass.*" shows up as MeshThreePass_D in the dump. A test may still enable
        // another map on the returned material, as long as it does so before asking for the
        // passes.
        m_pMaterial->SetMapEnabled(kMapDiffuse, true);
        m_pMaterial->SetEffectName(pattern);
        m_Scene.m_Materials["Stone"] = m_pMaterial.get();
        return *m_pMaterial;
    }

    // The calls of the methods (and of the one render state), in order.
    std::vector<std::string> Trace(std::initializer_list<const char*> methods, int nState = -1) const
    {
        // The state filter applies to SetRenderState alone. With nState 57 and the methods
        // SetRenderState and DrawIndexedPrimitive, the trace keeps the writes to state 57 and all
        // the draws between them. A negative nState lets the writes to all states through.
        std::vector<std::string> trace;
        for (const RecordedCall& call : m_Device.Calls())
            for (const char* pszMethod : methods)
                if (std::string(call.pszMethod) == pszMethod &&
                    (nState < 0 || std::string(pszMethod) != "SetRenderState" || call.args[0] == uint64_t(nState)))
                    trace.push_back(call.Text());
        return trace;
    }

    // Members die in reverse order, so the material goes first and this storage last.
    Storage::CDiskStorage m_Effects;
    RecordingDevice m_Device;
    FakeScene m_Scene;
    FakeOwner m_Owner{"Door"};
    // Owns the material, while m_Scene.m_Materials holds the bare pointer to it.
    std::unique_ptr<Material> m_pMaterial;
};

// A snapshot indexed by the state's number, so before[state] can be looked up directly. The 256
// entries reach past the highest Direct3D 9 render state, 209.
std::vector<DWORD> CachedRenderStates()
{
    std::vector<DWORD> states;
    for (unsigned n = 0; n < 256; ++n)
        states.push_back(CDeviceStateCache::Instance().GetRenderState(D3DRENDERSTATETYPE(n)));
    return states;
}

// Binary mode keeps the line ends as they were written, so the tests can compare against a plain
// "\n". A file that can't be opened gives an empty string, which then fails the comparison.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// True for a folder as well as for a file, as both have attributes.
bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

TEST_F(MeshRenderTest, EachPassIsOneDrawInItsOwnSaveScope)
{
    // Choosing the technique tries its passes: done before the trace.
    ASSERT_EQ(UseMaterial("MeshThreePass.*").GetPassCount(), 3);
    Mesh mesh(StaticMessage(Grid(3)), &m_Scene, &m_Owner, 0, false);
    // Taken after the technique is chosen and the mesh is built, so a difference found later can
    // come from Render alone.
    const std::vector<DWORD> before = CachedRenderStates();
    m_Device.ClearCalls();
    mesh.Render(&m_Device);

    // Type 4 is a triangle list; then come base vertex 0, lowest index 0, 9 vertices, start index
    // 0 and 8 triangles. Grid(3) has 3 x 3 vertices and 2 x 2 cells of two triangles each.
    const std::string draw = "DrawIndexedPrimitive(4, 0, 0, 9, 0, 8)";
    EXPECT_EQ(
        Trace({"SetRenderState", "DrawIndexedPrimitive"}, kStencilRef),
        std::vector<std::string>({"SetRenderState(57, 1)", draw, "SetRenderState(57, 0)", "SetRenderState(57, 2)", draw,
                                  "SetRenderState(57, 0)", "SetRenderState(57, 3)", draw, "SetRenderState(57, 0)"}));
    EXPECT_EQ(CachedRenderStates(), before) << "every pass leaves the cache as it found it";
    EXPECT_EQ(CDeviceStateCache::Instance().GetScopeDepth(), 0u);
    for (const RecordedCall& call : m_Device.Calls())
        if (std::string(call.pszMethod) == "SetRenderState")
        {
            // The cache comparison above says nothing about the device. This one reads back the
            // states that were written and expects the old values there too, so a pop that
            // restored the cache without telling the device would fail.
            const auto state = D3DRENDERSTATETYPE(call.args[0]);
            DWORD nDevice = 0;
            m_Device.GetRenderState(state, &nDevice);
            EXPECT_EQ(nDevice, before[state]) << "device state " << state;
        }
    EXPECT_EQ(Mesh::GetDrawCalls(), 3u);
    // Three passes of 8 triangles each.
    EXPECT_EQ(Mesh::GetTrianglesDrawn(), 24u);

    // No tangent pass and no skinning: stream 0 alone, stream 1 emptied.
    const std::vector<std::string> streams = Trace({"SetStreamSource"});
    // Two calls for three passes: the second and third pass find the streams already bound,
    // whereas the vertex format below is set again for each pass.
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], "SetStreamSource(1, 0, 0, 0)");
    // The buffer's address changes from run to run, so just the two ends of the text are compared.
    // rfind with position 0 tests how the text starts, and the last 8 characters hold offset 0 and
    // stride 32.
    EXPECT_EQ(streams[1].rfind("SetStreamSource(0, 0x", 0), 0u) << streams[1];
    EXPECT_EQ(streams[1].substr(streams[1].size() - 8), ", 0, 32)") << streams[1];
    // 274 is D3DFVF_XYZ (2) + D3DFVF_NORMAL (16) + D3DFVF_TEX1 (256). Its 12 + 12 + 8 bytes make
    // the stride of 32.
    EXPECT_EQ(Trace({"SetFVF"}), std::vector<std::string>(3, "SetFVF(274)"));
}

TEST_F(MeshRenderTest, ASecondMeshInASharedBufferDrawsFromItsOffsets)
{
    UseMaterial("MeshLit.*");
    Mesh first(StaticMessage(Grid(3)), &m_Scene, &m_Owner, 0, false);
    Mesh second(StaticMessage(Grid(2)), &m_Scene, &m_Owner, 1, false);
    first.Render(&m_Device);
    // Drops the calls of the first mesh, so the checks below see the second one alone.
    m_Device.ClearCalls();
    second.Render(&m_Device);

    const UINT nIndexOffset = second.GetIndexBuffer()->GetOffset();
    const UINT nVertexOffset = second.GetVertexBuffer()->GetOffset();
    ASSERT_GT(nIndexOffset, 0u) << "both meshes share one index buffer";
    ASSERT_EQ(second.GetIndexBuffer()->GetBuffer(), first.GetIndexBuffer()->GetBuffer());
    // The offset is in bytes and the start index counts 16-bit indices, hence the division by 2.
    // The first mesh has 8 triangles, or 24 indices in 48 bytes; an offset of 48 would give start
    // index 24. The vertex offset goes into the stream instead, so the base vertex stays 0.
    EXPECT_EQ(Trace({"DrawIndexedPrimitive"}), std::vector<std::string>({"DrawIndexedPrimitive(4, 0, 0, 4, " +
                                                                         std::to_string(nIndexOffset / 2) + ", 2)"}));
    const std::vector<std::string> streams = Trace({"SetStreamSource"});
    ASSERT_EQ(streams.size(), 2u);
    // The comma after the stream number is at position 17. Searching from 18 skips it and finds
    // the one behind the buffer's address, which leaves the offset and the stride to compare.
    EXPECT_EQ(streams[1].substr(streams[1].find(", ", 18)), ", " + std::to_string(nVertexOffset) + ", 32)");
}

TEST_F(MeshRenderTest, ACullOverrideHoldsForThePassOnly)
{
    Material& material = UseMaterial("MeshLit.*");
    material.SetTwoSided(false);
    Mesh mesh(StaticMessage(Grid(2)), &m_Scene, &m_Owner, 0, false);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Clockwise differs from both the material's mode and the override, so the two writes and the
    // restoring one all reach the device and show in the trace.
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    mesh.SetCullModeOverride(D3DCULL_NONE);
    m_Device.ClearCalls();
    mesh.Render(&m_Device);
    // State 22 is the cull mode, with 1 for none, 2 for clockwise and 3 for counter-clockwise. The
    // pop goes from 1 straight to 2, not by way of 3: the material's write and the override share
    // one save scope.
    EXPECT_EQ(Trace({"SetRenderState", "DrawIndexedPrimitive"}, D3DRS_CULLMODE),
              std::vector<std::string>({"SetRenderState(22, 3)", "SetRenderState(22, 1)",
                                        "DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)", "SetRenderState(22, 2)"}))
        << "the material's counter-clockwise, the override, the draw, the pop";
    EXPECT_EQ(cache.GetRenderState(D3DRS_CULLMODE), DWORD(D3DCULL_CW));

    // An override equal to the material's mode sets nothing more.
    mesh.SetCullModeOverride(D3DCULL_CCW);
    // The material's write is still there, and so is the pop. What must be missing is a second
    // write of 3 between them.
    m_Device.ClearCalls();
    mesh.Render(&m_Device);
    EXPECT_EQ(Trace({"SetRenderState"}, D3DRS_CULLMODE),
              std::vector<std::string>({"SetRenderState(22, 3)", "SetRenderState(22, 2)"}));
}

TEST_F(MeshRenderTest, WhatDrawsWithoutATechniqueOrMaterial)
{
    // No technique comes of this name. The mesh still has a material that it is meant to use, and
    // that is the case in which it must stay invisible rather than draw with leftover states.
    UseMaterial("Missing.*");
    Mesh mesh(StaticMessage(Grid(2)), &m_Scene, &m_Owner, 0, false);
    mesh.Render(&m_Device);
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 0u) << "no technique: nothing";

    mesh.SetUseMaterial(false);
    m_Device.ClearCalls();
    mesh.Render(&m_Device);
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 1u) << "useMaterial off: once";
    EXPECT_EQ(m_Device.CountOf("SetRenderState"), 0u) << "under the states as they stand";

    mesh.SetUseMaterial(true);
    mesh.SetMaterial(nullptr);
    m_Device.ClearCalls();
    mesh.Render(&m_Device);
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 1u) << "no material: once";
    // Totals of the three renders so far: the one without a technique counted nothing, the other
    // two one draw of 2 triangles each.
    EXPECT_EQ(Mesh::GetDrawCalls(), 2u);
    EXPECT_EQ(Mesh::GetTrianglesDrawn(), 4u);

    // Custom vertex processing leaves the format and shader alone.
    mesh.SetCustomVertexProcessing(true);
    m_Device.ClearCalls();
    mesh.Render(&m_Device);
    // The material is still null here, so the mesh does draw. The counts can't be negative, so a
    // sum of zero means neither call was made.
    EXPECT_EQ(m_Device.CountOf("SetFVF") + m_Device.CountOf("SetVertexShader"), 0u);
}

TEST_F(MeshRenderTest, TheDumpWritesOneFolderPerPassInTheCurrentFolder)
{
    UseMaterial("MeshThreePass.*");
    const std::string folder = TestPaths::FreshFolder("MeshDump");
    // The dump runs one level below the fresh folder. A name that climbs with ".." would then land
    // in the fresh folder, where the last check looks for it.
    const std::string inner = folder + "\\Inner";
    CreateDirectoryA(inner.c_str(), nullptr);
    char szOld[MAX_PATH];
    // The current folder belongs to the whole process, so it is saved here and put back once both
    // meshes have rendered.
    GetCurrentDirectoryA(MAX_PATH, szOld);
    ASSERT_TRUE(SetCurrentDirectoryA(inner.c_str()));

    Mesh mesh(StaticMessage(Grid(2)), &m_Scene, &m_Owner, 3, false);
    mesh.SetDumpRenderInfo(true);
    LogCapture log;
    mesh.Render(&m_Device);
    // One line per pass, with the mesh's index 3 and the owner's name. The same two, padded to two
    // digits for the index, make up the folder names below.
    EXPECT_EQ(log.Count("Out render information 3 mesh of Door object\n"), 3u);
    for (const char* pszPass : {"Door_Mesh03_Pass00", "Door_Mesh03_Pass01", "Door_Mesh03_Pass02"})
    {
        SCOPED_TRACE(pszPass);
        const std::string path = inner + "\\" + pszPass;
        for (const char* pszFile : {"RenderStates.txt", "TextureStageStates.txt", "Matrices.txt", "Material.txt",
                                    "Shaders.txt", "MeshInfo.txt"})
            EXPECT_TRUE(FileExists(path + "\\" + pszFile)) << pszFile;
    }
    const std::string info = ReadText(inner + "\\Door_Mesh03_Pass00\\MeshInfo.txt");
    // The number in brackets is the pass count.
    const std::string last = "Effect: MeshThreePass_D; Technique: ThreePass [3]\n";
    ASSERT_GE(info.size(), last.size());
    EXPECT_EQ(info.substr(info.size() - last.size()), last) << info;
    EXPECT_EQ(info.rfind("Ambient effect: ", 0), 0u) << "the ambient technique's line, passes or not: " << info;

    // A name that climbs out of the folder is kept inside it.
    FakeOwner climber("..\\x");
    Mesh escaping(StaticMessage(Grid(2)), &m_Scene, &climber, 0, false);
    escaping.SetDumpRenderInfo(true);
    escaping.Render(&m_Device);
    SetCurrentDirectoryA(szOld);
    EXPECT_TRUE(FileExists(inner + "\\" + MakeDeviceStateDumpFolder("..\\x", 0, 0) + "\\MeshInfo.txt"));
    // Left as it is, the name would make the path Inner\..\x_Mesh00_Pass00, a folder next to
    // Inner.
    EXPECT_EQ(TestPaths::FileNames(folder, "*").count("x_Mesh00_Pass00"), 0u);
}

TEST_F(MeshRenderTest, MeshInfoWithoutATechnique)
{
    UseMaterial("Missing.*");
    const std::string folder = TestPaths::FreshFolder("MeshInfoNone");
    Mesh mesh(StaticMessage(Grid(2)), &m_Scene, &m_Owner, 0, false);
    mesh.WriteMeshInfo(folder.c_str());
    // The comparison covers the whole file: one line, with no ambient line before it. The pattern
    // appears as it was set, since it resolved to no effect.
    EXPECT_EQ(ReadText(folder + "\\MeshInfo.txt"), "Effect: Missing.*; Technique: none [0]\n");
}

// --- Without a device ----------------------------------------------------------

namespace
{
// Three triangles at distances 10, 30 and 20 from the origin along +z, a
// fourth with a NaN corner.
ScenePack::Mesh StackedTriangles()
{
    IndexedMesh mesh;
    for (const float z : {10.0f, 30.0f, 20.0f, NAN})
    {
        // Read before the three corners are added, so it is the index of the first of them.
        // Triangles share no vertices and start at 0, 3, 6 and 9; these numbers serve as their
        // names in the sort tests.
        const uint16_t v = uint16_t(mesh.positions.size());
        mesh.positions.insert(mesh.positions.end(), {{0, 0, z}, {1, 0, z}, {0, 1, z}});
        mesh.indices.insert(mesh.indices.end(), {v, uint16_t(v + 1), uint16_t(v + 2)});
    }
    return StaticMessage(mesh);
}

// Reads the index buffer's data, which is what the sort reorders, and not GetIndexData, which
// stays as it was. One corner is enough to name a triangle as long as the sort moves the three
// indices together and keeps their order.
std::vector<uint16_t> FirstCorners(const Mesh& mesh)
{
    const uint16_t* p = static_cast<const uint16_t*>(mesh.GetIndexBuffer()->GetData());
    std::vector<uint16_t> corners;
    for (uint32_t t = 0; t < mesh.GetTriangleCount(); ++t)
        corners.push_back(p[t * 3]);
    return corners;
}
} // namespace

TEST(MeshSort, TrianglesByMeanDistanceWithNaNLast)
{
    FakeScene scene;
    FakeOwner owner;
    Mesh mesh(StackedTriangles(), &scene, &owner, 0, false);
    // A copy from before the first sort, to show later that neither sort touched the index data.
    const std::vector<uint16_t> data = mesh.GetIndexData();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    mesh.SortTriangles(D3DXVECTOR3(0, 0, 0), identity, true);
    // Vertex 3 starts the triangle at 30, vertex 6 the one at 20 and vertex 0 the one at 10.
    EXPECT_EQ(FirstCorners(mesh), std::vector<uint16_t>({3, 6, 0, 9})) << "farthest first, NaN last";
    mesh.SortTriangles(D3DXVECTOR3(0, 0, 0), identity, false);
    EXPECT_EQ(FirstCorners(mesh), std::vector<uint16_t>({0, 6, 3, 9})) << "nearest first, NaN last";
    EXPECT_EQ(mesh.GetIndexData(), data) << "the index data keeps its order";

    // Under a matrix moving the point's side: the order follows.
    D3DXMATRIX flip;
    D3DXMatrixTranslation(&flip, 0, 0, -40);
    // Moved by -40 along z, the triangles at 10, 30 and 20 lie at -30, -10 and -20. The first is
    // now the farthest, so sorting back to front gives what front to back gave before.
    mesh.SortTriangles(D3DXVECTOR3(0, 0, 0), flip, true);
    EXPECT_EQ(FirstCorners(mesh), std::vector<uint16_t>({0, 6, 3, 9}));
}

// A plain "<" on distances with NaN is not the strict weak order that std::sort requires, and with
// enough elements the result can lose or repeat triangles. Hence the large input with many NaN
// corners.
TEST(MeshSort, ManyNaNDistancesStayAPermutation)
{
    // The fixed seed gives the same triangles on each run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
    const uint32_t nVertices = 3000, nTriangles = 1000;
    std::vector<D3DXVECTOR3> positions(nVertices);
    // About a third of the corners are NaN. A triangle stays finite if all three of its corners
    // do, roughly 8 times in 27, so both kinds are plentiful among 1000 triangles.
    for (D3DXVECTOR3& p : positions)
        p = random() % 3 == 0 ? D3DXVECTOR3(NAN, 0, 0) : D3DXVECTOR3(coordinate(random), coordinate(random), 0);
    std::vector<uint16_t> indices(nTriangles * 3);
    // Each index occurs once, in rising order. Sorting the result must therefore give back exactly
    // this list, and a lost or doubled index would show.
    for (uint32_t i = 0; i < indices.size(); ++i)
        indices[i] = uint16_t(i);
    std::vector<uint16_t> sorted = indices;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The second round starts from the first one's result, so it has to turn round an order that
    // is already sorted.
    for (const bool bBackToFront : {true, false})
    {
        // 12 is the stride in bytes of bare positions: three floats and nothing else.
        Mesh::SortTrianglesByDistance(reinterpret_cast<const uint8_t*>(positions.data()), nVertices, 12, sorted.data(),
                                      nTriangles, D3DXVECTOR3(0, 0, 0), identity, bBackToFront);
        std::vector<uint16_t> check = sorted;
        std::sort(check.begin(), check.end());
        EXPECT_EQ(check, indices);
        // The finite triangles come first, in order.
        float fLast = bBackToFront ? INFINITY : -INFINITY;
        bool bNaNSeen = false;
        for (uint32_t t = 0; t < nTriangles; ++t)
        {
            // The sum of the corner distances is three times their mean, so it orders the
            // triangles alike. One NaN corner makes the whole sum NaN.
            float fSum = 0;
            for (int k = 0; k < 3; ++k)
                fSum += D3DXVec3Length(&positions[sorted[t * 3 + k]]);
            if (std::isnan(fSum))
            {
                bNaNSeen = true;
                continue;
            }
            EXPECT_FALSE(bNaNSeen) << "a finite triangle after a NaN one at " << t;
            // The small factor allows for rounding, as the sum here need not be formed the way the
            // sort forms its key.
            EXPECT_TRUE(bBackToFront ? fSum <= fLast * 1.0001f : fSum >= fLast * 0.9999f) << t;
            fLast = fSum;
        }
    }
}

namespace
{
// The point under the three rows of a slot.
D3DXVECTOR3 UnderRows(const std::vector<D3DXVECTOR4>& rows, unsigned nSlot, const D3DXVECTOR3& p)
{
    // With w = 1 the fourth component of a row adds the translation. Slot n uses the rows 3n to 3n
    // + 2, so slot 1 reads rows 3, 4 and 5.
    const D3DXVECTOR4 h(p.x, p.y, p.z, 1);
    return D3DXVECTOR3(D3DXVec4Dot(&rows[nSlot * 3], &h), D3DXVec4Dot(&rows[nSlot * 3 + 1], &h),
                       D3DXVec4Dot(&rows[nSlot * 3 + 2], &h));
}

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    // The tolerance is needed because D3DX_PI / 2 is a rounded value, and the turned matrix has a
    // tiny remainder where a zero belongs.
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

TEST(MeshSkinning, BoneRowsCarryTheBindPoseToTheBonesPlaces)
{
    // The bar's object sits at x = 10 in its bind pose; the second bone
    // starts at the bar's x = 2 and is now turned by 90 degrees about z.
    Object barNode("Bar"), first("First"), second("Second");
    D3DXMATRIX m, identity;
    D3DXMatrixIdentity(&identity);
    barNode.AddKeyFrame(0, *D3DXMatrixTranslation(&m, 10, 0, 0));
    first.AddKeyFrame(0, *D3DXMatrixTranslation(&m, 10, 0, 0));
    second.AddKeyFrame(0, *D3DXMatrixTranslation(&m, 2, 0, 0));
    first.AddChild(&second);
    EXPECT_EQ(Mesh::BindPoseWorld(&second), *D3DXMatrixTranslation(&m, 12, 0, 0)) << "key frame 0 up the parents";
    EXPECT_EQ(Mesh::BindPoseWorld(nullptr), identity);

    D3DXMATRIX turn, at;
    D3DXMatrixRotationZ(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&at, 2, 0, 0);
    first.SetLocalMatrix(*D3DXMatrixTranslation(&m, 10, 0, 0));
    // Vectors multiply from the left in D3DX, so this turns about the bone's own origin and then
    // moves to x = 2. The other way round, the joint itself would swing to (0, 2, 0).
    second.SetLocalMatrix(turn * at);
    // The parent goes first, because its world matrix is an input of the child's update.
    first.Update(identity, nullptr);
    second.Update(first.GetWorldMatrix(), nullptr);

    FakeScene scene;
    scene.m_Objects = {{"First", &first}, {"Second", &second}};
    FakeOwner owner("Bar");
    owner.m_pNode = &barNode;
    D3DXMatrixTranslation(&owner.m_World, 10, 0, 0);
    Mesh mesh(BlendedBar({"First", "Second"}), &scene, &owner, 0, false);
    ASSERT_EQ(mesh.GetBoneCount(), 2u);
    mesh.UpdateBoneRows();
    const std::vector<D3DXVECTOR4>& rows = mesh.GetBoneRows();
    ASSERT_EQ(rows.size(), 6u);
    ExpectNear(UnderRows(rows, 0, D3DXVECTOR3(1, 1, 0)), D3DXVECTOR3(11, 1, 0));
    // The joint stays, the end turns up.
    ExpectNear(UnderRows(rows, 1, D3DXVECTOR3(2, 0, 0)), D3DXVECTOR3(12, 0, 0));
    // The corner is at x = 14 in the bind pose, which is (2, 1, 0) from the joint at 12. Turned by
    // 90 degrees that becomes (-1, 2, 0), and added to the joint it gives (11, 2, 0).
    ExpectNear(UnderRows(rows, 1, D3DXVECTOR3(4, 1, 0)), D3DXVECTOR3(11, 2, 0));

    // Renamed to a bone the scene lacks: one log line, the bind pose.
    mesh.RenameBone("Second", "Ghost");
    LogCapture log;
    mesh.UpdateBoneRows();
    // The second update is there for the log check: the missing bone must not be reported again.
    mesh.UpdateBoneRows();
    EXPECT_EQ(log.Count("bone Ghost is not in the scene"), 1u) << log.Text();
    EXPECT_EQ(mesh.GetBone(1), nullptr);
    // The bar's own shift of 10 is all that is left: 4 + 10 = 14, without a turn.
    ExpectNear(UnderRows(mesh.GetBoneRows(), 1, D3DXVECTOR3(4, 1, 0)), D3DXVECTOR3(14, 1, 0));

    mesh.AddBonePrefix("Rig_");
    EXPECT_EQ(mesh.GetBoneName(0), "Rig_First");
    // The same object under its new name. It can be found only if the prefix made the mesh drop
    // the bones it had looked up before.
    scene.m_Objects["Rig_First"] = &first;
    mesh.UpdateBoneRows();
    EXPECT_EQ(mesh.GetBone(0), &first) << "names changed: the bones are looked up again";
}

TEST(MeshDebugDrawing, BonesAndWireframeGoToTheOverlay)
{
    Object first("First"), tip("Tip");
    first.AddChild(&tip);
    tip.SetLocalPosition(2, 0, 0);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    first.Update(identity, nullptr);
    tip.Update(first.GetWorldMatrix(), nullptr);
    FakeScene scene;
    scene.m_Objects = {{"First", &first}};
    FakeOwner owner("Bar");
    Mesh mesh(BlendedBar({"First", "Ghost"}), &scene, &owner, 0, false);
    // Nothing here renders or updates the bone rows, so the bones are looked up explicitly before
    // they are drawn.
    mesh.ResolveBones();

    CDebugInfo& overlay = CDebugInfo::GetInstance();
    // The overlay is a singleton and the checks count its lines absolutely, so what was drawn
    // before has to go.
    overlay.ResetFrame();
    mesh.DrawBones();
    EXPECT_EQ(overlay.GetWorldLines().GetIndexCount(), 24u) << "one box of 12 edges: the unknown bone has none";
    float fMaxX = -FLT_MAX;
    for (const DebugVertex& v : overlay.GetWorldLines().GetVertices())
        fMaxX = std::max(fMaxX, v.x);
    EXPECT_NEAR(fMaxX, 2.0f, 1e-5f) << "the box reaches the bone's child";

    overlay.ResetFrame();
    mesh.DrawWireframe();
    const auto& vertices = overlay.GetWorldLines().GetVertices();
    // This mesh has no tangent frames, so a vertex gets one line, which takes two indices.
    ASSERT_EQ(overlay.GetWorldLines().GetIndexCount(), 2u * mesh.GetVertexCount()) << "one normal per vertex";
    for (const DebugVertex& v : vertices)
        EXPECT_EQ(v.colour, 0xFFFF0000u);
    // The first two vertices are the start and the end of one line. It runs towards -z, along the
    // normal, by the debug line length.
    EXPECT_NEAR(vertices[1].z - vertices[0].z, -Mesh::GetDebugLineLength(), 1e-6f);
}

namespace
{
// One SetStreamSource call reduced to what the tests compare. bBuffer is false when the call
// empties the stream.
struct StreamBinding
{
    UINT nStream;
    bool bBuffer;
    UINT nStride;
};

std::vector<StreamBinding> StreamBindings(const RecordingDevice& device)
{
    std::vector<StreamBinding> bindings;
    // Stream 0 always carries the mesh's vertices and is left out. The arguments are stream,
    // buffer, offset and stride; the offset is skipped, as it depends on the place in the shared
    // buffer.
    for (const RecordedCall& call : device.Calls())
        if (std::string(call.pszMethod) == "SetStreamSource" && call.args[0] != 0)
            bindings.push_back({UINT(call.args[0]), call.args[1] != 0, UINT(call.args[3])});
    return bindings;
}
} // namespace

TEST_F(MeshRenderTest, StreamsFollowTheTechniqueAndTheSkinning)
{
    struct Row
    {
        const char* pszName;
        const char* pszPattern;
        bool bBump;
        bool bSkinning;
        std::vector<StreamBinding> expected; // beside stream 0
    };
    // The extra streams fill up from 1: tangents come first if the technique wants them, and the
    // bones take the next one. The stream after the last used one is emptied if it is 1 or 2. The
    // last row shows that the skinning flag alone binds no bones.
    const Row rows[] = {
        {"plain", "MeshLit.*", false, false, {{1, false, 0}}},
        {"skinned: bones on 1", "MeshSkinned.*", false, true, {{1, true, 16}}},
        {"tangents on 1, no bones", "MeshBump.*", true, false, {{1, true, 32}, {2, false, 0}}},
        {"tangents on 1, bones on 2", "MeshSkinnedBump.*", true, true, {{1, true, 32}, {2, true, 16}}},
        {"skinned, technique without BoneMatrices", "MeshLit.*", false, true, {{1, false, 0}}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        Material& material = UseMaterial(row.pszPattern);
        if (row.bBump)
            material.SetMapEnabled(kMapBump, true);
        // Also makes the material choose its technique now, with the bump map already enabled, so
        // that trying the passes stays out of the trace.
        ASSERT_GT(material.GetPassCount(), 0);
        Mesh mesh(BlendedBar({"First", "Second"}), &m_Scene, &m_Owner, 0, false);
        mesh.SetSkinning(row.bSkinning);
        m_Device.ClearCalls();
        mesh.Render(&m_Device);
        EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 1u);
        const std::vector<StreamBinding> bindings = StreamBindings(m_Device);
        ASSERT_EQ(bindings.size(), row.expected.size());
        for (size_t i = 0; i < bindings.size(); ++i)
        {
            EXPECT_EQ(bindings[i].nStream, row.expected[i].nStream) << i;
            EXPECT_EQ(bindings[i].bBuffer, row.expected[i].bBuffer) << i;
            EXPECT_EQ(bindings[i].nStride, row.expected[i].nStride) << i;
        }
        // Leaves out the last row, whose technique has no such variable to look up.
        if (row.bSkinning && material.GetTechnique()->IsVariableUsed("BoneMatrices"))
        {
            const EffectVariable& bones = *material.GetTechnique()->GetVariables().at("BoneMatrices").pVariable;
            EXPECT_EQ(bones.GetVectorCount(), 6u) << "three rows per bone";
            // The variable points into the mesh's own rows and does not copy them. That is why a
            // mesh has to withdraw the pointer when it is destroyed, as the block after the loop
            // checks.
            EXPECT_EQ(bones.GetVectorArray(), reinterpret_cast<const float*>(mesh.GetBoneRows().data()));
        }
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
    }

    // A mesh that goes takes its rows back from the effect.
    {
        Material& material = UseMaterial("MeshSkinned.*");
        // Held by pointer so that it can be destroyed while the material, and with it the effect
        // variable, lives on.
        auto pMesh = std::make_unique<Mesh>(BlendedBar({"First", "Second"}), &m_Scene, &m_Owner, 0, false);
        pMesh->SetSkinning(true);
        pMesh->Render(&m_Device);
        const EffectVariable& bones = *material.GetTechnique()->GetVariables().at("BoneMatrices").pVariable;
        ASSERT_NE(bones.GetVectorArray(), nullptr);
        pMesh.reset();
        EXPECT_EQ(bones.GetVectorArray(), nullptr);
        EXPECT_EQ(bones.GetVectorCount(), 0u);
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
    }

    // Without its material the skinned mesh draws unskinned.
    UseMaterial("MeshSkinned.*");
    Mesh mesh(BlendedBar({"First", "Second"}), &m_Scene, &m_Owner, 0, false);
    mesh.SetSkinning(true);
    mesh.SetUseMaterial(false);
    m_Device.ClearCalls();
    mesh.Render(&m_Device);
    const std::vector<StreamBinding> bindings = StreamBindings(m_Device);
    // Just the emptying of stream 1, although the mesh is skinned and has weights.
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_FALSE(bindings[0].bBuffer);
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 1u);
}

TEST_F(MeshRenderTest, OnlyTheTangentPassesOfAMeshWithoutFramesAreLeftOut)
{
    struct Row
    {
        const char* pattern;
        // Of the two renders, MeshBump has nothing but a tangent pass and draws nothing, while
        // MeshTangentAfterPlain still draws its plain pass once per render.
        unsigned nDraws; // of two renders
    };
    const Row rows[] = {
        {"MeshBump.*", 0},
        {"MeshTangentAfterPlain.*", 2},
    };
    // Positions and one texture set: no normal to make frames from.
    std::string bytes;
    for (const D3DXVECTOR3& p : Grid(2).positions)
    {
        // Five floats, 20 bytes, in the order that D3DFVF_XYZ | D3DFVF_TEX1 prescribes. The
        // position's x and y serve as texture coordinates as well.
        const float v[5] = {p.x, p.y, p.z, p.x, p.y};
        bytes.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    const std::vector<uint16_t> indices = Grid(2).indices;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pattern);
        Material& material = UseMaterial(row.pattern);
        material.SetMapEnabled(kMapBump, true);
        Mesh mesh(Message(D3DFVF_XYZ | D3DFVF_TEX1, 4, bytes, int(indices.size()), IndexBytes(indices)), &m_Scene,
                  &m_Owner, 0, false);
        LogCapture log;
        m_Device.ClearCalls();
        mesh.Render(&m_Device);
        // Rendered twice so that the log check can tell a single warning from one per frame.
        mesh.Render(&m_Device);
        EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), row.nDraws);
        EXPECT_EQ(log.Count("needs tangent frames and the mesh has none"), 1u) << log.Text();
        // Stream 1 may be emptied, but no tangent buffer may be bound to it.
        for (const StreamBinding& binding : StreamBindings(m_Device))
            EXPECT_FALSE(binding.nStream == 1 && binding.bBuffer);
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
    }
}

TEST_F(MeshRenderTest, AShaderPassMovingTheClipPlaneDrawsOneTriangleFirst)
{
    UseMaterial("MeshSkinned.*");
    Mesh mesh(BlendedBar({"First", "Second"}), &m_Scene, &m_Owner, 0, false);
    mesh.SetSkinning(true);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // The plane y = 0.5, keeping what lies above it. It is marked below as given in world space,
    // while Direct3D 9 takes clip planes in clip space when a vertex shader is active, so the
    // shader pass has to move it.
    const float plane[4] = {0, 1, 0, -0.5f};
    cache.SetClipPlane(0, plane);
    cache.SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    cache.MarkWorldSpacePlane();
    m_Device.ClearCalls();
    mesh.Render(&m_Device);
    // The first draw is the extra one with a single triangle, the second the whole bar with its 4.
    EXPECT_EQ(Trace({"DrawIndexedPrimitive"}), std::vector<std::string>({"DrawIndexedPrimitive(4, 0, 0, 6, 0, 1)",
                                                                         "DrawIndexedPrimitive(4, 0, 0, 6, 0, 4)"}));
    // The plane is in the shader's space now: one draw.
    m_Device.ClearCalls();
    mesh.Render(&m_Device);
    EXPECT_EQ(Trace({"DrawIndexedPrimitive"}), std::vector<std::string>({"DrawIndexedPrimitive(4, 0, 0, 6, 0, 4)"}));
    EXPECT_EQ(Mesh::GetDrawCalls(), 2u) << "the extra triangle is no draw call of its own";
    // The cache outlives this test, so the plane is switched off again.
    cache.SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
}

TEST(MeshDebugDrawing, WireframeWithTangentFramesAddsTheirLines)
{
    FakeScene scene;
    FakeOwner owner;
    Mesh mesh(StaticMessage(Grid(3)), &scene, &owner, 0, false);
    // Building the frames beforehand is what makes the difference to the other wireframe test,
    // where a vertex has its normal alone.
    ASSERT_TRUE(mesh.EnsureTangents());
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    overlay.ResetFrame();
    mesh.DrawWireframe();
    const auto& vertices = overlay.GetWorldLines().GetVertices();
    // Three lines of two indices each: 54 indices for the 9 vertices of the grid.
    ASSERT_EQ(overlay.GetWorldLines().GetIndexCount(), 6u * mesh.GetVertexCount()) << "three lines per vertex";
    size_t nRed = 0, nGreen = 0, nBlue = 0;
    for (const DebugVertex& v : vertices)
    {
        nRed += v.colour == 0xFFFF0000u;
        nGreen += v.colour == 0xFF00FF00u;
        nBlue += v.colour == 0xFF0000FFu;
    }
    // Equal counts that add up to all vertices leave no room for a fourth colour, so each of the
    // three directions has a third of the lines.
    EXPECT_EQ(nRed, nGreen);
    EXPECT_EQ(nGreen, nBlue);
    EXPECT_EQ(nRed + nGreen + nBlue, vertices.size());
}
