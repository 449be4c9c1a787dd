// Occluders of a loaded scene: the volumes each camera gives them and the
// boxes they hide, from both sides, never themselves; none behind the
// camera, edge-on, of no area, without a camera or switched off.

#include <gtest/gtest.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Scene/GeomObject.h"
#include "Scene/OccluderSet.h"
#include "SceneTestSupport.h"

namespace
{
using namespace SceneTest;

// D3DX matrices act on row vectors, so the turn comes first and the shift second. A quarter turn
// about x sends local (x, y, 0) to (x, 0, y), which stands a flat quad up in the plane y = 0 with
// its local y as height.
D3DXMATRIX Upright(float x, float y, float z)
{
    D3DXMATRIX rotation, translation;
    D3DXMatrixRotationX(&rotation, D3DX_PI / 2);
    D3DXMatrixTranslation(&translation, x, y, z);
    return rotation * translation;
}

// Signed, and a true length only for a unit normal; the tests read nothing but the sign.
float Distance(const D3DXPLANE& plane, const D3DXVECTOR3& p)
{
    return plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
}

class OccluderSetTest : public SceneDeviceTest
{
protected:
    void SetUp() override
    {
        SceneDeviceTest::SetUp();
        ScenePack::Scene pack;
        AddMaterial(pack, "Paint");
        // A 200 x 200 wall standing in the plane y = 0, a box behind it on
        // each side, one beside it and a second wall of no width.
        AddMesh(AddObject(pack, "WallOccluder", Upright(0, 0, 0)), Quad(-100, -100, 100, 100, "Paint"));
        const D3DXVECTOR3 lo(-25, -25, -25), hi(25, 25, 25);
        AddMesh(AddObject(pack, "Behind", At(0, 300, 0)), ColouredBox(lo, hi, 0, "Paint"));
        AddMesh(AddObject(pack, "Front", At(0, -300, 0)), ColouredBox(lo, hi, 0, "Paint"));
        // Seen from (0, -1000, 0), the wall's half width of 100 spreads to 100 * 1300 / 1000 = 130
        // at y = 300. Behind reaches x = 25 and lies inside that, while this box starts at x =
        // 375.
        AddMesh(AddObject(pack, "Beside", At(400, 300, 0)), ColouredBox(lo, hi, 0, "Paint"));
        m_pScene = std::make_unique<Scene>(m_pDevice);
        m_pScene->Load(WritePack("Occluders.sss", pack), nullptr);
        m_pScene->SetCurrentCamera(&m_Eye);
        m_Eye.SetNear(1.0f);
        m_Eye.SetFar(10000.0f);
    }
    void TearDown() override
    {
        // Members die in reverse order, m_Eye before m_pScene, so the scene is dropped here, while
        // its camera and the device are still there.
        m_pScene.reset();
        SceneDeviceTest::TearDown();
    }

    void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
    {
        m_Eye.SetTargetPoint(target.x, target.y, target.z);
        m_Eye.SetPosition(eye.x, eye.y, eye.z);
        // Outside the tree: nothing else places it.
        m_Eye.Update(Identity(), nullptr);
        // Volumes are worked out anew here for the current camera, so a moved camera counts only
        // after this call.
        m_pScene->UpdateNodes();
    }
    bool Occluded(const std::string& name)
    {
        // The name must be one the scene holds, since the pointer is followed at once.
        GeomObject* pObject = m_pScene->FindGeomObject(name);
        // IsOccluded takes no matrix, so the object's world transform goes into the state cache
        // first.
        CDeviceStateCache::Instance().SetTransform(D3DTS_WORLD, &pObject->GetWorldMatrix());
        return pObject->GetMesh(0)->IsOccluded();
    }
    size_t Volumes() const { return m_pScene->GetOccluderSet().GetVolumes().size(); }

    std::unique_ptr<Scene> m_pScene;
    Camera m_Eye{"Eye"};
};

TEST_F(OccluderSetTest, TheWallHidesWhatLiesBehindItFromEitherSide)
{
    Look({0, -1000, 0}, {0, 0, 0});
    ASSERT_EQ(Volumes(), 1u);
    EXPECT_TRUE(Occluded("Behind"));
    EXPECT_FALSE(Occluded("Front"));
    EXPECT_FALSE(Occluded("Beside"));
    EXPECT_FALSE(Occluded("WallOccluder"));
    const OccluderRecord& front = m_pScene->GetOccluderSet().GetVolumeRecords()[0];
    EXPECT_EQ(front.pOwner, m_pScene->FindGeomObject("WallOccluder"));
    // The camera on the positive side of the quad's plane.
    EXPECT_GT(Distance(front.planes[0], *m_Eye.GetWorldPosition()), 0.0f);

    // Through the wall's plane every plane turns round.
    Look({0, 1000, 0}, {0, 0, 0});
    ASSERT_EQ(Volumes(), 1u);
    EXPECT_TRUE(Occluded("Front"));
    EXPECT_FALSE(Occluded("Behind"));
    EXPECT_FALSE(Occluded("WallOccluder"));
    // The camera has crossed from y = -1000 to y = 1000, so a plane left as it was would give a
    // negative value here.
    EXPECT_GT(Distance(m_pScene->GetOccluderSet().GetVolumeRecords()[0].planes[0], *m_Eye.GetWorldPosition()), 0.0f);
}

TEST_F(OccluderSetTest, NoVolumeBehindTheCameraEdgeOnWithoutACameraOrSwitchedOff)
{
    Look({0, -1000, 0}, {0, -2000, 0});
    EXPECT_EQ(Volumes(), 0u);
    // In the wall's plane, looking along it.
    Look({-1000, 0, 0}, {0, 0, 0});
    // The eye's distance from the plane y = 0 is 0, so it is on neither side of the wall.
    EXPECT_EQ(Volumes(), 0u);
    EXPECT_FALSE(Occluded("Front"));

    Look({0, -1000, 0}, {0, 0, 0});
    ASSERT_EQ(Volumes(), 1u);
    m_pScene->SetCurrentCamera(nullptr);
    m_pScene->UpdateNodes();
    EXPECT_EQ(Volumes(), 0u);
    EXPECT_FALSE(m_pScene->GetOccluderSet().IsActive());
    EXPECT_FALSE(Occluded("Behind"));

    m_pScene->SetCurrentCamera(&m_Eye);
    m_pScene->UpdateNodes();
    EXPECT_TRUE(m_pScene->GetOccluderSet().IsActive());
    m_pScene->DisableOccluders();
    // Switching off empties the volumes at once, with no UpdateNodes between; the next update must
    // not bring them back.
    EXPECT_EQ(Volumes(), 0u);
    m_pScene->UpdateNodes();
    EXPECT_EQ(Volumes(), 0u);
    EXPECT_FALSE(Occluded("Behind"));
    m_pScene->EnableOccluders();
    m_pScene->UpdateNodes();
    EXPECT_TRUE(Occluded("Behind"));
}

TEST_F(OccluderSetTest, AQuadOfNoAreaOrWithoutVerticesHidesNothing)
{
    ScenePack::Scene pack;
    AddMaterial(pack, "Paint");
    // Both x limits are 0, so the quad is 200 high and has an area of 0 * 200 = 0.
    AddMesh(AddObject(pack, "ThinOccluder", Upright(0, 0, 0)), Quad(0, -100, 0, 100, "Paint"));
    ScenePack::Mesh empty = Quad(0, 0, 1, 1, "Paint");
    empty.set_numvertices(0);
    empty.set_vertices("");
    empty.set_numindices(0);
    empty.clear_indices();
    AddMesh(AddObject(pack, "EmptyOccluder", Upright(0, 0, 0)), empty);
    AddMesh(AddObject(pack, "Behind", At(0, 300, 0)), ColouredBox({-25, -25, -25}, {25, 25, 25}, 0, "Paint"));
    // The new scene is complete before the assignment destroys the one from SetUp, and it has to
    // be given the camera again.
    m_pScene = std::make_unique<Scene>(m_pDevice);
    m_pScene->Load(WritePack("ThinOccluders.sss", pack), nullptr);
    m_pScene->SetCurrentCamera(&m_Eye);
    // Two objects were offered and one is kept: the other is turned down during loading, before a
    // view is set up. The kept one must still give no volume below.
    EXPECT_EQ(m_pScene->GetOccluderSet().GetOccluders().size(), 1u);
    Look({0, -1000, 0}, {0, 0, 0});
    EXPECT_EQ(Volumes(), 0u);
    EXPECT_FALSE(Occluded("Behind"));
}
} // namespace
