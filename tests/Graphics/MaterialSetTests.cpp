// The shipped effect set "AH" drawn end to end on the real device: pack
// materials with flat-colour textures choose their effects, and each quad's
// pixels follow the effect's formula.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/MetaStorage.h"
#include "Graphics/Effects/EffectManager.h"
#include "MaterialQuads.h"
#include "SuiteDevice.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"

using namespace MaterialQuads;

namespace
{
constexpr UINT kSize = 256;
// The ambient colour of the frame, a quarter grey.
constexpr D3DCOLOR kAmbient = 0xFF404040;
constexpr float kAmbientLevel = 64.0f / 255.0f;
// One light at N·L 0.8 from the quads' normal (0, −1, 0).
const D3DXVECTOR3 kLightDirection(0.6f, -0.8f, 0.0f);
constexpr float kLightLevel = 0.5f;
constexpr float kNdotL = 0.8f;
// Per channel, for lighting worked out per vertex by the device.
constexpr int kTolerance = 4;

const char* PhotoshopModeName(int nMode)
{
    static const char* const kNames[] = {"MULTIPLY", "OVERLAY", "ADD", "COLOR", "SCREEN"};
    return kNames[nMode - 1];
}

// r, g and b scaled and rounded, each clamped to a byte.
uint32_t Scaled(D3DCOLOR colour, float r, float g, float b)
{
    const auto channel = [](uint32_t nByte, float f)
    { return uint32_t(std::clamp(std::lround(float(nByte) * f), 0L, 255L)); };
    return channel((colour >> 16) & 0xFF, r) << 16 | channel((colour >> 8) & 0xFF, g) << 8 | channel(colour & 0xFF, b);
}
uint32_t Scaled(D3DCOLOR colour, float f)
{
    return Scaled(colour, f, f, f);
}

class MaterialSet : public SuiteDevice<kSize, kSize>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        // The cache starts afresh with each test; the device keeps what
        // the last one switched on.
        for (DWORD nSlot = 0; nSlot < CDeviceStateCache::kLightCount; ++nSlot)
            m_pDevice->LightEnable(nSlot, FALSE);
        EffectManager::Shutdown();
        EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
        m_pScene = std::make_unique<Scene>(m_pDevice);
    }
    void TearDown() override
    {
        m_pScene.reset();
        EffectManager::Shutdown();
        SuiteDevice::TearDown();
    }

    void BeginFrame(D3DCOLOR background = 0xFF000000)
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        m_pDevice->BeginScene();
        m_pScene->ApplyLights();
        m_pScene->Begin(kAmbient);
    }
    const std::vector<uint32_t>& EndFrame(const std::string& picture)
    {
        m_pDevice->EndScene();
        m_Pixels = s_pDevice->ReadPixels();
        s_pDevice->SaveBackBuffer(TestPaths::Output(picture));
        return m_Pixels;
    }
    uint32_t At(int nCell, float u = 0.5f, float v = 0.5f) const
    {
        const POINT pixel = m_pScene->CellPixel(nCell, u, v);
        return m_Pixels.empty() ? 0xDEADBEEF : s_pDevice->PixelAt(m_Pixels, UINT(pixel.x), UINT(pixel.y)) & 0xFFFFFF;
    }
    std::unique_ptr<Material> Make(const std::string& name, const std::vector<MapSpec>& maps,
                                   const std::string& metadata = "")
    {
        return m_pScene->Make(Message(name, maps, metadata));
    }
    static std::string EffectOf(Material& material)
    {
        material.RebuildEffect();
        return material.GetTechnique() ? material.GetBinding().GetName() : "none";
    }

    std::unique_ptr<Scene> m_pScene;
    std::vector<uint32_t> m_Pixels;
};

#define EXPECT_COLOUR(actual, expected, tolerance)                                                                    \
    EXPECT_TRUE(ColoursNear(actual, expected, tolerance)) << std::hex << "got " << (actual) << ", expected " << (expected)

TEST_F(MaterialSet, MapSetsFindTheirFixedFunctionEffects)
{
    m_pScene->AddTexture("d.png", kMapDiffuse, 0xFFC86432);
    m_pScene->AddTexture("a.png", kMapAlpha, 0xFF808080);
    m_pScene->AddTexture("l.png", kMapLight, 0xFF808080);
    const struct
    {
        std::vector<MapSpec> maps;
        const char* pszEffect;
    } rows[] = {
        {{}, "AH.Basic"},
        {{{"Diffuse", "d.png"}}, "AH.Basic_D"},
        {{{"Diffuse", "d.png"}, {"Alpha", "a.png"}}, "AH.Basic_DA"},
        {{{"Diffuse", "d.png"}, {"Light", "l.png", 1}}, "AH.Basic_DL"},
        {{{"Diffuse", "d.png"}, {"Alpha", "a.png"}, {"Light", "l.png", 1}}, "AH.Basic_DAL"},
    };
    LogCapture log;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszEffect);
        const std::unique_ptr<Material> pMaterial = Make("M", row.maps);
        EXPECT_EQ(EffectOf(*pMaterial), row.pszEffect);
        EXPECT_EQ(pMaterial->GetPassCount(), 1);
        ASSERT_NE(pMaterial->GetTechnique(), nullptr);
        EXPECT_EQ(pMaterial->GetTechnique()->GetName(), "FixedFunction");
        EXPECT_EQ(pMaterial->GetBinding().FindValidTechnique().GetName(), "FixedFunction");
    }
    EXPECT_EQ(log.Count("Messages on load"), 0u) << log.Text();
    EXPECT_EQ(log.Count("FAILED"), 0u) << log.Text();
}

// Every meta effect for every switch set the scene can give it: coordinate
// sets 0 and 1 of its maps, and the colour mixes 1 to 5 with either base.
TEST_F(MaterialSet, MetaEffectsCompileAndValidateForEverySwitchSet)
{
    m_pScene->AddLight(kLightDirection, kLightLevel);
    m_pScene->AddTexture("d.png", kMapDiffuse, 0xFFC86432);
    m_pScene->AddTexture("b.png", kMapDiffuse, 0xFF8080FF);
    m_pScene->AddTexture("m.png", kMapAlpha, 0xFFFFFFFF);
    m_pScene->AddTexture("l.png", kMapLight, 0xFF808080);
    m_pScene->AddCube("sky.dds", 0xFF2040FF);
    m_pScene->ApplyLights();
    struct Row
    {
        std::vector<std::string> maps;
        const char* pszEffect;
        const char* pszTechnique;
    };
    const Row rows[] = {
        {{"Diffuse", "Bump"}, "AH.Basic_DB", "OmniPass"},
        {{"Diffuse", "Environment", "EnvAlpha"}, "AH.Basic_DEA", "Reflection"},
        {{"Diffuse", "Bump", "Environment", "EnvAlpha"}, "AH.Basic_DBEA", "BumpedReflection"},
        {{"Diffuse", "Light"}, "AH.MatDiffMix_DL", "MatDiffMix"},
    };
    const std::map<std::string, std::string> textures = {{"Diffuse", "d.png"}, {"Bump", "b.png"},
                                                         {"Environment", "sky.dds"}, {"EnvAlpha", "m.png"},
                                                         {"Light", "l.png"}};
    LogCapture log;
    int nCompiled = 0;
    for (const Row& row : rows)
        for (int nChannel = 0; nChannel <= 1; ++nChannel)
            for (int nMode = 1; nMode <= 5; ++nMode)
                for (int nIndex = 0; nIndex <= 1; ++nIndex)
                {
                    const bool bMix = std::string(row.pszEffect).find("MatDiffMix") != std::string::npos;
                    if (!bMix && (nMode > 1 || nIndex > 0))
                        continue;
                    SCOPED_TRACE(FormatString("%s, set %d, mode %d, index %d", row.pszEffect, nChannel, nMode, nIndex));
                    std::vector<MapSpec> maps;
                    for (const std::string& role : row.maps)
                        maps.push_back({role, textures.at(role), role == "Diffuse" ? 0 : nChannel});
                    const std::string metadata =
                        bMix ? FormatString("{\"diffuseMixMode\":\"%s\",\"diffuseMixIndex\":%d}",
                                            PhotoshopModeName(nMode), nIndex)
                             : "";
                    const std::unique_ptr<Material> pMaterial = Make("M", maps, metadata);
                    ASSERT_EQ(EffectOf(*pMaterial), row.pszEffect) << log.Text();
                    ASSERT_NE(pMaterial->GetTechnique(), nullptr);
                    EXPECT_EQ(pMaterial->GetTechnique()->GetName().rfind(row.pszTechnique, 0), 0u)
                        << pMaterial->GetTechnique()->GetName();
                    EXPECT_EQ(pMaterial->GetBinding().FindValidTechnique().GetName(),
                              pMaterial->GetTechnique()->GetName());
                    ++nCompiled;
                }
    EXPECT_EQ(nCompiled, 2 * 3 + 2 * 10);
    EXPECT_EQ(log.Count("Messages on load"), 0u) << log.Text();
    EXPECT_EQ(log.Count("Error"), 0u) << log.Text();
    EXPECT_EQ(log.Count("FAILED"), 0u) << log.Text();

    // The raw files' headers name the effects and their conditions.
    std::map<std::string, std::vector<std::string>> headers;
    for (const EffectFileEntry& entry : EffectManager::Instance(GetMainStorage()).GetEntries())
        headers[entry.GetEffectName()] = entry.GetSortedConditionTextures();
    EXPECT_EQ(headers["AH.Basic_DB"], (std::vector<std::string>{"Bump", "Diffuse"}));
    EXPECT_EQ(headers["AH.Basic_DEA"], (std::vector<std::string>{"Diffuse", "Environment", "EnvironmentAlpha"}));
    EXPECT_EQ(headers["AH.Basic_DBEA"],
              (std::vector<std::string>{"Bump", "Diffuse", "Environment", "EnvironmentAlpha"}));
    EXPECT_EQ(headers["AH.MatDiffMix_DL"], (std::vector<std::string>{"Diffuse", "Light"}));
    EXPECT_EQ(headers.size(), 9u);
}

TEST_F(MaterialSet, DiffuseIsTheTexelTimesAmbientAndLight)
{
    m_pScene->AddLight(kLightDirection, kLightLevel);
    const D3DCOLOR texel = 0xFFC86432;
    m_pScene->AddTexture("d.png", kMapDiffuse, texel);
    const std::unique_ptr<Material> pPlain = Make("Plain", {});
    const std::unique_ptr<Material> pDiffuse = Make("Diffuse", {{"Diffuse", "d.png"}});
    BeginFrame();
    m_pScene->Draw(*pPlain, 0);
    m_pScene->Draw(*pDiffuse, 1);
    EndFrame("MaterialSetDiffuse.png");
    const float fLit = kAmbientLevel + kLightLevel * kNdotL;
    EXPECT_COLOUR(At(0), Scaled(0xFFFFFF, fLit), kTolerance);
    EXPECT_COLOUR(At(1), Scaled(texel, fLit), kTolerance);
    // Outside the quads the clear colour stays.
    EXPECT_COLOUR(At(1, 1.1f, 0.5f), 0x000000u, 0);
}

TEST_F(MaterialSet, TheAlphaMapBlendsOrCuts)
{
    const D3DCOLOR texel = 0xFFFFFFFF;
    m_pScene->AddTexture("d.png", kMapDiffuse, texel);
    // Alpha 0.25 on the left, 0.75 on the right.
    m_pScene->AddTexture("a.png", kMapAlpha, 0x40FFFFFF, 0xC0FFFFFF);
    const std::unique_ptr<Material> pBlended = Make("Blended", {{"Diffuse", "d.png"}, {"Alpha", "a.png"}});
    ScenePack::Material cutMessage = Message("Cut", {{"Diffuse", "d.png"}, {"Alpha", "a.png"}});
    cutMessage.set_alpharef(0x80);
    const std::unique_ptr<Material> pCut = m_pScene->Make(cutMessage);
    const D3DCOLOR background = 0xFF0000FF;
    BeginFrame(background);
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Blending is the object's override, not the effect's.
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    cache.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    cache.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_pScene->Draw(*pBlended, 0);
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pScene->Draw(*pCut, 1);
    EndFrame("MaterialSetAlpha.png");
    const float fLit = kAmbientLevel;
    const uint32_t lit = Scaled(texel, fLit);
    const auto blend = [&](float fAlpha)
    {
        const uint32_t b = uint32_t(std::lround(255 * (1 - fAlpha) + (lit & 0xFF) * fAlpha));
        const uint32_t rg = uint32_t(std::lround((lit & 0xFF) * fAlpha));
        return rg << 16 | rg << 8 | b;
    };
    EXPECT_COLOUR(At(0, 0.25f), blend(64 / 255.0f), kTolerance);
    EXPECT_COLOUR(At(0, 0.75f), blend(192 / 255.0f), kTolerance);
    // Below the reference the pixel is cut; above it, drawn opaque.
    EXPECT_COLOUR(At(1, 0.25f), background & 0xFFFFFF, 0);
    EXPECT_COLOUR(At(1, 0.75f), lit, kTolerance);
}

TEST_F(MaterialSet, TheLightMapTakesItsOwnCoordinateSet)
{
    const D3DCOLOR texel = 0xFFFFFFFF;
    m_pScene->AddTexture("d.png", kMapDiffuse, texel);
    // Set 1 is set 0 mirrored: at u 0.25 set 1 reads the right texel.
    m_pScene->AddTexture("l.png", kMapLight, 0xFF800000, 0xFF008000);
    const std::unique_ptr<Material> pSet1 = Make("Set1", {{"Diffuse", "d.png"}, {"Light", "l.png", 1}});
    const std::unique_ptr<Material> pSet0 = Make("Set0", {{"Diffuse", "d.png"}, {"Light", "l.png", 0}});
    m_pScene->AddTexture("a.png", kMapAlpha, 0xFFFFFFFF);
    const std::unique_ptr<Material> pAll =
        Make("All", {{"Diffuse", "d.png"}, {"Alpha", "a.png"}, {"Light", "l.png", 1}});
    BeginFrame();
    m_pScene->Draw(*pSet1, 0);
    m_pScene->Draw(*pSet0, 1);
    m_pScene->Draw(*pAll, 2);
    EndFrame("MaterialSetLight.png");
    const uint32_t red = Scaled(0x800000, kAmbientLevel);
    const uint32_t green = Scaled(0x008000, kAmbientLevel);
    EXPECT_COLOUR(At(0, 0.25f), green, kTolerance);
    EXPECT_COLOUR(At(0, 0.75f), red, kTolerance);
    EXPECT_COLOUR(At(1, 0.25f), red, kTolerance);
    EXPECT_COLOUR(At(1, 0.75f), green, kTolerance);
    EXPECT_COLOUR(At(2, 0.25f), green, kTolerance);
}
} // namespace
