// Damaged packs loaded end to end: each fault gives its line, nothing
// crashes, and every other object of the pack is loaded and drawn. Then
// the fuzzer's corpus of mutated packs, each loaded and drawn.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

#include "Engine/Scene/Camera.h"
#include "Scene/Geometry/Mesh.h"
#include "SceneTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
using namespace SceneTest;

// D3DXMatrixTranslation returns the address of the matrix it filled, which is copied out before
// the local goes away.
D3DXMATRIX At(float x, float y, float z)
{
    D3DXMATRIX m;
    return *D3DXMatrixTranslation(&m, x, y, z);
}

// A box the camera sees, a material and a camera, to which each row adds
// its fault.
ScenePack::Scene GoodPack()
{
    ScenePack::Scene pack;
    AddMaterial(pack, "Paint");
    AddMesh(AddObject(pack, "Good", At(0, 0, 0)), ColouredBox({-50, -50, -50}, {50, 50, 50}, 0xFFFFFFFF, "Paint"));
    ScenePack::Camera& camera = *pack.add_camera();
    D3DXMATRIX view, world, projection;
    // The eye is 500 units down the minus Y axis with Z up, looking at the centre of the box,
    // which reaches 50 units each way and so lies well between the near and far distances of 10
    // and 5000.
    const D3DXVECTOR3 eye(0, -500, 0), at(0, 0, 0), up(0, 0, 1);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    // The node is given a placement in the world, which is the inverse of the view matrix.
    D3DXMatrixInverse(&world, nullptr, &view);
    SetNode(*camera.mutable_object(), "Camera01", world);
    D3DXMatrixPerspectiveFovLH(&projection, 0.8f, 1.0f, 10.0f, 5000.0f);
    SceneNodeTestSupport::SetValues(*camera.mutable_projectionmatrix(), projection);
    return pack;
}

ScenePack::Mesh SmallBox(const std::string& material = "Paint")
{
    return ColouredBox({-5, -5, -5}, {5, 5, 5}, 0xFFFFFFFF, material);
}

// A small box whose count the setter overstates.
std::function<void(ScenePack::Scene&)> LyingMesh(void (ScenePack::Mesh::*pfnSet)(int32_t), int32_t nCount)
{
    // Captured by value, because the returned function runs long after the arguments of this call
    // are gone.
    return [=](ScenePack::Scene& p)
    {
        // The box is built whole and only its count is then overwritten, so the blobs keep their
        // true length and disagree with it.
        ScenePack::Mesh mesh = SmallBox();
        (mesh.*pfnSet)(nCount);
        AddMesh(AddObject(p, "Liar", At(0, 0, 0)), mesh);
    };
}

// Adds one check to the effects fixture: whatever else a pack holds, the object named Good must
// come through loading and a frame. Tests write their packs first, start a log capture, call
// LoadAndDraw and then count the lines.
class SceneCorpusTest : public SceneEffectsTest
{
protected:
    // Loads the packs into one scene and draws a frame; the good box must
    // be registered and drawn.
    void LoadAndDraw(const std::vector<std::string>& names)
    {
        // A new scene on each call, so names from an earlier row cannot clash with this one; packs
        // passed together do share it.
        Scene scene(m_pDevice);
        for (const std::string& name : names)
            scene.Load(name, nullptr);
        // The draw count is static and outlives the scene, so without the reset an earlier row's
        // draws could satisfy the check below.
        Mesh::ResetDrawCalls();
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        m_pDevice->BeginScene();
        scene.Update();
        m_pDevice->EndScene();
        GeomObject* pGood = scene.FindGeomObject("Good");
        // A failed assertion leaves only this helper; the caller goes on to its log checks.
        ASSERT_NE(pGood, nullptr);
        EXPECT_TRUE(pGood->GetMesh(0)->IsInFrustum(false));
        EXPECT_GE(Mesh::GetDrawCalls(), 1u);
    }
};

TEST_F(SceneCorpusTest, EachFaultIsOneLineAndTheRestLoadsAndDraws)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* pszName;
        std::function<void(ScenePack::Scene&)> damage;
        const char* pszLine;
    };
    // Each row pairs one change to the good pack with a piece of the log line it must cause, to be
    // found exactly once.
    const Row rows[] = {
        {"self parent", [](ScenePack::Scene& p) { AddObject(p, "Self", At(0, 0, 0), "Self"); },
         "ERROR: object \"Self\" cannot hang below \"Self\""},
        {"two-node cycle",
         [](ScenePack::Scene& p)
         {
             // CycleA names a parent that comes later in the pack. Only one of the two links has
             // to be refused, and the expected line names CycleB as the refused child.
             AddObject(p, "CycleA", At(0, 0, 0), "CycleB");
             AddMesh(AddObject(p, "CycleB", At(0, 0, 0), "CycleA"), SmallBox());
         },
         "ERROR: object \"CycleB\" cannot hang below \"CycleA\""},
        {"duplicate in the pack",
         [](ScenePack::Scene& p)
         {
             AddMesh(AddObject(p, "Dup", At(0, 0, 0)), SmallBox());
             // The second Dup also asks for a different parent, so it differs from the first in
             // more than its place in the pack.
             AddObject(p, "Dup", At(0, 0, 0), "Good");
         },
         "ERROR: object \"Dup\" already exists in the scene!\n"},
        {"object metadata not JSON",
         [](ScenePack::Scene& p) { AddObject(p, "Noted", At(0, 0, 0)).mutable_object()->set_metadata("{oops"); },
         "Error: metadata of object \"Noted\" is not JSON; ignored\n"},
        {"material metadata not JSON", [](ScenePack::Scene& p) { AddMaterial(p, "Odd").set_metadata("[1,"); },
         "Error: metadata of material Odd is not valid JSON"},
        {"format directives in names",
         [](ScenePack::Scene& p)
         {
             // If a name were used as a format string, %s would read and %n would write through
             // arguments that were not passed. Adding it twice brings the name into the duplicate
             // line, where it must appear letter for letter.
             AddObject(p, "%s%n%s", At(0, 0, 0), "%n%n");
             AddObject(p, "%s%n%s", At(0, 0, 0));
         },
         "ERROR: object \"%s%n%s\" already exists in the scene!\n"},
        {"lying vertex blob", LyingMesh(&ScenePack::Mesh::set_numvertices, 5000), "5000 vertices but"},
        {"lying index blob", LyingMesh(&ScenePack::Mesh::set_numindices, 9000), "9000 indices but"},
        {"degenerate projection",
         [](ScenePack::Scene& p)
         {
             ScenePack::Camera& camera = *p.add_camera();
             SetNode(*camera.mutable_object(), "Flat", At(0, -10, 0));
             // A matrix of zeros has no inverse and describes no view volume.
             const D3DXMATRIX zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
             SceneNodeTestSupport::SetValues(*camera.mutable_projectionmatrix(), zero);
         },
         "Camera \"Flat\": its projection fits no camera"},
        {"NaN matrix",
         [kNaN](ScenePack::Scene& p)
         {
             D3DXMATRIX m = At(0, 0, 0);
             // Two bad values, one in the rotation part and one in the translation, must still
             // give a single line.
             m._11 = kNaN, m._42 = kNaN;
             AddMesh(AddObject(p, "Nan", m), SmallBox());
         },
         "a value that is not finite"},
        {"missing texture",
         [](ScenePack::Scene& p)
         {
             ScenePack::TextureMap& map = *AddMaterial(p, "Bare").add_texturemap();
             map.set_typename_("Diffuse");
             map.set_texcoordchannel(0);
             // No image of this name is added to the pack, and the box below uses the material, so
             // the gap is met by an object that is drawn.
             map.add_texture("Nowhere.dds");
             AddMesh(AddObject(p, "Bared", At(0, 0, 0)), SmallBox("Bare"));
         },
         "FAILED to find and load texture: Nowhere.dds\n"},
        {"garbage image",
         [](ScenePack::Scene& p)
         {
             ScenePack::TextureImage& image = *p.add_textureimage();
             image.set_name("Garbage.dds");
             // The text starts with the four characters that open a DDS file, but no valid header
             // follows them.
             image.set_data("DDS this is not an image at all");
             ScenePack::TextureMap& map = *AddMaterial(p, "Rubbish").add_texturemap();
             map.set_typename_("Diffuse");
             map.set_texcoordchannel(0);
             map.add_texture("Garbage.dds");
         },
         "Garbage.dds"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        // Every row damages a fresh pack, so faults do not add up from row to row.
        ScenePack::Scene pack = GoodPack();
        row.damage(pack);
        LogCapture log;
        LoadAndDraw({WritePack("Damaged.sss", pack)});
        EXPECT_EQ(log.Count(row.pszLine), 1u) << log.Text();
        // The damage is in the values, not the encoding, so the pack itself must still parse; a
        // parse failure would mean the row never reached its fault.
        EXPECT_FALSE(log.Contains("FAILED to parse")) << log.Text();
    }
}

TEST_F(SceneCorpusTest, APackLoadedTwiceRefusesEveryNodeOnceAndKeepsTheFirst)
{
    const std::string name = WritePack("Twice.sss", GoodPack());
    LogCapture log;
    // Both loads go into one scene, so the second meets every name already taken, and the good box
    // that is checked is the one from the first.
    LoadAndDraw({name, name});
    EXPECT_EQ(log.Count("ERROR: object \"Good\" already exists in the scene!\n"), 1u);
    EXPECT_EQ(log.Count("ERROR: object \"Camera01\" already exists in the scene!\n"), 1u);
}

TEST_F(SceneCorpusTest, MutatedPacksLoadAndDrawWithoutACrash)
{
    const std::set<std::string> files = TestPaths::FileNames(TestPaths::Pack("corpus"), "*.pack");
    // With no files the loop would do nothing and the test would pass without having loaded a
    // pack.
    ASSERT_FALSE(files.empty());
    Storage::CDiskStorage corpus;
    corpus.SetRootPath(TestPaths::Pack("corpus"));
    // The storage is a local registered by its address, so it is removed again at the end of the
    // test, before it goes out of scope.
    GetMainStorage().AddStorage(&corpus, false);
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        Scene scene(m_pDevice);
        scene.Load(file, nullptr);
        // A mutated pack may leave the scene without a current camera; the good pack's camera name
        // is then tried, so that the frame has a view if that node survived.
        if (!scene.GetCurrentCamera())
        {
            Camera* pCamera = scene.FindCamera("Camera01");
            scene.SetCurrentCamera(pCamera);
        }
        // Neither pixels nor log lines are checked here: reaching the end of the loop is the
        // result.
        m_pDevice->BeginScene();
        scene.Update();
        m_pDevice->EndScene();
    }
    GetMainStorage().RemoveStorage(&corpus);
}
} // namespace
