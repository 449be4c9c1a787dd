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
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "MaterialQuads.h"
#include "Support/SuiteDevice.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"

using namespace MaterialQuads;

namespace
{
// Draws small scenes of material quads on a shared device and compares the pixels with colours
// worked out in C++ from the same inputs. A test adds lights and textures to the scene, makes
// materials, then calls BeginFrame, Draw for a numbered cell and EndFrame, and reads the cells
// with At after that. Some tests look instead at the effect and technique a material gets, at how
// many effects were compiled, or at the cached states around a draw. Effects and states live in
// singletons, which is why the fixture starts each test with a fresh set.
constexpr UINT kSize = 256;
// The ambient colour of the frame, a quarter grey.
constexpr D3DCOLOR kAmbient = 0xFF404040;
// 0x40 is 64, so this is a channel of kAmbient as a fraction, about 0.251. The two have to change
// together.
constexpr float kAmbientLevel = 64.0f / 255.0f;
// One light at N·L 0.8 from the quads' normal (0, −1, 0).
const D3DXVECTOR3 kLightDirection(0.6f, -0.8f, 0.0f);
constexpr float kLightLevel = 0.5f;
// The product of the normal (0, -1, 0) and kLightDirection, whose length is 1. One light at level
// 0.5 thus adds 0.4, and a lit surface comes to 0.651 of its texel.
constexpr float kNdotL = 0.8f;
// Per channel, for lighting worked out per vertex by the device.
constexpr int kTolerance = 4;

// Modes count from 1: mode 1 is MULTIPLY at index 0, mode 5 SCREEN at index 4. The number is not
// checked, so callers must stay within 1 to 5.
const char* PhotoshopModeName(int nMode)
{
    static const char* const kNames[] = {"MULTIPLY", "OVERLAY", "ADD", "COLOR", "SCREEN"};
    return kNames[nMode - 1];
}

// r, g and b scaled and rounded, each clamped to a byte.
uint32_t Scaled(D3DCOLOR colour, float r, float g, float b)
{
    // The clamp is needed for factors above 1: white under two lights has the factor 1.051, which
    // gives 268 and would spill into the next channel. Within range, 200 times 0.651 gives 130.
    // The colour's alpha is dropped, as it is in the pixels that At returns.
    const auto channel = [](uint32_t nByte, float f)
    { return uint32_t(std::clamp(std::lround(float(nByte) * f), 0L, 255L)); };
    return channel((colour >> 16) & 0xFF, r) << 16 | channel((colour >> 8) & 0xFF, g) << 8 | channel(colour & 0xFF, b);
}
uint32_t Scaled(D3DCOLOR colour, float f)
{
    return Scaled(colour, f, f, f);
}

// The device outlives a test, so SetUp has to clear what the last one left on it, while the scene
// and the effects are made anew. Materials are locals of the test bodies and must be gone before
// TearDown takes the scene and the effects away.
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
        // Shut down first, so that the test starts without the effects an earlier one loaded.
        EffectManager::Shutdown();
        EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
        m_pScene = std::make_unique<Scene>(m_pDevice);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the scene goes while the effects and the device it was made with
        // are still there.
        m_pScene.reset();
        EffectManager::Shutdown();
        SuiteDevice::TearDown();
    }

    void BeginFrame(D3DCOLOR background = 0xFF000000, D3DCOLOR ambient = kAmbient)
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        m_pDevice->BeginScene();
        // Lights are applied for each frame, so one added between two frames counts from the
        // second on. The bump test depends on this.
        m_pScene->ApplyLights();
        m_pScene->Begin(ambient);
    }
    // Ends the scene, then keeps its pixels for At and for the caller. The returned reference is
    // to a member, so the next EndFrame changes what it shows.
    const std::vector<uint32_t>& EndFrame(const std::string& picture)
    {
        m_pDevice->EndScene();
        m_Pixels = s_pDevice->ReadPixels();
        // Written before a test checks any pixel, so the picture is there to look at when a check
        // fails.
        s_pDevice->SaveBackBuffer(TestPaths::Output(picture));
        return m_Pixels;
    }
    uint32_t At(int nCell, float u = 0.5f, float v = 0.5f) const
    {
        // u and v run from 0 to 1 across the quad and may lie outside it: the diffuse test uses u
        // 1.1 to reach the background.
        const POINT pixel = m_pScene->CellPixel(nCell, u, v);
        // The mask binds to the second branch alone. With no pixels read, the result keeps its
        // non-zero top byte and so differs from any masked pixel.
        return m_Pixels.empty() ? 0xDEADBEEF : s_pDevice->PixelAt(m_Pixels, UINT(pixel.x), UINT(pixel.y)) & 0xFFFFFF;
    }
    std::unique_ptr<Material> Make(const std::string& name, const std::vector<MapSpec>& maps,
                                   const std::string& metadata = "")
    {
        return m_pScene->Make(Message(name, maps, metadata));
    }
    static std::string EffectOf(Material& material)
    {
        // Rebuilding first makes the answer follow the material's present maps instead of an
        // earlier choice or none. Tests also call this before they use GetTechnique, which is null
        // when no effect was found.
        material.RebuildEffect();
        return material.GetTechnique() ? material.GetBinding().GetName() : "none";
    }

    std::unique_ptr<Scene> m_pScene;
    // Empty until the first EndFrame, and replaced by each later one.
    std::vector<uint32_t> m_Pixels;
};

// The actual and expected arguments are evaluated again for the message when the check fails, so
// they should have no side effects. std::hex stays in force for whatever a test streams after the
// macro.
#define EXPECT_COLOUR(actual, expected, tolerance)                                                                     \
    EXPECT_TRUE(ColoursNear(actual, expected, tolerance))                                                              \
        << std::hex << "got " << (actual) << ", expected " << (expected)

TEST_F(MaterialSet, MapSetsFindTheirFixedFunctionEffects)
{
    m_pScene->AddTexture("d.png", kMapDiffuse, 0xFFC86432);
    m_pScene->AddTexture("a.png", kMapAlpha, 0xFF808080);
    m_pScene->AddTexture("l.png", kMapLight, 0xFF808080);
    // No metadata is given, so the maps alone decide the effect. The light map is on coordinate
    // set 1 in both rows that have one.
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
        // The technique the material took and the one its binding finds valid have to be the same.
        EXPECT_EQ(pMaterial->GetBinding().FindValidTechnique().GetName(), "FixedFunction");
    }
    // A right effect name says nothing about messages logged while it was loading, so the log is
    // searched as well.
    EXPECT_EQ(log.Count("Messages on load"), 0u) << log.Text();
    EXPECT_EQ(log.Count("FAILED"), 0u) << log.Text();
}

// Every meta effect for every switch set the scene can give it: coordinate
// sets 0 and 1 of its diffuse and of its other maps, and the colour mixes 1
// to 5 with either base.
TEST_F(MaterialSet, MetaEffectsCompileAndValidateForEverySwitchSet)
{
    m_pScene->AddLight(kLightDirection, kLightLevel);
    m_pScene->AddTexture("d.png", kMapDiffuse, 0xFFC86432);
    m_pScene->AddTexture("b.png", kMapDiffuse, 0xFF8080FF);
    m_pScene->AddTexture("m.png", kMapAlpha, 0xFFFFFFFF);
    m_pScene->AddTexture("l.png", kMapLight, 0xFF808080);
    m_pScene->AddTexture("g.png", kMapDiffuse, 0xFFFFC080);
    m_pScene->AddCube("sky.dds", 0xFF2040FF);
    // No frame is begun in this test, so the light has to be applied by hand before the effects
    // are built.
    m_pScene->ApplyLights();
    struct Row
    {
        std::vector<std::string> maps;
        const char* pszEffect;
        // The start of the technique's name, compared as a prefix.
        const char* pszTechnique;
    };
    const Row rows[] = {
        {{"Diffuse", "Bump"}, "AH.Basic_DB", "OmniPass"},
        {{"Diffuse", "Environment", "EnvAlpha"}, "AH.Basic_DEA", "Reflection"},
        {{"Diffuse", "Bump", "Environment", "EnvAlpha"}, "AH.Basic_DBEA", "BumpedReflection"},
        {{"Diffuse", "Light"}, "AH.MatDiffMix_DL", "MatDiffMix"},
        {{"Diffuse", "Diffuse3"}, "AH.Basic_Glow", "Glow"},
    };
    // A role has the same texture in each row that uses it. The lookup below uses at, which throws
    // for a role that is missing here, so a new role in the rows needs an entry.
    const std::map<std::string, std::string> textures = {{"Diffuse", "d.png"},       {"Bump", "b.png"},
                                                         {"Environment", "sky.dds"}, {"EnvAlpha", "m.png"},
                                                         {"Light", "l.png"},         {"Diffuse3", "g.png"}};
    LogCapture log;
    int nCompiled = 0;
    for (const Row& row : rows)
        for (int nChannels = 0; nChannels < 4; ++nChannels)
            for (int nMode = 1; nMode <= 5; ++nMode)
                for (int nIndex = 0; nIndex <= 1; ++nIndex)
                {
                    const bool bMix = std::string(row.pszEffect).find("MatDiffMix") != std::string::npos;
                    // Mode and index reach a material only through the mix metadata, so for the
                    // other effects one combination per pair of sets is enough.
                    if (!bMix && (nMode > 1 || nIndex > 0))
                        continue;
                    // Bit 0: the diffuse map's set; bit 1: the other maps'.
                    const int nDiffuseSet = nChannels & 1;
                    // nChannels runs from 0 to 3, so the shift leaves 0 or 1: the value 2 means
                    // diffuse set 0 and set 1 for the others.
                    const int nOtherSet = nChannels >> 1;
                    SCOPED_TRACE(FormatString("%s, sets %d and %d, mode %d, index %d", row.pszEffect, nDiffuseSet,
                                              nOtherSet, nMode, nIndex));
                    std::vector<MapSpec> maps;
                    for (const std::string& role : row.maps)
                        maps.push_back({role, textures.at(role), role == "Diffuse" ? nDiffuseSet : nOtherSet});
                    const std::string metadata =
                        bMix ? FormatString("{\"diffuseMixMode\":\"%s\",\"diffuseMixIndex\":%d}",
                                            PhotoshopModeName(nMode), nIndex)
                             : "";
                    const std::unique_ptr<Material> pMaterial = Make("M", maps, metadata);
                    ASSERT_EQ(EffectOf(*pMaterial), row.pszEffect) << log.Text();
                    ASSERT_NE(pMaterial->GetTechnique(), nullptr);
                    // With a start of 0, rfind can match at position 0 alone, which makes this a
                    // prefix test.
                    EXPECT_EQ(pMaterial->GetTechnique()->GetName().rfind(row.pszTechnique, 0), 0u)
                        << pMaterial->GetTechnique()->GetName();
                    EXPECT_EQ(pMaterial->GetBinding().FindValidTechnique().GetName(),
                              pMaterial->GetTechnique()->GetName());
                    ++nCompiled;
                }
    // Four effects without a mix at 4 pairs of sets give 16; the mix at 4 pairs, 5 modes and 2
    // indexes gives 40. The check catches a loop that skips too much.
    EXPECT_EQ(nCompiled, 4 * 4 + 4 * 10);
    EXPECT_EQ(log.Count("Messages on load"), 0u) << log.Text();
    EXPECT_EQ(log.Count("Error"), 0u) << log.Text();
    EXPECT_EQ(log.Count("FAILED"), 0u) << log.Text();

    // The raw files' headers name the effects and their conditions.
    std::map<std::string, std::vector<std::string>> headers;
    // The map keeps one list for each effect name; a second entry with the same name would replace
    // the first and lower the count checked at the end.
    for (const EffectFileEntry& entry : EffectManager::Instance(GetMainStorage()).GetEntries())
        headers[entry.GetEffectName()] = entry.GetSortedConditionTextures();
    // Looking up a missing name inserts an empty list, so an absent effect fails its own
    // comparison and raises the final count too.
    EXPECT_EQ(headers["AH.Basic_DB"], (std::vector<std::string>{"Bump", "Diffuse"}));
    EXPECT_EQ(headers["AH.Basic_DEA"], (std::vector<std::string>{"Diffuse", "Environment", "EnvironmentAlpha"}));
    EXPECT_EQ(headers["AH.Basic_DBEA"],
              (std::vector<std::string>{"Bump", "Diffuse", "Environment", "EnvironmentAlpha"}));
    EXPECT_EQ(headers["AH.MatDiffMix_DL"], (std::vector<std::string>{"Diffuse", "Light"}));
    // The window glow, found by its maps as the basic effects are.
    EXPECT_EQ(headers["AH.Basic_Glow"], (std::vector<std::string>{"Diffuse", "Diffuse3"}));
    // The scene's own effects, chosen by name.
    EXPECT_EQ(headers["AH.Skybox"], (std::vector<std::string>{"Diffuse"}));
    EXPECT_EQ(headers["AH.MultiMaterial"], (std::vector<std::string>{"Alpha", "Diffuse", "Diffuse2"}));
    EXPECT_EQ(headers["AH.MultiMaterial_VertexColor"], (std::vector<std::string>{"Diffuse", "Diffuse2"}));
    EXPECT_EQ(headers["AH.MultiMaterial_NormalZMask"], (std::vector<std::string>{"Diffuse", "Diffuse2"}));
    EXPECT_EQ(headers["AH.WaterSpecular"], (std::vector<std::string>{"Diffuse"}));
    EXPECT_EQ(headers["AH.WaterFog"], (std::vector<std::string>{"Bump", "Diffuse"}));
    // The water's effects keep materials away by conditions none has.
    EXPECT_EQ(headers["WaterSurface"], (std::vector<std::string>{"WaterSurface"}));
    EXPECT_EQ(headers["WaterDepth"], (std::vector<std::string>{"Depth"}));
    EXPECT_EQ(headers["AH.WaterDepth"], (std::vector<std::string>{"Depth"}));
    // Fourteen names are checked above, so five more have to be in the set. Adding an effect to
    // the set means raising this number.
    EXPECT_EQ(headers.size(), 19u);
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
    // A material without maps counts as white: 255 times 0.651 is 166 in each channel.
    EXPECT_COLOUR(At(0), Scaled(0xFFFFFF, fLit), kTolerance);
    // The texel's channels 200, 100 and 50 become 130, 65 and 33.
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
    // The reference 128 lies between the map's alphas 64 and 192, so one quad shows both outcomes.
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
    // Off again, so that the second quad shows the alpha test alone: what passes it has to be
    // opaque.
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pScene->Draw(*pCut, 1);
    EndFrame("MaterialSetAlpha.png");
    // No light was added in this test, so the ambient term is all there is.
    const float fLit = kAmbientLevel;
    const uint32_t lit = Scaled(texel, fLit);
    const auto blend = [&](float fAlpha)
    {
        // The background is pure blue, so it enters the blue channel only. With lit at 64 and
        // alpha 64/255, blue is 191 + 16 = 207, while red and green are 16.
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
    // The same maps as the first material with the light map on set 0, so a difference between the
    // two cells comes from the coordinate set.
    const std::unique_ptr<Material> pSet0 = Make("Set0", {{"Diffuse", "d.png"}, {"Light", "l.png", 0}});
    m_pScene->AddTexture("a.png", kMapAlpha, 0xFFFFFFFF);
    const std::unique_ptr<Material> pAll =
        Make("All", {{"Diffuse", "d.png"}, {"Alpha", "a.png"}, {"Light", "l.png", 1}});
    BeginFrame();
    m_pScene->Draw(*pSet1, 0);
    m_pScene->Draw(*pSet0, 1);
    m_pScene->Draw(*pAll, 2);
    EndFrame("MaterialSetLight.png");
    // The diffuse is white and there is no light, so the light map's 128 times the ambient 0.251
    // gives 32. The map multiplies once, without doubling.
    const uint32_t red = Scaled(0x800000, kAmbientLevel);
    const uint32_t green = Scaled(0x008000, kAmbientLevel);
    EXPECT_COLOUR(At(0, 0.25f), green, kTolerance);
    EXPECT_COLOUR(At(0, 0.75f), red, kTolerance);
    EXPECT_COLOUR(At(1, 0.25f), red, kTolerance);
    EXPECT_COLOUR(At(1, 0.75f), green, kTolerance);
    // The alpha map adds a texture to the effect, and the light map must still read set 1.
    EXPECT_COLOUR(At(2, 0.25f), green, kTolerance);
}

TEST_F(MaterialSet, BumpLightingAddsOnePassPerLight)
{
    const D3DCOLOR texel = 0xFFC86432;
    m_pScene->AddTexture("d.png", kMapDiffuse, texel);
    // A flat normal map: each texel leaves the quad's own normal practically as it is, so the
    // expected light is that of an unbumped quad.
    m_pScene->AddTexture("b.png", kMapDiffuse, 0xFF8080FF);
    const std::unique_ptr<Material> pBumped = Make("Bumped", {{"Diffuse", "d.png"}, {"Bump", "b.png"}});
    const std::unique_ptr<Material> pNearer = Make("Nearer", {});
    ASSERT_EQ(EffectOf(*pBumped), "AH.Basic_DB");
    ASSERT_TRUE(pBumped->IsOmniPass());

    uint32_t drawn[3];
    for (int nLights = 0; nLights <= 2; ++nLights)
    {
        // Lights pile up over the rounds, 0, 1 and then 2 equal ones, so the expected factor grows
        // by 0.4 each time.
        if (nLights > 0)
            m_pScene->AddLight(kLightDirection, kLightLevel);
        BeginFrame();
        // One ambient pass and one for each light. Asked after BeginFrame, since that applies the
        // lights the count depends on.
        EXPECT_EQ(pBumped->GetPassCount(), 1 + nLights);
        m_pScene->Draw(*pBumped, 0);
        // A quad in front, drawn first, hides the bumped one from every pass.
        m_pScene->Draw(*pNearer, 1, 5.0f);
        m_pScene->Draw(*pBumped, 1);
        EndFrame(FormatString("MaterialSetBump%d.png", nLights));
        drawn[nLights] = At(0);
        // The factors are 0.251, 0.651 and 1.051. The texel's red goes 50, 130, 210, while the
        // white quad is clamped to 255 in the last round.
        const float fLit = kAmbientLevel + nLights * kLightLevel * kNdotL;
        EXPECT_COLOUR(At(0), Scaled(texel, fLit), kTolerance) << nLights << " lights";
        EXPECT_COLOUR(At(1), Scaled(0xFFFFFF, fLit), kTolerance) << nLights << " lights";
    }
    // The mask leaves red alone, so the packed values compare as one channel. Strict growth shows
    // that each light pass really added something.
    EXPECT_LT(drawn[0] & 0xFF0000, drawn[1] & 0xFF0000);
    EXPECT_LT(drawn[1] & 0xFF0000, drawn[2] & 0xFF0000);
}

TEST_F(MaterialSet, TheEnvironmentReflectsWhereItsMaskIsWhite)
{
    m_pScene->AddLight(kLightDirection, kLightLevel);
    const D3DCOLOR texel = 0xFF604020;
    const D3DCOLOR sky = 0xFF204080;
    m_pScene->AddTexture("d.png", kMapDiffuse, texel);
    m_pScene->AddTexture("b.png", kMapDiffuse, 0xFF8080FF);
    // White on the left half and black on the right, so each quad shows the reflection and its
    // absence.
    m_pScene->AddTexture("m.png", kMapAlpha, 0xFFFFFFFF, 0xFF000000);
    // The cube has a single colour, so the direction of the reflection does not enter the result.
    m_pScene->AddCube("sky.dds", sky);
    const std::unique_ptr<Material> pSmooth =
        Make("Smooth", {{"Diffuse", "d.png"}, {"Environment", "sky.dds"}, {"EnvAlpha", "m.png"}});
    const std::unique_ptr<Material> pBumped =
        Make("Bumped", {{"Diffuse", "d.png"}, {"Bump", "b.png"}, {"Environment", "sky.dds"}, {"EnvAlpha", "m.png"}});
    BeginFrame();
    m_pScene->Draw(*pSmooth, 0);
    m_pScene->Draw(*pBumped, 1);
    EndFrame("MaterialSetEnvironment.png");
    const uint32_t lit = Scaled(texel, kAmbientLevel + kLightLevel * kNdotL);
    // Whole packed colours can be added here because no channel passes 255: 62 + 32, 42 + 64 and
    // 21 + 128. With brighter inputs a channel would carry into its neighbour.
    const uint32_t reflecting = lit + (sky & 0xFFFFFF);
    for (int nCell = 0; nCell < 2; ++nCell)
    {
        EXPECT_COLOUR(At(nCell, 0.25f), reflecting, kTolerance) << nCell;
        EXPECT_COLOUR(At(nCell, 0.75f), lit, kTolerance) << nCell;
    }
}

// A directional light (the scene's sun) has no range and no attenuation
// factors: the meta effects light with it unattenuated, N·L alone.
TEST_F(MaterialSet, ADirectionalLightLightsTheMetaEffectsUnattenuated)
{
    m_pScene->AddLight(kLightDirection, kLightLevel, true);
    const D3DCOLOR texel = 0xFF604020;
    m_pScene->AddTexture("d.png", kMapDiffuse, texel);
    // A black mask takes the reflection away and leaves the lit diffuse for the check.
    m_pScene->AddTexture("m.png", kMapAlpha, 0xFF000000);
    m_pScene->AddCube("sky.dds", 0xFF204080);
    const std::unique_ptr<Material> pMaterial =
        Make("Sunlit", {{"Diffuse", "d.png"}, {"Environment", "sky.dds"}, {"EnvAlpha", "m.png"}});
    BeginFrame();
    m_pScene->Draw(*pMaterial, 0);
    EndFrame("MaterialSetDirectional.png");
    EXPECT_COLOUR(At(0), Scaled(texel, kAmbientLevel + kLightLevel * kNdotL), kTolerance);
}

TEST_F(MaterialSet, AnimatedCoordinatesMoveTheTexture)
{
    m_pScene->AddTexture("d.png", kMapDiffuse, 0xFFFF0000, 0xFF0000FF);
    // White is neutral under MULTIPLY, so the mixed quad should look just like the fixed-function
    // one.
    m_pScene->AddTexture("l.png", kMapLight, 0xFFFFFFFF);
    const std::unique_ptr<Material> pFixed = Make("Fixed", {{"Diffuse", "d.png"}});
    const std::unique_ptr<Material> pMeta =
        Make("Meta", {{"Diffuse", "d.png"}, {"Light", "l.png"}}, "{\"diffuseMixMode\":\"MULTIPLY\"}");
    ASSERT_EQ(EffectOf(*pMeta), "AH.MatDiffMix_DL");
    // Half a texture along u: the halves change places.
    for (Material* pMaterial : {pFixed.get(), pMeta.get()})
    {
        Map& map = *pMaterial->GetMap(kMapDiffuse);
        map.SetTexCoordAnimation(TexCoordAnimation{}, 0.0f);
        // A point at u 0.25 now samples 0.75, the blue half. One at 0.75 samples 1.25, which has
        // to wrap to 0.25 to reach the red half.
        map.SetTextureOffset(0.5f, 0.0f);
    }
    // A white ambient without lights gives the factor 1, so the texels appear in their own
    // colours.
    BeginFrame(0xFF000000, 0xFFFFFFFF);
    m_pScene->Draw(*pFixed, 0);
    m_pScene->Draw(*pMeta, 1);
    EndFrame("MaterialSetAnimated.png");
    for (int nCell = 0; nCell < 2; ++nCell)
    {
        EXPECT_COLOUR(At(nCell, 0.25f), 0x0000FFu, kTolerance) << nCell;
        EXPECT_COLOUR(At(nCell, 0.75f), 0xFF0000u, kTolerance) << nCell;
    }
}

// The five modes as the colour mix defines them, per channel in 0 to 1.
float ModeReference(int nMode, float base, float blend)
{
    // Mode 1 falls to the default. Mode 4 works on all three channels together and has to go to
    // ColorReference; here it would come out as a plain product.
    switch (nMode)
    {
    // Base 0.2 with blend 0.6 takes the first form and gives 0.24; base 0.9 with blend 0.1 takes
    // the second and gives 0.82.
    case 2: return base < 0.5f ? 2 * base * blend : 1 - 2 * (1 - base) * (1 - blend);
    case 3: return std::min(base + blend, 1.0f);
    // Base 0.2 with blend 0.6 gives 1 - 0.8 * 0.4 = 0.68.
    case 5: return 1 - (1 - base) * (1 - blend);
    default: return base * blend;
    }
}

// Color: the blend's hue and saturation at the base's luminosity.
D3DXVECTOR3 ColorReference(const D3DXVECTOR3& base, const D3DXVECTOR3& blend)
{
    const auto lum = [](const D3DXVECTOR3& c) { return 0.3f * c.x + 0.59f * c.y + 0.11f * c.z; };
    // The weights add up to 1, so adding one amount to all channels raises the luminosity by just
    // that amount, and c ends at the base's luminosity. Single channels may leave 0 to 1, which
    // the two steps below correct.
    D3DXVECTOR3 c = blend + D3DXVECTOR3(1, 1, 1) * (lum(base) - lum(blend));
    const float l = lum(c);
    const float n = std::min({c.x, c.y, c.z});
    const float x = std::max({c.x, c.y, c.z});
    // Pulls the colour towards the grey of its own luminosity until the lowest channel is 0: with
    // l 0.5 and n -0.5 the factor is 0.5, and the channel becomes 0.5 - 1 * 0.5. The luminosity
    // stays the same. For a base within 0 to 1, l is at least 0, so the divisor is positive.
    if (n < 0)
        c = D3DXVECTOR3(l, l, l) + (c - D3DXVECTOR3(l, l, l)) * (l / (l - n));
    // The same towards 1: with l 0.5 and x 1.5 the factor is 0.5, and the highest channel becomes
    // 0.5 + 1 * 0.5. l is still right after the step above, since that step keeps it.
    if (x > 1)
        c = D3DXVECTOR3(l, l, l) + (c - D3DXVECTOR3(l, l, l)) * ((1 - l) / (x - l));
    return c;
}

uint32_t Packed(const D3DXVECTOR3& c)
{
    // Rounds to the nearest byte; the clamp keeps a value outside 0 to 1 from spilling into the
    // next channel.
    const auto byte = [](float f) { return uint32_t(std::clamp(std::lround(f * 255), 0L, 255L)); };
    return byte(c.x) << 16 | byte(c.y) << 8 | byte(c.z);
}

D3DXVECTOR3 Unpacked(D3DCOLOR colour)
{
    // Undoes Packed for values from 0 to 1. The alpha is dropped.
    return {((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f};
}

TEST_F(MaterialSet, ColourMixModesFollowTheirFormulas)
{
    // Two texel pairs a quad: the left halves and the right halves.
    const D3DCOLOR diffuse[2] = {0xFF3380CC, 0xFFE64D99};
    const D3DCOLOR light[2] = {0xFF9966B3, 0xFF1ACC4D};
    m_pScene->AddTexture("d.png", kMapDiffuse, diffuse[0], diffuse[1]);
    m_pScene->AddTexture("l.png", kMapLight, light[0], light[1]);
    std::vector<std::unique_ptr<Material>> materials;
    for (int nIndex = 0; nIndex <= 1; ++nIndex)
        for (int nMode = 1; nMode <= 5; ++nMode)
        {
            // Made in the order in which the cells are checked below: all modes of index 0, then
            // all modes of index 1.
            materials.push_back(Make(
                FormatString("Mix%d_%d", nMode, nIndex), {{"Diffuse", "d.png"}, {"Light", "l.png"}},
                FormatString("{\"diffuseMixMode\":\"%s\",\"diffuseMixIndex\":%d}", PhotoshopModeName(nMode), nIndex)));
            ASSERT_EQ(EffectOf(*materials.back()), "AH.MatDiffMix_DL");
        }
    // The light map on set 1, which is set 0 mirrored.
    materials.push_back(
        Make("MixSet1", {{"Diffuse", "d.png"}, {"Light", "l.png", 1}}, "{\"diffuseMixMode\":\"MULTIPLY\"}"));
    // A white ambient and no light: the lit colour is 1.
    BeginFrame(0xFF000000, 0xFFFFFFFF);
    for (size_t i = 0; i < materials.size(); ++i)
        m_pScene->Draw(*materials[i], int(i));
    EndFrame("MaterialSetMix.png");
    for (int nHalf = 0; nHalf < 2; ++nHalf)
    {
        const D3DXVECTOR3 base = Unpacked(diffuse[nHalf]);
        // The mirrored set pairs the left half of the diffuse map with the right half of the light
        // map, and the other way round.
        const D3DXVECTOR3 blend = Unpacked(light[1 - nHalf]);
        EXPECT_COLOUR(At(10, nHalf ? 0.75f : 0.25f),
                      Packed(D3DXVECTOR3(base.x * blend.x, base.y * blend.y, base.z * blend.z)), 2)
            << "set 1, half " << nHalf;
    }
    for (int nIndex = 0; nIndex <= 1; ++nIndex)
        for (int nMode = 1; nMode <= 5; ++nMode)
            for (int nHalf = 0; nHalf < 2; ++nHalf)
            {
                D3DXVECTOR3 base = Unpacked(diffuse[nHalf]);
                D3DXVECTOR3 blend = Unpacked(light[nHalf]);
                // Index 1 makes the light map the base. It shows in OVERLAY and COLOR, as the
                // other three modes give the same result either way.
                if (nIndex == 1)
                    std::swap(base, blend);
                const D3DXVECTOR3 expected = nMode == 4 ? ColorReference(base, blend)
                                                        : D3DXVECTOR3(ModeReference(nMode, base.x, blend.x),
                                                                      ModeReference(nMode, base.y, blend.y),
                                                                      ModeReference(nMode, base.z, blend.z));
                // Finds the cell from the order the materials were made in: index 1 with mode 3 is
                // 5 + 3 - 1 = 7. Cell 10 holds the material with the mirrored set.
                const int nCell = (nIndex * 5) + nMode - 1;
                EXPECT_COLOUR(At(nCell, nHalf ? 0.75f : 0.25f), Packed(expected), 2)
                    << "mode " << nMode << ", index " << nIndex << ", half " << nHalf;
            }
}

TEST_F(MaterialSet, FullHeightFogGivesTheFogColour)
{
    m_pScene->AddLight(kLightDirection, kLightLevel);
    const D3DCOLOR texel = 0xFFC86432;
    m_pScene->AddTexture("d.png", kMapDiffuse, texel);
    m_pScene->AddTexture("l.png", kMapLight, 0xFFFFFFFF);
    m_pScene->AddTexture("b.png", kMapDiffuse, 0xFF8080FF);
    std::unique_ptr<Material> pMaterials[3];
    // Three materials with the same maps and switches. The first keeps its fog values while the
    // other two get new ones, so cell 0 also shows that a value set on one technique does not
    // reach another.
    for (auto& pMaterial : pMaterials)
    {
        pMaterial = Make("Fogged", {{"Diffuse", "d.png"}, {"Light", "l.png"}}, "{\"diffuseMixMode\":\"MULTIPLY\"}");
        ASSERT_EQ(EffectOf(*pMaterial), "AH.MatDiffMix_DL");
    }
    const std::unique_ptr<Material> pBumped = Make("Bumped", {{"Diffuse", "d.png"}, {"Bump", "b.png"}});
    ASSERT_EQ(EffectOf(*pBumped), "AH.Basic_DB");
    // Opacity, density and a fog top far above the quads.
    const float full[4] = {1.0f, 1000.0f, 1000.0f, 2000.0f};
    const float half[4] = {0.5f, 1000.0f, 1000.0f, 2000.0f};
    // The techniques exist by now because EffectOf has rebuilt each effect above.
    pMaterials[1]->GetTechnique()->SetVector("FogParams2", full);
    pMaterials[2]->GetTechnique()->SetVector("FogParams2", half);
    pBumped->GetTechnique()->SetVector("FogParams2", full);
    const D3DCOLOR fog = 0xFF3080C0;
    BeginFrame();
    // The fog's colour comes from this render state; FogParams2 gives the amount and the shape.
    CDeviceStateCache::Instance().SetRenderState(D3DRS_FOGCOLOR, fog);
    for (int i = 0; i < 3; ++i)
        m_pScene->Draw(*pMaterials[i], i);
    m_pScene->Draw(*pBumped, 3);
    EndFrame("MaterialSetFog.png");
    const float fLit = kAmbientLevel + kLightLevel * kNdotL;
    EXPECT_COLOUR(At(0), Scaled(texel, fLit), kTolerance);
    EXPECT_COLOUR(At(1), fog & 0xFFFFFF, 2);
    // At opacity 0.5 the result is halfway between the two: the lit red 130 and the fog's 48 give
    // 89.
    const D3DXVECTOR3 middle = (Unpacked(Scaled(texel, fLit)) + Unpacked(fog)) * 0.5f;
    EXPECT_COLOUR(At(2), Packed(middle), kTolerance);
    // The fog hides the added light; the ambient pass is the fixed-function one.
    EXPECT_COLOUR(At(3), Scaled(texel, kAmbientLevel), kTolerance);
}

// Every kind of material in one frame, against the picture it was judged by.
TEST_F(MaterialSet, TheGalleryMatchesItsReferencePicture)
{
    m_pScene->AddLight(kLightDirection, kLightLevel);
    const std::vector<std::unique_ptr<Material>> gallery = MakeGallery(*m_pScene);
    BeginFrame(0xFF101010);
    CDeviceStateCache::Instance().SetRenderState(D3DRS_FOGCOLOR, kGalleryFog);
    for (size_t i = 0; i < gallery.size(); ++i)
    {
        SCOPED_TRACE(gallery[i]->GetName());
        EXPECT_GT(gallery[i]->GetPassCount(), 0);
        m_pScene->Draw(*gallery[i], int(i));
    }
    const std::vector<uint32_t>& pixels = EndFrame("MaterialQuads.png");
    ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
    const TestPicture reference = LoadPictureFile(m_pDevice, TestPaths::Data("Graphics/MaterialQuads.png"));
    // The loop below reads the reference at each position of a 256 by 256 picture, so a wrong size
    // has to stop the test first.
    ASSERT_EQ(reference.nWidth, kSize) << "compare " << TestPaths::Output("MaterialQuads.png");
    ASSERT_EQ(reference.nHeight, kSize);
    size_t nDiffering = 0;
    // Each comparison adds 0 or 1, so a changed picture gives one failure with a count instead of
    // one for each of up to 65,536 pixels.
    for (UINT y = 0; y < kSize; ++y)
        for (UINT x = 0; x < kSize; ++x)
            nDiffering += !ColoursNear(s_pDevice->PixelAt(pixels, x, y), reference.At(x, y), 6);
    EXPECT_EQ(nDiffering, 0u) << "pixels differ from the reference; see " << TestPaths::Output("MaterialQuads.png");
}

// Snapshot of what the state cache holds: render and texture-stage states.
std::vector<DWORD> CachedStates()
{
    // Render states come first, then the types of stage 0, of stage 1 and so on. The order is
    // fixed, so one position means the same state in two snapshots and they can be compared entry
    // by entry.
    const CDeviceStateCache& cache = CDeviceStateCache::Instance();
    std::vector<DWORD> states;
    for (DWORD nState = 0; nState < CDeviceStateCache::kRenderStateCount; ++nState)
        states.push_back(cache.GetRenderState(D3DRENDERSTATETYPE(nState)));
    for (DWORD nStage = 0; nStage < CDeviceStateCache::kStageCount; ++nStage)
        for (DWORD nType = 0; nType < CDeviceStateCache::kStageTypeCount; ++nType)
            states.push_back(cache.GetTextureStageState(nStage, D3DTEXTURESTAGESTATETYPE(nType)));
    return states;
}

TEST_F(MaterialSet, MaterialsShareCompiledMixesAndLeaveTheCacheAsFound)
{
    m_pScene->AddLight(kLightDirection, kLightLevel);
    m_pScene->AddTexture("d.png", kMapDiffuse, 0xFFC86432);
    m_pScene->AddTexture("l.png", kMapLight, 0xFF808080);
    const char* const kSwitches[3] = {"{\"diffuseMixMode\":\"MULTIPLY\"}",
                                      "{\"diffuseMixMode\":\"SCREEN\",\"diffuseMixIndex\":1}",
                                      "{\"diffuseMixMode\":\"OVERLAY\"}"};
    const EffectManager& manager = EffectManager::Instance(GetMainStorage());
    // Counted as a difference, so effects compiled before this point do not matter.
    const size_t nBefore = manager.GetCompiledMetaEffectCount();
    std::vector<std::unique_ptr<Material>> materials;
    for (int i = 0; i < 50; ++i)
    {
        // The switches take turns, so 17, 17 and 16 materials share a set. The names all differ,
        // which must not lead to further compiling.
        materials.push_back(
            Make(FormatString("Mix%02d", i), {{"Diffuse", "d.png"}, {"Light", "l.png", 1}}, kSwitches[i % 3]));
        ASSERT_EQ(EffectOf(*materials.back()), "AH.MatDiffMix_DL");
    }
    // One compiled effect for each distinct set of switches, however many materials use it.
    EXPECT_EQ(manager.GetCompiledMetaEffectCount() - nBefore, 3u);

    // The bump material's light passes change z writes and the depth bias.
    m_pScene->AddTexture("b.png", kMapDiffuse, 0xFF8080FF);
    materials.push_back(Make("Bumped", {{"Diffuse", "d.png"}, {"Bump", "b.png"}}));
    BeginFrame();
    for (const std::unique_ptr<Material>& pMaterial : materials)
    {
        const std::vector<DWORD> before = CachedStates();
        // All materials are drawn over the same cell: the states around the draw are what is
        // checked, not the pixels.
        m_pScene->Draw(*pMaterial, 0);
        const std::vector<DWORD> after = CachedStates();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << pMaterial->GetName() << ", state " << i;
        // A scope left open by one draw would carry over into the next.
        EXPECT_EQ(CDeviceStateCache::Instance().GetScopeDepth(), 0u);
    }
    EndFrame("MaterialSetShared.png");
}

TEST_F(MaterialSet, ACopyMakesTheSameMixAsItsSource)
{
    m_pScene->AddLight(kLightDirection, kLightLevel);
    m_pScene->AddTexture("d.png", kMapDiffuse, 0xFFC86432);
    m_pScene->AddTexture("l.png", kMapLight, 0xFF808080);
    const EffectManager& manager = EffectManager::Instance(GetMainStorage());
    std::unique_ptr<Material> pSource = Make("Screen", {{"Diffuse", "d.png"}, {"Light", "l.png", 1}},
                                             "{\"diffuseMixMode\":\"SCREEN\",\"diffuseMixIndex\":1}");
    ASSERT_EQ(EffectOf(*pSource), "AH.MatDiffMix_DL");
    // Taken once the source has its effect, so any growth after this comes from the copy.
    const size_t nCompiled = manager.GetCompiledMetaEffectCount();

    // The renderer copies materials for clones, the water's swaps and the
    // set-up: the copy's Lua must see the same switches.
    Material copy(*pSource, "ScreenCopy");
    ASSERT_EQ(EffectOf(copy), "AH.MatDiffMix_DL");
    // Equal generated text means that the copy's Lua saw the same switches; equal effect names
    // alone would not show that, since all mixes share one name.
    EXPECT_EQ(copy.GetBinding().GetMetaText().GetResult(), pSource->GetBinding().GetMetaText().GetResult());
    EXPECT_EQ(manager.GetCompiledMetaEffectCount(), nCompiled) << "the source's compiled effect is found";

    BeginFrame();
    m_pScene->Draw(*pSource, 0);
    m_pScene->Draw(copy, 1);
    EndFrame("MaterialSetCopy.png");
    EXPECT_COLOUR(At(1), At(0), 1);
    // Two black quads would also agree with each other, so the source has to have drawn something.
    EXPECT_NE(At(0), 0u);
}
} // namespace
