// The scene's static-object tree and its controlled camera: the tree culls
// in Update through the scene's forwarding operations, and the scene follows
// the program's controlled camera until it is gone.

#include <gtest/gtest.h>

#include "Engine/Scene/Camera.h"
#include "Engine/Scene/ControlledCamera.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Scene/OctreeManager.h"
#include "SceneTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
using namespace SceneTest;

// A box before the camera on -y, one behind it, one far to its side.
ScenePack::Scene ThreeBoxes()
{
    ScenePack::Scene pack;
    AddMaterial(pack, "Paint");
    const ScenePack::Mesh box = ColouredBox({-50, -50, -50}, {50, 50, 50}, 0xFFFFFFFF, "Paint");
    AddMesh(AddObject(pack, "Ahead", At(0, 0, 0)), box);
    AddMesh(AddObject(pack, "Behind", At(0, -2000, 0)), box);
    AddMesh(AddObject(pack, "Aside", At(3000, 0, 0)), box);
    AddCameraOnMinusY(pack);
    return pack;
}

class SceneStaticObjectTest : public SceneEffectsTest
{
protected:
    void SetUp() override
    {
        SceneEffectsTest::SetUp();
        CControlledCamera::SetStatesPath(Path("ControlledCameraStates.bin"));
        DeleteFileA(Path("ControlledCameraStates.bin").c_str());
    }
    void TearDown() override
    {
        CControlledCamera::SetInstance(nullptr);
        CControlledCamera::SetStatesPath("ControlledCameraStates.bin");
        SceneEffectsTest::TearDown();
    }

    void Draw(Scene& scene)
    {
        Mesh::ResetDrawCalls();
        m_pDevice->BeginScene();
        scene.Update();
        m_pDevice->EndScene();
    }
};
} // namespace

TEST_F(SceneStaticObjectTest, UpdateCullsTheStaticObjectsOutOfView)
{
    Scene scene(m_pDevice);
    scene.Load(WritePack("Boxes.sss", ThreeBoxes()), nullptr);
    Draw(scene);
    EXPECT_EQ(scene.GetCulledStaticObjectCount(), 0) << "no tree is built";
    const unsigned nAllDrawn = Mesh::GetDrawCalls();

    // A quadtree: every box crosses z = 0, where an octree would split.
    scene.BuildOctree(2, 2);
    EXPECT_TRUE(scene.FindGeomObject("Ahead")->IsStatic());
    Draw(scene);
    EXPECT_EQ(scene.GetCulledStaticObjectCount(), 2);
    EXPECT_FALSE(scene.FindGeomObject("Ahead")->IsOctreeCulled());
    EXPECT_TRUE(scene.FindGeomObject("Behind")->IsOctreeCulled());
    EXPECT_TRUE(scene.FindGeomObject("Aside")->IsOctreeCulled());
    EXPECT_EQ(Mesh::GetDrawCalls(), nAllDrawn) << "the meshes' own test culled the same";

    scene.SetOctreeEnabled(false);
    EXPECT_EQ(scene.GetCulledStaticObjectCount(), 0);
    scene.SetOctreeEnabled(true);
    scene.CullStaticObjects();
    EXPECT_EQ(scene.GetCulledStaticObjectCount(), 2);

    scene.RemoveStaticObject(scene.FindCamera("Camera01"));
    scene.RemoveStaticObject(scene.FindGeomObject("Behind"));
    EXPECT_EQ(scene.GetCulledStaticObjectCount(), 1);
    LogCapture log;
    scene.LogStaticObjects();
    EXPECT_EQ(log.Count("Static object: "), 2u);
    scene.AddExcludedStaticObject(std::string("Aside"));
    scene.BuildOctree(2, 2);
    EXPECT_FALSE(scene.FindGeomObject("Aside")->IsStatic());
    EXPECT_EQ(scene.GetOctree().GetStaticObjects().size(), 2u);
}

TEST_F(SceneStaticObjectTest, BothFrameUpdatesCullWithABuiltTree)
{
    struct Row
    {
        const char* name;
        void (*update)(Scene&);
    };
    const Row rows[] = {
        {"Update", [](Scene& scene) { scene.Update(); }},
        {"UpdateNodes", [](Scene& scene) { scene.UpdateNodes(); }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Scene scene(m_pDevice);
        scene.Load(WritePack("Boxes.sss", ThreeBoxes()), nullptr);
        // The tree takes the boxes where the first update put them.
        scene.UpdateNodes();
        scene.BuildOctree(2, 2);
        scene.SetOctreeEnabled(false);
        scene.SetOctreeEnabled(true);
        ASSERT_EQ(scene.GetCulledStaticObjectCount(), 0);
        m_pDevice->BeginScene();
        row.update(scene);
        m_pDevice->EndScene();
        EXPECT_EQ(scene.GetCulledStaticObjectCount(), 2);
        EXPECT_TRUE(scene.FindGeomObject("Behind")->IsOctreeCulled());
        EXPECT_FALSE(scene.FindGeomObject("Ahead")->IsOctreeCulled());
    }
}

TEST_F(SceneStaticObjectTest, TheSceneFollowsTheControlledCameraUntilItIsGone)
{
    Scene scene(m_pDevice);
    scene.Load(WritePack("Boxes.sss", ThreeBoxes()), nullptr);
    Camera* pPath = scene.FindCamera("Camera01");
    ASSERT_EQ(scene.GetCurrentCamera(), pPath);
    CControlledCamera* pFree = scene.UseControlledCamera();
    EXPECT_EQ(scene.UseControlledCamera(), pFree);
    EXPECT_EQ(scene.GetCurrentCamera(), pFree);
    // Placed at the path camera, in its own Y-up frame.
    EXPECT_NEAR(pFree->GetPosition().z, -500.0f, 1e-2f);
    Draw(scene);
    EXPECT_EQ(Camera::GetCurrentCamera(), pFree);
    EXPECT_TRUE(scene.FindGeomObject("Ahead")->GetMesh(0)->IsInFrustum(false)) << "it looks the same way";

    CControlledCamera::SetInstance(nullptr);
    EXPECT_EQ(scene.GetCurrentCamera(), nullptr) << "a deleted controlled camera is no camera of the scene";
    Draw(scene);
    scene.SetCurrentCamera(pPath);
    Draw(scene);
    EXPECT_EQ(Camera::GetCurrentCamera(), pPath);
}
