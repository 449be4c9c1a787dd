// The water renderer's passes on the real device over a small scene: the
// water "Water_01" at height 10, a red square above it, a green floor below
// it, a camera looking down across the water. The reflection and refraction
// textures are saved and compared with the committed pictures in
// tests/data/screensaver.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "ShallowWater.h"
#include "Support/TestPaths.h"
#include "WaterTestSupport.h"

using namespace WaterTest;

namespace
{
// Channels may differ by this much from the reference, and this many pixels
// more (edges).
constexpr int kTolerance = 8;
constexpr size_t kStrayPixels = 40;

// The pixels of a render-target texture's level 0.
std::vector<uint32_t> ReadTexture(IDirect3DDevice9* pDevice, IDirect3DTexture9* pTexture, const std::string& name)
{
    // Every failure returns this empty, so callers compare the size before they trust the
    // contents.
    std::vector<uint32_t> pixels;
    ComPtr<IDirect3DSurface9> pSurface, pCopy;
    if (!pTexture || FAILED(pTexture->GetSurfaceLevel(0, pSurface.GetAddressOf())))
        return pixels;
    D3DSURFACE_DESC desc;
    pSurface->GetDesc(&desc);
    // A render target texture cannot be locked, so it is copied to a system-memory surface, which
    // GetRenderTargetData requires to have the same size and format.
    if (FAILED(pDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                    pCopy.GetAddressOf(), nullptr)) ||
        FAILED(pDevice->GetRenderTargetData(pSurface.Get(), pCopy.Get())))
        return pixels;
    D3DXSaveSurfaceToFileA(TestPaths::Output(name).c_str(), D3DXIFF_PNG, pCopy.Get(), nullptr, nullptr);
    D3DLOCKED_RECT rect;
    if (FAILED(pCopy->LockRect(&rect, nullptr, D3DLOCK_READONLY)))
        return pixels;
    for (UINT y = 0; y < desc.Height; ++y)
    {
        // Pitch is the distance between rows in bytes and may exceed the width, so rows are copied
        // one at a time. The cast reads four bytes per pixel, so only 32-bit targets can be read
        // this way.
        const auto* pRow = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rect.pBits) + y * rect.Pitch);
        pixels.insert(pixels.end(), pRow, pRow + desc.Width);
    }
    pCopy->UnlockRect();
    return pixels;
}

// The scene shared by the tests below. SetUp makes the materials, the three objects, the tuning
// values and the camera; a test may then change tuning values, calls Build on its own ShallowWater
// or sets it up by hand, and draws with RenderTextures. The targets are read back with ReadTexture
// and judged by counting pixels of the pure colours or against a reference picture.
class WaterScene : public PondDeviceTest
{
protected:
    void SetUp() override
    {
        PondDeviceTest::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so without this check the code
        // below would go on without a device.
        if (HasFatalFailure())
            return;
        m_Effects.SetRootPath(TestPaths::Data("screensaver/WaterScene"));
        GetMainStorage().AddStorage(&m_Effects, true);
        // Pure red for what is above the water and pure green for what is below, so that a pass
        // drawing the wrong object shows up in a colour count.
        m_pRed = SolidTexture(m_pDevice, 0xFFFF0000);
        m_pGreen = SolidTexture(m_pDevice, 0xFF00FF00);
        m_pWaterColour = SolidTexture(m_pDevice, 0xFF202040);
        m_pBump = SolidTexture(m_pDevice, 0xFF8080FF);
        // Made after the effects' storage, which the manager lists once.
        m_pBoxMaterial = Prepare(m_pRed.Get(), true);
        // Without a bump map, so the water makes no clone of this material; the box's material has
        // one and is cloned for the reflection.
        m_pFloorMaterial = Prepare(m_pGreen.Get(), false);
        m_pWaterMaterial = Prepare(m_pWaterColour.Get(), true);
        m_Scene.m_Materials = {
            {"Box", m_pBoxMaterial.get()}, {"Floor", m_pFloorMaterial.get()}, {"Water", m_pWaterMaterial.get()}};

        m_pWater = Add(FlatSquare("Water_01", "Water", 0, 0, 0, 400), 10);
        // 30 above the water at height 10, so its mirror image appears at height -20.
        m_pBox = Add(FlatSquare("Abovewater_Box", "Box", 0, 60, 0, 30), 40);
        m_pFloor = Add(FlatSquare("Underwater_Floor", "Floor", 0, 0, 0, 400), -20);
        for (const char* pszName : {"Reflection", "Refraction", "Depth"})
        {
            *m_Tuning.GetOrCreateValuePointer(std::string("Water.") + pszName + "Texture.Low.Width", 0) = kSize;
            *m_Tuning.GetOrCreateValuePointer(std::string("Water.") + pszName + "Texture.Low.Height", 0) = kSize;
        }
        *m_Tuning.GetOrCreateValuePointer("Water.ReflectionTexture.BackgroundColor.b", 0) = 1;
        *m_Tuning.GetOrCreateValuePointer("Water.ClipPlaneShift", 0) = 5;
        Aim(m_Camera, D3DXVECTOR3(0, -200, 120), D3DXVECTOR3(0, 40, 10));
    }
    void TearDown() override
    {
        // The objects go before the materials they draw with.
        m_Objects.clear();
        m_pBoxMaterial.reset();
        m_pFloorMaterial.reset();
        m_pWaterMaterial.reset();
        // The device keeps references to whatever is bound to it. Unbinding lets the shaders,
        // declaration and buffers of this test be released.
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetPixelShader(nullptr);
        m_pDevice->SetVertexDeclaration(nullptr);
        m_pDevice->SetStreamSource(0, nullptr, 0, 0);
        m_pDevice->SetIndices(nullptr);
        // The main storage holds the address of m_Effects, which dies with the fixture.
        GetMainStorage().RemoveStorage(&m_Effects);
        PondDeviceTest::TearDown();
    }

    // With bBump the bump map is switched on but given no texture. Being switched on is enough to
    // make the water clone the material, since a basic effect has no use for that map.
    static std::unique_ptr<Material> Prepare(IDirect3DTexture9* pTexture, bool bBump)
    {
        auto pMaterial = std::make_unique<Material>();
        pMaterial->SetMapEnabled(kMapDiffuse, true);
        pMaterial->GetMap(kMapDiffuse)->AddTexture(pTexture);
        if (bBump)
            pMaterial->SetMapEnabled(kMapBump, true);
        pMaterial->SetEffectName("Basic.*");
        return pMaterial;
    }

    // The square's mesh is placed in x and y by its message; the height z comes from the parent
    // matrix passed to Update. The result belongs to m_Objects and is valid until it is removed
    // from there.
    GeomObject* Add(const ScenePack::GeomObject& message, float z)
    {
        m_Objects.push_back(std::make_unique<GeomObject>(message, &m_Scene));
        D3DXMATRIX world;
        m_Objects.back()->Update(*D3DXMatrixTranslation(&world, 0, 0, z), nullptr);
        return m_Objects.back().get();
    }

    // The mode, the water object and the clip planes are set before Init, and the objects are
    // added after it. Tests change their tuning values before calling this. Init may turn the mode
    // to 0, which is why tests check GetMode afterwards.
    void Build(ShallowWater& water)
    {
        water.SetMode(1);
        water.SetWaterObject(m_pWater);
        water.SetDiffuseObject(m_pWater);
        water.SetBumpTexture(0, m_pBump.Get());
        water.UpdateClipPlanes();
        water.Init(&m_Tuning, "Water");
        water.AddAbovewaterObject(m_pBox);
        water.AddUnderwaterObject(m_pFloor, false);
    }

    // Leaves the water object hidden, so a test that needs it visible again must call SetVisible
    // itself.
    void RenderTextures(ShallowWater& water)
    {
        m_pDevice->BeginScene();
        m_Camera.Apply(m_pDevice);
        water.RenderTextures(&m_Camera);
        m_pDevice->EndScene();
    }

    // An ASSERT here ends only this helper; the calling test carries on. The sizes are compared
    // before the pixels are counted against each other.
    void ExpectPicture(const std::vector<uint32_t>& pixels, const std::string& name)
    {
        const TestPicture reference = LoadPictureFile(m_pDevice, TestPaths::Data("screensaver/" + name));
        ASSERT_EQ(reference.nWidth, kSize) << name << " is missing; the picture drawn is in the test output";
        ASSERT_EQ(reference.Pixels.size(), pixels.size());
        EXPECT_LE(CountPixelsApart(pixels, reference, kTolerance), kStrayPixels) << name;
    }

    size_t CountColour(const std::vector<uint32_t>& pixels, uint32_t colour)
    {
        size_t n = 0;
        // The mask drops alpha, so colours are passed as plain RGB. With the tolerance of 8,
        // 0xF80000 still counts as red, being 7 away.
        for (const uint32_t p : pixels)
            n += ColoursNear(p & 0xFFFFFF, colour, kTolerance);
        return n;
    }

    Storage::CDiskStorage m_Effects;
    ComPtr<IDirect3DTexture9> m_pRed, m_pGreen, m_pWaterColour, m_pBump;
    std::unique_ptr<Material> m_pBoxMaterial, m_pFloorMaterial, m_pWaterMaterial;
    // Maps material names to plain pointers; the materials are owned by the members above.
    MeshTest::FakeScene m_Scene;
    std::vector<std::unique_ptr<GeomObject>> m_Objects;
    // Plain pointers into m_Objects, which owns them.
    GeomObject *m_pWater = nullptr, *m_pBox = nullptr, *m_pFloor = nullptr;
    Camera m_Camera{"WaterCamera"};
    TuningControl m_Tuning;
};

TEST_F(WaterScene, TheReflectionMirrorsTheBoxAndTheRefractionShowsTheFloor)
{
    ShallowWater water;
    Build(water);
    ASSERT_EQ(water.GetMode(), 1);
    // Only the box has a cloned material; the floor is below the water and not part of this list.
    ASSERT_EQ(water.GetReflectionCloneList().size(), 1u);
    RenderTextures(water);
    // The reflection draws the box with its clone, so the mesh's own material has to be put back
    // after the pass.
    EXPECT_EQ(m_pBox->GetMesh(0)->GetMaterial(), m_pBoxMaterial.get()) << "its own material back";
    EXPECT_FALSE(m_pWater->IsVisible());

    const std::vector<uint32_t> reflection =
        ReadTexture(m_pDevice, water.GetReflectionTarget().GetTexture(), "WaterReflection.png");
    const std::vector<uint32_t> refraction =
        ReadTexture(m_pDevice, water.GetRefractionTarget().GetTexture(), "WaterRefraction.png");
    ASSERT_EQ(reflection.size(), size_t(kSize * kSize));
    ASSERT_EQ(refraction.size(), size_t(kSize * kSize));
    EXPECT_GT(CountColour(reflection, 0xFF0000), 50u) << "the box";
    // Blue is the tuned background, seen where the mirrored box does not cover the target.
    EXPECT_GT(CountColour(reflection, 0x0000FF), 50u) << "the background colour";
    // Each pass draws only its own side's objects: those added as above water for the reflection,
    // those below for the refraction.
    EXPECT_EQ(CountColour(reflection, 0x00FF00), 0u) << "the floor is not in the reflection";
    EXPECT_GT(CountColour(refraction, 0x00FF00), 500u) << "the floor";
    EXPECT_EQ(CountColour(refraction, 0xFF0000), 0u) << "the box is not in the refraction";
    ExpectPicture(reflection, "WaterReflection.png");
    ExpectPicture(refraction, "WaterRefraction.png");
}
} // namespace

namespace
{
class WaterFrame : public WaterScene
{
protected:
    // The textures, then the water over a cleared back buffer.
    std::vector<uint32_t> DrawFrame(ShallowWater& water)
    {
        RenderTextures(water);
        // The back buffer is cleared after the texture passes, just before the water is drawn over
        // it.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        m_pDevice->BeginScene();
        m_Camera.Apply(m_pDevice);
        water.Render();
        m_pDevice->EndScene();
        return s_pDevice->ReadPixels();
    }
};

TEST_F(WaterFrame, TheWaterShowsTheMirroredBoxAndTheFloor)
{
    // The surface's look from the shipped text, with a weak Fresnel term
    // that mixes the two about evenly.
    ASSERT_TRUE(m_Tuning.LoadFile(TestPaths::Data("screensaver/WaterTuning.txt"), TuningControl::LoadMarkUnused));
    *m_Tuning.GetOrCreateValuePointer("Water.ClipPlaneShift", 0) = 5;
    *m_Tuning.GetOrCreateValuePointer("Water.Reflection.FresnelPow", 0) = 0.5f;
    ShallowWater water;
    Build(water);
    ASSERT_EQ(water.GetMode(), 1);
    const std::vector<uint32_t> pixels = DrawFrame(water);
    // A surface effect that did not compile leaves no technique; the compile message then explains
    // the failure.
    ASSERT_NE(water.GetPond().GetSurfaceTechnique(), nullptr) << water.GetPond().GetCompileMessage();
    s_pDevice->SaveBackBuffer(TestPaths::Output("WaterFrame.png"));
    // The mirrored box is faint under the shipped shading, but there.
    size_t nRed = 0, nGreen = 0;
    for (const uint32_t p : pixels)
    {
        // Red only has to rise above 4 of 255, as the box is faint here.
        nRed += ((p >> 16) & 0xFF) > 4;
        // Green has to be clear and blue low, so that the water's own colour does not count:
        // 0x202040 has green at 0x20, which is not above the bound, and blue at 0x40, which is far
        // over 0x10.
        nGreen += ((p >> 8) & 0xFF) > 0x20 && (p & 0xFF) < 0x10;
    }
    EXPECT_GT(nRed, 0u) << "the mirrored box";
    EXPECT_GT(nGreen, 500u) << "the floor";
    ExpectPicture(pixels, "WaterFrame.png");
}

TEST_F(WaterFrame, AResetBringsEveryTargetBackAndTheSameFrame)
{
    *m_Tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Smooth.Low.TotalBlur", 0) = 3;
    *m_Tuning.GetOrCreateValuePointer("Water.ReflectionTexture.Smooth.Low.Size", 0) = kSize;
    ShallowWater water;
    Build(water);
    // The blur exists because of the two tuning values above, so the reset has its texture to
    // bring back too.
    ASSERT_NE(water.GetReflectionBlur(), nullptr);
    // The clock held: nothing moves between the frames.
    GetGlobalTimer()->SetSpeed(0.0f);
    const std::vector<uint32_t> before = DrawFrame(water);

    D3DPRESENT_PARAMETERS parameters = WindowedParameters(kSize, kSize, s_pDevice->Window());
    // Direct3D 9 refuses a reset while resources in the default pool, such as render targets, are
    // still alive. Success therefore means that they were released first.
    ASSERT_TRUE(CDeviceStateCache::Instance().ResetDevice(&parameters));
    // A reset puts the render states back to their defaults, which cull one side of the triangles,
    // so the cull mode is set again.
    CDeviceStateCache::Instance().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const std::vector<uint32_t> after = DrawFrame(water);
    EXPECT_TRUE(water.GetReflectionTarget().IsValid());
    EXPECT_TRUE(water.GetRefractionTarget().IsValid());
    EXPECT_TRUE(water.GetPond().GetDepthTarget().IsValid());
    EXPECT_NE(water.GetReflectionForPond(), nullptr) << "the blur's texture";
    // Compared exactly, without a tolerance: with the clock held the two frames have the same
    // input.
    EXPECT_EQ(after, before);
}

TEST_F(WaterFrame, ClipPlanesCutEachPassAtTheShiftFromTheWater)
{
    *m_Tuning.GetOrCreateValuePointer("Water.ClipPlaneShift", 0) = 50;
    const struct
    {
        // The water is at 10 and the shift is 50. The reflection keeps what lies above 10 - 50 =
        // -40, so -35 is drawn and -45 is cut; the refraction keeps what lies below 10 + 50 = 60,
        // so 55 is drawn and 65 is cut.
        float z;
        bool bAbove;
        bool bDrawn;
    } cases[] = {{-35, true, true}, {-45, true, false}, {55, false, true}, {65, false, false}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.z);
        GeomObject* pProbe = Add(FlatSquare("Probe", "Floor", 0, 60, 0, 40), row.z);
        // Set up by hand and not with Build, so that the probe is the only object in either pass
        // and any green comes from it.
        ShallowWater water;
        water.SetMode(1);
        water.SetWaterObject(m_pWater);
        water.SetDiffuseObject(m_pWater);
        water.UpdateClipPlanes();
        water.Init(&m_Tuning, "Water");
        if (row.bAbove)
            water.AddAbovewaterObject(pProbe);
        else
            water.AddUnderwaterObject(pProbe, true);
        RenderTextures(water);
        CRenderToTexture& target = row.bAbove ? water.GetReflectionTarget() : water.GetRefractionTarget();
        const std::vector<uint32_t> pixels = ReadTexture(m_pDevice, target.GetTexture(), "WaterClipProbe.png");
        EXPECT_EQ(CountColour(pixels, 0x00FF00) > 20, row.bDrawn);
        // The texture passes hid the water, and the next row uses the same object.
        m_pWater->SetVisible(true, true);
        // The probe is the last object added, so this removes it and leaves the fixture's three.
        m_Objects.pop_back();
    }
}
} // namespace

namespace
{
TEST_F(WaterScene, OnlyObjectsWithClonesAreKeptAndEveryMeshGetsItsOwnMaterialBack)
{
    ShallowWater water;
    Build(water);
    // The floor's material has no map a basic effect lacks.
    GeomObject* pPlain = Add(FlatSquare("Abovewater_Plain", "Floor", -60, 60, 0, 20), 30);
    water.AddAbovewaterObject(pPlain);
    // The land sight draws with its bump material all the same.
    GeomObject* pLand = Add(FlatSquare("Underwater_Land_sight01_01", "Box", 60, 0, 0, 20), -10);
    water.AddUnderwaterObject(pLand, true);
    // Still only the box: the plain object needs no clone, yet it is counted among the two parts
    // above the water.
    EXPECT_EQ(water.GetReflectionCloneList().size(), 1u);
    EXPECT_EQ(water.GetAbovewaterPartCount(), 2);
    ASSERT_EQ(water.GetUnderwaterList().size(), 2u);
    // Index 1 is the land, added after Build's floor. Its material has a bump map, but no clone is
    // made for it.
    EXPECT_TRUE(water.GetUnderwaterList()[1].clones.empty());

    const WaterObjectMaterials& box = water.GetReflectionCloneList()[0];
    ASSERT_EQ(box.clones.size(), 1u);
    const Material& clone = *box.clones[0];
    // The clone keeps the effect name and the diffuse map and loses the bump map.
    EXPECT_EQ(clone.GetEffectName(), "Basic.*");
    EXPECT_EQ(clone.GetName(), m_pBoxMaterial->GetName() + "_clone");
    EXPECT_TRUE(clone.IsMapEnabled(kMapDiffuse));
    EXPECT_FALSE(clone.IsMapEnabled(kMapBump));

    // A second frame shows that the materials are swapped and put back every time, not only once.
    for (int nFrame = 0; nFrame < 2; ++nFrame)
    {
        RenderTextures(water);
        EXPECT_EQ(m_pBox->GetMesh(0)->GetMaterial(), m_pBoxMaterial.get());
        EXPECT_EQ(pPlain->GetMesh(0)->GetMaterial(), m_pFloorMaterial.get());
        EXPECT_EQ(pLand->GetMesh(0)->GetMaterial(), m_pBoxMaterial.get());
        EXPECT_EQ(m_pFloor->GetMesh(0)->GetMaterial(), m_pFloorMaterial.get());
    }
    const std::vector<uint32_t> reflection =
        ReadTexture(m_pDevice, water.GetReflectionTarget().GetTexture(), "WaterReflectionPlain.png");
    // The plain object uses the floor's green material. The floor itself is never in the
    // reflection, so the green can only come from this object.
    EXPECT_GT(CountColour(reflection, 0x00FF00), 20u) << "the object without clones";
}

TEST_F(WaterScene, AnOffScreenWaterLeavesTheZoomAsItWas)
{
    *m_Tuning.GetOrCreateValuePointer("Water.UseTextureSpaceOptimization", 0) = 1;
    ShallowWater water;
    Build(water);
    ASSERT_TRUE(water.GetUseTextureSpaceOptimization());
    RenderTextures(water);
    // Copies, because the second RenderTextures works on the same values.
    const D3DXVECTOR4 scale = water.GetPond().GetValues().projectionScale;
    const D3DXVECTOR4 shift = water.GetPond().GetValues().projectionShift;
    // The zoomed area is 1.08 times the view, so the scale is 1 / 1.08, about 0.926.
    EXPECT_NEAR(scale.x, 1 / 1.08f, 1e-5f) << "the water fills the view, plus the margins";

    // Looking up at the sky: the water is behind the camera.
    Aim(m_Camera, D3DXVECTOR3(0, 0, 200), D3DXVECTOR3(0, 10, 1000));
    // The first RenderTextures hid the water. It is shown again so that the empty rectangle comes
    // from the camera's direction and not from a hidden object.
    m_pWater->SetVisible(true, true);
    float x0, y0, x1, y1;
    m_Camera.Apply(m_pDevice);
    m_pWater->GetScreenRect(m_Camera, x0, y0, x1, y1);
    // Empty when either side has no positive length.
    EXPECT_FALSE(x1 > x0 && y1 > y0) << "an empty rectangle";
    RenderTextures(water);
    // Exactly the earlier values: an empty rectangle must not be turned into a scale, where
    // dividing by its size could give infinities or NaN.
    EXPECT_EQ(water.GetPond().GetValues().projectionScale, scale);
    EXPECT_EQ(water.GetPond().GetValues().projectionShift, shift);
    for (const float f : {scale.x, scale.y, shift.x, shift.y})
        EXPECT_TRUE(std::isfinite(f));
}
} // namespace
