// Picking geometry objects under the mouse on the real device, the
// selection's overlay and visibility, and the selection's text: the golden
// lines, the vertex-format words and the colours.

#include <gtest/gtest.h>

#include <memory>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/Effects/MaterialSource.h"
#include "Engine/Scene/Camera.h"
#include "Support/SuiteDevice.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/ObjectInformation.h"
#include "Support/TestPaths.h"

namespace
{
using namespace MeshTest;

// A square of the side standing in the XZ plane, facing a camera on −Y,
// centred on x = z = 0 at that y; optionally below a parent.
std::unique_ptr<GeomObject> Square(const std::string& name, float y, FakeScene& scene, float fSide = 40.0f)
{
    ScenePack::GeomObject message;
    message.mutable_object()->set_name(name);
    *message.add_meshframe()->add_mesh() = StaticMessage(Grid(2));
    auto pObject = std::make_unique<GeomObject>(message, &scene);
    D3DXMATRIX scale, turn, move, identity;
    D3DXMatrixScaling(&scale, fSide, fSide, fSide);
    D3DXMatrixRotationX(&turn, D3DX_PI / 2);
    // The grid starts at its corner, so half a side is taken off along X and Z to centre it: a
    // side of 40 then spans -20 to 20. The matrices apply from left to right, scale first, so this
    // move is not scaled or turned.
    D3DXMatrixTranslation(&move, -fSide / 2, y, -fSide / 2);
    pObject->SetLocalMatrix(scale * turn * move);
    // Brings the world matrix up to date under an identity parent, as no hierarchy pass runs in
    // these tests before the first click.
    pObject->Update(*D3DXMatrixIdentity(&identity), nullptr);
    return pObject;
}

class ObjectPickingTest : public SuiteDevice<256, 256>
{
protected:
    void SetUp() override
    {
        // Comes first because the camera is applied to the device that the base class provides.
        SuiteDevice::SetUp();
        ApplyCameraOnMinusY(m_Camera, m_pDevice);
        Registry().SetSelected(nullptr);
        // A fresh point: the first click never continues an old cycle.
        Registry().Pick(CObjectInformationRegistry::kPickAtPoint, 1, 1);
    }
    void TearDown() override
    {
        // The registry outlives the test, so the selection is cleared before the device is torn
        // down.
        Registry().SetSelected(nullptr);
        SuiteDevice::TearDown();
    }
    static CObjectInformationRegistry& Registry() { return CObjectInformationRegistry::GetInstance(); }
    // Returns the selection after the click, not what was hit: a click on empty ground gives back
    // the object selected before. The default point is the centre of the 256 x 256 target.
    static GeomObject* Click(int x = 128, int y = 128)
    {
        Registry().Pick(CObjectInformationRegistry::kPickAtPoint, x, y);
        return Registry().GetSelected();
    }

    Camera m_Camera{"Eye"};
    FakeScene m_Scene;
};
} // namespace

// Repeated clicks on one point go through the hits by distance and start over after the farthest,
// while a click elsewhere begins again at the nearest. The debug flags are read along the way,
// since the overlay has to leave the old selection when the new one gets it.
TEST_F(ObjectPickingTest, RepeatedClicksCycleNearToFarAndANewPointStartsAtTheNearest)
{
    const auto pFar = Square("Far", 20, m_Scene);
    const auto pNear = Square("Near", -20, m_Scene);
    float fDistance = 0.0f;
    ASSERT_TRUE(pNear->HitTest(128, 128, &fDistance));
    EXPECT_NEAR(fDistance, 80.0f, 0.5f) << "from the eye at y = -100";
    EXPECT_FALSE(pNear->HitTest(5, 5, &fDistance)) << "beside the square";

    EXPECT_EQ(Click(), pNear.get());
    EXPECT_EQ(pNear->GetDebugFlags(), uint32_t(GeomObject::kDebugOverlay));
    EXPECT_EQ(Click(), pFar.get());
    EXPECT_EQ(pNear->GetDebugFlags(), 0u) << "the overlay moves with the selection";
    EXPECT_EQ(pFar->GetDebugFlags(), uint32_t(GeomObject::kDebugOverlay));
    EXPECT_EQ(Click(), pNear.get());
    EXPECT_EQ(Click(), pFar.get());
    EXPECT_EQ(Click(130, 126), pNear.get()) << "a new point starts at the nearest";

    pNear->SetInformationEnabled(false);
    // Another new point, where the nearest object would be chosen first; getting the far one shows
    // that the disabled square was skipped.
    EXPECT_EQ(Click(120, 120), pFar.get()) << "a disabled object is passed over";
    pNear->SetInformationEnabled(true);
}

TEST_F(ObjectPickingTest, OneObjectSelectsClearsAndSelectsAndWhatLiesBehindIsNeverPicked)
{
    // 50 units behind the eye and ten times as wide as the other square, so a test that followed
    // the line of sight backwards would hit it.
    const auto pBehind = Square("Behind", -150, m_Scene, 400.0f);
    const auto pOnly = Square("Only", 0, m_Scene);
    EXPECT_FALSE(pBehind->HitTest(128, 128, nullptr)) << "behind the eye";
    EXPECT_EQ(Click(), pOnly.get());
    // With one object under the point, the cycle has an empty place after it: the second click
    // clears the selection and the third selects again.
    EXPECT_EQ(Click(), nullptr);
    EXPECT_EQ(pOnly->GetDebugFlags(), 0u);
    EXPECT_EQ(Click(), pOnly.get());
    EXPECT_EQ(Click(20, 20), pOnly.get()) << "nothing under the point leaves the selection";
    EXPECT_EQ(Registry().GetSelected(), pOnly.get());
}

TEST_F(ObjectPickingTest, ToggleHidesTheSelectionAndItsChildrenAndADestroyedSelectionIsDropped)
{
    const auto pParent = Square("Parent", 0, m_Scene);
    const auto pChild = Square("Child", 50, m_Scene);
    const auto pGrandchild = Square("Grandchild", 60, m_Scene);
    // A plain scene node among the geometry children, so the walk that toggles visibility also
    // meets a child that is not a geometry object.
    Object light("Lamp");
    pParent->AddChild(pChild.get());
    pChild->AddChild(pGrandchild.get());
    pParent->AddChild(&light);
    ASSERT_EQ(Click(), pParent.get());
    // The toggle works on the current selection, so the coordinates do not matter. It reaches the
    // grandchild as well, and a second toggle brings all three squares back.
    Registry().Pick(CObjectInformationRegistry::kToggleVisibility, 0, 0);
    EXPECT_FALSE(pParent->IsVisible());
    EXPECT_FALSE(pChild->IsVisible());
    EXPECT_FALSE(pGrandchild->IsVisible());
    Registry().Pick(CObjectInformationRegistry::kToggleVisibility, 0, 0);
    EXPECT_TRUE(pGrandchild->IsVisible());
    Registry().Pick(7, 128, 128);
    EXPECT_EQ(Registry().GetSelected(), pParent.get()) << "another action does nothing";
    pParent->RemoveChild(&light);

    auto pGone = Square("Gone", -30, m_Scene);
    ASSERT_EQ(Click(140, 140), pGone.get());
    // Destroyed while selected. The registry must let go of it, or the next click would clear the
    // overlay flag on a dead object.
    pGone.reset();
    EXPECT_EQ(Registry().GetSelected(), nullptr) << "the selection goes with its object";
    EXPECT_EQ(Click(140, 140), pParent.get());
}

TEST_F(ObjectPickingTest, TheRegistryLoadsTheGeneratedFontFromTheCurrentFolder)
{
    // The current folder belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    char szPrevious[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, szPrevious);
    const std::string font = TestPaths::Output("NewFont.fnt");
    // Cuts the font's path at its last separator, of either kind, to get the folder. If the change
    // fails, the assertion leaves the test with the old folder still in place.
    ASSERT_TRUE(SetCurrentDirectoryA(font.substr(0, font.find_last_of("\\/")).c_str()));
    EXPECT_TRUE(Registry().LoadFont());
    SetCurrentDirectoryA(TestPaths::FreshFolder("NoFont").c_str());
    EXPECT_FALSE(Registry().LoadFont());
    SetCurrentDirectoryA(szPrevious);
}

namespace
{
class SelectedInfoTest : public testing::Test
{
protected:
    void TearDown() override
    {
        CObjectInformationRegistry::GetInstance().SetSelected(nullptr);
        CDebugInfo::GetInstance().ResetFrame();
    }

    // Empties the overlay before and after writing, so the result holds this block alone and
    // nothing stays for the next call. Without a camera argument the registry keeps the one it
    // had, which the golden test relies on.
    std::vector<std::string> Lines(GeomObject& object, Camera* pCamera = nullptr)
    {
        CObjectInformationRegistry& registry = CObjectInformationRegistry::GetInstance();
        registry.SetSelected(&object);
        if (pCamera)
            registry.SetCamera(pCamera);
        CDebugInfo& overlay = CDebugInfo::GetInstance();
        overlay.ResetFrame();
        registry.WriteSelectedInfo();
        std::vector<std::string> lines = overlay.GetConsoleLines();
        overlay.ResetFrame();
        return lines;
    }
    // Inside this fixture the name means this helper and hides the scene class of the same name.
    // The object stands at (1, 2, 3) with a grid of 3 x 3 vertices, which gives the 9 vertices and
    // 2 x 2 x 2 = 8 faces in the expected lines.
    std::unique_ptr<GeomObject> Object(const std::string& name, const std::string& material)
    {
        ScenePack::GeomObject message;
        message.mutable_object()->set_name(name);
        *message.add_meshframe()->add_mesh() = StaticMessage(Grid(3), material);
        auto pObject = std::make_unique<GeomObject>(message, &m_Scene);
        D3DXMATRIX move;
        pObject->SetLocalMatrix(*D3DXMatrixTranslation(&move, 1, 2, 3));
        pObject->Update(*D3DXMatrixIdentity(&move), nullptr);
        return pObject;
    }
    static std::unique_ptr<Material> Stone(const char* pszMetadata)
    {
        MaterialSource source;
        source.name = "Stone";
        source.diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
        source.ambient = {0.1f, 0.2f, 0.3f, 0.4f};
        source.specular = {1.0f, 1.0f, 1.0f, 0.0f};
        if (pszMetadata)
            source.metadata = pszMetadata;
        TextureImageBytes images;
        CTextureCache cache;
        auto pMaterial = std::make_unique<Material>(source, images, cache);
        // The material is built from an empty image set, so its maps are switched on by hand;
        // these three give the letters DBL in the mesh line.
        pMaterial->SetMapEnabled(kMapDiffuse, true);
        pMaterial->SetMapEnabled(kMapBump, true);
        pMaterial->SetMapEnabled(kMapLight, true);
        return pMaterial;
    }

    FakeScene m_Scene;
};
} // namespace

TEST_F(SelectedInfoTest, GoldenLinesWithAndWithoutAMaterial)
{
    // A mesh whose material went: the mesh line again closes the block.
    const auto pBare = Object("Bare", "None");
    pBare->GetMesh(0)->SetMaterial(nullptr);
    EXPECT_EQ(Lines(*pBare), (std::vector<std::string>{
                                 "Object: Bare",
                                 "Position: 1.000000, 2.000000, 3.000000",
                                 "Animation time: 0.000000",
                                 "Visible: true",
                                 "Mesh 0: [faces: 8   vertices: 9",
                                 "   format: S: POSITION NORMAL TEXCOORD0(2) \n",
                                 "Mesh 0: [faces: 8   vertices: 9]",
                             }));

    // Both materials carry the name Stone and differ in their metadata; the scene's map finds them
    // under separate keys. They are declared before the objects that use them and so outlive them.
    const std::unique_ptr<Material> pPlain = Stone(nullptr), pTagged = Stone(R"({"diffuseMixMode":2})");
    m_Scene.m_Materials["Stone"] = pPlain.get();
    m_Scene.m_Materials["Tagged"] = pTagged.get();
    const auto pGate = Object("Gate", "Stone");
    Camera eye("Eye");
    D3DXMATRIX at;
    // Ten units from the objects along Z, 13 against 3, which gives the distance line its round
    // value.
    eye.SetLocalMatrix(*D3DXMatrixTranslation(&at, 1, 2, 13));
    eye.Update(*D3DXMatrixIdentity(&at), nullptr);
    const auto pWall = Object("Wall", "Tagged");
    pWall->AddChild(pGate.get());
    pGate->SetVisible(false);
    const std::vector<std::string> expected = {
        "Object: Gate",
        "Position: 1.000000, 2.000000, 3.000000",
        "Animation time: 0.000000",
        "Distance from camera: 10.000000",
        "Parent: Wall",
        "Visible: false",
        "Mesh 0: [faces: 8   vertices: 9   material: Stone   maps: DBL",
        "   effect: " + pPlain->GetEffectName(),
        "   format: S: POSITION NORMAL TEXCOORD0(2) \n",
        "   material props: (D 0.50 0.25 1.00 1.00, A 0.10 0.20 0.30 0.40, S 1.00 1.00 1.00 0.00)",
        "]",
    };
    EXPECT_EQ(Lines(*pGate, &eye), expected);
    pWall->RemoveChild(pGate.get());
    const std::vector<std::string> tagged = Lines(*pWall);
    ASSERT_FALSE(tagged.empty());
    // Metadata takes the closing bracket onto its own line, whereas the block without metadata
    // ends in a line with the bracket alone.
    EXPECT_EQ(tagged.back(), R"(   metadata: {"diffuseMixMode":2}])");
    EXPECT_EQ(tagged[3], "Distance from camera: 10.000000") << "the registry keeps its camera";
}

TEST_F(SelectedInfoTest, ANameWithAPercentIsPrintedAsItIs)
{
    // The name holds a printf conversion: used as a format string, it would ask for an argument
    // that nobody passes.
    const auto pOdd = Object("50%d", "None");
    pOdd->GetMesh(0)->SetMaterial(nullptr);
    const std::vector<std::string> lines = Lines(*pOdd);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Object: 50%d");
    EXPECT_EQ(lines.back(), "Mesh 0: [faces: 8   vertices: 9]");
}

TEST(VertexFormatText, WordsForThePositionNormalColourAndTextureBits)
{
    struct Row
    {
        DWORD fvf;
        bool bTangents, bSkinned;
        const char* text;
    };
    // In the row with eight texture sets, two bits per set from bit 16 up give the size: code 0 is
    // two floats, 1 is three, 2 is four and 3 is one. Codes 1, 3 and 2 for the first three sets
    // therefore read 3, 1 and 4, and the rest stay at 2. Tangents and skinning are not part of
    // these bits and add a second group.
    const Row rows[] = {
        {0x112, false, false, "S: POSITION NORMAL TEXCOORD0(2) "},
        {0x212, false, false, "S: POSITION NORMAL TEXCOORD0(2) TEXCOORD1(2) "},
        {0x111C, false, true, "S: POSITION_B4 NORMAL TEXCOORD0(2)  S: TEXCOORD0(3) BLENDINDICES "},
        {0x4002, false, false, "S: POSITION_W "},
        {0x8C2 | (1u << 16) | (3u << 18) | (2u << 20), true, false,
         "S: POSITION COLOR0 COLOR1 TEXCOORD0(3) TEXCOORD1(1) TEXCOORD2(4) TEXCOORD3(2) "
         "TEXCOORD4(2) TEXCOORD5(2) TEXCOORD6(2) TEXCOORD7(2)  S: TANGENT BINORMAL "},
        {0x0, false, false, "S: "},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(FormatVertexFormat(row.fvf, row.bTangents, row.bSkinned), row.text);
    }
    EXPECT_EQ(FormatColor({0.126f, 1.0f, 0.0f, 0.999f}), "0.13 1.00 0.00 1.00");
}

TEST_F(ObjectPickingTest, AMeshsFormatTextCallsItSkinnedByItsSkinningSwitch)
{
    FakeScene scene;
    FakeOwner owner;
    Mesh mesh(BlendedBar({"First", "Second"}), &scene, &owner, 0, false);
    // Without bones the next check would pass for the wrong reason, as there would be nothing to
    // skin.
    ASSERT_GT(mesh.GetBoneCount(), 0u);
    const std::string plain = "S: POSITION NORMAL TEXCOORD0(2) ";
    EXPECT_EQ(FormatVertexFormat(mesh), plain) << "bones alone do not skin it";
    mesh.SetSkinning(true);
    EXPECT_EQ(FormatVertexFormat(mesh), plain + " S: TEXCOORD0(3) BLENDINDICES ");
    mesh.SetSkinning(false);
    EXPECT_EQ(FormatVertexFormat(mesh), plain);
}
