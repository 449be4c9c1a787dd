// The check after every pack parse: one row per fault, with its message and
// what is left; and our vertex size against the Direct3D extension library's.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Scene/ScenePackCheck.h"

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Indices 0, 5, 10 and 15 form the diagonal, and 12 is the x translation. A count other than 16
// makes a malformed matrix: 15 leaves out the last diagonal 1, while 20 appends four zeros.
void SetMatrix(ScenePack::Matrix& m, float fTranslation, int nValues = 16)
{
    m.clear_values();
    for (int i = 0; i < nValues; ++i)
        m.add_values(i % 5 == 0 ? 1.0f : (i == 12 ? fTranslation : 0.0f));
}

// Packs the indices as raw 16-bit values, two bytes each. Six indices give the 12 bytes quoted in
// the expected messages. The index count is a separate field that the caller sets.
std::string Indices(const std::vector<uint16_t>& indices)
{
    return std::string(reinterpret_cast<const char*>(indices.data()), indices.size() * 2);
}

// A sound 0x112 mesh of four vertices and two triangles.
void SetQuad(ScenePack::Mesh& mesh)
{
    // In Direct3D's layout this format is position, normal and one pair of texture coordinates: 12
    // + 12 + 8 = 32 bytes per vertex, so four vertices need 128 bytes.
    mesh.set_vertexformat(0x112);
    mesh.set_numvertices(4);
    mesh.set_vertices(std::string(4 * 32, '\0'));
    mesh.set_numindices(6);
    // Only the second triangle names vertex 3. Rows that cut the mesh to three vertices rely on
    // this: they lose exactly one triangle and keep the first.
    mesh.set_indices(Indices({0, 1, 2, 1, 3, 2}));
}

// A pack with one object of three keys (0, 33, 66 ms) and one mesh frame,
// and one camera.
ScenePack::Scene SoundPack()
{
    ScenePack::Scene scene;
    ScenePack::GeomObject& object = *scene.add_geomobject();
    object.mutable_object()->set_name("Door");
    for (int k = 0; k < 3; ++k)
    {
        ScenePack::MatrixFrame& frame = *object.mutable_object()->add_matrixframe();
        frame.set_time(33 * k);
        // Each key's x translation is its own number, so a test can tell from one value which
        // key's matrix ended up where.
        SetMatrix(*frame.mutable_matrix(), float(k));
    }
    ScenePack::MeshFrame& frame = *object.add_meshframe();
    SetQuad(*frame.add_mesh());
    ScenePack::Camera& camera = *scene.add_camera();
    camera.mutable_object()->set_name("Camera01");
    SetMatrix(*camera.mutable_projectionmatrix(), 0);
    return scene;
}

ScenePack::Mesh& Mesh(ScenePack::Scene& s, int nFrame = 0)
{
    return *s.mutable_geomobject(0)->mutable_meshframe(nFrame)->mutable_mesh(0);
}
ScenePack::ObjectProperties& Door(ScenePack::Scene& s)
{
    return *s.mutable_geomobject(0)->mutable_object();
}
// Value 12 is the x translation that SoundPack sets to the key number. A result of 1 at key 2
// therefore means that key 2 now holds key 1's matrix.
float KeyTranslation(const ScenePack::Scene& s, int k)
{
    return s.geomobject(0).object().matrixframe(k).matrix().values(12);
}
} // namespace

TEST(ScenePackCheckTest, OneRowPerFault)
{
    // Each row damages a new sound pack, lists the exact messages in the order they are raised,
    // and checks the mended pack through left.
    struct Case
    {
        const char* name;
        std::function<void(ScenePack::Scene&)> damage;
        std::vector<std::string> messages;
        std::function<void(const ScenePack::Scene&)> left;
    };
    // The return type is spelled out so that the lambda hands back a reference into the scene; a
    // deduced type would copy the mesh. It is declared before the table because the rows capture
    // it by reference.
    const auto& mesh0 = [](const ScenePack::Scene& s) -> const ScenePack::Mesh&
    { return s.geomobject(0).meshframe(0).mesh(0); };
    // The undamaged row comes first and expects no message, which shows that every message in the
    // later rows is caused by that row's own damage.
    const Case cases[] = {
        {"a sound pack", [](ScenePack::Scene&) {}, {}, [](const ScenePack::Scene&) {}},
        {"a refused vertex format",
         [](ScenePack::Scene& s) { Mesh(s).set_vertexformat(0x114); },
         {"geometry object \"Door\" frame 0 mesh 0: vertex format 0x114 is not supported; emptied"},
         [&](const ScenePack::Scene& s)
         {
             // Emptying a mesh clears its counts and its bytes but leaves the mesh in place, so
             // the frame keeps its mesh count.
             EXPECT_EQ(mesh0(s).numvertices(), 0);
             EXPECT_EQ(mesh0(s).numindices(), 0);
             EXPECT_TRUE(mesh0(s).vertices().empty());
             EXPECT_EQ(s.geomobject(0).object().matrixframe_size(), 3) << "the rest of the object stays";
         }},
        {"a skinned format other than the packs'",
         [](ScenePack::Scene& s) { Mesh(s).set_vertexformat(0x11A); },
         {"geometry object \"Door\" frame 0 mesh 0: vertex format 0x11A is not supported; emptied"},
         [&](const ScenePack::Scene& s) { EXPECT_EQ(mesh0(s).numvertices(), 0); }},
        {"more vertices than 16-bit indices reach",
         [](ScenePack::Scene& s)
         {
             Mesh(s).set_numvertices(65536);
             // All 65536 * 32 bytes are supplied, so the count agrees with its bytes and only the
             // index limit can refuse the mesh.
             Mesh(s).set_vertices(std::string(65536 * 32, '\0'));
         },
         {"geometry object \"Door\" frame 0 mesh 0: 65536 vertices are more than 16-bit indices reach; emptied"},
         [&](const ScenePack::Scene& s) { EXPECT_EQ(mesh0(s).numvertices(), 0); }},
        {"a vertex count beyond its bytes",
         [](ScenePack::Scene& s) { Mesh(s).set_vertices(std::string(100, '\0')); },
         {"geometry object \"Door\" frame 0 mesh 0: 4 vertices but 100 bytes hold 3 of 32 bytes; cut to 3",
          "geometry object \"Door\" frame 0 mesh 0: 1 triangles name a vertex past the last of 3; dropped"},
         [&](const ScenePack::Scene& s)
         {
             // 100 bytes hold three whole vertices, with 4 bytes over. The cut must come before
             // the triangles are tested, since vertex 3 is missing only afterwards.
             EXPECT_EQ(mesh0(s).numvertices(), 3);
             EXPECT_EQ(mesh0(s).numindices(), 3) << "the triangle naming vertex 3 went too";
         }},
        {"a negative vertex count",
         [](ScenePack::Scene& s) { Mesh(s).set_numvertices(-2); },
         {"geometry object \"Door\" frame 0 mesh 0: -2 vertices but 128 bytes hold 4 of 32 bytes; cut to 0",
          "geometry object \"Door\" frame 0 mesh 0: 2 triangles name a vertex past the last of 0; dropped"},
         [&](const ScenePack::Scene& s) { EXPECT_EQ(mesh0(s).numvertices(), 0); }},
        {"indices that are not whole triangles",
         [](ScenePack::Scene& s) { Mesh(s).set_numindices(5); },
         {"geometry object \"Door\" frame 0 mesh 0: 5 indices but 12 bytes hold 6; cut to 3"},
         [&](const ScenePack::Scene& s) { EXPECT_EQ(mesh0(s).numindices(), 3); }},
        {"an index count beyond its bytes",
         [](ScenePack::Scene& s) { Mesh(s).set_numindices(9); },
         {"geometry object \"Door\" frame 0 mesh 0: 9 indices but 12 bytes hold 6; cut to 6"},
         [&](const ScenePack::Scene& s) { EXPECT_EQ(mesh0(s).numindices(), 6); }},
        {"a triangle naming a missing vertex",
         [](ScenePack::Scene& s) {
             // Index 4 is the first one past a mesh of four vertices, whose indices run from 0 to
             // 3, so this row tests the exact edge.
             Mesh(s).set_indices(Indices({0, 1, 4, 1, 3, 2}));
         },
         {"geometry object \"Door\" frame 0 mesh 0: 1 triangles name a vertex past the last of 4; dropped"},
         [&](const ScenePack::Scene& s)
         {
             EXPECT_EQ(mesh0(s).numindices(), 3);
             // The surviving triangle moves to the front of the bytes, so the count of 3 covers it
             // and no gap is left where the dropped one lay.
             EXPECT_EQ(mesh0(s).indices(), Indices({1, 3, 2}));
         }},
        {"a bone outside the slots",
         [](ScenePack::Scene& s)
         {
             // Slots 69 and 70 lie on either side of the limit: the first must stay and the second
             // must go.
             Mesh(s).add_bone()->set_index(69);
             ScenePack::Bone& bone = *Mesh(s).add_bone();
             bone.set_name("Raven_armature#Tail");
             bone.set_index(70);
         },
         {"geometry object \"Door\" frame 0 mesh 0: bone \"Raven_armature#Tail\" has slot 70, outside 0 to 69; "
          "dropped"},
         [&](const ScenePack::Scene& s)
         {
             // This has to be an ASSERT, because bone(0) below may not be read from an empty list.
             ASSERT_EQ(mesh0(s).bone_size(), 1);
             EXPECT_EQ(mesh0(s).bone(0).index(), 69);
         }},
        {"a key with a value that is not finite",
         [](ScenePack::Scene& s) { Door(s).mutable_matrixframe(2)->mutable_matrix()->set_values(5, kNaN); },
         {"geometry object \"Door\": key 2 holds a value that is not finite; it takes the previous key's matrix"},
         [](const ScenePack::Scene& s)
         {
             // Only the matrix is replaced. Key 2 shows key 1's translation but stays at 66 ms, so
             // the key times still rise.
             EXPECT_EQ(KeyTranslation(s, 2), 1.0f);
             EXPECT_EQ(s.geomobject(0).object().matrixframe(2).time(), 66);
         }},
        {"key 0 not finite",
         [](ScenePack::Scene& s) { Door(s).mutable_matrixframe(0)->mutable_matrix()->set_values(12, INFINITY); },
         {"geometry object \"Door\": key 0 holds a value that is not finite; it takes the identity"},
         [](const ScenePack::Scene& s) { EXPECT_EQ(KeyTranslation(s, 0), 0.0f); }},
        {"a key of fewer than 16 values",
         [](ScenePack::Scene& s) { SetMatrix(*Door(s).mutable_matrixframe(1)->mutable_matrix(), 9, 15); },
         {"geometry object \"Door\": key 1 holds fewer than 16 values; it takes the previous key's matrix"},
         [](const ScenePack::Scene& s)
         {
             EXPECT_EQ(s.geomobject(0).object().matrixframe(1).matrix().values_size(), 16);
             // The damaged key had translation 9 at index 12, within its 15 values. Reading 0 here
             // shows that the whole matrix came from key 0 and that the short one was not just
             // padded.
             EXPECT_EQ(KeyTranslation(s, 1), 0.0f);
         }},
        {"a key of more than 16 values",
         [](ScenePack::Scene& s) { Door(s).mutable_matrixframe(1)->mutable_matrix()->add_values(5); },
         {"geometry object \"Door\": key 1 holds 17 values; the first 16 are kept"},
         [](const ScenePack::Scene& s) { EXPECT_EQ(KeyTranslation(s, 1), 1.0f); }},
        {"key times that do not rise",
         [](ScenePack::Scene& s) { Door(s).mutable_matrixframe(2)->set_time(33); },
         {"geometry object \"Door\": key 2 at 33 ms does not follow 33 ms; only the first of 3 keys is kept"},
         [](const ScenePack::Scene& s) { EXPECT_EQ(s.geomobject(0).object().matrixframe_size(), 1); }},
        {"a mesh frame of other vertex counts",
         [](ScenePack::Scene& s)
         {
             ScenePack::MeshFrame& frame = *s.mutable_geomobject(0)->add_meshframe();
             frame.set_time(100);
             SetQuad(*frame.add_mesh());
             // The bytes still hold four vertices, and a count below that raises no message of its
             // own. The triangle naming vertex 3 is dropped first, then the frame fails the
             // comparison of 3 vertices with frame 0's 4. This fixes the order of the two
             // messages.
             frame.mutable_mesh(0)->set_numvertices(3);
         },
         {"geometry object \"Door\" frame 1 mesh 0: 1 triangles name a vertex past the last of 3; dropped",
          "geometry object \"Door\": mesh frame 1 does not match frame 0's meshes; dropped"},
         [](const ScenePack::Scene& s) { EXPECT_EQ(s.geomobject(0).meshframe_size(), 1); }},
        {"a mesh frame of another mesh count",
         [](ScenePack::Scene& s)
         {
             ScenePack::MeshFrame& frame = *s.mutable_geomobject(0)->add_meshframe();
             // Both meshes are sound in themselves, so the only fault is two meshes against frame
             // 0's one.
             SetQuad(*frame.add_mesh());
             SetQuad(*frame.add_mesh());
         },
         {"geometry object \"Door\": mesh frame 1 does not match frame 0's meshes; dropped"},
         [](const ScenePack::Scene& s) { EXPECT_EQ(s.geomobject(0).meshframe_size(), 1); }},
        {"a projection of fewer than 16 values",
         [](ScenePack::Scene& s) { SetMatrix(*s.mutable_camera(0)->mutable_projectionmatrix(), 0, 12); },
         {"camera \"Camera01\": projection holds 12 values; ignored"},
         [](const ScenePack::Scene& s) { EXPECT_EQ(s.camera(0).projectionmatrix().values_size(), 0); }},
        {"a projection of more than 16 values",
         [](ScenePack::Scene& s) { SetMatrix(*s.mutable_camera(0)->mutable_projectionmatrix(), 0, 20); },
         {"camera \"Camera01\": projection holds 20 values; the first 16 are kept"},
         [](const ScenePack::Scene& s) { EXPECT_EQ(s.camera(0).projectionmatrix().values_size(), 16); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every row starts from a new pack, so no damage or mend carries over to the next.
        ScenePack::Scene scene = SoundPack();
        c.damage(scene);
        std::vector<std::string> messages;
        ValidateScenePack(scene, messages);
        // Comparing whole vectors makes a missing, surplus or reordered message fail the row.
        EXPECT_EQ(messages, c.messages);
        c.left(scene);
        std::vector<std::string> again;
        // A mended pack must itself pass the check. After a cut to three vertices, for instance,
        // the count, the bytes and the remaining indices have to agree, or this run would report
        // them again.
        ValidateScenePack(scene, again);
        EXPECT_TRUE(again.empty()) << "a second check adds nothing";
    }
}

TEST(ScenePackCheckTest, VertexSizeIsTheExtensionLibrarys)
{
    // The top 16 bits hold a size code of two bits per texture coordinate set. 0x10112 is 0x112
    // with three floats in its set, not two, and so takes 36 bytes where 0x112 takes 32.
    const uint32_t formats[] = {
        0,       0x002,   0x004,   0x006,      0x008,    0x00A,  0x00C,  0x00E, 0x4002, 0x012,  0x022,
        0x042,   0x082,   0x112,   0x212,      0x312,    0x111C, 0x1C2,  0x812, 0x100C, 0x8006, 0x1D2,
        0x10112, 0x20212, 0x30312, 0xFFFF0812, 0x3C0212, 0x552,  0x4152, 0x1E2, 0x2FE,
    };
    for (const uint32_t nFormat : formats)
    {
        SCOPED_TRACE(testing::Message() << std::hex << nFormat);
        // The library's function is the reference, so no sizes are listed here and a new format
        // needs only its code added above.
        EXPECT_EQ(GetVertexFormatSize(nFormat), D3DXGetFVFVertexSize(nFormat));
    }
}

TEST(ScenePackCheckTest, SupportedFormatsAreXyzOrThePacksSkin)
{
    // 0x111C is the one skinned format in this list; the others have a plain xyz position. 0x812
    // carries eight texture coordinate sets, the most Direct3D allows.
    for (const uint32_t nFormat : {0x112u, 0x212u, 0x312u, 0x111Cu, 0x002u, 0x152u, 0x812u})
        EXPECT_TRUE(IsMeshVertexFormatSupported(nFormat)) << std::hex << nFormat;
    // 0x912 would have nine texture coordinate sets, one too many. 0x1002 has a plain xyz position
    // but also the flag for packed blend indices, which the plain formats may not carry.
    for (const uint32_t nFormat :
         {0u, 0x004u, 0x006u, 0x008u, 0x00Au, 0x00Eu, 0x00Cu, 0x1006u, 0x1002u, 0x4002u, 0x900Cu, 0x912u})
        EXPECT_FALSE(IsMeshVertexFormatSupported(nFormat)) << std::hex << nFormat;
}
