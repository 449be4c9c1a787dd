// The water's depth texture on the real device: the depth of an underwater
// point, the clip plane above the water, the material set's alpha-tested
// effect with the alpha source of each material, and reloads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/MetaStorage.h"
#include "Graphics/EffectTestSupport.h"
#include "Scene/MeshTestSupport.h"
#include "Support/LogCapture.h"
#include "WaterTestSupport.h"

using namespace WaterTest;

namespace
{
// A horizontal square of two faces around (x, y) at height z, under the
// material named "Stone".
ScenePack::GeomObject Square(const std::string& name, float x, float y, float z, float fHalfSide)
{
    return FlatSquare(name, "Stone", x, y, z, fHalfSide);
}

// The depth the effect writes where the view ray from the eye meets a
// point.
// The pixel of a kSize square viewport where the point is drawn.
std::pair<UINT, UINT> PixelOf(const D3DXMATRIX& viewProjection, const D3DXVECTOR3& point)
{
    D3DXVECTOR3 ndc;
    D3DXVec3TransformCoord(&ndc, &point, &viewProjection);
    // Device coordinates run from -1 to 1 with y up, pixels from 0 to kSize with y down, hence the
    // flip in y: (0, 0) lands on pixel (32, 32). Rounding moves the result by up to half a pixel,
    // so a precise comparison has to go back from the pixel to the world through PixelOnPlane.
    return {UINT(std::lround((ndc.x + 1) / 2 * kSize)), UINT(std::lround((1 - ndc.y) / 2 * kSize))};
}

// t is the share of the way from the eye to the point at which the ray crosses the water level, so
// 1 - t is the share beyond it. With the eye at z 100 and the point at z -50, t = -100 / -150 =
// 2/3, and a third of the ray's length counts. For a point above the level t exceeds 1, and the
// absolute value keeps the result positive. The eye and the point must differ in height, or the
// division has no result.
float DepthOf(const D3DXVECTOR3& point, const D3DXVECTOR3& eye, float fWaterLevel, float fFactor)
{
    const D3DXVECTOR3 e = point - eye;
    const float t = (fWaterLevel - eye.z) / e.z;
    return std::fabs((1 - t) * fFactor * D3DXVec3Length(&e));
}

class WaterDepth : public PondDeviceTest
{
protected:
    // A pond that draws only its depth texture, the water level at 0.
    void Prepare(CWaterfallPond& pond, const D3DXVECTOR3& eye, const D3DXVECTOR3& target)
    {
        pond.SetDepthTextureSize(kSize, kSize);
        // The surface pass needs its effect file. Without one the pond still runs its depth pass,
        // which is the part these tests read back.
        pond.SetEffectFileName("NoSurface.xml");
        pond.GetWaterMesh().position = D3DXVECTOR3(0, 0, 0);
        pond.SetWaterPosition(D3DXVECTOR3(0, 0, 0));
        Aim(m_Camera, eye, target);
        pond.SetCamera(&m_Camera);
    }
    // Builds the object from the pack message, gives it a world matrix by one update without a
    // parent, and registers it with the pond. The pond gets a plain pointer, so each object sits
    // behind a unique_ptr and keeps its address when the vector grows.
    GeomObject& Add(CWaterfallPond& pond, const ScenePack::GeomObject& message)
    {
        m_Objects.push_back(std::make_unique<GeomObject>(message, &m_Scene));
        GeomObject& object = *m_Objects.back();
        D3DXMATRIX identity;
        object.Update(*D3DXMatrixIdentity(&identity), nullptr);
        pond.AddDepthObject(&object);
        return object;
    }

    Camera m_Camera{"DepthCamera"};
    // Tests put a material under "Stone" into m_Materials when the alpha source matters.
    MeshTest::FakeScene m_Scene;
    // Declared after m_Scene, so the objects, which were given its address, are destroyed before
    // it.
    std::vector<std::unique_ptr<GeomObject>> m_Objects;
};

TEST_F(WaterDepth, AnUnderwaterPointHoldsItsDepthAndAnUncoveredTexelOne)
{
    CWaterfallPond pond;
    const D3DXVECTOR3 eye(0, 0, 100);
    Prepare(pond, eye, D3DXVECTOR3(0, 100, -50));
    pond.SetDepthFactor(0.002f);
    // The bed covers y from 0 to 200 at z -50, with the aimed point in its middle.
    Add(pond, Square("Underwater_Bed", 0, 100, -50, 100));
    Frame(pond);
    ASSERT_TRUE(pond.IsDepthEnabled());
    // The fixture shut the old effect manager down, so no material set name is in force and the
    // plain effect is taken.
    EXPECT_EQ(pond.GetDepthEffect().GetName(), "WaterDepth");
    // The centre pixel's ray runs through the aimed point: (1/3) × 0.002 × 180.28.
    EXPECT_NEAR(ReadDepth(pond.GetDepthTarget(), m_pDevice, kSize / 2, kSize / 2), 0.1202f, 0.001f);
    // Ties DepthOf to the number worked out by hand, since the clip plane test relies on it.
    EXPECT_NEAR(DepthOf(D3DXVECTOR3(0, 100, -50), eye, 0, 0.002f), 0.1202f, 0.0001f);
    // The top row looks past the far edge of the bed.
    EXPECT_EQ(ReadDepth(pond.GetDepthTarget(), m_pDevice, kSize / 2, 0), 1.0f);
}

TEST_F(WaterDepth, TheClipPlaneKeepsWhatLiesBelowTheRaisedWaterLevel)
{
    CWaterfallPond pond;
    const D3DXVECTOR3 eye(0, -200, 300);
    Prepare(pond, eye, D3DXVECTOR3(0, 0, 0));
    pond.SetDepthFactor(0.002f);
    pond.SetClipPlaneShift(50);
    // The plane's distance is the water level plus the shift. A point stays where 50 - z is not
    // negative: z = 40 gives 10 and is kept, z = 60 gives -10 and is cut.
    EXPECT_EQ(pond.GetClipPlane(), D3DXPLANE(0, 0, -1, 50));
    // The squares span x from -140 to -60 and from 60 to 140, so neither hides the other.
    Add(pond, Square("Above_60", -100, 0, 60, 40));
    Add(pond, Square("Above_40", 100, 0, 40, 40));
    Frame(pond);

    const D3DXMATRIX viewProjection = m_Camera.GetViewMatrix() * m_Camera.GetProjectionMatrix();
    const auto [x60, y60] = PixelOf(viewProjection, D3DXVECTOR3(-100, 0, 60));
    const auto [x40, y40] = PixelOf(viewProjection, D3DXVECTOR3(100, 0, 40));
    EXPECT_EQ(ReadDepth(pond.GetDepthTarget(), m_pDevice, x60, y60), 1.0f) << "60 above: discarded";
    // The pixel is rounded, so the expected depth is taken where its own ray meets the plane z =
    // 40, not at the square's centre.
    const D3DXVECTOR3 drawn = PixelOnPlane(viewProjection, x40, y40, 40);
    // The water level passed here stays 0: the shift moves the clip plane but not the level from
    // which depth is measured.
    EXPECT_NEAR(ReadDepth(pond.GetDepthTarget(), m_pDevice, x40, y40), DepthOf(drawn, eye, 0, 0.002f), 0.001f)
        << "40 above: kept";
}

TEST_F(WaterDepth, TheSetsEffectTestsTheAlphaOfTheFirstMapThatHasATexture)
{
    // Set before the first frame, at which the pond picks its depth effect.
    EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
    // The framework's alpha test compares greater.
    CDeviceStateCache::Instance().SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    constexpr int kNone = -1;
    const struct
    {
        const char* pszName;
        // Alphas of 50 and 200 lie on either side of the test's reference, so the outcome tells
        // which map was sampled.
        int nDiffuseAlpha, nAlpha, nDiffuse; // texture alpha per map, or none
        bool bDrawn;
    } kCases[] = {
        {"DiffuseAlpha before the others", 50, 200, 200, false},
        {"then Alpha", kNone, 200, 50, true},
        {"then Diffuse", kNone, kNone, 200, true},
        {"Diffuse alpha below the reference", kNone, kNone, 50, false},
        // An empty stage samples opaque black.
        {"no texture at all", kNone, kNone, kNone, true},
    };
    for (const auto& row : kCases)
    {
        SCOPED_TRACE(row.pszName);
        Material material;
        // Holds the references for the whole row, as the material is handed plain pointers.
        std::vector<ComPtr<IDirect3DTexture9>> textures;
        for (const auto& [nRole, nAlpha] :
             {std::pair{kMapDiffuseAlpha, row.nDiffuseAlpha}, {kMapAlpha, row.nAlpha}, {kMapDiffuse, row.nDiffuse}})
            if (nAlpha != kNone)
            {
                textures.push_back(SolidTexture(m_pDevice, D3DCOLOR_ARGB(nAlpha, 255, 255, 255)));
                material.GetMap(nRole)->AddTexture(textures.back().Get());
            }
        // The scene keeps the address of a material local to this row, so both the objects and
        // this entry are cleared after the frame, before the material goes.
        m_Scene.m_Materials["Stone"] = &material;
        CWaterfallPond pond;
        Prepare(pond, D3DXVECTOR3(0, 0, 100), D3DXVECTOR3(0, 100, -50));
        pond.SetDepthFactor(0.002f);
        Add(pond, Square("Underwater_Bed", 0, 100, -50, 100));
        Frame(pond);
        m_Objects.clear();
        m_Scene.m_Materials.clear();

        ASSERT_EQ(pond.GetDepthEffect().GetName(), "AH.WaterDepth");
        const auto& states = pond.GetDepthTechnique().GetPass(0).GetRenderStates();
        const auto alphaTest = std::find_if(states.begin(), states.end(),
                                            [](const auto& entry) { return entry.state == D3DRS_ALPHATESTENABLE; });
        // Stops here when the pass lacks the state, because the next line dereferences the
        // iterator.
        ASSERT_NE(alphaTest, states.end());
        EXPECT_EQ(*alphaTest->pVariable->GetDword(), DWORD(TRUE));
        const float fDepth = ReadDepth(pond.GetDepthTarget(), m_pDevice, kSize / 2, kSize / 2);
        if (row.bDrawn)
            EXPECT_NEAR(fDepth, 0.1202f, 0.001f);
        else
            EXPECT_EQ(fDepth, 1.0f);
    }
    // The device and its state cache are shared by the suite, so the compare function is put back
    // for later tests.
    CDeviceStateCache::Instance().SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
}

TEST_F(WaterDepth, AReloadOfWaterDepthReplacesTheCopyAndItsBindings)
{
    for (const char* pszSet : {"", "AH"})
    {
        SCOPED_TRACE(pszSet);
        // A fresh manager for each round keeps a set name from reaching the next one.
        EffectManager::Shutdown();
        EffectManager& manager = EffectManager::Instance(GetMainStorage());
        if (*pszSet)
            manager.SetMaterialSetName(pszSet);
        CWaterfallPond pond;
        Prepare(pond, D3DXVECTOR3(0, 0, 100), D3DXVECTOR3(0, 100, -50));
        Frame(pond);
        const std::string used = pond.GetDepthEffect().GetName();
        EXPECT_EQ(used, *pszSet ? "AH.WaterDepth" : "WaterDepth");
        // The serial tells one copy of the technique from the next, even where the address stays
        // the same.
        const uint32_t nSerial = pond.GetDepthTechnique().GetSerial();

        // Only the plain name is heard, whichever effect the pond uses.
        auto pSetEffect = std::make_shared<Effect>();
        pSetEffect->SetName("AH.WaterDepth");
        manager.NotifyObservers(pSetEffect);
        EXPECT_EQ(pond.GetDepthTechnique().GetSerial(), nSerial);

        auto pPlain = std::make_shared<Effect>();
        pPlain->SetName("WaterDepth");
        manager.NotifyObservers(pPlain);
        EXPECT_NE(pond.GetDepthTechnique().GetSerial(), nSerial);
        // The plain name triggers the reload, but the pond looks its effect up again under the
        // material set, so "AH.WaterDepth" stays in use.
        EXPECT_EQ(pond.GetDepthEffect().GetName(), used);
        ASSERT_EQ(pond.GetDepthBindings().size(), 4u);
        // A binding that still pointed at the replaced copy would send its values to a technique
        // that is no longer drawn with.
        for (const WaterDepthBinding& binding : pond.GetDepthBindings())
            EXPECT_EQ(binding.pTechnique, &pond.GetDepthTechnique());

        // The new copy is the one drawn with.
        pond.SetDepthFactor(0.002f);
        Add(pond, Square("Underwater_Bed", 0, 100, -50, 100));
        Frame(pond);
        m_Objects.clear();
        EXPECT_NEAR(ReadDepth(pond.GetDepthTarget(), m_pDevice, kSize / 2, kSize / 2), 0.1202f, 0.001f);
    }
}

TEST_F(WaterDepth, ADepthEffectWithoutATechniqueSwitchesTheDepthTextureOff)
{
    MemoryStorage storage;
    // Well-formed text that names the effect but holds no technique, so the lookup succeeds and
    // the failure comes one step later.
    storage.files["WaterDepth.xml"] = "<Effect><Name>WaterDepth</Name><Condition><Texture>Depth</Texture>"
                                      "</Condition></Effect>";
    EffectManager::Instance(storage);
    LogCapture log;
    CWaterfallPond pond;
    Prepare(pond, D3DXVECTOR3(0, 0, 100), D3DXVECTOR3(0, 100, -50));
    Add(pond, Square("Underwater_Bed", 0, 100, -50, 100));
    Frame(pond);
    // The second frame shows that the error is logged once and not per frame.
    Frame(pond);
    EXPECT_EQ(log.Count("ERROR: WaterDepth effect \"WaterDepth\" has no technique\n"), 1u);
    EXPECT_FALSE(pond.IsDepthEnabled());
}
} // namespace
