// Geometry objects from pack messages, their clones, their parts' sort
// keys, and drawing a part on the recording device: culling, overrides,
// lights and the debug overlay; an opaque object and transparent ones, one
// with blend overrides, blended by the queue on the real device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <memory>
#include <set>

#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/MaterialScene.h"
#include "Engine/Scene/Camera.h"
#include "Graphics/SimpleMesh.h"
#include "Support/SuiteDevice.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/Light.h"
#include "Engine/Scene/LightList.h"
#include "Scene/Geometry/SoftwareMesh.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"

namespace
{
using namespace MeshTest;

// A 2 × 2 × 0 grid of one face pair per frame; frames at 0, 33, 66, … ms.
ScenePack::GeomObject PackObject(const std::string& name, int nFrames, int nMeshes, DWORD fvf = 0x112)
{
    // The default 0x112 is position, normal and one texture set. Another format takes the branch
    // that packs the vertices by hand, which gives the object a vertex buffer of a different kind.
    ScenePack::GeomObject message;
    message.mutable_object()->set_name(name);
    for (int f = 0; f < nFrames; ++f)
    {
        ScenePack::MeshFrame* pFrame = message.add_meshframe();
        // A single frame is stamped 33 ms and several start at 0: one frame gives 33, three give
        // 0, 33 and 66.
        pFrame->set_time(33 * f + (nFrames == 1 ? 33 : 0));
        for (int m = 0; m < nMeshes; ++m)
        {
            IndexedMesh grid = Grid(2);
            // Mesh m lies flat at z = m, so two meshes are two floors one unit apart and the
            // object's box is a unit cube.
            for (D3DXVECTOR3& p : grid.positions)
                p.z = float(m);
            ScenePack::Mesh mesh = StaticMessage(grid);
            if (fvf != 0x112)
            {
                // Position and one texture set only.
                std::string bytes;
                for (const D3DXVECTOR3& p : grid.positions)
                {
                    // Five floats per vertex, with x and y used again as texture coordinates. The
                    // layout has to match the format passed on, or the reader would step through
                    // the bytes with the wrong stride.
                    const float v[5] = {p.x, p.y, p.z, p.x, p.y};
                    bytes.append(reinterpret_cast<const char*>(v), sizeof v);
                }
                mesh =
                    Message(fvf, int(grid.positions.size()), bytes, int(grid.indices.size()), IndexBytes(grid.indices));
            }
            *pFrame->add_mesh() = mesh;
        }
    }
    return message;
}

// Counts how often an object asks to be dropped, which is how the tests see whether MakeDynamic
// reached the octree.
class Octree : public IGeomObjectOctree
{
public:
    void DropObject(GeomObject*) override { ++m_nDrops; }
    void ForgetObject(GeomObject*) override {}
    int m_nDrops = 0;
};

class GeomObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The state cache is one for the program, so it is pointed at this test's device before
        // any object makes buffers or sets states.
        CDeviceStateCache::Instance().SetDevice(&m_Device);
        D3DXMatrixIdentity(&m_Identity);
    }
    // The shared buffers made on the recording device go with it.
    void TearDown() override
    {
        // The objects of the test body are already gone here, while m_Device still exists.
        // Releasing has to come before the cache forgets the device.
        CDeviceStateCache::Instance().ReleaseDeviceObjects();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    void Place(Object& object, float x, float y, float z)
    {
        // Setting the position alone changes only the local matrix. Update carries it into the
        // world matrix, which culling, sorting and picking work from; with an identity parent the
        // two are equal.
        object.SetLocalPosition(x, y, z);
        object.Update(m_Identity, nullptr);
    }

    RecordingDevice m_Device;
    FakeScene m_Scene;
    D3DXMATRIX m_Identity;
};
} // namespace

TEST_F(GeomObjectTest, PackObjectsByMeshFrameCount)
{
    GeomObject one(PackObject("One", 1, 2), &m_Scene);
    EXPECT_EQ(one.GetMeshCount(), 2);
    EXPECT_TRUE(one.GetKeyTimes().empty()) << "one frame at 33 ms has no key times";
    EXPECT_EQ(one.GetMesh(1)->GetOwner(), &one);
    EXPECT_EQ(one.GetMesh(1)->GetMeshIndex(), 1u);
    EXPECT_EQ(one.GetLocalBoundsMin(), D3DXVECTOR3(0, 0, 0));
    // Mesh 1 at z = 1 gives the box its height. The counts below follow from 2 meshes of 4
    // vertices and 2 triangles each.
    EXPECT_EQ(one.GetLocalBoundsMax(), D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(one.GetPartCount(), 2);
    EXPECT_EQ(one.GetType(), 0);
    EXPECT_EQ(one.GetVertexCount(), 8u);
    EXPECT_EQ(one.GetFaceCount(), 4u);

    GeomObject three(PackObject("Three", 3, 2), &m_Scene);
    EXPECT_EQ(three.GetMeshCount(), 2) << "the meshes of frame 0";
    // Milliseconds in the message become seconds here: 33 is 0.033.
    EXPECT_EQ(three.GetKeyTimes(), std::vector<float>({0.0f, 0.033f, 0.066f}));
    ASSERT_EQ(three.GetMeshKeyFrameCount(), 3);
    for (int k = 0; k < 3; ++k)
    {
        const MeshKeyFrame& key = *three.GetMeshKeyFrame(k);
        EXPECT_FLOAT_EQ(key.fTime, three.GetKeyTimes()[k]);
        ASSERT_EQ(key.meshes.size(), 2u) << "a software mesh per mesh";
        EXPECT_EQ(key.meshes[1]->GetVertexCount(), 4u);
        // The last vertex of the upper mesh is its far corner, so this shows both that the grid
        // was read in order and that the second mesh was not mixed up with the first.
        EXPECT_EQ(key.meshes[1]->GetVertices()[3].position, D3DXVECTOR3(1, 1, 1));
    }
    EXPECT_EQ(one.GetMeshKeyFrameCount(), 0);
    EXPECT_EQ(one.GetMeshKeyFrame(0), nullptr);

    GeomObject none(PackObject("None", 0, 0), &m_Scene);
    EXPECT_EQ(none.GetMeshCount(), 0);
    EXPECT_EQ(none.GetPartCount(), 0);
    EXPECT_FALSE(none.HasTransparentParts());
    // With no mesh to grow it, the box keeps its inverted start values, the minimum above the
    // maximum. Such a box lies in no frustum.
    EXPECT_EQ(none.GetLocalBoundsMin(), D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(none.GetLocalBoundsMax(), D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    EXPECT_FALSE(none.IsInFrustum(true));
}

TEST_F(GeomObjectTest, ARecursiveCloneTakesGeometryChildrenOnlyAndIsDynamic)
{
    Object root("Root");
    // The objects to be deleted by hand are on the heap, while the lamp and the camera are locals.
    // That difference decides the clean-up at the end of the test.
    auto* pGate = new GeomObject(PackObject("Gate", 1, 1), &m_Scene);
    root.AddChild(pGate);
    auto* pBar = new GeomObject(PackObject("Bar", 1, 1), &m_Scene);
    Light lamp("Lamp");
    Camera eye("Eye");
    pGate->AddChild(pBar);
    pGate->AddChild(&lamp);
    pGate->AddChild(&eye);
    Octree octree;
    pGate->SetOctree(&octree);
    pGate->SetStatic(true);
    pGate->SetAmbientOverride(0x123456);
    pGate->GetPart(0);

    // A null parent puts the copy beside its source, under the same root. The suffix is added to
    // the name of each cloned object, so Bar becomes Bar_2.
    GeomObject* pCopy = pGate->Clone("_2", nullptr, nullptr, false, false, true, true);
    EXPECT_EQ(pCopy->GetName(), "Gate_2");
    EXPECT_EQ(pCopy->GetParent(), &root);
    ASSERT_EQ(pCopy->GetChildren().size(), 1u) << "lights and cameras are not cloned";
    auto* pBarCopy = static_cast<GeomObject*>(pCopy->GetChildren()[0]);
    EXPECT_EQ(pBarCopy->GetName(), "Bar_2");
    // The copy has a mesh object of its own, held once and owned by the copy, even though the
    // vertex buffer behind it is shared with the source.
    EXPECT_EQ(pCopy->GetMesh(0)->GetReferenceCount(), 1);
    EXPECT_NE(pCopy->GetMesh(0), pGate->GetMesh(0));
    EXPECT_EQ(pCopy->GetMesh(0)->GetOwner(), pCopy);
    EXPECT_EQ(pCopy->GetMesh(0)->GetVertexBuffer(), pGate->GetMesh(0)->GetVertexBuffer()) << "shared buffers";
    EXPECT_EQ(pCopy->GetAmbientOverride(), 0x123456u);
    EXPECT_FALSE(pCopy->IsStatic()) << "a clone is dynamic";
    EXPECT_EQ(pCopy->GetOctree(), nullptr);
    // The copy was never entered in the octree, so making it dynamic again must not drop anything.
    // The source does so further down and the count goes to 1.
    pCopy->MakeDynamic();
    EXPECT_EQ(octree.m_nDrops, 0);

    GeomObject* pOwnBuffers = pGate->CloneNamed("Fog", nullptr, &root, false, true, true, false);
    EXPECT_EQ(pOwnBuffers->GetName(), "Fog");
    EXPECT_TRUE(pOwnBuffers->GetChildren().empty());
    EXPECT_NE(pOwnBuffers->GetMesh(0)->GetVertexBuffer(), pGate->GetMesh(0)->GetVertexBuffer());

    pGate->MakeDynamic();
    EXPECT_EQ(octree.m_nDrops, 1);
    // The second argument passes the change on to the children, which is why Bar is asked and not
    // Gate.
    pGate->SetVisible(false, true);
    EXPECT_FALSE(pBar->IsVisible());
    // Child copies are deleted before their parents. The lamp and the camera leave the tree before
    // Gate is deleted, since they are locals and end with the scope.
    delete pOwnBuffers;
    delete pBarCopy;
    delete pCopy;
    pGate->RemoveChild(&lamp);
    pGate->RemoveChild(&eye);
    delete pBar;
    delete pGate;
}

TEST_F(GeomObjectTest, ARecursiveCloneIntoItsOwnTreeCopiesTheTreeAsItWas)
{
    // Attached below the source or one of its descendants, the copy is one of
    // the children the clone walks: it must not be cloned again.
    const struct
    {
        const char* pszParent;
        bool bChild; // below the child, else below the source itself
    } rows[] = {{"the source", false}, {"its child", true}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszParent);
        GeomObject gate(PackObject("Gate", 1, 1), &m_Scene);
        GeomObject bar(PackObject("Bar", 1, 1), &m_Scene);
        gate.AddChild(&bar);
        // Both branches of the conditional need one common type, hence the cast of the first.
        Object* pParent = row.bChild ? static_cast<Object*>(&bar) : &gate;

        GeomObject* pCopy = gate.Clone("_2", nullptr, pParent, false, false, true, true);
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(pCopy->GetParent(), pParent);
        ASSERT_EQ(pCopy->GetChildren().size(), 1u);
        GeomObject* pBarCopy = static_cast<GeomObject*>(pCopy->GetChildren()[0]);
        EXPECT_EQ(pBarCopy->GetName(), "Bar_2");
        EXPECT_TRUE(pBarCopy->GetChildren().empty()) << "the copy of the child copies it as it was";
        // The source's own list grows only when the copy hangs directly below it: Bar and the copy
        // make 2. Below Bar, Gate keeps 1 and Bar gains 1.
        EXPECT_EQ(gate.GetChildren().size(), row.bChild ? 1u : 2u);
        EXPECT_EQ(bar.GetChildren().size(), row.bChild ? 1u : 0u);
        // Removed while gate and bar still exist, as the copies hang in their tree.
        delete pBarCopy;
        delete pCopy;
    }
}

TEST_F(GeomObjectTest, IntersectGivesTheNearestHitOverTheMeshes)
{
    // Mesh 0 covers 0..1 at z = 0, mesh 1 the same at z = 1; the object
    // stands at (10, 0, 0).
    GeomObject object(PackObject("Floors", 1, 2), &m_Scene);
    Place(object, 10, 0, 0);
    const struct
    {
        // The object stands at x = 10, so a ray at 10.5 meets the grid at a local 0.5 and the hit
        // must come back in world space. One direction has length 2, which must not shift the hit
        // point.
        const char* name;
        D3DXVECTOR3 start, direction;
        bool bHit;
        D3DXVECTOR3 point;
    } rows[] = {
        {"from above: the upper mesh", {10.5f, 0.5f, 5}, {0, 0, -1}, true, {10.5f, 0.5f, 1}},
        {"from below: the lower mesh", {10.5f, 0.5f, -5}, {0, 0, 2}, true, {10.5f, 0.5f, 0}},
        {"from between, upwards", {10.25f, 0.5f, 0.5f}, {0, 0, 1}, true, {10.25f, 0.5f, 1}},
        {"beside the object", {12, 0.5f, 5}, {0, 0, -1}, false, {}},
        {"pointing away", {10.5f, 0.5f, 5}, {0, 0, 1}, false, {}},
    };
    // The same rays run twice, first over the plain triangles and then through the octrees of the
    // software copies, and must give the same answers.
    for (bool bOctree : {false, true})
    {
        if (bOctree)
            object.BuildSoftwareCopies();
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + (bOctree ? " through the octrees" : ""));
            // A value no ray can hit. On a miss the output has to be left alone, so the same
            // numbers are expected afterwards.
            D3DXVECTOR3 point(-7, -7, -7);
            ASSERT_EQ(object.Intersect(point, row.start, row.direction), row.bHit);
            const D3DXVECTOR3 expected = row.bHit ? row.point : D3DXVECTOR3(-7, -7, -7);
            EXPECT_NEAR(point.x, expected.x, 1e-5f);
            EXPECT_NEAR(point.y, expected.y, 1e-5f);
            EXPECT_NEAR(point.z, expected.z, 1e-5f);
        }
    }
    // Shows that the second pass really had an octree to go through and did not just repeat the
    // first.
    EXPECT_FALSE(object.GetMesh(1)->GetOctree().IsEmpty());
    D3DXVECTOR3 point;
    EXPECT_FALSE(GeomObject("Empty").Intersect(point, D3DXVECTOR3(0, 0, 5), D3DXVECTOR3(0, 0, -1)));
}

// The group key comes first: opaque parts are grouped by vertex buffer, and transparent ones share
// the last group. Within a group the depth key rises, and the mesh index breaks ties.
TEST_F(GeomObjectTest, PartsSortByBufferGroupDistanceAndIndex)
{
    Camera camera("Camera");
    ApplyCameraOnMinusY(camera);
    GeomObject nearA(PackObject("NearA", 1, 2), &m_Scene), farA(PackObject("FarA", 1, 1), &m_Scene),
        other(PackObject("Other", 1, 1, 0x102), &m_Scene), glassNear(PackObject("Glass5", 1, 1), &m_Scene),
        glassFar(PackObject("Glass10", 1, 1), &m_Scene), lost(PackObject("Lost", 1, 1), &m_Scene);
    Place(nearA, 0, -90, 0);
    Place(farA, 0, 0, 0);
    Place(other, 0, -95, 0);
    Place(glassNear, 0, -95, 0);
    Place(glassFar, 0, -90, 0);
    // A distance that is not a number would break the ordering a sort relies on. It counts as 0,
    // which puts this part at the front of its group.
    Place(lost, NAN, 0, 0);
    glassNear.GetMesh(0)->SetTransparent(true);
    glassFar.GetMesh(0)->SetTransparent(true);
    RenderQueue queue;
    // Added in an order unlike the expected one, so that sorting has something to do.
    for (GeomObject* p : {&glassNear, &farA, &nearA, &glassFar, &other, &lost})
        queue.Add(*p);
    // Sort only compares stored keys, so they have to be brought up to date with the camera and
    // the positions first.
    queue.UpdateSortKeys();
    queue.Sort();

    // Other is just 5 units from the camera, yet it follows FarA at 100, because its buffer has a
    // later group key. Glass at 10 comes before glass at 5, as transparent parts go far to near.
    const std::vector<RenderQueueObjectPart*> expected = {lost.GetPart(0),     nearA.GetPart(0), nearA.GetPart(1),
                                                          farA.GetPart(0),     other.GetPart(0), glassFar.GetPart(0),
                                                          glassNear.GetPart(0)};
    ASSERT_EQ(queue.GetCount(), int(expected.size()));
    for (int i = 0; i < queue.GetCount(); ++i)
        EXPECT_EQ(queue.GetPart(i), expected[i]) << "position " << i;
    EXPECT_EQ(nearA.GetPart(0)->GetGroupKey(), farA.GetPart(0)->GetGroupKey()) << "one shared vertex buffer";
    EXPECT_EQ(other.GetPart(0)->GetGroupKey(), farA.GetPart(0)->GetGroupKey() + 1) << "a new buffer, seen later";
    EXPECT_EQ(glassFar.GetPart(0)->GetGroupKey(), RenderQueueObjectPart::kTransparentGroup);
    // Mesh 1 adds 0.0001 to the distance of 10. Floats of that size lie about 1e-6 apart, which
    // explains the tolerance.
    EXPECT_NEAR(nearA.GetPart(1)->GetDepthKey() - nearA.GetPart(0)->GetDepthKey(), 0.0001f, 2e-6f);
    EXPECT_EQ(lost.GetPart(0)->GetDepthKey(), 0.0f) << "a NaN distance counts 0";
    // Transparent parts store the negated distance, so the same rising sort gives far first: −10
    // comes before −5.
    EXPECT_FLOAT_EQ(glassFar.GetPart(0)->GetDepthKey(), -10.0f);

    // Removing mesh 0 also takes its part out of the queue and moves the other mesh down to index
    // 0. Part and mesh must agree on the new number.
    nearA.RemoveMesh(nearA.GetMesh(0));
    EXPECT_EQ(queue.GetCount(), int(expected.size()) - 1) << "the removed mesh's part leaves the queue";
    EXPECT_EQ(nearA.GetPartCount(), 1);
    EXPECT_EQ(static_cast<GeomObjectPart*>(nearA.GetPart(0))->GetMeshIndex(), 0u);
    EXPECT_EQ(nearA.GetMesh(0)->GetMeshIndex(), 0u);
}

TEST_F(GeomObjectTest, WithoutAnAppliedCameraEveryDistanceIsZero)
{
    {
        // A deleted camera is no longer the applied one.
        Camera gone("Gone");
        // Applied in an inner scope so that its destructor runs before the sorting. Were it still
        // the current camera, the sort keys would read a dead object.
        ApplyCameraOnMinusY(gone);
    }
    ASSERT_EQ(Camera::GetCurrentCamera(), nullptr);
    GeomObject pair(PackObject("Pair", 1, 2), &m_Scene), glass(PackObject("Glass", 1, 1), &m_Scene);
    // Both objects stand away from the origin, so a distance measured from there would not come
    // out as 0.
    Place(pair, 0, -90, 0);
    Place(glass, 50, 0, 0);
    glass.GetMesh(0)->SetTransparent(true);
    RenderQueue queue;
    queue.Add(pair);
    queue.Add(glass);
    queue.UpdateSortKeys();
    EXPECT_EQ(pair.GetPart(0)->GetDepthKey(), 0.0f);
    EXPECT_FLOAT_EQ(pair.GetPart(1)->GetDepthKey(), 0.0001f) << "only the index tie-break";
    EXPECT_EQ(glass.GetPart(0)->GetDepthKey(), 0.0f);
}

// The object holds one plain mesh and one with blend weights. Both switch to skinned, but only the
// second has the data for a bone buffer.
TEST_F(GeomObjectTest, SkinningSwitchesEveryMeshAndOnlyBlendedOnesGetABoneStream)
{
    ScenePack::GeomObject message = PackObject("Bar", 1, 1);
    *message.mutable_meshframe(0)->add_mesh() = BlendedBar({"A", "B"});
    GeomObject bar(message, &m_Scene);
    ASSERT_EQ(bar.GetMeshCount(), 2);
    EXPECT_FALSE(bar.IsSkinned());
    bar.SetSkinned(true);
    EXPECT_TRUE(bar.IsSkinned());
    EXPECT_EQ(bar.GetMesh(0)->GetBoneBuffer(), nullptr) << "a plain mesh has no bone data";
    EXPECT_NE(bar.GetMesh(1)->GetBoneBuffer(), nullptr);
    EXPECT_FALSE(bar.GetMesh(1)->IsCullingEnabled()) << "the box bounds the bind pose only";
    bar.SetSkinned(false);
    EXPECT_FALSE(bar.IsSkinned());
    // The higher index goes first, because removing a mesh renumbers those behind it.
    bar.RemoveMesh(bar.GetMesh(1));
    bar.RemoveMesh(bar.GetMesh(0));
    EXPECT_TRUE(bar.IsSkinned()) << "true without meshes";
}

TEST_F(GeomObjectTest, TrianglesSortByDistanceFromAWorldPoint)
{
    ScenePack::GeomObject message;
    message.mutable_object()->set_name("Floor");
    ScenePack::MeshFrame& frame = *message.add_meshframe();
    frame.set_time(33);
    *frame.add_mesh() = StaticMessage(Grid(3));
    GeomObject floor(message, &m_Scene);
    // In local space the point (100, 0, 0) is (0, 0, 0), so the expected order can be read
    // straight from the lengths of the stored positions.
    Place(floor, 100, 0, 0);
    // The world point is the local origin: the sorted means from it rise
    // (fall), where ignoring the world matrix would order them by x alone.
    auto means = [&]()
    {
        // Returns the mean distance of the three corners from the local origin for each triangle,
        // in the order the index buffer now has. A 3 × 3 grid has 8 triangles.
        const Mesh& mesh = *floor.GetMesh(0);
        const auto* pIndices = static_cast<const uint16_t*>(mesh.GetIndexBuffer()->GetData());
        const auto* pVertices = static_cast<const uint8_t*>(mesh.GetVertexBuffer()->GetData());
        const UINT nStride = mesh.GetVertexBuffer()->GetStride();
        std::vector<float> result;
        for (int t = 0; t < 8; ++t)
        {
            float fSum = 0;
            for (int c = 0; c < 3; ++c)
            {
                D3DXVECTOR3 p;
                // The position is the first thing in each vertex, so the index times the stride
                // finds it. Copying avoids reading the raw bytes through a pointer of another
                // type.
                std::memcpy(&p, pVertices + size_t(pIndices[t * 3 + c]) * nStride, sizeof p);
                fSum += D3DXVec3Length(&p);
            }
            result.push_back(fSum / 3);
        }
        return result;
    };
    floor.SortTrianglesByDistance(D3DXVECTOR3(100, 0, 0), false);
    std::vector<float> nearFirst = means();
    EXPECT_TRUE(std::is_sorted(nearFirst.begin(), nearFirst.end()));
    // If all the means were equal, any order would count as sorted; this rules that out.
    EXPECT_LT(nearFirst.front(), nearFirst.back());
    floor.SortTrianglesByDistance(D3DXVECTOR3(100, 0, 0), true);
    std::vector<float> farFirst = means();
    // Read backwards, a far-first order has to rise.
    EXPECT_TRUE(std::is_sorted(farFirst.rbegin(), farFirst.rend()));
}

TEST_F(GeomObjectTest, DrawPartCullsAppliesOverridesInOrderAndRestoresThem)
{
    Camera camera("Camera");
    ApplyCameraOnMinusY(camera);
    GeomObject object(PackObject("Wall", 1, 1), &m_Scene);
    // Its material has no effect: without it the mesh draws once under the
    // object's states.
    object.GetMesh(0)->SetUseMaterial(false);
    Place(object, 0, 0, 0);
    CDebugInfo& overlay = CDebugInfo::GetInstance();

    object.SetVisible(false);
    object.SetDebugFlags(GeomObject::kDebugBox);
    // The overlay gathers lines until it is reset, so each case starts from none. A box has 12
    // edges of two indices each, which makes the 24 expected.
    overlay.ResetFrame();
    m_Device.ClearCalls();
    object.GetPart(0)->Draw();
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(overlay.GetWorldLines().GetIndexCount(), 24u) << "a hidden object shows its box only";

    object.SetVisible(true);
    object.SetOctreeCulled(true);
    overlay.ResetFrame();
    object.GetPart(0)->Draw();
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(overlay.GetWorldLines().GetIndexCount(), 24u);
    object.SetOctreeCulled(false);

    // The camera stands at y = −100 looking along +y, so −500 is behind it. Unlike the two cases
    // before, the frustum test also suppresses the box.
    Place(object, 0, -500, 0); // behind the camera
    overlay.ResetFrame();
    object.GetPart(0)->Draw();
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 0u);
    EXPECT_EQ(overlay.GetWorldLines().GetIndexCount(), 0u) << "outside the frustum: no overlay either";
    object.SetDebugFlags(0);
    Place(object, 0, 0, 0);

    // The setters run in a different order from the expected calls, so the sequence checked below
    // is the object's own and not the test's.
    object.SetAmbientOverride(0x404040);
    object.SetSrcBlendOverride(D3DBLEND_SRCCOLOR);
    object.SetDestBlendOverride(D3DBLEND_ONE);
    object.SetFogColorOverride(0x102030);
    object.SetAlphaTestOverride(TRUE);
    object.SetFogEnableOverride(true);
    object.SetDepthBiasOverride(0.5f);
    object.SetAlphaBlendOverride(true);
    object.SetFogDensityOverride(0.25f);
    object.SetFogVertexModeOverride(D3DFOG_LINEAR);
    // These two are kept in a general list. State 168 is set before state 22, yet 22 is expected
    // first, so the list is applied by rising state number.
    object.SetRenderStateOverride(D3DRS_COLORWRITEENABLE, 7);
    object.SetRenderStateOverride(D3DRS_CULLMODE, D3DCULL_CW);
    object.SetZWrite(FALSE);
    // Clears the log so that the first override is call 0. Float states travel as their bit
    // patterns: 0.5 is 0x3F000000 and 0.25 is 0x3E800000.
    m_Device.ClearCalls();
    object.GetPart(0)->Draw();
    EXPECT_EQ(GeomObject::GetCurrentlyDrawn(), &object);
    std::vector<std::string> states = m_Device.CallTexts("SetRenderState");
    const std::vector<std::string> expected = {
        "SetRenderState(14, 0)",          "SetRenderState(139, 0x404040)",   "SetRenderState(19, 3)",
        "SetRenderState(20, 2)",          "SetRenderState(34, 0x102030)",    "SetRenderState(15, 1)",
        "SetRenderState(28, 1)",          "SetRenderState(195, 0x3F000000)", "SetRenderState(27, 1)",
        "SetRenderState(38, 0x3E800000)", "SetRenderState(140, 3)",          "SetRenderState(22, 2)",
        "SetRenderState(168, 7)"};
    // At least as many, not exactly: the calls that restore the states follow the 13 overrides.
    ASSERT_GE(states.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(states[i], expected[i]) << "call " << i;
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 1u);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    for (D3DRENDERSTATETYPE state :
         {D3DRS_ZWRITEENABLE, D3DRS_AMBIENT, D3DRS_SRCBLEND, D3DRS_FOGCOLOR, D3DRS_DEPTHBIAS, D3DRS_ALPHABLENDENABLE,
          D3DRS_CULLMODE, D3DRS_COLORWRITEENABLE, D3DRS_FOGVERTEXMODE})
    {
        DWORD nDevice = 0;
        m_Device.GetRenderState(state, &nDevice);
        // The device and the cache have to agree after the draw. The cache relies on its own copy,
        // so a state restored in only one of them would leave later draws with the wrong value.
        EXPECT_EQ(nDevice, cache.GetRenderState(state)) << "state " << state;
    }
    EXPECT_EQ(cache.GetRenderState(D3DRS_ZWRITEENABLE), DWORD(TRUE)) << "the pop restores the overrides";
    EXPECT_EQ(cache.GetRenderState(D3DRS_COLORWRITEENABLE), 0xFu);
    {
        // The inner scope destroys the object while it is still the one last drawn. The pointer
        // and the name have to be cleared with it, or later reads would reach a dead object.
        GeomObject gone(PackObject("Gone", 1, 1), &m_Scene);
        gone.GetPart(0)->Draw();
        EXPECT_EQ(GeomObject::GetCurrentlyDrawn(), &gone);
        EXPECT_EQ(MaterialScene::GetDrawnObjectName(), "Gone") << "the name the material passes log";
    }
    EXPECT_EQ(GeomObject::GetCurrentlyDrawn(), nullptr) << "a destroyed object is not left as the one drawn";
    EXPECT_EQ(MaterialScene::GetDrawnObjectName(), "");
}

TEST_F(GeomObjectTest, APartTestsItsMeshOnceAndCullsAgainAfterSkinning)
{
    Camera camera("Camera");
    ApplyCameraOnMinusY(camera);
    GeomObject object(PackObject("Wall", 1, 1), &m_Scene);
    object.GetMesh(0)->SetUseMaterial(false);
    Place(object, 0, 0, 0);
    FakeOccluders occluders;
    occluders.m_Volumes.resize(1);
    for (D3DXPLANE& plane : occluders.m_Volumes[0].planes)
        plane = D3DXPLANE(0, 0, 0, 1); // every corner in front: nothing is hidden
    // The mesh keeps a pointer to the occluders, and each read of them is counted. A count of 1
    // shows that the part and its mesh do not both run the test.
    object.GetMesh(0)->SetOccluderSet(&occluders);
    m_Device.ClearCalls();
    object.GetPart(0)->Draw();
    EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), 1u);
    EXPECT_EQ(occluders.m_nReads, 1) << "one occlusion test per drawn mesh";

    // A pass drawn skinned (as the refraction's) gives the culling back.
    struct Row
    {
        const char* name;
        bool bCullingBefore;
    };
    const Row rows[] = {{"culling on", true}, {"culling switched off by its owner", false}};
    Mesh& mesh = *object.GetMesh(0);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        mesh.SetCullingEnabled(row.bCullingBefore);
        object.SetSkinned(true);
        // Skinning is switched on twice on purpose. The second call finds culling already off and
        // must not store that as the setting to give back.
        object.SetSkinned(true);
        EXPECT_FALSE(mesh.IsCullingEnabled());
        object.SetSkinned(false);
        EXPECT_EQ(mesh.IsCullingEnabled(), row.bCullingBefore);
        Place(object, 0, -500, 0); // behind the camera
        m_Device.ClearCalls();
        object.GetPart(0)->Draw();
        // Behind the camera, only a mesh with culling on is skipped. Where the owner had switched
        // it off, the mesh is still drawn once.
        EXPECT_EQ(m_Device.CountOf("DrawIndexedPrimitive"), row.bCullingBefore ? 0u : 1u);
        Place(object, 0, 0, 0);
    }
    // The occluders were declared after the object and are destroyed before it, so the mesh must
    // let go of them here.
    object.GetMesh(0)->SetOccluderSet(nullptr);
}

TEST_F(GeomObjectTest, ExcludedAndCulledLightsAreOffDuringThePartOnly)
{
    Camera camera("Camera");
    ApplyCameraOnMinusY(camera);
    GeomObject object(PackObject("Wall", 1, 1), &m_Scene);
    Place(object, 0, 0, 0);
    Light excluded("Excluded"), farPoint("FarPoint"), sun("Sun"), nearPoint("NearPoint");
    excluded.GetRecord().Type = D3DLIGHT_POINT;
    farPoint.GetRecord().Type = D3DLIGHT_POINT;
    nearPoint.GetRecord().Type = D3DLIGHT_POINT;
    sun.GetRecord().Type = D3DLIGHT_DIRECTIONAL;
    // The range reaches the object, so this light can go off only because it is on the exclusion
    // list, not because of its distance.
    excluded.SetCullingRange(1000);
    farPoint.SetCullingRange(10);
    nearPoint.SetCullingRange(10);
    LightList list;
    // The order of adding fixes the slots: 0 excluded, 1 far point, 2 sun, 3 near point. The
    // expected calls name the lights by these numbers.
    for (Light* p : {&excluded, &farPoint, &sun, &nearPoint})
    {
        p->Enable();
        list.AddLight(p);
    }
    // At 100 units with a range of 10 this light is out of reach, and the next one at 5 is within
    // it. The sun is 1000 away and shows that distance does not matter for a directional light.
    Place(farPoint, 100, 0, 0);
    Place(nearPoint, 5, 0, 0);
    Place(sun, 0, 0, 1000);
    list.Apply();
    object.AddExcludingLight(&excluded);

    // With a material that is not OmniPass only the excluding light goes.
    auto lightCalls = [this]()
    {
        m_Device.ClearCalls();
        return m_Device.CallTexts("LightEnable");
    };
    lightCalls();
    object.GetPart(0)->Draw();
    EXPECT_EQ(m_Device.CallTexts("LightEnable"), std::vector<std::string>({"LightEnable(0, 0)", "LightEnable(0, 1)"}));

    // Meshes without a material block nothing: the point light out of reach
    // is culled, the directional light never.
    object.GetMesh(0)->SetMaterial(nullptr);
    m_Device.ClearCalls();
    object.GetPart(0)->Draw();
    // Slot 0 goes off as excluded and slot 1 as out of reach, and both come back on after the
    // draw. Slots 2 and 3 are not touched at all.
    EXPECT_EQ(m_Device.CallTexts("LightEnable"), std::vector<std::string>({"LightEnable(0, 0)", "LightEnable(1, 0)",
                                                                           "LightEnable(0, 1)", "LightEnable(1, 1)"}));
    for (DWORD slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(CDeviceStateCache::Instance().IsLightEnabled(slot)) << "slot " << slot;

    object.SetLightCulling(false);
    m_Device.ClearCalls();
    object.GetPart(0)->Draw();
    // One call to switch the excluded light off and one to switch it on; the far light now stays
    // lit.
    EXPECT_EQ(m_Device.CountOf("LightEnable"), 2u);
}

TEST_F(GeomObjectTest, ScreenRectOfABoxInViewAndAcrossTheNearPlane)
{
    Camera camera("Camera");
    ApplyCameraOnMinusY(camera);
    D3DVIEWPORT9 viewport;
    m_Device.GetViewport(&viewport);
    const float fWidth = float(viewport.Width), fHeight = float(viewport.Height);

    GeomObject box(PackObject("Box", 1, 2), &m_Scene);
    Place(box, 0, 0, 0);
    float fLeft, fTop, fRight, fBottom;
    box.GetScreenRect(camera, fLeft, fTop, fRight, fBottom);
    float fExpectedLeft = FLT_MAX, fExpectedRight = -FLT_MAX, fExpectedTop = FLT_MAX, fExpectedBottom = -FLT_MAX;
    for (int i = 0; i < 8; ++i)
    {
        D3DXVECTOR3 screen;
        // The three bits of i choose the corner of the unit cube: i = 5 is binary 101 and gives
        // (1, 0, 1). The rectangle must be the smallest one around all eight projected corners.
        DXUtil::ProjectToScreen(&screen, D3DXVECTOR3(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)));
        fExpectedLeft = std::min(fExpectedLeft, screen.x), fExpectedRight = std::max(fExpectedRight, screen.x);
        fExpectedTop = std::min(fExpectedTop, screen.y), fExpectedBottom = std::max(fExpectedBottom, screen.y);
    }
    EXPECT_NEAR(fLeft, fExpectedLeft, 0.01f);
    EXPECT_NEAR(fRight, fExpectedRight, 0.01f);
    EXPECT_NEAR(fTop, fExpectedTop, 0.01f);
    EXPECT_NEAR(fBottom, fExpectedBottom, 0.01f);
    EXPECT_NEAR(fLeft, fWidth / 2, 0.01f) << "x = 0 lies on the view axis";

    // Stretched around the camera: clamped to the viewport, covering it.
    D3DXMATRIX world;
    D3DXMatrixScaling(&world, 100, 100, 100);
    // The box now covers x and z from −50 to 50 and y from −150 to −50, with the camera at y =
    // −100 inside it. Some corners lie behind the camera, where a plain projection gives no usable
    // screen position.
    world._41 = -50, world._42 = -150, world._43 = -50;
    box.SetLocalMatrix(world);
    box.Update(m_Identity, nullptr);
    box.GetScreenRect(camera, fLeft, fTop, fRight, fBottom);
    EXPECT_GE(fLeft, 0.0f);
    EXPECT_LE(fRight, fWidth);
    EXPECT_GE(fTop, 0.0f);
    EXPECT_LE(fBottom, fHeight);
    // Clamping alone would also allow an empty rectangle, so the width has to be covered to within
    // a pixel at each side.
    EXPECT_LT(fLeft, 1.0f);
    EXPECT_GT(fRight, fWidth - 1.0f);
}

namespace
{
class GeomObjectDeviceTest : public SuiteDevice<>
{
};

// Scales the 1 × 1 grid by `size`, stands it up in the XZ plane (facing a
// camera on −Y) and moves it to (x, y, z).
void Stand(Object& object, float x, float y, float z, float size = 40)
{
    D3DXMATRIX scale, turn, move, identity;
    D3DXMatrixScaling(&scale, size, size, size);
    D3DXMatrixRotationX(&turn, D3DX_PI / 2);
    D3DXMatrixTranslation(&move, x, y, z);
    // Row vectors apply the matrices from left to right: scale, then turn, then move. The quarter
    // turn about x carries the grid's y into z, so the wall spans x to x + size and z to z + size
    // at a fixed y.
    object.SetLocalMatrix(scale * turn * move);
    object.Update(*D3DXMatrixIdentity(&identity), nullptr);
}
} // namespace

TEST_F(GeomObjectDeviceTest, TheQueueDrawsTheOpaquePartThenBlendsTheTransparentOnesOverIt)
{
    FakeScene scene;
    Camera camera("Camera");

    // Blue covers x and z from −30 to 10; half-transparent red, nearer, from
    // −10 to 30: they overlap around the centre of the view. A green square
    // whose blend overrides make it add to the blue sits at x −30 to −20,
    // z 0 to 10, farther than the red.
    GeomObject wall(PackObject("Wall", 1, 1, D3DFVF_XYZ | D3DFVF_TEX1), &scene);
    GeomObject glass(PackObject("Glass", 1, 1, D3DFVF_XYZ | D3DFVF_TEX1), &scene);
    GeomObject glow(PackObject("Glow", 1, 1, D3DFVF_XYZ | D3DFVF_TEX1), &scene);
    Stand(wall, -30, 0, -30);
    Stand(glass, -10, -10, -10);
    Stand(glow, -30, -5, 0, 10);
    // Their materials have no effect: the meshes draw once under the
    // objects' states.
    for (GeomObject* pObject : {&wall, &glass, &glow})
        pObject->GetMesh(0)->SetUseMaterial(false);
    glass.GetMesh(0)->SetTransparent(true);
    glow.GetMesh(0)->SetTransparent(true);
    // The texture factor is ARGB and is the colour each mesh is drawn in: opaque blue, red at
    // alpha 0x80 and green at alpha 0x20.
    wall.SetRenderStateOverride(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
    glass.SetRenderStateOverride(D3DRS_TEXTUREFACTOR, 0x80FF0000);
    glow.SetRenderStateOverride(D3DRS_TEXTUREFACTOR, 0x20008000);
    // One plus one adds the full colour and ignores alpha. If the usual alpha blend were used
    // instead, the green at 0x20 would hardly show.
    glow.SetSrcBlendOverride(D3DBLEND_ONE);
    glow.SetDestBlendOverride(D3DBLEND_ONE);
    RenderQueue queue;
    // The opaque wall is added last, so a queue that drew in the order of adding would paint it
    // after the glass and the check at the centre would fail.
    queue.Add(glass);
    queue.Add(glow);
    queue.Add(wall);

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    DrawInTextureFactor(m_pDevice);
    cache.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    cache.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    const D3DRENDERSTATETYPE watched[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,      D3DRS_DESTBLEND,
                                          D3DRS_ALPHATESTENABLE,  D3DRS_TEXTUREFACTOR, D3DRS_ZWRITEENABLE};
    // The values are noted before the queue runs, to show below that each object's overrides are
    // taken back both in the cache and on the device.
    std::vector<DWORD> before;
    for (D3DRENDERSTATETYPE state : watched)
        before.push_back(cache.GetRenderState(state));

    ASSERT_EQ(m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_pDevice->BeginScene(), D3D_OK);
    ApplyCameraOnMinusY(camera, m_pDevice);
    queue.Render();
    m_pDevice->EndScene();
    s_pDevice->SaveBackBuffer(TestPaths::Output("GeomObjectBlend.png"));

    ASSERT_EQ(queue.GetCount(), 3);
    EXPECT_EQ(queue.GetPart(0), wall.GetPart(0)) << "opaque first";
    EXPECT_EQ(queue.GetPart(1), glow.GetPart(0)) << "then transparent, far first";
    EXPECT_EQ(queue.GetPart(2), glass.GetPart(0));
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(cache.GetRenderState(watched[i]), before[i]) << "state " << watched[i];
        DWORD nDevice = 0;
        m_pDevice->GetRenderState(watched[i], &nDevice);
        EXPECT_EQ(nDevice, before[i]) << "state " << watched[i] << " on the device";
    }

    const std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    // Finds the pixel where a world point appears, using the camera applied above, so the rows can
    // be written in scene coordinates at any back buffer size.
    auto at = [&](float x, float y, float z)
    {
        D3DXVECTOR3 screen;
        DXUtil::ProjectToScreen(&screen, D3DXVECTOR3(x, y, z));
        return s_pDevice->PixelAt(pixels, UINT(screen.x), UINT(screen.y));
    };
    // Red at alpha 128/255 over blue, over black; green added to blue
    // whatever its alpha; then blue alone and neither.
    const struct
    {
        // At the centre red gives 255 × 128/255 = 0x80 and the blue behind keeps 255 × 127/255 =
        // 0x7F. Over black only the red 0x80 is left. The glow adds 0x80 of green to a full 0xFF
        // of blue.
        D3DXVECTOR3 point;
        uint32_t nColour;
    } rows[] = {
        {{0, 0, 0}, 0x80007F},     {{20, -10, 20}, 0x800000}, {{-25, -5, 5}, 0x0080FF},
        {{-20, 0, -20}, 0x0000FF}, {{-20, 0, 20}, 0x000000},
    };
    for (const auto& row : rows)
    {
        const uint32_t nPixel = at(row.point.x, row.point.y, row.point.z);
        // Four steps per channel leave room for the rounding of the blend on different devices.
        EXPECT_TRUE(ColoursNear(nPixel, row.nColour, 4))
            << std::hex << nPixel << " at " << std::dec << row.point.x << ", " << row.point.z;
    }
}
