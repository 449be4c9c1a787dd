// The water renderer's set-up on the recording device: the clip planes and
// the zoom, the sizes read for each mode, the targets made (with the retry of
// mode 2 and what a failure releases), the blur bindings and the simple
// water it falls back to.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/TuningControl.h"
#include "Scene/MeshTestSupport.h"
#include "ShallowWater.h"
#include "WaterTestSupport.h"
#include "Support/FakeDirect3D9.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"

namespace
{
// Fails the creations of 512-wide textures (the targets) of the given
// numbers (from 1) and keeps every texture it made, so a test can tell which
// are still held elsewhere.
class TargetDevice : public RecordingDevice
{
public:
    // Forwards to the recording device and keeps a reference to what it made. Because the count
    // and the refusals depend on the width alone, a test can fail the water's 512-wide targets
    // while smaller textures, such as the mixer's 8 by 4 one, still succeed.
    STDMETHOD(CreateTexture)
    (UINT nWidth, UINT nHeight, UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
     IDirect3DTexture9** ppTexture, HANDLE* pShared) override
    {
        // The width is tested first, so other sizes never advance the counter. The increment comes
        // before the bFailAll test, so refused creations are numbered too: with failing = {2},
        // creation 1 succeeds, 2 is refused and a retry goes on with 3, 4 and 5.
        if (nWidth == 512 && (failing.count(++nCreated) || bFailAll))
            return E_OUTOFMEMORY;
        const HRESULT hr =
            RecordingDevice::CreateTexture(nWidth, nHeight, nLevels, nUsage, format, pool, ppTexture, pShared);
        if (SUCCEEDED(hr) && *ppTexture)
            made.emplace_back(*ppTexture);
        return hr;
    }

    // Textures someone besides this list still holds.
    size_t HeldTextures() const
    {
        // COM offers no way to read a reference count, so it is taken from what Release returns
        // after a matching AddRef. The list's own reference accounts for 1; a result of 2 or more
        // means somebody else holds the texture too.
        size_t nHeld = 0;
        for (const ComPtr<IDirect3DTexture9>& pTexture : made)
        {
            pTexture->AddRef();
            nHeld += pTexture->Release() > 1 ? 1 : 0;
        }
        return nHeld;
    }

    // Numbers compared with nCreated. A test that loops over cases has to reset the counter along
    // with this set, or the numbers would refer to creations of an earlier case.
    std::set<int> failing;
    bool bFailAll = false;
    int nCreated = 0;
    // Holds textures of any width, not just the 512-wide ones. As long as an entry is here its
    // address cannot be reused, which is what makes pointer comparisons between an old and a new
    // texture meaningful.
    std::vector<ComPtr<IDirect3DTexture9>> made;
};

// Fixture with one water square at z = 10 whose material has a diffuse and a bump map. Tests build
// their own ShallowWater on the stack, so it is destroyed before TearDown takes the objects and
// the device away. All objects share the one material, so a change simple water makes to the
// diffuse map is seen by whatever is set up next in the same test.
class WaterSetUp : public testing::Test
{
protected:
    void SetUp() override
    {
        FakeDirect3D9::Adapter adapter = FakeDirect3D9::UsableAdapter();
        adapter.TextureFormats = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R16F};
        m_D3D.Adapters = {adapter};
        m_Device.SetDirect3D(&m_D3D);
        // With both flags cleared the device accepts textures whose sides are not powers of two,
        // such as the 640 by 480 targets that one of the tests expects.
        m_Device.Caps().TextureCaps &= ~DWORD(D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL);
        CDeviceStateCache::Instance().SetDevice(&m_Device);
        EffectManager::Shutdown();

        // Width and height differ so that a mixed texture made with the two swapped would show up,
        // and the width is not 512 so that this creation is not counted as a target.
        ASSERT_EQ(
            m_Device.CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, m_pDiffuse.GetAddressOf(), nullptr),
            D3D_OK);
        m_Material.SetMapEnabled(kMapDiffuse, true);
        // The enabled bump map matters to the under-water objects: it is what makes the water draw
        // them with a cloned material.
        m_Material.SetMapEnabled(kMapBump, true);
        m_Material.GetMap(kMapDiffuse)->AddTexture(m_pDiffuse.Get());
        m_Scene.m_Materials["Water_Mat"] = &m_Material;
        m_pWater = Make("Water_01", 10);
        m_Device.nCreated = 0;
        // The diffuse texture was recorded during set-up and stays referenced by m_pDiffuse. Left
        // in the list, it would add one to each HeldTextures result.
        m_Device.made.clear();
    }
    void TearDown() override
    {
        // The objects go first, while the material and the device they refer to are still there.
        // The recorded textures and m_pDiffuse are dropped before the cache loses its device.
        m_Objects.clear();
        EffectManager::Shutdown();
        CRenderToTexture().ReleaseDeviceResources();
        m_Device.made.clear();
        m_pDiffuse.Reset();
        CDeviceStateCache::Instance().SetDevice(nullptr);
    }

    // Returns a pointer owned by m_Objects. It stays valid when the vector grows, since the
    // elements are unique_ptrs, and ends with m_Objects.clear(). The square spans -100 to 100 in x
    // and y; Update puts it at height z.
    GeomObject* Make(const std::string& name, float z)
    {
        m_Objects.push_back(
            std::make_unique<GeomObject>(WaterTest::FlatSquare(name, "Water_Mat", 0, 0, 0, 100), &m_Scene));
        D3DXMATRIX world;
        m_Objects.back()->Update(*D3DXMatrixTranslation(&world, 0, 0, z), nullptr);
        return m_Objects.back().get();
    }

    // The water as the scene application prepares it.
    void Prepare(ShallowWater& water, int nMode, GeomObject* pDiffuseObject = nullptr)
    {
        // The mode has to be set before Init, which chooses the tuning names and the targets by
        // it. The water object has to be set before UpdateClipPlanes, which leaves the planes at
        // zero without one. With no separate diffuse object the water serves as its own, and then
        // simple water keeps it visible.
        water.SetMode(nMode);
        water.SetWaterObject(m_pWater);
        water.SetDiffuseObject(pDiffuseObject ? pDiffuseObject : m_pWater);
        water.UpdateClipPlanes();
    }

    // The order of declaration matters: members are destroyed in reverse, so the objects go before
    // the scene, the scene before the material it points to, and the device after the textures
    // made on it.
    FakeDirect3D9 m_D3D;
    TargetDevice m_Device;
    ComPtr<IDirect3DTexture9> m_pDiffuse;
    Material m_Material;
    MeshTest::FakeScene m_Scene;
    std::vector<std::unique_ptr<GeomObject>> m_Objects;
    GeomObject* m_pWater = nullptr;
    TuningControl m_Tuning;
};

TEST(WaterMaths, ClipPlanesKeepWhatLiesWithinTheShiftOfTheWater)
{
    MeshTest::FakeScene scene;
    GeomObject water(WaterTest::FlatSquare("Water_01", "Water_Mat", 0, 0, 0, 100), &scene);
    D3DXMATRIX world;
    water.Update(*D3DXMatrixTranslation(&world, 3, 4, 10), nullptr);
    ShallowWater renderer;
    renderer.UpdateClipPlanes();
    EXPECT_EQ(renderer.GetWaterPlane(), D3DXPLANE(0, 0, 0, 0)) << "nothing without a water object";

    renderer.SetWaterObject(&water);
    // No UpdateClipPlanes follows, so the setters have to bring the planes up to date themselves.
    // With the water at z = 10 and a shift of 50, reflection keeps z - 10 + 50 >= 0, that is z >=
    // -40, and refraction keeps 10 + 50 - z >= 0, that is z <= 60. The object's x and y of 3 and 4
    // do not enter, as the normal points along z.
    renderer.SetClipPlaneShift(50);
    EXPECT_EQ(renderer.GetWaterPlane(), D3DXPLANE(0, 0, 1, -10));
    EXPECT_EQ(renderer.GetReflectionClipPlane(), D3DXPLANE(0, 0, 1, 40));
    EXPECT_EQ(renderer.GetRefractionClipPlane(), D3DXPLANE(0, 0, -1, 60));
    // A point is kept when its plane equation is not negative, the rule Direct3D uses for clip
    // planes. The heights tested lie 5 units to either side of each limit: -35 gives 5 and is
    // kept, -45 gives -5 and is cut.
    const auto keeps = [](const D3DXPLANE& plane, float z)
    {
        const D3DXVECTOR3 point(7, -2, z);
        return plane.a * point.x + plane.b * point.y + plane.c * point.z + plane.d >= 0;
    };
    EXPECT_TRUE(keeps(renderer.GetReflectionClipPlane(), -35));
    EXPECT_FALSE(keeps(renderer.GetReflectionClipPlane(), -45));
    EXPECT_TRUE(keeps(renderer.GetRefractionClipPlane(), 55));
    EXPECT_FALSE(keeps(renderer.GetRefractionClipPlane(), 65));
}

TEST(WaterMaths, ZoomScaleAndShiftOfAScreenRectangle)
{
    // The rectangle is taken as a fraction of the 200 by 100 viewport and widened by 0.04 on each
    // side. The expected scale is 1 over the widened size, and the expected shift is 1 minus twice
    // the centre: for the right half, u is centred at 0.75, which gives 1 - 1.5 = -0.5. The
    // off-screen row is an inverted box, as a minimum and maximum search over no points leaves it.
    const struct
    {
        const char* pszName;
        float x0, y0, x1, y1;
        bool bZoomed;
        D3DXVECTOR2 scale, shift;
    } cases[] = {
        {"whole viewport", 0, 0, 200, 100, true, {1 / 1.08f, 1 / 1.08f}, {0, 0}},
        // u from 0.46 to 1.04, v from 0.21 to 0.79.
        {"right half, middle band", 100, 25, 200, 75, true, {1 / 0.58f, 1 / 0.58f}, {-0.5f, 0}},
        {"top left quarter", 0, 0, 100, 50, true, {1 / 0.58f, 1 / 0.58f}, {0.5f, 0.5f}},
        {"off screen", FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, false, {7, 7}, {7, 7}},
        {"empty", 50, 50, 50, 50, false, {7, 7}, {7, 7}},
        {"infinite", -INFINITY, 0, INFINITY, 10, false, {7, 7}, {7, 7}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        // The 7s are markers: where ComputeZoom returns false, both outputs have to come back
        // untouched, so a caller can keep its earlier values.
        D3DXVECTOR2 scale(7, 7), shift(7, 7);
        EXPECT_EQ(ShallowWater::ComputeZoom(row.x0, row.y0, row.x1, row.y1, 200, 100, scale, shift), row.bZoomed);
        EXPECT_NEAR(scale.x, row.scale.x, 1e-5f);
        EXPECT_NEAR(scale.y, row.scale.y, 1e-5f);
        EXPECT_NEAR(shift.x, row.shift.x, 1e-5f);
        EXPECT_NEAR(shift.y, row.shift.y, 1e-5f);
    }
}

TEST(WaterMaths, OptimisationOffResetsThePondsProjection)
{
    ShallowWater water;
    water.GetPond().SetProjectionScale(2, 3, 1, 1);
    water.GetPond().SetProjectionShift(0.5f, 0.25f);
    // Switching the optimisation on must leave the projection alone; switching it off must restore
    // scale 1 and shift 0, or the pond would go on drawing with the last zoom.
    water.SetUseTextureSpaceOptimization(true);
    EXPECT_EQ(water.GetPond().GetValues().projectionScale, D3DXVECTOR4(2, 3, 1, 1));
    water.SetUseTextureSpaceOptimization(false);
    EXPECT_EQ(water.GetPond().GetValues().projectionScale, D3DXVECTOR4(1, 1, 1, 1));
    EXPECT_EQ(water.GetPond().GetValues().projectionShift, D3DXVECTOR4(0, 0, 0, 0));
}

TEST_F(WaterSetUp, EachModeReadsItsOwnSizesCreatingMissingOnesWith512)
{
    *m_Tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Low.Width", 0) = 256.7f;
    *m_Tuning.GetOrCreateValuePointer("Water.RefractionTexture.Hi.Height", 0) = 128;
    {
        ShallowWater water;
        water.SetMode(1);
        water.ReadTextureSizes(m_Tuning, "Water");
        EXPECT_EQ(water.GetReflectionWidth(), 256) << "truncated";
        EXPECT_EQ(water.GetReflectionHeight(), 512);
        EXPECT_EQ(water.GetRefractionHeight(), 512);
        EXPECT_EQ(water.GetDepthWidth(), 512);
        EXPECT_TRUE(m_Tuning.Exists("Water.DepthTexture.Low.Height"));
        // Mode 1 must touch the Low names alone. Reading a missing name creates it, so a stray
        // read of a Hi name would be visible here.
        EXPECT_FALSE(m_Tuning.Exists("Water.DepthTexture.Hi.Height"));
    }
    {
        // No SetMode call: a newly made renderer already reads the Hi names.
        ShallowWater water;
        water.ReadTextureSizes(m_Tuning, "Water");
        EXPECT_EQ(water.GetRefractionHeight(), 128);
        EXPECT_EQ(water.GetReflectionWidth(), 512);
        EXPECT_TRUE(m_Tuning.Exists("Water.DepthTexture.Hi.Height"));
    }
    {
        // A fresh control is needed, because the blocks above have already created names in
        // m_Tuning. Without refraction neither the refraction nor the depth sizes may be read,
        // hence not created either.
        TuningControl tuning;
        ShallowWater water;
        water.SetRefractionEnabled(false);
        water.ReadTextureSizes(tuning, "Water");
        EXPECT_TRUE(tuning.Exists("Water.ReflectionTexture.Hi.Width"));
        EXPECT_FALSE(tuning.Exists("Water.RefractionTexture.Hi.Width"));
        EXPECT_FALSE(tuning.Exists("Water.DepthTexture.Hi.Width"));
    }
}

TEST_F(WaterSetUp, FullWaterMakesThreeTargetsAndHandsThemToThePond)
{
    *m_Tuning.GetOrCreateValuePointer("Water.ClipPlaneShift", 0) = 50;
    *m_Tuning.GetOrCreateValuePointer("Water.ReflectionTexture.BackgroundColor.g", 0) = 1;
    ShallowWater water;
    Prepare(water, 1);
    EXPECT_EQ(water.Init(&m_Tuning, "Water"), 0);
    EXPECT_EQ(water.GetMode(), 1);
    EXPECT_EQ(water.GetCreateAttempts(), 1);
    EXPECT_TRUE(water.GetReflectionTarget().IsValid());
    EXPECT_TRUE(water.GetRefractionTarget().IsValid());
    EXPECT_TRUE(water.GetPond().GetDepthTarget().IsValid());
    EXPECT_EQ(water.GetReflectionTarget().GetWidth(), 512u);
    EXPECT_EQ(water.GetReflectionForPond(), water.GetReflectionTarget().GetTexture()) << "no blur";
    EXPECT_EQ(water.GetReflectionBlur(), nullptr);
    // Prepare computed the planes before Init read the shift of 50 from the tuning, so Init has to
    // compute them again: -10 + 50 = 40.
    EXPECT_EQ(water.GetReflectionClipPlane(), D3DXPLANE(0, 0, 1, 40));
    EXPECT_TRUE(m_Tuning.Exists("Water.UseSimpleDiffuseWater"));
    EXPECT_EQ(m_Tuning.GetBindingCount("Water.UseTextureSpaceOptimization"), 1u);
    EXPECT_FALSE(water.GetUseTextureSpaceOptimization()) << "created with 0";
    EXPECT_TRUE(m_pWater->IsVisible()) << "the diffuse object is the water";
    EXPECT_EQ(water.GetMixedTexture(), nullptr);

    const WaterSurfaceMesh& mesh = water.GetPond().GetWaterMesh();
    EXPECT_EQ(mesh.nVertexCount, 4u);
    EXPECT_EQ(mesh.nFaceCount, 2u);
    EXPECT_EQ(mesh.position, D3DXVECTOR3(0, 0, 10));
    EXPECT_EQ(mesh.pVertexBuffer->GetName(), "WaterSurfaceObject_Vertices");
    // Two triangles take six 16-bit indices, 6 * 2 = 12 bytes.
    EXPECT_EQ(mesh.pIndexBuffer->GetSize(), 12u);
}

TEST_F(WaterSetUp, WaterMeshPositionsAreInWorldSpace)
{
    D3DXMATRIX world;
    m_pWater->Update(*D3DXMatrixTranslation(&world, 5, 6, 7), nullptr);
    WaterSurfaceMesh mesh;
    ASSERT_EQ(mesh.Build(*m_pWater), S_OK);
    // The vertices already contain the translation: the corner (-100, -100, 0) is stored as (-95,
    // -94, 7). The position is therefore the object's origin, not an offset still to be added when
    // drawing.
    EXPECT_EQ(mesh.position, D3DXVECTOR3(5, 6, 7));
    const auto* pFirst = static_cast<const D3DXVECTOR3*>(mesh.pVertexBuffer->GetData());
    const D3DXVECTOR3 source(-100, -100, 0);
    EXPECT_EQ(*pFirst, D3DXVECTOR3(source.x + 5, source.y + 6, source.z + 7));
    const auto* pIndices = static_cast<const uint16_t*>(mesh.pIndexBuffer->GetData());
    EXPECT_EQ(std::vector<uint16_t>(pIndices, pIndices + 6), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    // Without a device in the cache Build has to report E_FAIL. The device is put back afterwards,
    // before the meshes go out of scope.
    CDeviceStateCache::Instance().SetDevice(nullptr);
    WaterSurfaceMesh without;
    EXPECT_EQ(without.Build(*m_pWater), E_FAIL);
    CDeviceStateCache::Instance().SetDevice(&m_Device);
}

TEST_F(WaterSetUp, FailingTargetsRetryOnlyInMode2AndReleaseWhatWasMade)
{
    // Each attempt creates refraction, reflection and depth in that order. In the second row
    // creation 2, the reflection, is refused; the second attempt then makes 3, 4 and 5 and mode 2
    // stands. Three textures held at the end prove that the refraction target of the first attempt
    // was released. Mode 1 has no second attempt and falls to mode 0 at the first refusal.
    const struct
    {
        const char* pszName;
        int nMode;
        std::set<int> failing;
        int nAttempts;
        int nFinalMode;
    } cases[] = {
        {"mode 2, every attempt", 2, {1, 2, 3, 4, 5, 6}, 2, 0},
        {"mode 2, first reflection only", 2, {2}, 2, 2},
        {"mode 1, refraction", 1, {1}, 1, 0},
        {"mode 1, reflection", 1, {2}, 1, 0},
        {"mode 1, depth", 1, {3}, 1, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        m_Device.nCreated = 0;
        m_Device.failing = row.failing;
        m_Device.made.clear();
        TuningControl tuning;
        LogCapture log;
        ShallowWater water;
        // A diffuse object apart from the water is passed, so that falling back to simple water
        // hides the water object, which is checked below.
        Prepare(water, row.nMode, Make("Diffuse_" + std::to_string(row.nMode), 10));
        water.Init(&tuning, "Water");
        EXPECT_EQ(water.GetCreateAttempts(), row.nAttempts);
        EXPECT_EQ(water.GetMode(), row.nFinalMode);
        if (row.nFinalMode == 0)
        {
            EXPECT_EQ(log.Count("using simple water"), 1u);
            ASSERT_NE(water.GetMixedTexture(), nullptr);
            // Only the mixer's target is held.
            EXPECT_EQ(m_Device.HeldTextures(), 1u);
            EXPECT_FALSE(m_pWater->IsVisible());
        }
        else
            EXPECT_EQ(m_Device.HeldTextures(), 3u);
        // The rows share the water object and the material. Visibility is restored and the map
        // gets its own diffuse texture back, or the next row would start from a hidden water and a
        // mixed texture whose owner is gone.
        m_pWater->SetVisible(true, true);
        water.ReleaseSceneObjects();
    }
}

TEST_F(WaterSetUp, SimpleWaterMixesTheDiffuseTextureIntoTheMapsNewTexture)
{
    {
        // Without a texture to mix into nothing more is set up.
        m_Device.SetResult("CreateTexture", E_OUTOFMEMORY);
        // Here the mode 2 targets fail and so does the mixer's texture. The map must keep its
        // original texture, since it may be swapped only once there is something to replace it.
        ShallowWater water;
        Prepare(water, 2);
        water.Init(&m_Tuning, "Water");
        EXPECT_EQ(water.GetMode(), 0);
        EXPECT_EQ(water.GetTextureMixer(), nullptr);
        EXPECT_EQ(m_Material.GetMap(kMapDiffuse)->GetTextures()[0], m_pDiffuse.Get());
        m_Device.ClearResults();
    }
    ShallowWater second;
    Prepare(second, 0);
    *m_Tuning.GetOrCreateValuePointer("Water.TextureMixer.Alpha", 0) = 0.5f;
    second.Init(&m_Tuning, "Water");
    ASSERT_NE(second.GetTextureMixer(), nullptr);
    Map* pMap = m_Material.GetMap(kMapDiffuse);
    EXPECT_EQ(second.GetDiffuseMap(), pMap);
    // The mixed texture replaces the diffuse one instead of joining it. It takes the source's size
    // of 8 by 4, but its format has no alpha channel although the source has one.
    ASSERT_EQ(pMap->GetTextureCount(), 1);
    EXPECT_EQ(pMap->GetTextures()[0], second.GetMixedTexture()->GetTexture());
    D3DSURFACE_DESC desc = {};
    second.GetMixedTexture()->GetTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 4u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    // The alpha of 0.5 becomes 0.5 * 255 = 127.5, cut to 127.
    EXPECT_EQ(static_cast<DiffuseMap*>(pMap)->GetOpacity(), 127);
    EXPECT_EQ(*m_Tuning.GetValuePointer("Water.TextureMixer.MoveSpeed1.Y"), -0.04f);
    EXPECT_EQ(m_Tuning.GetBindingCount("Water.TextureMixer.MixMode"), 1u);
    EXPECT_TRUE(m_pWater->IsVisible()) << "the water is its own diffuse object";
}

// The program's order: the water lets go of the scene while it lives (the
// framework's delete step), then the scene goes, then the water.
TEST_F(WaterSetUp, TheWaterLetsGoOfTheSceneBeforeTheSceneGoes)
{
    Map* pMap = m_Material.GetMap(kMapDiffuse);
    auto pWater = std::make_unique<ShallowWater>();
    Prepare(*pWater, 0);
    pWater->Init(&m_Tuning, "Water");
    // Guards the checks below: if the mix had never been put into the map, finding the original
    // texture there later would prove nothing.
    ASSERT_NE(pMap->GetTextures()[0], m_pDiffuse.Get());
    // The material has a bump map: the under-water object draws with a clone.
    GeomObject* pUnder = Make("Underwater_01", 0);
    pWater->AddUnderwaterObject(pUnder, false);
    pWater->AddAbovewaterObject(Make("Abovewater_01", 20));
    ASSERT_FALSE(pWater->GetUnderwaterList()[0].clones.empty());

    pWater->ReleaseSceneObjects();
    ASSERT_EQ(pMap->GetTextureCount(), 1);
    EXPECT_EQ(pMap->GetTextures()[0], m_pDiffuse.Get());
    EXPECT_EQ(pUnder->GetMesh(0)->GetMaterial(), &m_Material);
    EXPECT_EQ(pWater->GetDiffuseMap(), nullptr);
    EXPECT_EQ(pWater->GetTextureMixer(), nullptr);
    EXPECT_TRUE(pWater->GetUnderwaterList().empty());
    EXPECT_TRUE(pWater->GetReflectionCloneList().empty());
    EXPECT_EQ(pWater->GetAbovewaterPartCount(), 0);

    // The scene's objects and the map's texture go; the water's end may not
    // reach them, nor may a tuning change after it.
    m_Objects.clear();
    pMap->ClearTextures();
    pWater.reset();
    *m_Tuning.GetValuePointer("Water.TextureMixer.MixMode") = 1;
    // The tuning control outlives the water. A binding left registered would be called now and
    // write into the destroyed renderer.
    m_Tuning.NotifyChanged(1, "Water.TextureMixer.MixMode");
}

TEST_F(WaterSetUp, AnObjectAddedTwiceHasOneRecord)
{
    ShallowWater water;
    Prepare(water, 1);
    water.Init(&m_Tuning, "Water");
    GeomObject* pUnder = Make("Underwater_01", 0);
    GeomObject* pAbove = Make("Abovewater_01", 20);
    // The second round passes the same pointers again. A second record for the under-water object
    // would also mean a second material clone to undo on release.
    for (int i = 0; i < 2; ++i)
    {
        water.AddUnderwaterObject(pUnder, false);
        water.AddAbovewaterObject(pAbove);
    }
    EXPECT_EQ(water.GetUnderwaterList().size(), 1u);
    EXPECT_EQ(water.GetReflectionCloneList().size(), 1u);
    EXPECT_EQ(water.GetAbovewaterPartCount(), 1);
}

// The depth target fails after both others exist: they are released, and
// the blur of the reflection, which simple water never draws, makes none.
// Mode 0 reads the blur's names without ".Low.".
TEST_F(WaterSetUp, AfterAFailedDepthTargetNoReflectionIsMadeAgain)
{
    *m_Tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Smooth.TotalBlur", 0) = 100;
    *m_Tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Smooth.Size", 0) = 64;
    // Creation 3 is the depth target. A reflection made again at 512 would raise nCreated to 4; a
    // blur texture of size 64 is not counted there, but would show in HeldTextures if it were
    // kept.
    m_Device.failing = {3};
    ShallowWater water;
    Prepare(water, 1, Make("Diffuse_01", 10));
    water.Init(&m_Tuning, "Water");
    ASSERT_EQ(water.GetMode(), 0);
    EXPECT_EQ(m_Device.nCreated, 3) << "refraction, reflection, the failed depth target";
    EXPECT_EQ(water.GetReflectionBlur(), nullptr);
    EXPECT_EQ(m_Device.HeldTextures(), 1u) << "the mixer's target alone";
}

// A tuning number outside its integer's range is held to the range, NaN is
// the default: no cast of an out-of-range float.
TEST_F(WaterSetUp, TuningNumbersAreHeldToTheirRangeAndNaNIsTheDefault)
{
    const float kNaN = std::nanf("");
    // Sizes are held to 0 to 8192 and then truncated, so 300.9 gives 300; NaN gives the default of
    // 512.
    const struct
    {
        const char* pszName;
        float fValue;
        int nSize;
    } sizes[] = {{"NaN", kNaN, 512}, {"huge", 1e30f, 8192}, {"below", -1e30f, 0}, {"fraction", 300.9f, 300}};
    for (const auto& row : sizes)
    {
        SCOPED_TRACE(row.pszName);
        TuningControl tuning;
        *tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Low.Width", 0) = row.fValue;
        ShallowWater water;
        water.SetMode(1);
        water.ReadTextureSizes(tuning, "Water");
        EXPECT_EQ(water.GetReflectionWidth(), row.nSize);
    }

    // Iterations are held to 0 to 32 with 0 for NaN, the opacity to 0 to 255 with 255 for NaN.
    const struct
    {
        const char* pszName;
        float fValue;
        int nIterations;
        uint8_t nOpacity;
    } values[] = {{"NaN", kNaN, 0, 255}, {"huge", 1e30f, 32, 255}, {"below", -1e30f, 0, 0}};
    for (const auto& row : values)
    {
        SCOPED_TRACE(row.pszName);
        TuningControl tuning;
        *tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Smooth.UseAdvancedSettings", 0) = 1;
        *tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Smooth.IterNum", 0) = 1;
        *tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Smooth.Size", 0) = 64;
        // The two numbers take different paths. IterNum starts at 1 so that a blur exists, and the
        // bad value then reaches it through the binding when NotifyChanged is called; writing the
        // pointer alone is not the notification. The alpha is bad from the start and is read by
        // Init.
        ShallowWater water;
        Prepare(water, 2);
        water.Init(&tuning, "Water");
        ASSERT_NE(water.GetReflectionBlur(), nullptr);
        for (const char* pszName : {"IterNum", "StepNum"})
        {
            const std::string name = std::string("Water.ReflectionTexture.Smooth.") + pszName;
            *tuning.GetValuePointer(name) = row.fValue;
            tuning.NotifyChanged(row.fValue, name);
        }
        EXPECT_EQ(water.GetReflectionBlur()->GetIterations(), row.nIterations);

        ShallowWater simple;
        Prepare(simple, 0);
        *tuning.GetOrCreateValuePointer("Water.TextureMixer.Alpha", 0) = row.fValue;
        simple.Init(&tuning, "Water");
        ASSERT_NE(simple.GetDiffuseMap(), nullptr);
        EXPECT_EQ(static_cast<DiffuseMap*>(simple.GetDiffuseMap())->GetOpacity(), row.nOpacity);
        // Returns the shared map to its own diffuse texture before the next row sets up simple
        // water on it.
        simple.ReleaseSceneObjects();
    }
}

TEST_F(WaterSetUp, AfterAResetTheMixerAndTheMapGetTheNewTexture)
{
    ShallowWater water;
    Prepare(water, 0);
    water.Init(&m_Tuning, "Water");
    ASSERT_NE(water.GetTextureMixer(), nullptr);
    Map* pMap = m_Material.GetMap(kMapDiffuse);
    water.RenderTextures(nullptr);
    EXPECT_GE(m_Device.CountOf("DrawIndexedPrimitiveUP"), 1u) << "the mix drawn";

    CDeviceStateCache::Instance().ReleaseDeviceObjects();
    // The mixed texture is 8 wide, so making it again must lengthen the recorded list by one and
    // leave the count of 512-wide targets as it was.
    const int nBefore = m_Device.nCreated;
    const size_t nMade = m_Device.made.size();
    // Forgets the draw of the first RenderTextures, so that the count at the end proves a draw
    // into the new texture.
    m_Device.ClearCalls();
    water.RenderTextures(nullptr);
    EXPECT_EQ(m_Device.made.size(), nMade + 1) << "the managed texture made again";
    EXPECT_EQ(m_Device.nCreated, nBefore) << "no target";
    ASSERT_EQ(pMap->GetTextureCount(), 1);
    // The old texture is still in the recorded list, so the new one has a different address and a
    // map that kept the old pointer would fail here.
    EXPECT_EQ(pMap->GetTextures()[0], m_Device.made.back().Get());
    EXPECT_EQ(pMap->GetTextures()[0], water.GetMixedTexture()->GetTexture());
    EXPECT_GE(m_Device.CountOf("DrawIndexedPrimitiveUP"), 1u) << "the mixer drew into it";
}

TEST_F(WaterSetUp, SimpleWaterWithoutADiffuseObjectIsLoggedAndLeftUnset)
{
    LogCapture log;
    ShallowWater water;
    // Set up by hand instead of through Prepare, which would fill in the water as the diffuse
    // object. The water is still hidden although no mixer is made.
    water.SetMode(0);
    water.SetWaterObject(m_pWater);
    water.Init(&m_Tuning, "Water");
    EXPECT_EQ(log.Count("Failed to setup diffuse texture to water: Can't find water object!\n"), 1u);
    EXPECT_EQ(water.GetTextureMixer(), nullptr);
    EXPECT_FALSE(m_pWater->IsVisible());
}

TEST_F(WaterSetUp, TuningSizesBelowOneTakeTheBackBuffersAndHugeOnesNeverCrash)
{
    for (const float fSize : {0.0f, -1.0f, 100000.0f})
    {
        SCOPED_TRACE(fSize);
        TuningControl tuning;
        for (const char* pszName : {"Reflection", "Refraction", "Depth"})
        {
            *tuning.GetOrCreateValuePointer(std::string("Water.") + pszName + "Texture.Low.Width", 0) = fSize;
            *tuning.GetOrCreateValuePointer(std::string("Water.") + pszName + "Texture.Low.Height", 0) = fSize;
        }
        LogCapture log;
        ShallowWater water;
        Prepare(water, 1);
        water.Init(&tuning, "Water");
        if (fSize <= 0)
        {
            // Zero and negative sizes are no failure: the targets take the 640 by 480 of the back
            // buffer and full water stays on. For the huge size two outcomes are accepted, a
            // target within the device's limit or the logged fall-back to simple water.
            ASSERT_EQ(water.GetMode(), 1);
            EXPECT_EQ(water.GetReflectionTarget().GetWidth(), 640u);
            EXPECT_EQ(water.GetRefractionTarget().GetHeight(), 480u);
        }
        else if (water.GetMode() == 1)
            EXPECT_LE(water.GetReflectionTarget().GetWidth(), m_Device.Caps().MaxTextureWidth);
        else
            EXPECT_EQ(log.Count("using simple water"), 1u);
        water.ReleaseSceneObjects();
    }
}

TEST_F(WaterSetUp, ReflectionBlurFollowsTheModesSmoothingNames)
{
    // Mode 2 reads Smooth.IterNum and mode 1 reads Smooth.Low.IterNum, so the same count of 3
    // gives a blur in mode 2 and none in mode 1. An nIterations of -1 marks a row whose count is
    // not checked.
    const struct
    {
        const char* pszName;
        int nMode;
        std::vector<std::pair<const char*, float>> values;
        bool bBlur;
        int nIterations;
    } cases[] = {
        {"advanced, mode 2",
         2,
         {{"Smooth.UseAdvancedSettings", 1}, {"Smooth.IterNum", 3}, {"Smooth.StepNum", 8}},
         true,
         3},
        // The shipped text has no Low iteration count: no blur in mode 1.
        {"advanced, mode 1", 1, {{"Smooth.UseAdvancedSettings", 1}, {"Smooth.IterNum", 3}}, false, 0},
        {"advanced, mode 1 with its own", 1, {{"Smooth.UseAdvancedSettings", 1}, {"Smooth.Low.IterNum", 2}}, true, 2},
        {"total blur", 2, {{"Smooth.TotalBlur", 100}}, true, -1},
        {"nothing", 2, {}, false, 0},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.pszName);
        TuningControl tuning;
        for (const auto& [pszName, fValue] : row.values)
            *tuning.GetOrCreateValuePointer(std::string("Water.ReflectionTexture.") + pszName, 0) = fValue;
        *tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Smooth.Low.Size", 0) = 64;
        ShallowWater water;
        Prepare(water, row.nMode);
        water.Init(&tuning, "Water");
        ASSERT_EQ(water.GetReflectionBlur() != nullptr, row.bBlur);
        // Checked ahead of the skip below, because the background colour has to be read with or
        // without a blur.
        EXPECT_TRUE(tuning.Exists("Water.ReflectionTexture.BackgroundColor.b"));
        if (!row.bBlur)
            continue;
        if (row.nIterations >= 0)
            EXPECT_EQ(water.GetReflectionBlur()->GetIterations(), row.nIterations);
        EXPECT_EQ(water.GetReflectionBlur()->m_fDisplacementAspect, 1.0f);
        *tuning.GetValuePointer("Water.ReflectionTexture.Smooth.ModulateFactor") = 0.5f;
        // Reaches the living blur through its binding. The name has no Low part, and the mode 1
        // row with a blur passes through here as well, so both modes share this setting.
        tuning.NotifyChanged(0.5f, "Water.ReflectionTexture.Smooth.ModulateFactor");
        EXPECT_EQ(water.GetReflectionBlur()->m_fModulateFactor, 0.5f);
    }
}
} // namespace
