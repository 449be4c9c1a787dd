// Packs loaded into one scene on the real device: progress, load hooks, the
// registry's rules, packs building on earlier ones, the textures folder,
// the ambient colour, clones into the scene, the parse cache and patterns.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "Engine/Scene/Camera.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/Light.h"
#include "Engine/Scene/LightList.h"
#include "Engine/Scene/KeySlotTable.h"
#include "Scene/NoiseModifierCamera.h"
#include "Scene/OccluderSet.h"
#include "SceneTestSupport.h"
#include "Support/LogCapture.h"
#include "Support/ProcessMemory.h"

namespace
{
using namespace SceneTest;

// Zero stands for no texture and for one that is not two-dimensional, such as a cube map; the cast
// below is valid only after that check.
UINT TextureWidth(IDirect3DBaseTexture9* pTexture)
{
    if (!pTexture || pTexture->GetType() != D3DRTYPE_TEXTURE)
        return 0;
    D3DSURFACE_DESC desc = {};
    static_cast<IDirect3DTexture9*>(pTexture)->GetLevelDesc(0, &desc);
    return desc.Width;
}

class SceneLoadTest : public SceneDeviceTest
{
protected:
    // Fixture, then Second with its textures folder: one image only there,
    // one also in the mounted folder, where the folder's copy is found.
    void LoadBoth(Scene& scene)
    {
        // The order matters: Second builds on nodes of Fixture, and its textures folder must be
        // filled before it is loaded. Tests that use this scene rely on Fixture being the first
        // pack.
        scene.Load(CopyPack("Fixture.pack", "Fixture.sss"), nullptr);
        CreateDirectoryA(Path("Second.textures").c_str(), nullptr);
        CopyFileA(TestPaths::Data("Scene/Tile.png").c_str(), Path("Second.textures\\LooseTile.png").c_str(), FALSE);
        CopyFileA(TestPaths::Data("Scene/Tile.png").c_str(), Path("Second.textures\\ShadowedTile.png").c_str(), FALSE);
        // A different picture under the same name, so the width of the loaded texture tells which
        // copy was found.
        CopyFileA(TestPaths::Data("screensaver/FogStrip.png").c_str(), Path("ShadowedTile.png").c_str(), FALSE);
        scene.Load(CopyPack("Second.pack", "Second.sss"), nullptr);
    }
};

TEST_F(SceneLoadTest, FixturePackReportsEveryStepAndRegistersItsNodesInNameOrder)
{
    Scene scene(m_pDevice);
    const std::string name = CopyPack("Fixture.pack", "Fixture.sss");
    // Parsing alone gives the step total without loading anything; the load of the same name below
    // must then report exactly that many steps.
    EXPECT_EQ(scene.ParseSceneFile(name), 11);
    std::vector<std::pair<std::string, bool>> hooks;
    // Hooks run during the load, so they are added before it. Each records its own pattern rather
    // than the matched name, which keeps the order of calls visible in one list.
    scene.AddLoadHook("Box.*", [&](bool b) { hooks.emplace_back("Box.*", b); });
    scene.AddLoadHook("Stone", [&](bool b) { hooks.emplace_back("Stone", b); });
    scene.AddLoadHook("Lamp|Camera01", [&](bool b) { hooks.emplace_back("Lamp|Camera01", b); });
    ProgressRecorder progress;
    scene.Load(name, &progress);

    ASSERT_EQ(progress.m_Calls.size(), 11u);
    // The first argument counts from 0 and the second stays at the total: (0, 11) up to (10, 11).
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_EQ(progress.m_Calls[i], std::make_pair(i, 11));
    // Materials, then lights, objects and cameras, each bracketed.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Stone", true}, {"Stone", false}, {"Lamp|Camera01", true}, {"Lamp|Camera01", false},
        {"Box.*", true}, {"Box.*", false}, {"Lamp|Camera01", true}, {"Lamp|Camera01", false}};
    // The third hook appears twice because its pattern matches a light and a camera, which load in
    // different phases, with the objects between them. Leaves and the nodes that match no pattern
    // add no entry.
    EXPECT_EQ(hooks, expected);

    // The order is that of the characters' codes, so capitals come before small letters and
    // bb_Tree01 is last.
    EXPECT_EQ(RegisteredNames(scene), (std::vector<std::string>{"Box01", "Camera01", "Dummy_meter01", "Lamp",
                                                                "Raven_armature#Body", "bb_Tree01"}));
    EXPECT_EQ(scene.GetMainSceneName(), name);
    // A typed lookup gives null for a name held by a node of another type, while kAnyType finds
    // the same node that the matching typed lookup does.
    EXPECT_EQ(scene.FindGeomObject("Lamp"), nullptr);
    ASSERT_NE(scene.FindObject("Lamp", Scene::kAnyType), nullptr);
    EXPECT_EQ(scene.FindObject("Lamp", Scene::kAnyType), scene.FindLight("Lamp"));
    EXPECT_EQ(scene.FindCamera("Box01"), nullptr);
    EXPECT_EQ(scene.FindObject("Nothing", Scene::kAnyType), nullptr);

    GeomObject* pBox = scene.FindGeomObject("Box01");
    ASSERT_NE(pBox, nullptr);
    // The file's hierarchy is rebuilt by name: Box01 hangs below Dummy_meter01, which hangs below
    // the root.
    EXPECT_EQ(pBox->GetParent(), scene.FindObject("Dummy_meter01", Scene::kAnyType));
    EXPECT_EQ(scene.FindObject("Dummy_meter01", Scene::kAnyType)->GetParent(), scene.GetRoot());
    EXPECT_EQ(scene.GetCurrentCamera(), scene.FindCamera("Camera01"));
    GeomObject* pTree = scene.FindGeomObject("bb_Tree01");
    ASSERT_NE(pTree, nullptr);
    EXPECT_TRUE(pTree->IsBillboard());
    EXPECT_TRUE(pTree->IsBillboardAboutZ());
    EXPECT_FALSE(pBox->IsBillboard());

    // The light: on, in slot 0, kept off the object it excludes.
    Light* pLamp = scene.FindLight("Lamp");
    EXPECT_TRUE(pLamp->IsEnabled());
    EXPECT_EQ(pLamp->GetSlot(), 0);
    EXPECT_EQ(scene.GetLights(), std::vector<Light*>{pLamp});
    // The exclusion is kept on the object as a list of lights, not on the light.
    EXPECT_EQ(pTree->GetExcludingLights(), std::vector<Light*>{pLamp});
    EXPECT_TRUE(pBox->GetExcludingLights().empty());

    // Ambient (1, 1, 1, 1) to every object but the excluded one.
    EXPECT_EQ(scene.GetAmbientColor(), 0xFFFFFFFFu);
    // The two exclusions are separate: the tree is kept from the lamp yet gets the ambient colour,
    // while the box is lit by the lamp and gets no ambient override.
    EXPECT_FALSE(pBox->IsAmbientOverridden());
    EXPECT_TRUE(pTree->IsAmbientOverridden());
    EXPECT_EQ(pTree->GetAmbientOverride(), 0xFFFFFFFFu);

    // Materials by name, their textures through the scene's cache, every
    // mesh in the queue with the scene's occluders.
    ASSERT_EQ(scene.GetMaterialCount(), 2);
    EXPECT_EQ(scene.GetMaterial(0)->GetName(), "Leaves");
    EXPECT_EQ(scene.GetMaterial(1), scene.FindMaterial("Stone"));
    // An index past the end or below zero gives null, so callers may probe without checking the
    // count first.
    EXPECT_EQ(scene.GetMaterial(2), nullptr);
    EXPECT_EQ(scene.GetMaterial(-1), nullptr);
    EXPECT_EQ(pBox->GetMesh(0)->GetMaterial(), scene.FindMaterial("Stone"));
    EXPECT_NE(scene.FindTexture("Checker.dds", 0), nullptr);
    // The second argument is part of the lookup: the name alone is not enough to find the texture.
    EXPECT_EQ(scene.FindTexture("Checker.dds", 5), nullptr);
    EXPECT_NE(scene.GetTexturesBegin(), scene.GetTexturesEnd());
    // The count is of parts to draw, not of objects; bb_Tree01 accounts for two of the four, as
    // its removal in a later test shows.
    EXPECT_EQ(scene.GetRenderQueue().GetCount(), 4);
}

TEST_F(SceneLoadTest, LaterPackHangsBelowEarlierNodesRefusesTakenNamesAndKeepsTheCamera)
{
    Scene scene(m_pDevice);
    // Captured before the loads, since the refusals are logged while the second pack loads.
    LogCapture log;
    LoadBoth(scene);
    // The main name stays with the first pack, while the file name follows the latest one.
    EXPECT_EQ(scene.GetMainSceneName(), "Fixture.sss");
    EXPECT_EQ(scene.GetSceneFileName(), "Second.sss");

    // A parent name is looked up among the nodes already registered, so a later pack can attach to
    // an earlier one.
    EXPECT_EQ(scene.FindObject("Lantern", Scene::kAnyType)->GetParent(),
              scene.FindObject("Dummy_meter01", Scene::kAnyType));
    // Box01 and the second Twin are refused and deleted; the lid finds the
    // registered Box01 of the first pack.
    EXPECT_EQ(log.Count("ERROR: object \"Box01\" already exists in the scene!\n"), 1u);
    EXPECT_EQ(log.Count("ERROR: object \"Twin\" already exists in the scene!\n"), 1u);
    GeomObject* pBox = scene.FindGeomObject("Box01");
    ASSERT_NE(pBox, nullptr);
    // The material shows that the box of the first pack survived with its mesh, and was not
    // swapped for the refused one.
    EXPECT_EQ(pBox->GetMesh(0)->GetMaterial(), scene.FindMaterial("Stone"));
    EXPECT_EQ(scene.FindObject("Box01_Lid", Scene::kAnyType)->GetParent(), pBox);
    // The tree is counted as well as the registry: a refused node left hanging below its parent
    // would be updated though no lookup finds it.
    EXPECT_EQ(CountInTree(scene, "Box01"), 1);
    EXPECT_EQ(CountInTree(scene, "Twin"), 1);
    // _41 is the x translation of a D3DX matrix; the value 1 identifies the Twin that came first.
    EXPECT_FLOAT_EQ(scene.FindObject("Twin", Scene::kAnyType)->GetLocalMatrix()._41, 1.0f);

    GeomObject* pBush = scene.FindGeomObject("bb2_Bush");
    // The prefix picks the kind of billboard: bb_ turns about Z, as bb_Tree01 does in the first
    // pack, and bb2_ does not.
    EXPECT_TRUE(pBush->IsBillboard());
    EXPECT_FALSE(pBush->IsBillboardAboutZ());
    // An occluder with a mesh is hidden and untested; a meshless node of
    // such a name is an ordinary node.
    GeomObject* pWall = scene.FindGeomObject("WallOccluder");
    EXPECT_FALSE(pWall->IsVisible());
    EXPECT_FALSE(pWall->GetOcclusionTest());
    GeomObject* pGroup = scene.FindGeomObject("OccluderGroup");
    EXPECT_TRUE(pGroup->IsVisible());
    EXPECT_TRUE(pGroup->GetOcclusionTest());
    // One entry, owned by the wall: the meshless OccluderGroup must not enter the set, although
    // its name fits.
    ASSERT_EQ(scene.GetOccluderSet().GetOccluders().size(), 1u);
    EXPECT_EQ(scene.GetOccluderSet().GetOccluders()[0].pOwner, pWall);
    EXPECT_TRUE(scene.GetOccluderSet().IsEnabled());

    // The first camera loaded stays current; the second pack's is registered and can be found, but
    // does not take over.
    EXPECT_EQ(scene.GetCurrentCamera(), scene.FindCamera("Camera01"));
    EXPECT_NE(scene.FindCamera("Camera02"), nullptr);

    // (255, 255, 255, 0) is white as (1, 1, 1) is; Fence is excluded.
    EXPECT_EQ(scene.GetAmbientColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(scene.FindGeomObject("Gate")->IsAmbientOverridden());
    EXPECT_FALSE(scene.FindGeomObject("Fence")->IsAmbientOverridden());

    // The folder's image where nothing else has one, the mounted folder's
    // where it has; the folder is searched no more and holds no file open.
    EXPECT_EQ(TextureWidth(scene.FindTexture("LooseTile.png", 0)), 8u);
    // The zero check comes first because TextureWidth gives 0 for a missing texture, which would
    // also pass as not being 8.
    EXPECT_NE(TextureWidth(scene.FindTexture("ShadowedTile.png", 0)), 0u);
    EXPECT_NE(TextureWidth(scene.FindTexture("ShadowedTile.png", 0)), 8u);
    // Once the load is over the name no longer opens, which shows the folder was mounted for that
    // load only and a later pack cannot pick up its files by accident.
    EXPECT_EQ(GetMainStorage().OpenFile("LooseTile.png"), nullptr);
    // On Windows a file still held open would normally refuse deletion, and a folder can be
    // removed only when empty, so these calls check that the handles were closed.
    EXPECT_TRUE(DeleteFileA(Path("Second.textures\\LooseTile.png").c_str()));
    EXPECT_TRUE(DeleteFileA(Path("Second.textures\\ShadowedTile.png").c_str()));
    EXPECT_TRUE(RemoveDirectoryA(Path("Second.textures").c_str()));
}

TEST_F(SceneLoadTest, ClonesWithMaterialCopiesJoinTheSceneAndShareTheCopiedMaterial)
{
    Scene scene(m_pDevice);
    LoadBoth(scene);
    Material* pIron = scene.FindMaterial("Iron");
    ASSERT_NE(pIron, nullptr);
    const int nMaterials = scene.GetMaterialCount();

    GeomObject* pGate = scene.FindGeomObject("Gate");
    // The sixth argument decides whether the clone is registered in the scene: it is true here,
    // and false in the next test, where the copy belongs to the caller.
    GeomObject* pCopy = pGate->Clone("_2", &scene, nullptr, true, false, true, true);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(scene.FindGeomObject("Gate_2"), pCopy);
    EXPECT_EQ(pCopy->GetParent(), pGate->GetParent());
    // The copied material takes the same suffix as the node and is registered under that name,
    // which is how later clones find it.
    Material* pIron2 = scene.FindMaterial("Iron_2");
    ASSERT_NE(pIron2, nullptr);
    EXPECT_NE(pIron2, pIron);
    EXPECT_EQ(pCopy->GetMesh(0)->GetMaterial(), pIron2);
    // The source keeps its own material, so changing the copy's look leaves the original alone.
    EXPECT_EQ(pGate->GetMesh(0)->GetMaterial(), pIron);
    GeomObject* pHinge = scene.FindGeomObject("Gate_Hinge_2");
    ASSERT_NE(pHinge, nullptr);
    EXPECT_EQ(pHinge->GetParent(), pCopy);
    // The child drew with Iron too, and shares the one copy with its parent instead of making a
    // second.
    EXPECT_EQ(pHinge->GetMesh(0)->GetMaterial(), pIron2);

    // Another Iron object's clone reuses Iron_2; a name taken makes none.
    GeomObject* pFence = scene.FindGeomObject("Fence")->Clone("_2", &scene, nullptr, true, false, true, true);
    ASSERT_NE(pFence, nullptr);
    EXPECT_EQ(pFence->GetMesh(0)->GetMaterial(), pIron2);
    // Gate, its hinge and Fence were all cloned with material copies, yet only one material was
    // added, as all three use Iron with the suffix _2.
    EXPECT_EQ(scene.GetMaterialCount(), nMaterials + 1);
    LogCapture log;
    // Gate_2 exists by now, so the clone fails as a whole: null is returned, and the count in the
    // tree below shows that no half-made copy was left behind.
    EXPECT_EQ(pGate->Clone("_2", &scene, nullptr, true, false, true, true), nullptr);
    EXPECT_TRUE(log.Contains("ERROR: object \"Gate_2\" already exists in the scene!\n"));
    EXPECT_EQ(CountInTree(scene, "Gate_2"), 1);
}

TEST_F(SceneLoadTest, ACallersCloneKeepsItsChildrenAndLeavesItsQueuesWhenDeleted)
{
    Scene scene(m_pDevice);
    LoadBoth(scene);
    GeomObject* pGate = scene.FindGeomObject("Gate");
    // With the sixth argument false the copy gets its suffix but is not registered, so the caller
    // must delete it and its children.
    GeomObject* pCopy = pGate->Clone("_3", &scene, nullptr, true, false, false, true);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(scene.FindGeomObject("Gate_3"), nullptr);
    EXPECT_EQ(scene.FindGeomObject("Gate_Hinge_3"), nullptr) << "the children follow the copy: not registered";
    ASSERT_EQ(pCopy->GetChildren().size(), 1u);
    Object* pHinge = pCopy->GetChildren()[0];
    EXPECT_EQ(pHinge->GetName(), "Gate_Hinge_3");

    // A queue the scene knows nothing of: deleting an object has to take its parts out of
    // whichever queues they were added to.
    RenderQueue queue;
    queue.Add(*pCopy);
    queue.Add(*static_cast<GeomObject*>(pHinge));
    const int nSceneParts = scene.GetRenderQueue().GetCount();
    ASSERT_GT(queue.GetCount(), 0);
    // The child goes first, while the parent it hangs from still exists.
    delete pHinge;
    delete pCopy;
    EXPECT_EQ(queue.GetCount(), 0) << "no part of a deleted object is left to draw";
    EXPECT_EQ(scene.GetRenderQueue().GetCount(), nSceneParts);
    // Drawing and updating once more would reach freed memory if either queue or the tree had kept
    // a pointer to the deleted nodes. Direct3D 9 draws only between BeginScene and EndScene.
    m_pDevice->BeginScene();
    queue.Render();
    scene.Update();
    m_pDevice->EndScene();
}

TEST_F(SceneLoadTest, APackOfDayLongKeyPathsLoadsInLittleMemory)
{
    // 1,000 nodes of three keys at 0, 33 and 86,399,000 ms: a table of every
    // slot would take 10 MB a node.
    ScenePack::Scene pack;
    for (int i = 0; i < 1000; ++i)
    {
        // The object's own matrix serves as the key at 0, so two added frames make three keys.
        ScenePack::GeomObject& object = AddObject(pack, "Day" + std::to_string(i), At(float(i), 0, 0));
        ScenePack::ObjectProperties& node = *object.mutable_object();
        for (const int32_t nTime : {33, 86399000})
        {
            ScenePack::MatrixFrame& frame = *node.add_matrixframe();
            frame.set_time(nTime);
            SceneNodeTestSupport::SetValues(*frame.mutable_matrix(), At(float(i), float(nTime), 0));
        }
        // The path ends at its last key, which makes the span a whole day long while the number of
        // keys stays tiny.
        node.set_animtimeend(86399000);
    }
    const std::string name = WritePack("Days.sss", pack);
    // The shared one-slot table is made at its first use: counted before.
    const KeySlotTable one;
    // The counter is shared by the whole process, so only the difference from this value says
    // anything about the scene.
    const int64_t nSlotsBefore = KeySlotTable::GetLiveDenseSlots();
    const size_t nHeapBefore = GetHeapBytesInUse();
    {
        Scene scene(m_pDevice);
        LogCapture log;
        scene.Load(name, nullptr);
        // Both sizes become doubles before the subtraction; as unsigned values a heap that shrank
        // would wrap round to a huge number.
        const double fHeapMB = (double(GetHeapBytesInUse()) - double(nHeapBefore)) / (1024.0 * 1024.0);
        std::printf("  %zu-byte pack of 1000 day-long paths: heap grew by %.1f MB, %lld dense key slots\n",
                    pack.ByteSizeLong(), fHeapMB, static_cast<long long>(KeySlotTable::GetLiveDenseSlots() - nSlotsBefore));
        GeomObject* pLast = scene.FindGeomObject("Day999");
        ASSERT_NE(pLast, nullptr);
        // A node whose table would be out of proportion to its keys looks them up by search
        // instead, and keeps all three.
        EXPECT_TRUE(pLast->IsKeyedBySearch());
        EXPECT_EQ(pLast->GetKeyFrameCount(), 3);
        EXPECT_EQ(KeySlotTable::GetLiveDenseSlots(), nSlotsBefore) << "no node keeps a table of its slots";
        // At 10 MB a table, even two nodes that kept one would break this limit.
        EXPECT_LT(fHeapMB, 16.0) << "the scene of 1,000 nodes";
        // One message per node, so each of the 1,000 took the search path.
        EXPECT_EQ(log.Count("key slots for 3 keys; its keys are found by search"), 1000u);
    }
}

TEST_F(SceneLoadTest, ParentNamesChainedPastTheDepthLimitAreCutBelowTheRoot)
{
    // Every walk of the tree recurses once per level: 50,000 nodes each
    // below the one before would run the stack out at the load's first
    // update. Every node is kept; no chain below the root is deeper than 256.
    constexpr int kNodes = 50000;
    constexpr int kMaxDepth = 256;
    ScenePack::Scene pack;
    const auto nodeName = [](int i) { return "Link" + std::to_string(i); };
    // Each node names the one before it as its parent, so the names describe a single chain of
    // 50,000 levels.
    for (int i = 0; i < kNodes; ++i)
        AddObject(pack, nodeName(i), Identity(), i > 0 ? nodeName(i - 1) : "");
    Scene scene(m_pDevice);
    LogCapture log;
    scene.Load(WritePack("Chain.sss", pack), nullptr);
    int nDeepest = 0;
    // Sampling keeps the walks few without missing the deepest level: 97 shares no factor with 256
    // and there are over 500 samples, so every position within a run of 256 is visited.
    for (int i = 0; i < kNodes; i += 97)
    {
        const GeomObject* pNode = scene.FindGeomObject(nodeName(i));
        ASSERT_NE(pNode, nullptr) << nodeName(i);
        int nDepth = 0;
        // The root itself is not counted: Link0 has depth 1 and Link255 has depth 256, the limit.
        for (const Object* p = pNode; p != scene.GetRoot(); p = p->GetParent())
            ++nDepth;
        nDeepest = std::max(nDeepest, nDepth);
    }
    EXPECT_EQ(nDeepest, kMaxDepth);
    // A cut falls at Link256, Link512 and so on up to Link49920, and 50,000 / 256 gives 195 of
    // them in whole numbers.
    EXPECT_EQ(log.Count("levels below the root; it goes below the root\n"), size_t(kNodes / kMaxDepth));
    // Link256 would be at depth 257, so it goes below the root and starts a new run at depth 1;
    // Link257 then keeps the parent it names.
    EXPECT_EQ(scene.FindGeomObject(nodeName(kMaxDepth))->GetParent(), scene.GetRoot());
    EXPECT_EQ(scene.FindGeomObject(nodeName(kMaxDepth + 1))->GetParentName(), nodeName(kMaxDepth));
}

TEST_F(SceneLoadTest, AmbientColourComesOnlyFromAnEnvironmentThatHasOne)
{
    // NaN fails every ordered comparison, so a plain clamp can let it through; it has to end as 0
    // rather than as an undefined conversion to an integer.
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* pszName;
        bool bAmbient;
        float r, g, b, a;
        D3DCOLOR expected;
    };
    // Channels are clamped and rounded to the nearest byte, and alpha ends as FF whether the pack
    // gives 0 or 1. In "mixed" 0.5 gives 127.5 and so 80, while NaN and -1 give 00. In "rounded"
    // 0.2 gives 51 or 33, 0.1 gives 25.5 and so 1A, and 0.998 gives 254.49 and so FE.
    const Row rows[] = {
        {"bytes", true, 255, 255, 255, 0, 0xFFFFFFFF},
        {"unit", true, 1, 1, 1, 0, 0xFFFFFFFF},
        {"mixed", true, 0.5f, kNaN, -1, 1, 0xFF800000},
        {"rounded", true, 0.2f, 0.1f, 0.998f, 1, 0xFF331AFE},
        {"none", false, 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        ScenePack::Scene pack;
        AddObject(pack, "Stone", Identity());
        // The row without a colour still gets an environment, made by naming an excluded object;
        // the presence of an environment alone must not count as an ambient colour of black.
        if (row.bAmbient)
        {
            SetColour(*pack.mutable_environment()->mutable_ambient(), row.r, row.g, row.b, row.a);
        }
        else
            pack.mutable_environment()->add_ambientexcludedobject("Other");
        Scene scene(m_pDevice);
        scene.Load(WritePack(std::string("Ambient_") + row.pszName + ".sss", pack), nullptr);
        EXPECT_EQ(scene.GetAmbientColor(), row.expected);
        GeomObject* pStone = scene.FindGeomObject("Stone");
        ASSERT_NE(pStone, nullptr);
        // Without an ambient colour the object has no override at all, which differs from an
        // override of 0.
        EXPECT_EQ(pStone->IsAmbientOverridden(), row.bAmbient);
        if (row.bAmbient)
        {
            EXPECT_EQ(pStone->GetAmbientOverride(), row.expected);
        }
    }
}

TEST_F(SceneLoadTest, AFileThatDidNotOpenIsTriedAgain)
{
    Scene scene(m_pDevice);
    LogCapture log;
    // A parse that fails gives zero steps and must not be remembered as the result for this name,
    // or the load after the file arrives would find nothing.
    EXPECT_EQ(scene.ParseSceneFile("Late.sss"), 0);
    EXPECT_EQ(scene.GetStepTotal(), 0);
    scene.Load("Late.sss", nullptr);
    EXPECT_TRUE(log.Contains("FAILED to load scene file: Late.sss\n"));

    ScenePack::Scene pack;
    AddObject(pack, "Arrived", Identity());
    WritePack("Late.sss", pack);
    // The same name and the same scene as the failed attempts; only the file on disk has changed.
    scene.Load("Late.sss", nullptr);
    EXPECT_NE(scene.FindGeomObject("Arrived"), nullptr);
    // Parsed and never loaded: freed with the scene.
    EXPECT_EQ(scene.ParseSceneFile(CopyPack("Fixture.pack", "Parsed.sss")), 11);
}

TEST_F(SceneLoadTest, PatternsMatchWholeNamesAndABadOneMatchesNothing)
{
    Scene scene(m_pDevice);
    scene.Load(CopyPack("Fixture.pack", "Fixture.sss"), nullptr);
    LogCapture log;

    std::vector<std::string> seen;
    scene.ForEachObject("B.*|Lamp", [&](Object* pNode) { seen.push_back(pNode->GetName()); });
    // Nodes are visited in name order, and case counts: bb_Tree01 does not match B.*.
    EXPECT_EQ(seen, (std::vector<std::string>{"Box01", "Lamp"}));
    seen.clear();
    scene.ForEachObject("Box", [&](Object* pNode) { seen.push_back(pNode->GetName()); });
    // A pattern has to cover the whole name, so Box does not find Box01; Box.* would.
    EXPECT_TRUE(seen.empty());
    // Each call starts from the value given.
    std::vector<int> values;
    scene.ForEachObject<int>(".*", std::function<void(Object*, int&)>([&](Object*, int& n) { values.push_back(n++); }),
                             7);
    // The callback raises its number after noting it. Six sevens show that each node got a fresh
    // copy; a value carried along would give 7 to 12.
    EXPECT_EQ(values, std::vector<int>(6, 7));
    std::vector<Object*> geometry = scene.FindObjects(".*", Scene::kGeomObjectType);
    // Four of the six nodes: the light and the camera are left out by type even though the pattern
    // matches them.
    ASSERT_EQ(geometry.size(), 4u);
    EXPECT_EQ(geometry[0]->GetName(), "Box01");
    EXPECT_EQ(scene.FindObjects(".*", Scene::kCameraType), std::vector<Object*>{scene.FindCamera("Camera01")});

    int nMaterials = 0;
    // The pointer is passed through to the callback untouched, which lets a lambda without
    // captures count.
    scene.ForEachMaterial(
        "S.*", [](Material*, void* p) { ++*static_cast<int*>(p); }, &nMaterials);
    EXPECT_EQ(nMaterials, 1);

    bool bRan = false;
    // Neither call may throw or run its callback. The pattern is refused when the hook is added,
    // not when a load first tries it.
    scene.AddLoadHook("(", [&](bool) { bRan = true; });
    scene.ForEachObject("[", [&](Object*) { bRan = true; });
    scene.AddMeshPattern("*");
    scene.AddMeshPattern("Gate.*");
    // One message for each of "(", "[" and "*"; the valid Gate.* adds none.
    EXPECT_EQ(log.Count("invalid pattern"), 3u);
    EXPECT_TRUE(scene.MatchesMeshPattern("Gate_2"));
    EXPECT_FALSE(scene.MatchesMeshPattern("gate"));
    // A refused pattern is dropped, not kept as literal text, so it does not match even its own
    // spelling.
    EXPECT_FALSE(scene.MatchesMeshPattern("*"));
    ScenePack::Scene pack;
    // The object is named like the refused hook pattern, so the hook would run here if the pattern
    // had been compared as plain text.
    AddObject(pack, "(", Identity());
    scene.Load(WritePack("Paren.sss", pack), nullptr);
    EXPECT_FALSE(bRan);
    // Patterns belong to one scene, and a scene without any matches nothing.
    Scene plain(m_pDevice);
    EXPECT_FALSE(plain.MatchesMeshPattern("Gate"));
}

TEST_F(SceneLoadTest, RemovedNodeStaysInTheTreeOutOfTheQueue)
{
    Scene scene(m_pDevice);
    scene.Load(CopyPack("Fixture.pack", "Fixture.sss"), nullptr);
    GeomObject* pTree = scene.FindGeomObject("bb_Tree01");
    // Removal takes the node out of the registry and its parts out of the queue, but does not
    // delete it: the pointer stays valid and the node stays below its parent.
    scene.RemoveObject(pTree);
    EXPECT_EQ(scene.FindGeomObject("bb_Tree01"), nullptr);
    EXPECT_EQ(CountInTree(scene, "bb_Tree01"), 1);
    // The tree had two of the four parts; registering it again below puts them back.
    EXPECT_EQ(scene.GetRenderQueue().GetCount(), 2);
    // Removed twice, or registered again and removed: deleted once.
    scene.RemoveObject(pTree);
    // Null and a node already removed are both accepted and change nothing.
    scene.RemoveObject(nullptr);
    EXPECT_TRUE(scene.AddObject(pTree));
    EXPECT_EQ(scene.FindGeomObject("bb_Tree01"), pTree);
    EXPECT_EQ(scene.GetRenderQueue().GetCount(), 4);
    scene.RemoveObject(pTree);
    m_pDevice->BeginScene();
    // The node is still in the tree, so the update walks over it although the registry and the
    // queue no longer have it.
    scene.Update();
    m_pDevice->EndScene();
}

TEST_F(SceneLoadTest, LightSwitchesRestoreEveryLightAndASharedListOutlivesTheScene)
{
    ScenePack::Scene pack;
    for (const char* pszName : {"Sun", "Moon", "Torch"})
    {
        ScenePack::Light& light = *pack.add_light();
        SetNode(*light.mutable_object(), pszName, Identity());
        light.set_type(ScenePack::Light::DIRECTIONAL);
        SetColour(*light.mutable_diffuse(), 1, 1, 1, 1);
        SetColour(*light.mutable_specular(), 1, 1, 1, 1);
        SetColour(*light.mutable_ambient(), 0, 0, 0, 1);
    }
    const std::string name = WritePack("Lights.sss", pack);
    // Declared outside the scene's block, since it has to be there when the scene takes its lights
    // out on destruction.
    LightList shared;
    {
        Scene scene(m_pDevice);
        scene.Load(name, nullptr);
        Light* pMoon = scene.FindLight("Moon");
        // Moon is off before the others are, which tells the two possible meanings apart:
        // EnableAllLights turns on every light, not just those that were on before
        // DisableAllLights.
        pMoon->Disable();
        scene.DisableAllLights();
        for (Light* pLight : scene.GetLights())
        {
            EXPECT_FALSE(pLight->IsEnabled());
            // A light that is off holds no device slot, which -1 stands for.
            EXPECT_EQ(pLight->GetSlot(), -1);
        }
        scene.EnableAllLights();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(scene.GetLights()[i]->IsEnabled());
            // Slots are handed out again from 0 in the order of the list, without gaps.
            EXPECT_EQ(scene.GetLights()[i]->GetSlot(), i);
        }

        scene.SetLightList(&shared);
        // Setting the list already in use must not add the lights a second time; the count stays
        // 3, not 6.
        scene.SetLightList(&shared);
        EXPECT_EQ(&scene.GetLightList(), &shared);
        EXPECT_EQ(shared.GetLightCount(), 3);
        scene.Update();
        EXPECT_EQ(shared.GetEnabledLightCount(), 3);
    }
    // The scene's lights left with it; the list stays usable.
    EXPECT_EQ(shared.GetLightCount(), 0);
    EXPECT_EQ(shared.GetEnabledLightCount(), 0);
    // Applying the emptied list would reach a deleted light if the scene had left one behind.
    shared.Apply();
}

// A pack of one white directional light, "Sun".
ScenePack::Scene SunPack()
{
    ScenePack::Scene pack;
    ScenePack::Light& light = *pack.add_light();
    SetNode(*light.mutable_object(), "Sun", Identity());
    light.set_type(ScenePack::Light::DIRECTIONAL);
    SetColour(*light.mutable_diffuse(), 1, 1, 1, 1);
    SetColour(*light.mutable_specular(), 1, 1, 1, 1);
    SetColour(*light.mutable_ambient(), 0, 0, 0, 1);
    return pack;
}

TEST_F(SceneLoadTest, ASharedListTheSceneLeavesForAnotherKeepsNoneOfItsLights)
{
    const std::string name = WritePack("Sun.sss", SunPack());
    LightList first, second;
    {
        // The lists are declared before the scene and outlive it, as both are looked at again
        // after its lights are deleted.
        Scene scene(m_pDevice);
        scene.Load(name, nullptr);
        scene.SetLightList(&first);
        // Changing lists moves the lights: they leave the first list at once, not only when the
        // scene ends.
        scene.SetLightList(&second);
        EXPECT_EQ(first.GetLightCount(), 0);
        EXPECT_EQ(second.GetLightCount(), 1);
    }
    // Neither list may point at the lights the scene deleted.
    EXPECT_EQ(first.GetLightCount(), 0);
    EXPECT_EQ(second.GetLightCount(), 0);
}

TEST_F(SceneLoadTest, ALightRegisteredAgainAfterRemoveObjectHoldsOneSlot)
{
    Scene scene(m_pDevice);
    scene.Load(WritePack("Sun.sss", SunPack()), nullptr);
    Light* pSun = scene.FindLight("Sun");
    ASSERT_NE(pSun, nullptr);
    // RemoveObject leaves the light alive, so the pointer can be registered again; its name is
    // free by then.
    scene.RemoveObject(pSun);
    EXPECT_TRUE(scene.AddObject(pSun));
    EXPECT_EQ(scene.GetLights().size(), 1u);
    // The light has to appear once in the scene's lights and once in the list; a leftover entry
    // from before the removal would make it 2 and take a second slot.
    EXPECT_EQ(scene.GetLightList().GetLightCount(), 1);
    scene.GetLightList().Apply();
    EXPECT_EQ(scene.GetLightList().GetEnabledLightCount(), 1);
}
} // namespace

namespace
{
TEST_F(SceneLoadTest, AReplacedMaterialStaysWithTheMeshesThatDrawWithIt)
{
    Scene scene(m_pDevice);
    scene.Load(CopyPack("Fixture.pack", "Fixture.sss"), nullptr);
    Material* pFirst = scene.FindMaterial("Stone");
    ScenePack::Scene pack;
    // Unlike a node, a material whose name is taken is not refused: the later one takes over the
    // name, and meshes loaded with it get the new one.
    AddMaterial(pack, "Stone");
    AddMesh(AddObject(pack, "Slab", Identity()), ColouredBox({-1, -1, -1}, {1, 1, 1}, 0, "Stone"));
    scene.Load(WritePack("Restone.sss", pack), nullptr);
    Material* pSecond = scene.FindMaterial("Stone");
    EXPECT_NE(pSecond, pFirst);
    // Leaves and the new Stone; the replaced material no longer counts, though it still exists.
    EXPECT_EQ(scene.GetMaterialCount(), 2);
    EXPECT_EQ(scene.FindGeomObject("Slab")->GetMesh(0)->GetMaterial(), pSecond);
    // Box01 keeps drawing with the old material, so the scene has to keep it alive; deleting it on
    // replacement would leave this mesh with a dangling pointer, and the name read below would
    // come from freed memory.
    ASSERT_EQ(scene.FindGeomObject("Box01")->GetMesh(0)->GetMaterial(), pFirst);
    EXPECT_EQ(pFirst->GetName(), "Stone");
}

TEST_F(SceneLoadTest, UpdateHandsOutTheCameraOnlyOnceOneIsLoaded)
{
    Camera previous("Previous");
    D3DXMATRIX below;
    // D3DXMatrixTranslation returns the pointer it was given, so its result can be passed on
    // directly. It puts the camera at (0, -10, 0), on the opposite side from the billboard's own
    // +Y.
    previous.Update(*D3DXMatrixTranslation(&below, 0, -10, 0), nullptr);
    Camera::SetSceneCamera(&previous);
    ScenePack::Scene pack;
    AddMesh(AddObject(pack, "bb_Lone", Identity()), Quad(-1, -1, 1, 1, "Paint"));
    Scene scene(m_pDevice);
    scene.Load(WritePack("NoCamera.sss", pack), nullptr);
    ASSERT_EQ(scene.GetCurrentCamera(), nullptr);
    m_pDevice->BeginScene();
    scene.Update();
    // A scene that has no camera leaves the shared one as it was, so a camera set from outside
    // keeps working.
    EXPECT_EQ(Camera::GetSceneCamera(), &previous);
    // The billboard turned its +Y toward the camera it kept.
    ASSERT_NE(scene.FindGeomObject("bb_Lone"), nullptr);
    // The second row of the world matrix is the node's Y axis. From the origin the camera at y =
    // -10 lies along (0, -1, 0), so _21 is 0 and _22 is -1; an unturned node would have 1.
    const D3DXMATRIX& lone = scene.FindGeomObject("bb_Lone")->GetWorldMatrix();
    EXPECT_NEAR(lone._21, 0.0f, 1e-5f);
    EXPECT_NEAR(lone._22, -1.0f, 1e-5f);

    scene.Load(CopyPack("Fixture.pack", "Fixture.sss"), nullptr);
    // The first camera to arrive becomes current even when it comes with a later pack.
    Camera* pCamera = scene.GetCurrentCamera();
    ASSERT_NE(pCamera, nullptr);
    scene.Update();
    m_pDevice->EndScene();
    // After an update the scene's camera, the current camera and the noise modifiers' camera are
    // the same object; it replaces the one set from outside.
    EXPECT_EQ(Camera::GetSceneCamera(), pCamera);
    EXPECT_EQ(GetNoiseModifierCamera(), pCamera);
    EXPECT_EQ(Camera::GetCurrentCamera(), pCamera);
    // Updating the nodes without drawing must leave the modifiers with the same camera.
    scene.UpdateNodes();
    EXPECT_EQ(GetNoiseModifierCamera(), pCamera);
    // A camera the scene deletes is nobody's camera any more.
    scene.SetCurrentCamera(nullptr);
    // Having once handed out a camera, the scene now hands out null: the shared pointers are
    // cleared and do not go back to the earlier camera.
    scene.UpdateNodes();
    EXPECT_EQ(Camera::GetSceneCamera(), nullptr);
    EXPECT_EQ(GetNoiseModifierCamera(), nullptr);
}
} // namespace
