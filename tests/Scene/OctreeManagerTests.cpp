// The static-object tree: collection, the tree of boxes against a brute-force
// frustum test, removal, exclusions, switching off, the log and the overlay.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Graphics/SimpleMesh.h"
#include "StaticSceneSupport.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"

namespace
{
using namespace StaticSceneSupport;

// Puts a recording device behind the state cache for each test. m_Device is declared before
// m_Scene, so the scene is destroyed first.
class OctreeManagerTest : public testing::Test
{
protected:
    void SetUp() override { CDeviceStateCache::Instance().SetDevice(&m_Device); }
    void TearDown() override
    {
        // Release comes before the pointer is cleared, while the cache still has a device to work
        // with.
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    static bool InNode(const StaticOctreeNode& node, const GeomObject* pObject)
    {
        // Looks in this node's own list and compares addresses only, so pObject may be an object
        // that no longer exists.
        const auto& objects = node.GetObjects();
        return std::any_of(objects.begin(), objects.end(),
                           [pObject](const StaticObjectRecord* p) { return p->pObject == pObject; });
    }
    // Whether any node of the tree lists the object.
    static bool InAnyNode(const StaticOctreeNode& node, const GeomObject* pObject)
    {
        if (InNode(node, pObject))
            return true;
        for (const auto& pChild : node.GetChildren())
            if (InAnyNode(*pChild, pObject))
                return true;
        return false;
    }
    static int NodeCount(const StaticOctreeNode& node)
    {
        int n = 1;
        for (const auto& pChild : node.GetChildren())
            n += NodeCount(*pChild);
        return n;
    }
    // The deepest node whose box holds the record's, found from the boxes.
    static const StaticOctreeNode& Deepest(const StaticOctreeNode& node, const StaticObjectRecord& record)
    {
        // Goes by the boxes alone and ignores the object lists, which makes it an independent
        // check on where the tree put a record.
        for (const auto& pChild : node.GetChildren())
        {
            const D3DXVECTOR3 &lo = pChild->GetMin(), &hi = pChild->GetMax();
            // Limits are inclusive: in a 0 to 10 root, a box from 5 to 6 belongs to the 5 to 10
            // half. One from 4 to 6 fits neither half, and the parent is returned.
            if (record.boundsMin.x >= lo.x && record.boundsMin.y >= lo.y && record.boundsMin.z >= lo.z &&
                record.boundsMax.x <= hi.x && record.boundsMax.y <= hi.y && record.boundsMax.z <= hi.z)
                return Deepest(*pChild, record);
        }
        return node;
    }

    RecordingDevice m_Device;
    StaticScene m_Scene;
};
} // namespace

TEST_F(OctreeManagerTest, CulledSetsFollowTheBoxesOverCamerasDepthsAndKinds)
{
    AddRandomBoxes(m_Scene, 120, 400.0f, 7);
    COctreeManager octree(&m_Scene);
    struct View
    {
        const char* name;
        D3DXVECTOR3 eye, target;
    };
    const View views[] = {
        {"over the middle", {0, -500, 300}, {0, 0, 0}},
        {"low at a corner", {-450, -450, 20}, {0, 0, 10}},
        {"looking out", {0, 0, 50}, {1000, 0, 50}},
        {"close in", {100, 100, 20}, {150, 120, 10}},
        {"far above, down", {0, -1, 900}, {0, 0, 0}},
    };
    int nDeepCulled = 0, nDeepOutside = 0;
    for (const int nKind : {int(StaticOctreeNode::kOctree), int(StaticOctreeNode::kQuadtree)})
        for (const int nDepth : {0, 2, 4})
        {
            octree.Build(nKind, nDepth);
            ASSERT_EQ(octree.GetStaticObjects().size(), 120u);
            const int nLeaves = StaticOctreeNode::GetChildCount(nKind);
            // A full tree is expected, empty cells included: each level has nLeaves times the
            // nodes of the one above. An octree of depth 2 has 1 + 8 + 64 = 73 nodes, a quadtree
            // of depth 4 has 1 + 4 + 16 + 64 + 256 = 341.
            int nExpectedNodes = 1, nLevel = 1;
            for (int d = 0; d < nDepth; ++d)
                nExpectedNodes += (nLevel *= nLeaves);
            EXPECT_EQ(NodeCount(octree.GetRoot()), nExpectedNodes);
            for (const View& view : views)
            {
                SCOPED_TRACE(testing::Message() << view.name << ", kind " << nKind << ", depth " << nDepth);
                Camera camera("Eye");
                // Cull takes no camera: it works with the one applied last, as does
                // GetCurrentFrustumPlanes, so both see the same frustum.
                ApplyCamera(camera, view.eye, view.target);
                const D3DXPLANE* pPlanes = Camera::GetCurrentFrustumPlanes();
                octree.Cull();
                int nCulled = 0, nOutside = 0;
                for (const auto& pRecord : octree.GetStaticObjects())
                {
                    const bool bCulled = pRecord->pObject->IsOctreeCulled();
                    const bool bSeen = BoxMayBeVisible(pRecord->boundsMin, pRecord->boundsMax, pPlanes);
                    // Never culls what may be seen; culls what its deepest box
                    // says is out.
                    EXPECT_FALSE(bCulled && bSeen) << pRecord->pObject->GetName();
                    // An object shares the verdict of the smallest node box that holds it whole.
                    // That box is at least as large as the object's own, so an object outside the
                    // frustum may stay unculled, but one that may be seen is not culled.
                    const StaticOctreeNode& node = Deepest(octree.GetRoot(), *pRecord);
                    EXPECT_EQ(bCulled, !BoxMayBeVisible(node.GetMin(), node.GetMax(), pPlanes))
                        << pRecord->pObject->GetName();
                    nCulled += bCulled;
                    nOutside += !bSeen;
                }
                EXPECT_EQ(octree.GetCulledCount(), nCulled);
                if (nDepth == 0)
                {
                    EXPECT_TRUE(nCulled == 0 || nCulled == 120) << "the root alone culls all or nothing";
                }
                else if (nDepth == 4)
                    nDeepCulled += nCulled, nDeepOutside += nOutside;
            }
        }
    // More than half is asked, not all: with 100 boxes outside, 51 culled would pass. Boxes
    // crossing a split high in the tree are judged by a large node and can survive.
    EXPECT_GT(nDeepCulled * 2, nDeepOutside) << "deep trees cull most of what lies outside";
}

TEST_F(OctreeManagerTest, ABoxAcrossASplitStaysInTheParentOneTouchingItGoesToThatSide)
{
    // Low and High set the root box to 0 to 10, which puts the splits at 5. Across spans x 4 to 6
    // and fits no child; Touching begins and Below ends exactly at 5.
    m_Scene.Add("Low", {0, 0, 0}, {1, 1, 1});
    m_Scene.Add("High", {9, 9, 9}, {10, 10, 10});
    GeomObject* pAcross = m_Scene.Add("Across", {4, 6, 6}, {6, 7, 7});
    GeomObject* pTouching = m_Scene.Add("Touching", {5, 5, 5}, {6, 6, 6});
    GeomObject* pBelow = m_Scene.Add("Below", {2, 2, 2}, {5, 5, 5});
    COctreeManager octree(&m_Scene);
    octree.Build(StaticOctreeNode::kOctree, 1);
    // Held across the later builds, so Build has to refill the same root object rather than
    // replace it.
    const StaticOctreeNode& root = octree.GetRoot();
    EXPECT_EQ(root.GetMin(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(root.GetMax(), D3DXVECTOR3(10, 10, 10));
    // Lists overlap: a record in a child is in the root's list as well, so these five include
    // Touching and Below.
    EXPECT_EQ(root.GetObjects().size(), 5u) << "the root holds every record";
    ASSERT_EQ(root.GetChildren().size(), 8u);
    const auto& children = root.GetChildren();
    // Child 1 is the high half in x, y and z; child 6 the low half.
    EXPECT_EQ(children[1]->GetMin(), D3DXVECTOR3(5, 5, 5));
    EXPECT_EQ(children[6]->GetMax(), D3DXVECTOR3(5, 5, 5));
    // Child 0 is low in x and high in y and z; child 7 is the reverse. The checks that index
    // children rely on this numbering.
    EXPECT_EQ(children[0]->GetMin(), D3DXVECTOR3(0, 5, 5));
    EXPECT_EQ(children[7]->GetMin(), D3DXVECTOR3(5, 0, 0));
    EXPECT_TRUE(InNode(*children[1], pTouching));
    EXPECT_TRUE(InNode(*children[6], pBelow));
    for (const auto& pChild : children)
        EXPECT_FALSE(InNode(*pChild, pAcross));
    EXPECT_EQ(children[1]->GetCorners()[0], D3DXVECTOR3(5, 5, 5));
    EXPECT_EQ(children[1]->GetCorners()[1], D3DXVECTOR3(10, 10, 10));

    octree.Build(StaticOctreeNode::kQuadtree, 1);
    ASSERT_EQ(root.GetChildren().size(), 4u);
    EXPECT_EQ(root.GetChildren()[1]->GetMin(), D3DXVECTOR3(5, 5, 0)) << "a quadtree keeps the whole z range";
    EXPECT_EQ(root.GetChildren()[1]->GetMax(), D3DXVECTOR3(10, 10, 10));
    EXPECT_TRUE(InNode(*root.GetChildren()[1], pTouching));
    // Depth 4 is asked for and ignored, since a kind that is neither octree nor quadtree is not
    // split.
    octree.Build(3, 4);
    EXPECT_TRUE(root.GetChildren().empty()) << "another kind builds the root alone";
}

TEST_F(OctreeManagerTest, DynamicAndDestroyedObjectsLeaveEveryNode)
{
    AddRandomBoxes(m_Scene, 40, 100.0f, 3);
    GeomObject* pParent = m_Scene.Add("Parent", {0, 0, 0}, {1, 1, 1});
    GeomObject* pChild = m_Scene.Add(BoxObject("Child", {2, 2, 2}, {3, 3, 3}), pParent);
    COctreeManager octree(&m_Scene);
    octree.Build(StaticOctreeNode::kOctree, 3);
    ASSERT_EQ(octree.GetStaticObjects().size(), 42u);
    ASSERT_TRUE(InAnyNode(octree.GetRoot(), pChild));
    // Set by hand, so that the check below shows MakeDynamic clearing the flag and not a flag that
    // was never set.
    pChild->SetOctreeCulled(true);

    // The octree is not called here; the object has to reach it through the link it got from the
    // build.
    pParent->MakeDynamic();
    EXPECT_EQ(octree.GetStaticObjects().size(), 40u) << "the child goes with its parent";
    EXPECT_FALSE(InAnyNode(octree.GetRoot(), pParent));
    EXPECT_FALSE(InAnyNode(octree.GetRoot(), pChild));
    EXPECT_FALSE(pChild->IsStatic());
    EXPECT_FALSE(pChild->IsOctreeCulled());

    GeomObject* pGone = m_Scene.FindGeomObject("Box1005");
    ASSERT_TRUE(InAnyNode(octree.GetRoot(), pGone));
    m_Scene.Remove("Box1005");
    EXPECT_EQ(octree.GetStaticObjects().size(), 39u);
    EXPECT_FALSE(InAnyNode(octree.GetRoot(), pGone));
    Camera camera("Eye");
    ApplyCamera(camera, {0, -300, 50}, {0, 0, 0});
    octree.Cull();
    octree.RemoveStaticObject(pParent);
    EXPECT_EQ(octree.GetStaticObjects().size(), 39u) << "an object without a record changes nothing";
}

TEST_F(OctreeManagerTest, CollectionLeavesSkinnedBillboardExcludedAndMovingObjectsDynamic)
{
    // Body names Arm as a bone, so Arm moves, and Hand moves as its child. Nobody is a bone name
    // without an object, which collection has to bear.
    m_Scene.Add("Arm", {0, 0, 0}, {1, 1, 1});
    GeomObject* pHand = m_Scene.Add(BoxObject("Hand", {1, 1, 1}, {2, 2, 2}), m_Scene.FindGeomObject("Arm"));
    GeomObject* pBody = m_Scene.Add(BoxObject("Body", {0, 0, 0}, {3, 3, 3}, {"Arm", "Nobody"}));
    // If Body were not skinned, its staying dynamic would say nothing about bones.
    ASSERT_GT(pBody->GetMesh(0)->GetBoneCount(), 0u);
    GeomObject* pSign = m_Scene.Add("Sign", {5, 5, 5}, {6, 6, 6});
    pSign->SetBillboard(true);
    GeomObject* pGate = m_Scene.Add("Gate", {7, 7, 7}, {8, 8, 8});
    GeomObject* pWall = m_Scene.Add("Wall", {9, 9, 9}, {10, 10, 10});
    GeomObject* pEmpty = m_Scene.Add(ScenePack::GeomObject());
    ASSERT_EQ(pEmpty->GetName(), "");
    GeomObject* pStone = m_Scene.Add("Stone", {4, 4, 4}, {5, 5, 5});

    COctreeManager octree(&m_Scene);
    // Exclusions go in before Build, which is when the static objects are collected; one is given
    // by pointer and one by name.
    octree.AddExcludedStaticObject(pGate);
    octree.AddExcludedStaticObject(std::string("Wall"));
    {
        LogCapture log;
        octree.AddExcludedStaticObject(std::string("Nowhere"));
        EXPECT_EQ(log.Messages(), "Error at function COctreeManager::AddExcludedStaticObject no object with name Nowhere\n");
    }
    octree.Build(StaticOctreeNode::kOctree, 2);
    // The control: an ordinary object does turn static, so the dynamic ones were left out for
    // their own reasons.
    EXPECT_TRUE(pStone->IsStatic());
    for (const GeomObject* p : {pHand, pBody, pSign, pGate, pWall, pEmpty})
    {
        SCOPED_TRACE(p->GetName());
        EXPECT_FALSE(p->IsStatic());
        EXPECT_FALSE(InAnyNode(octree.GetRoot(), p));
    }
    EXPECT_FALSE(m_Scene.FindGeomObject("Arm")->IsStatic()) << "a bone and what hangs below it move";
    ASSERT_EQ(octree.GetStaticObjects().size(), 1u);
    for (GeomObject* p : m_Scene.GetGeomObjects())
        EXPECT_EQ(p->GetOctree(), &octree) << "every object is linked";

    // A second build records each object once.
    octree.Build(StaticOctreeNode::kOctree, 2);
    EXPECT_EQ(octree.GetStaticObjects().size(), 1u);
    EXPECT_EQ(octree.GetRoot().GetObjects().size(), 1u);
}

TEST_F(OctreeManagerTest, SwitchingOffDrawsEverythingAndNothingIsCulledWithoutObjects)
{
    COctreeManager empty(&m_Scene);
    Camera camera("Eye");
    // Looks away from the origin along -y, so boxes near the origin are behind it. The camera
    // stays applied for both trees in this test.
    ApplyCamera(camera, {0, -100, 0}, {0, -200, 0});
    empty.Build(StaticOctreeNode::kOctree, 3);
    empty.Cull();
    EXPECT_EQ(empty.GetCulledCount(), 0);
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    // The overlay is one shared instance: it is emptied before each count and again at the end, so
    // no lines leak into other checks.
    overlay.ResetFrame();
    empty.DrawStatistics();
    EXPECT_EQ(overlay.GetWorldLines().GetVertices().size(), 0u) << "an empty tree draws no box";

    AddRandomBoxes(m_Scene, 30, 50.0f, 11);
    COctreeManager octree(&m_Scene);
    octree.Build(StaticOctreeNode::kOctree, 2);
    octree.Cull();
    EXPECT_EQ(octree.GetCulledCount(), 30) << "everything lies behind the camera";
    // Disabling clears what the last Cull marked, without waiting for another Cull.
    octree.SetEnabled(false);
    EXPECT_EQ(octree.GetCulledCount(), 0);
    octree.Cull();
    EXPECT_EQ(octree.GetCulledCount(), 0) << "a disabled tree culls nothing";
    octree.SetEnabled(true);
    octree.Cull();
    EXPECT_EQ(octree.GetCulledCount(), 30);
    octree.ClearCulled();
    EXPECT_EQ(octree.GetCulledCount(), 0);

    // A setting of the meshes, apart from the tree's own culling: it is passed on to the meshes of
    // the static objects.
    octree.SetMeshFrustumTest(false);
    for (const auto& pRecord : octree.GetStaticObjects())
        EXPECT_FALSE(pRecord->pObject->GetMesh(0)->IsCullingEnabled());
    octree.SetMeshFrustumTest(true);
    EXPECT_TRUE(octree.GetStaticObjects()[0]->pObject->GetMesh(0)->IsCullingEnabled());

    overlay.ResetFrame();
    octree.DrawStatistics();
    // Twelve edges per object box and per empty leaf.
    EXPECT_EQ(overlay.GetWorldLines().GetVertices().size() % 24, 0u);
    // Each edge takes two vertices, so a box is 12 * 2 = 24 and 30 boxes are at least 720; empty
    // leaves add further multiples of 24.
    EXPECT_GE(overlay.GetWorldLines().GetVertices().size(), 30u * 24u);
    overlay.ResetFrame();
}

TEST_F(OctreeManagerTest, LogListsTheStaticObjectsAndBoundsOfAnObjectWithoutMeshes)
{
    m_Scene.Add("Gate", {0, 0, 0}, {1, 1, 1});
    m_Scene.Add("Tower", {3, 3, 3}, {4, 4, 4});
    COctreeManager octree(&m_Scene);
    octree.Build(StaticOctreeNode::kOctree, 1);
    {
        LogCapture log;
        octree.LogStaticObjects();
        const std::string rule = "==================================================\n";
        EXPECT_EQ(log.Messages(), rule + "= Scene static objects (2)\n"
                                     "(   1) Static object: \"Gate\"\n"
                                     "(   2) Static object: \"Tower\"\n" +
                                  rule);
    }
    // A record whose object lost its meshes is boxed at the origin.
    GeomObject* pTower = m_Scene.FindGeomObject("Tower");
    pTower->RemoveMesh(pTower->GetMesh(0));
    LogCapture log;
    // Rebuild keeps Tower's record at index 1 although the mesh is gone, and logs the failure to
    // box it.
    octree.Rebuild(StaticOctreeNode::kOctree, 1);
    EXPECT_EQ(log.Messages(),
              "Error while updating bounding points for static object Tower, object doesn't contain meshes.\n");
    EXPECT_EQ(octree.GetStaticObjects()[1]->boundsMax, D3DXVECTOR3(0, 0, 0));
    // The maximum was 4 in each axis with Tower. Its box is now the point 0, inside Gate's 0 to 1,
    // so Gate alone sets the root.
    EXPECT_EQ(octree.GetRoot().GetMax(), D3DXVECTOR3(1, 1, 1));
}
